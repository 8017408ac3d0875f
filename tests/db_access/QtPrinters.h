#pragma once

#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <QVariant>

#include <ostream>

// Readable failure output for the layer's values and lists (texts, bytes and
// dates come from the shared printers).
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    if (!v.isValid() || v.isNull())
        *os << "NULL";
    else
        *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
