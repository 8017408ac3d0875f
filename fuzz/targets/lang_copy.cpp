// Copying SQL as program source, in each fixed language style and under each
// engine's rules (standard, MySQL, PostgreSQL): the string the program text
// stands for, read by the language's own rules, holds the same code as the
// SQL (its lines joined by blanks, as the copy joins them), and pasting the
// program text back gives the SQL's lines, a line comment at most made a
// block comment.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/LangCopyOptionTypes.h"

#include <algorithm>
#include <iterator>

namespace {

const TLangOptions Styles[] = {
    {QStringLiteral("Delphi"), QStringLiteral("'"), QStringLiteral(" +"), lceDouble},
    {QStringLiteral("VB/ASP"), QStringLiteral("\""), QStringLiteral(" &_"), lceDouble},
    {QStringLiteral("Javascript/C"), QStringLiteral("\""), QStringLiteral(" +"), lceCStyle},
    {QStringLiteral("PHP Single Quote"), QStringLiteral("'"), QStringLiteral(" ."), lceCStyle},
    {QStringLiteral("PHP Double Quote"), QStringLiteral("\""), QStringLiteral(" ."), lceCStyle},
};

const TSqlScanOptions RuleSets[] = {TSqlScanOptions(), scMySqlSyntax, scPostgreSqlSyntax};

bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && isTrimmed(s.at(n - 1)))
        --n;
    return s.left(n);
}

// The string one copied line's literal holds, read as the language reads it,
// and whether the line is a literal followed by the continuation (or by
// nothing when it is the last line).
bool readLiteral(const QString &line, const TLangOptions &style, bool last, QString &value)
{
    const QChar d = style.StringDelim.at(0);
    const bool cStyle = style.Escaping == lceCStyle;
    const bool expands = LangCopyExpandsVariables(style);
    if (line.isEmpty() || line.at(0) != d)
        return false;
    qsizetype i = 1;
    for (;;) {
        if (i >= line.size())
            return false;
        const QChar c = line.at(i);
        if (cStyle && c == u'\\') {
            // Every backslash the copy writes escapes a backslash, the
            // delimiter or, where strings expand variables, a dollar sign.
            if (i + 1 >= line.size())
                return false;
            const QChar next = line.at(i + 1);
            if (next != u'\\' && next != d && !(expands && next == u'$'))
                return false;
            value += next;
            i += 2;
        } else if (expands && c == u'$') {
            return false; // would start a variable
        } else if (c == d) {
            if (!cStyle && i + 1 < line.size() && line.at(i + 1) == d) {
                value += d;
                i += 2;
            } else {
                break;
            }
        } else {
            value += c;
            ++i;
        }
    }
    const QString rest = line.mid(i + 1);
    return last ? rest.isEmpty() : rest == style.LineContinuation;
}

// The code of SQL text as the engine reads it: comments and runs of blanks
// one blank, literals and quoted names as written but for a line break in
// them read as a blank (the copy joins its lines with one), a dollar-quoted
// body read as code of its own; from a literal or comment that never
// closes, the rest as written.
void code(QStringView text, TSqlScanOptions rules, QString &out)
{
    const bool mySql = rules & scMySqlSyntax;
    const QChar *const begin = text.data();
    const QChar *const end = begin + text.size();
    const QChar *p = begin;
    auto blank = [&out] {
        if (!out.isEmpty() && !out.endsWith(u' '))
            out += u' ';
    };
    try {
        while (p < end) {
            const QChar c = *p;
            if (IsSqlBlank(c)) {
                blank();
                ++p;
                continue;
            }
            if (c == u'$' && !mySql) {
                const QChar *after = SkipDollarQuotedLiteral(p, end, begin);
                if (after != p) {
                    const qsizetype tag = std::find(p + 1, after, u'$') - p + 1;
                    out += QStringLiteral("<dollar ") + QString(p, tag) + QStringLiteral(">");
                    QString body;
                    code(QStringView(p + tag, after - tag), rules, body);
                    out += body + QStringLiteral("</dollar>");
                    p = after;
                    continue;
                }
            }
            const QChar *after = SkipSqlQuotedAt(p, end, begin, rules);
            if (after != p) {
                out += QString(p, after - p).replace(u'\n', u' ');
                p = after;
                continue;
            }
            if (StartsSqlBlockComment(p, end, rules)) {
                p = PassSqlBlockComment(p, end, rules);
                blank();
                continue;
            }
            if (StartsSqlLineComment(p, end, rules, p == begin || p[-1] == u'\n' || p[-1] == u'\r')) {
                while (p < end && *p != u'\n' && *p != u'\r')
                    ++p;
                blank();
                continue;
            }
            out += c;
            ++p;
        }
    } catch (const Exception &) {
        out += QStringLiteral("<open>") + QString(p, end - p).replace(u'\n', u' ');
    }
    while (out.endsWith(u' '))
        out.chop(1);
}

QString codeOf(const QString &text, TSqlScanOptions rules)
{
    QString out;
    code(text, rules, out);
    return out;
}

// Whether a pasted line is the SQL line, or the SQL line with its line
// comment made a block comment.
bool pastedAsWritten(const QString &pasted, const QString &line)
{
    if (pasted == trimRight(line))
        return true;
    qsizetype k = 0;
    while (k < pasted.size() && k < line.size() && pasted.at(k) == line.at(k))
        ++k;
    const QString rest = line.mid(k);
    const QString pastedRest = pasted.mid(k);
    return pastedRest.startsWith(QLatin1String("/*")) && pastedRest.endsWith(QLatin1String("*/"))
           && (rest.startsWith(QLatin1String("--")) || rest.startsWith(u'#'));
}

} // namespace

OL_FUZZ_TARGET(lang_copy)
{
    TFuzzInput input(data, size);
    const TLangOptions &style = Styles[input.pick(int(std::size(Styles)))];
    const TSqlScanOptions rules = RuleSets[input.pick(int(std::size(RuleSets)))];
    // An alternative-quoting literal whose delimiter is a blank or a line
    // end reads differently once the lines are trimmed and joined; no engine
    // takes one, so it gets a delimiter the copy keeps.
    QString sql = input.restText();
    for (qsizetype i = 0; i + 2 < sql.size(); ++i)
        if ((sql.at(i) == u'q' || sql.at(i) == u'Q') && sql.at(i + 1) == u'\'' && sql.at(i + 2).unicode() <= 0x20)
            sql[i + 2] = u'[';

    const QStringList copied = LangCopyProgramLines(sql, style, rules);
    const QStringList lines = LangCopyTextLines(sql);
    const QString where = style.LangName + QStringLiteral(" ") + QString::number(int(rules)) + QStringLiteral(": ")
                          + FuzzShow(sql) + QStringLiteral(" copied ") + FuzzShow(copied);
    FUZZ_CHECK(copied.size() == lines.size(), where);

    // The string the program text stands for.
    QString value;
    for (qsizetype i = 0; i < copied.size(); ++i)
        FUZZ_CHECK(readLiteral(copied.at(i), style, i + 1 == copied.size(), value),
                   QStringLiteral("line %1 is no literal: ").arg(i) + where);

    // The same code as the SQL whose lines the copy joins.
    QStringList trimmedLines;
    for (const QString &line : lines)
        trimmedLines << trimRight(line);
    const QString expected = codeOf(trimmedLines.join(u'\n'), rules);
    const QString actual = codeOf(value, rules);
    FUZZ_CHECK(actual == expected, FuzzShow(actual) + QStringLiteral(" is not ") + FuzzShow(expected)
                                       + QStringLiteral(" in ") + where);

    // Pasted back: exactly the copied lines, each the SQL's line but for its
    // comment.
    const QStringList pasted = LangCopySqlLines(copied.join(u'\n'), style);
    QStringList closed = LangCopyTextLines(LangCopyCloseLineComments(sql, rules));
    for (QString &line : closed)
        line = trimRight(line);
    FUZZ_CHECK(pasted == closed, QStringLiteral("pasted ") + FuzzShow(pasted) + QStringLiteral(" of ") + where);
    for (qsizetype i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(pastedAsWritten(pasted.at(i), lines.at(i)),
                   QStringLiteral("pasted ") + FuzzShow(pasted) + QStringLiteral(" of ") + where);
}
