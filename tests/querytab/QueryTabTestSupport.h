#pragma once

#include "core/format/FormatSettings.h"
#include "platform/Exception.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <ostream>

// Readable QStrings in the messages of failed comparisons.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The message of the Exception that f raises, or empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// US English format settings for one scope; the previous ones come back after it.
class UsFormatSettings
{
public:
    UsFormatSettings() : FSaved(FormatSettings())
    {
        FormatSettings() = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~UsFormatSettings() { FormatSettings() = FSaved; }
    UsFormatSettings(const UsFormatSettings &) = delete;
    UsFormatSettings &operator=(const UsFormatSettings &) = delete;

private:
    TFormatSettings FSaved;
};
