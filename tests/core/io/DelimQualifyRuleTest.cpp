#include "core/io/DelimQualifyRule.h"

#include <gtest/gtest.h>

namespace {

struct RuleCase
{
    const char16_t *field;
    char16_t qualifier;
    const char16_t *record;
};

// The UTF-8 form of a value needs the qualifier exactly when the value does:
// delimiters of one and several characters, ASCII and not, line ends, and
// values that hold, begin or end with parts of them.
TEST(DelimQualifyRule, Utf8ValuesGetTheAnswersOfTheirText)
{
    const RuleCase rules[] = {
        {u",", u'"', u"\r\n"}, {u"\t", 0, u"\n"},        {u"::", u'\'', u"~~"}, {u"~", u'"', u"~~"},
        {u"¦", u'"', u"\n"},   {u"中文", u'"', u"😀|"}, {u"", u'"', u""},       {u"é", 0, u"\r"},
    };
    const QStringList values = {
        QString(),        QStringLiteral("plain"), QStringLiteral("a,b"),   QStringLiteral("say \"hi\""),
        QStringLiteral("line\nbreak"), QStringLiteral("cr\r"), QStringLiteral("a:"),   QStringLiteral(":b"),
        QStringLiteral("x~"), QStringLiteral("~y"),   QStringLiteral("¦"),     QStringLiteral("é中😀"),
        QStringLiteral("中"), QStringLiteral("文x"),  QStringLiteral("x😀"),   QStringLiteral("|x"),
        QStringLiteral("it's"), QStringLiteral("ée"), QStringLiteral("\xa6"), QStringLiteral("a::b"),
    };
    for (const RuleCase &r : rules) {
        const TDelimQualifyRule rule(QString::fromUtf16(r.field), QChar(r.qualifier), QString::fromUtf16(r.record));
        for (const QString &v : values) {
            for (const bool whole : {false, true}) {
                EXPECT_EQ(rule.NeedsQualifierUtf8(v.toUtf8(), whole), rule.NeedsQualifier(v, whole))
                    << "field " << QString::fromUtf16(r.field).toStdString() << " record "
                    << QString::fromUtf16(r.record).toStdString() << " value " << v.toStdString() << " whole "
                    << whole;
            }
        }
    }
}

} // namespace
