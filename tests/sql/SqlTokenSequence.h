#pragma once

#include <QList>
#include <QString>

// A test-side oracle for layout changes: the sequence of tokens of an SQL
// text, written independently of the code under test. White space (space,
// tab, CR, LF, VT, FF) separates tokens and is dropped; everything else is a
// token: names and numbers, string literals (plain, q'...', dollar-quoted),
// double-quoted and back-quoted names, comments (a line comment, "--" or
// "#", without its line end and the blanks before it),
// REM lines before the first word, bind and substitution names (":x", "&x",
// "@x"), the operators of two or three characters, the no-break space, and
// any other character on its own. Two texts that differ only in layout have
// equal sequences; gluing two words, splitting one, or changing a literal or
// comment does not.
namespace OLTest {

struct SqlToken
{
    enum Kind { Word, Literal, Comment, Punct };
    Kind kind;
    QString text;
};

inline bool isSqlTokenSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

inline bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

inline QList<SqlToken> SqlTokenSequence(const QString &sql)
{
    QList<SqlToken> tokens;
    const int n = sql.size();
    int i = 0;
    bool codeSeen = false;
    auto lineEnd = [&](int from) {
        while (from < n && sql[from] != u'\n' && sql[from] != u'\r')
            ++from;
        return from;
    };
    // A line comment's text without the blanks at the end of its line.
    auto lineText = [&](int from, int end) {
        while (end > from && isSqlTokenSpace(sql[end - 1]))
            --end;
        return sql.mid(from, end - from);
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (isSqlTokenSpace(c)) {
            ++i;
            continue;
        }
        if ((c == u'-' && next == u'-') || c == u'#') {
            const int e = lineEnd(i);
            tokens.append({SqlToken::Comment, lineText(i, e)});
            i = e;
            continue;
        }
        if (c == u'/' && next == u'*') {
            int e = sql.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            tokens.append({SqlToken::Comment, sql.mid(i, e - i)});
            i = e;
            continue;
        }
        if (!codeSeen && sql.mid(i, 3).compare(QStringLiteral("REM"), Qt::CaseInsensitive) == 0 && i + 3 < n
            && isSqlTokenSpace(sql[i + 3])) {
            const int e = lineEnd(i);
            tokens.append({SqlToken::Comment, lineText(i, e)});
            i = e;
            continue;
        }
        codeSeen = true;
        if ((c == u'q' || c == u'Q') && next == u'\'' && i + 2 < n) {
            const QChar d = sql[i + 2];
            const QChar closer = d == u'(' ? u')' : d == u'[' ? u']' : d == u'{' ? u'}' : d == u'<' ? u'>' : d;
            int e = i + 3;
            while (e + 1 < n && !(sql[e] == closer && sql[e + 1] == u'\''))
                ++e;
            e = std::min(e + 2, n);
            tokens.append({SqlToken::Literal, sql.mid(i, e - i)});
            i = e;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            int e = i + 1;
            while (e < n) {
                if (sql[e] == c) {
                    if (e + 1 < n && sql[e + 1] == c) {
                        e += 2;
                        continue;
                    }
                    ++e;
                    break;
                }
                ++e;
            }
            tokens.append({SqlToken::Literal, sql.mid(i, std::min(e, n) - i)});
            i = std::min(e, n);
            continue;
        }
        if (c == u'$' && (i == 0 || !isSqlWordChar(sql[i - 1]))) {
            int t = i + 1;
            while (t < n && (sql[t].isLetter() || sql[t] == u'_'))
                ++t;
            if (t < n && sql[t] == u'$') {
                const QString tag = sql.mid(i, t - i + 1);
                const int close = sql.indexOf(tag, t + 1);
                const int e = close < 0 ? n : close + int(tag.size());
                tokens.append({SqlToken::Literal, sql.mid(i, e - i)});
                i = e;
                continue;
            }
        }
        if (isSqlWordChar(c) || ((c == u':' || c == u'&' || c == u'@') && i + 1 < n && isSqlWordChar(next))) {
            int e = i + 1;
            while (e < n && isSqlWordChar(sql[e]))
                ++e;
            tokens.append({SqlToken::Word, sql.mid(i, e - i)});
            i = e;
            continue;
        }
        static const char *const operators[] = {"->>", "<>", "<=", ">=", "!=", "^=", "||", "::", ":=",
                                                "=>", "**", "..", "->", "&&"};
        bool matched = false;
        for (const char *op : operators) {
            const QString o = QString::fromLatin1(op);
            if (QStringView(sql).mid(i, o.size()) == o) {
                tokens.append({SqlToken::Punct, o});
                i += int(o.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            tokens.append({SqlToken::Punct, QString(c)});
            ++i;
        }
    }
    return tokens;
}

// Words equal up to a case change, which maps each code unit on its own
// ("ı" upper-cased is "I").
inline bool sameWordCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && a[i].toUpper() != b[i].toUpper() && a[i].toLower() != b[i].toLower())
            return false;
    }
    return true;
}

// Empty when both texts have the same code tokens in the same order (words
// compared without regard to letter case when `caseMayDiffer`) and the same
// comments, byte for byte, in the same order; otherwise where they part.
// Comments are compared apart from the code: a layout may move a comma from
// before a comment to after it (prefix commas), which changes no statement.
inline QString CompareSqlTokens(const QString &before, const QString &after, bool caseMayDiffer)
{
    auto split = [](const QString &sql, QList<SqlToken> &code, QList<SqlToken> &comments) {
        for (const SqlToken &t : SqlTokenSequence(sql))
            (t.kind == SqlToken::Comment ? comments : code).append(t);
    };
    QList<SqlToken> codeA, commentsA, codeB, commentsB;
    split(before, codeA, commentsA);
    split(after, codeB, commentsB);
    auto compare = [caseMayDiffer](const QList<SqlToken> &a, const QList<SqlToken> &b, const char *what) {
        for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k) {
            const bool same = a[k].kind == b[k].kind
                              && (a[k].kind == SqlToken::Word && caseMayDiffer ? sameWordCase(a[k].text, b[k].text)
                                                                               : a[k].text == b[k].text);
            if (!same)
                return QStringLiteral("%1 %2: [%3] became [%4]")
                    .arg(QLatin1String(what))
                    .arg(k)
                    .arg(a[k].text, b[k].text);
        }
        if (a.size() != b.size())
            return QStringLiteral("%1 %2 became %3").arg(QLatin1String(what)).arg(a.size()).arg(b.size());
        return QString();
    };
    const QString code = compare(codeA, codeB, "token");
    return code.isEmpty() ? compare(commentsA, commentsB, "comment") : code;
}

} // namespace OLTest
