#pragma once

#include "client/FingerAddress.h"

#include <QByteArray>
#include <QString>

// A watched address: the text as the user gave it (what lists show), and the
// user, host and port it asks, which say whether two texts watch the same
// plan (ann@host, finger://host/ann and ann@host:79 do).
struct WatchAddress
{
    QByteArray text;
    FingerAddress target; // host without a port; port as the query uses it
};

struct WatchAddressParse
{
    bool ok = false;
    WatchAddress address;
    QString error; // when not ok: the message for the user
};

// Any address --query takes, and gopher://host[:port]/TYPE selector (port 70
// unless named; the selector is sent as the request line). The host is
// compared without regard to ASCII case, so it is kept in lower case.
WatchAddressParse ParseWatchAddress(QByteArrayView text);

// A watched address as lists and messages show it: UTF-8 as it is, and every
// control character and stray byte in the one notation (\xFF, ^[), so that
// a row can neither steer a terminal nor hide what it names.
QString WatchAddressText(QByteArrayView address);
