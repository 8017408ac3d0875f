#pragma once

#include <QByteArrayView>
#include <QString>

// The UTF-8 bytes of a stored value as text. A leading U+FEFF stays a
// character of the value: QString::fromUtf8 drops it as a byte-order mark,
// which a value read from a database or a settings store is not. Invalid
// bytes become U+FFFD, as there. Thread-safe.
QString Utf8ValueText(QByteArrayView bytes);
