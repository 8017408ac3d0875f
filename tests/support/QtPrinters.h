#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// GoogleTest printers, so that a failing comparison shows the text itself
// instead of a dump of its code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << "bytes(" << bytes.toHex(' ').toStdString() << ')';
}
