#pragma once

#include "core/format/FormatSettings.h"
#include "platform/Exception.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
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

// A statement and the message its parser raises for it.
struct StatementError
{
    const char16_t *statement;
    const char16_t *error;
};

// Each statement handed to `parse` raises its message.
inline void expectStatementErrors(const std::function<void(const QString &)> &parse,
                                  std::initializer_list<StatementError> cases)
{
    for (const StatementError &c : cases) {
        const QString statement = QString::fromUtf16(c.statement);
        EXPECT_EQ(errorOf([&] { parse(statement); }), QString::fromUtf16(c.error)) << statement.toStdString();
    }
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
