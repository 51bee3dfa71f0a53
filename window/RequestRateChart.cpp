/*
 * Keeps one count per minute and paints the counts as bars scaled to the highest of them.
 * setPerMinute is the only way in: it stores the array, renders it as one sentence for the tooltip
 * and the accessible description, and schedules a repaint. paintEvent works from the stored array
 * alone, so it can run whenever Qt asks for it.
 */
#include "window/RequestRateChart.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TRequestRateChart::TRequestRateChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RequestRate"));
    setAccessibleName(tr("Requests per minute over the last hour"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPerMinute({});
}

void TRequestRateChart::setPerMinute(const std::array<int, RecentCounts::Minutes> &perMinute)
{
    // The constructor passes all zeros, which equal the initial array; the empty description lets
    // that first call through, so the text exists before any real figures come.
    if (perMinute == m_perMinute && !accessibleDescription().isEmpty())
        return;
    m_perMinute = perMinute;
    const int highest = *std::max_element(m_perMinute.begin(), m_perMinute.end());
    qint64 total = 0;
    for (const int count : m_perMinute)
        total += count;
    const QString text = tr("This minute %1, the highest minute %2, the last hour %3")
                             .arg(m_perMinute.back())
                             .arg(highest)
                             .arg(total);
    setAccessibleDescription(text);
    setToolTip(text);
    update();
}

QSize TRequestRateChart::sizeHint() const
{
    return {RecentCounts::Minutes * 6, fontMetrics().height() * 3};
}

QSize TRequestRateChart::minimumSizeHint() const
{
    return {RecentCounts::Minutes * 2, fontMetrics().height() * 3};
}

void TRequestRateChart::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().mid().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int highest = std::max(1, *std::max_element(m_perMinute.begin(), m_perMinute.end()));
    const double barWidth = double(area.width()) / RecentCounts::Minutes;
    for (int i = 0; i < RecentCounts::Minutes; ++i) {
        const int count = m_perMinute[size_t(i)];
        if (count == 0)
            continue;
        // A minute with any request shows at least a line.
        const int height = std::max(1, int(double(area.height()) * count / highest));
        // With 40 pixels of height and a highest count of 8, a count of 2 gives a bar 10 high.
        // QRect's bottom() is the last row inside, hence the + 1.
        const QRectF bar(area.left() + i * barWidth, area.bottom() + 1 - height,
            std::max(1.0, barWidth - 1.0), height);
        painter.fillRect(bar, palette().highlight());
    }
}
