/*
 * Parses spreadsheet cell references, words the error for a bad one and adapts date formats to
 * spreadsheet notation.
 */
#include "export/ExcelUtils.h"

#include <QRegularExpression>

#include <climits>

namespace {

bool isLetter(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

bool isDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

int ParseCellReference(const QString &text, int &row, int &col)
{
    if (text.size() < 2)
        return -1;
    qsizetype i = 0;
    if (text[i] == u'$')
        ++i;
    if (i >= text.size() || !isLetter(text[i]))
        return -2;
    qint64 column = 0;
    // "AB" gives 1 * 26 + 2 = 28. Capping at INT_MAX on each step keeps the 64-bit product from
    // overflowing, however many letters follow.
    for (; i < text.size() && isLetter(text[i]); ++i)
        column = std::min<qint64>(column * 26 + (text[i].toUpper().unicode() - u'A' + 1), INT_MAX);
    if (i < text.size() && text[i] == u'$')
        ++i;
    if (i >= text.size())
        return -3;
    qint64 number = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return -4;
        number = std::min<qint64>(number * 10 + (text[i].unicode() - u'0'), INT_MAX);
    }
    // Both outputs are written here at the end, so an error code leaves the caller's variables
    // untouched.
    row = int(number);
    col = int(column);
    return 1;
}

QString InvalidCellReferenceMessage(const QString &text)
{
    return QStringLiteral("Invalid Spreadsheet Cell Reference: ") + text
        + QStringLiteral("\r\nShould be a reference like \"A1\".");
}

QString ToSpreadsheetDateFormat(const QString &format)
{
    QString out = format;
    // "hh:nn:ss.zzz ampm" becomes "hh:mm:ss.000 AM/PM". Neither marker contains an "n" or a "z",
    // so these two replacements cannot break one.
    out.replace(u'n', u'm');
    out.replace(u'z', u'0');
    static const QRegularExpression ampm(QStringLiteral("ampm|a/p"), QRegularExpression::CaseInsensitiveOption);
    out.replace(ampm, QStringLiteral("AM/PM"));
    return out;
}
