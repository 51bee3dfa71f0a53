#pragma once

#include "server/RecentCounts.h"

#include <QWidget>

#include <array>

// The requests the server answered per minute over the last hour, as small
// bars in the palette's colours, the current minute on the right. Screen
// readers get the figures as its description.
class TRequestRateChart : public QWidget
{
    Q_OBJECT

public:
    explicit TRequestRateChart(QWidget *parent = nullptr);

    void setPerMinute(const std::array<int, RecentCounts::Minutes> &perMinute);
    const std::array<int, RecentCounts::Minutes> &perMinute() const { return m_perMinute; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<int, RecentCounts::Minutes> m_perMinute {};
};
