// The SQL scanner on any text, under the standard and the MySQL rules: every
// position it returns lies in the text and stands where its contract says, and
// case change keeps the text's length and touches letters only.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/SQLUtils.h"

namespace {

// The offsets of the statement-ending ";" characters, up to an error.
QList<qsizetype> statementEnds(const QString &text, TSqlScanOptions rules)
{
    QList<qsizetype> ends;
    const QChar *b = text.constData();
    const QChar *e = b + text.size();
    const QChar *p = b;
    try {
        while (p < e) {
            const QChar *end = FindSqlToken(p, e, {}, scStatementEnd | rules);
            if (!end)
                break;
            FUZZ_CHECK(end >= p && end < e && *end == u';', FuzzShow(text));
            ends.append(end - b);
            p = end + 1;
        }
    } catch (const Exception &) {
        ends.append(-1);
    }
    return ends;
}

// A comment line put before the text hides nothing of it: the same statement
// ends follow, shifted by the comment's length.
void commentLineHidesNothing(const QString &text, TSqlScanOptions rules, const QString &comment)
{
    const QList<qsizetype> ends = statementEnds(text, rules);
    QList<qsizetype> shifted = statementEnds(comment + text, rules);
    for (qsizetype &end : shifted) {
        if (end >= 0)
            end -= comment.size();
    }
    FUZZ_CHECK(ends == shifted, FuzzShow(comment) + QStringLiteral(" before ") + FuzzShow(text));
}

void walkTokens(const QString &text, TSqlScanOptions rules)
{
    const QChar *b = text.constData();
    const QChar *e = b + text.size();
    for (const QChar *p = b; p < e;) {
        const QChar *token = SkipSqlBlanks(p, e, rules);
        if (!token)
            return;
        FUZZ_CHECK(token >= p && token < e && !IsSqlBlank(*token), FuzzShow(text));
        const QString word = GetSqlTokenAt(token, e);
        FUZZ_CHECK(word.size() <= e - token && QStringView(token, word.size()) == word, FuzzShow(text));
        p = token + qMax<qsizetype>(1, word.size());
    }
}

void findWord(const QString &text, const QString &word, TSqlScanOptions rules)
{
    const QChar *b = text.constData();
    const QChar *e = b + text.size();
    const QChar *found = FindSqlKeyword(b, e, word, false, true, true, rules);
    if (found)
        FUZZ_CHECK(found >= b && found + word.size() <= e, FuzzShow(word) + QStringLiteral(" in ") + FuzzShow(text));
}

} // namespace

OL_FUZZ_TARGET(sql_scanner)
{
    TFuzzInput input(data, size);
    const quint8 options = input.byte();
    const QString word = input.textToNul();
    const QString text = input.restText();
    TSqlScanOptions rules;
    if (options & 1)
        rules |= scMySqlSyntax;
    if (options & 2)
        rules |= scNoDollarQuotes;
    static const QString lineEnds[] = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
    const QString &lineEnd = lineEnds[(options >> 2) % 3];
    commentLineHidesNothing(text, rules, QStringLiteral("--") + lineEnd);
    if (rules & scMySqlSyntax)
        commentLineHidesNothing(text, rules, QStringLiteral("#") + lineEnd);
    try {
        walkTokens(text, rules & scMySqlSyntax);
    } catch (const Exception &) {
    }
    try {
        findWord(text, word, rules & (scMySqlSyntax | scStopAtLineEnd));
    } catch (const Exception &) {
    }
    try {
        const QString upper = ChangeSQLCase(text, ccUpper, ccLower);
        FUZZ_CHECK(upper.size() == text.size(), FuzzShow(text));
        for (qsizetype i = 0; i < text.size(); ++i)
            FUZZ_CHECK(upper[i] == text[i] || text[i].isLetter(), FuzzShow(text));
    } catch (const Exception &) {
    }
    try {
        const QString line = NormalizeSqlText(text, TSqlNormalizeOptions(options >> 4));
        FUZZ_CHECK(line.isEmpty() || (line.front().unicode() > 0x20 && line.back().unicode() > 0x20),
                   FuzzShow(text) + QStringLiteral(" gives ") + FuzzShow(line));
    } catch (const Exception &) {
    }
}
