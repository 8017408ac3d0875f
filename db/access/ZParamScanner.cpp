#include "db/access/ZParamScanner.h"

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

class Scanner
{
public:
    Scanner(const QString &sql, TZSqlDialect dialect)
        : s(sql)
        , n(int(sql.size()))
        , mysql(dialect == TZSqlDialect::MySQL)
        , dollarQuotes(dialect == TZSqlDialect::PostgreSQL || dialect == TZSqlDialect::DuckDB)
        , nestedComments(dollarQuotes)
    {
    }

    QList<TZParamMarker> run()
    {
        QList<TZParamMarker> markers;
        int i = 0;
        while (i < n) {
            const QChar c = s[i];
            if (const int end = afterComment(i); end != i)
                i = end;
            else if (c == u'\'')
                i = quotedEnd(i, u'\'', mysql || escapeString(i));
            else if (c == u'"')
                i = quotedEnd(i, u'"', mysql);
            else if (c == u'`' && mysql)
                i = quotedEnd(i, u'`', false);
            else if (c == u'$' && dollarQuotes && (i == 0 || !isNameChar(s[i - 1])))
                i = dollarEnd(i);
            else if (c == u':')
                i = marker(i, markers);
            else
                ++i;
        }
        return markers;
    }

    // The first word outside blanks, comments and opening parentheses.
    QStringView firstWord() const
    {
        int i = 0;
        while (i < n) {
            if (const int end = afterComment(i); end != i)
                i = end;
            else if (s[i].isSpace() || s[i] == u'(')
                ++i;
            else
                break;
        }
        int j = i;
        while (j < n && isWordChar(s[j]))
            ++j;
        return QStringView(s).mid(i, j - i);
    }

private:
    QChar at(int k) const { return k < n ? s[k] : QChar(); }

    // The end of the comment that starts at i; i when none starts there.
    int afterComment(int i) const
    {
        const QChar c = s[i];
        if ((c == u'-' && at(i + 1) == u'-') || (mysql && c == u'#'))
            return lineEnd(i);
        if (c == u'/' && at(i + 1) == u'*')
            return commentEnd(i);
        return i;
    }

    int lineEnd(int i) const
    {
        while (i < n && s[i] != u'\n' && s[i] != u'\r')
            ++i;
        return i;
    }

    // PostgreSQL and DuckDB nest block comments.
    int commentEnd(int i) const
    {
        int depth = 1;
        for (int j = i + 2; j + 1 < n; ++j) {
            if (s[j] == u'*' && s[j + 1] == u'/') {
                if (--depth == 0)
                    return j + 2;
                ++j;
            } else if (nestedComments && s[j] == u'/' && s[j + 1] == u'*') {
                ++depth;
                ++j;
            }
        }
        return n;
    }

    // PostgreSQL's E'…' strings take backslash escapes.
    bool escapeString(int quote) const
    {
        if (!dollarQuotes || quote == 0)
            return false;
        const QChar e = s[quote - 1];
        return (e == u'E' || e == u'e') && (quote < 2 || !isWordChar(s[quote - 2]));
    }

    int quotedEnd(int i, QChar quote, bool backslash) const
    {
        int j = i + 1;
        while (j < n) {
            const QChar c = s[j];
            if (backslash && c == u'\\') {
                j += 2;
                continue;
            }
            if (c == quote) {
                if (at(j + 1) == quote) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }

    // "$tag$ … $tag$" or "$$ … $$"; a lone "$" (or "$1") is ordinary text.
    int dollarEnd(int i) const
    {
        int j = i + 1;
        if (j < n && (s[j].isLetter() || s[j] == u'_')) {
            while (j < n && isWordChar(s[j]))
                ++j;
        }
        if (at(j) != u'$')
            return i + 1;
        const QString tag = s.mid(i, j - i + 1);
        const qsizetype close = s.indexOf(tag, j + 1);
        return close < 0 ? n : int(close + tag.size());
    }

    int marker(int i, QList<TZParamMarker> &markers) const
    {
        const QChar prev = i > 0 ? s[i - 1] : QChar();
        if (isWordChar(prev) || prev == u':' || prev == u']')
            return i + 1;
        const QChar next = at(i + 1);
        if (next == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 2);
            if (close < 0)
                return n;
            markers.append({s.mid(i + 1, close - i), i, int(close - i + 1)});
            return int(close) + 1;
        }
        if (next.isLetter() || next == u'_') {
            int j = i + 2;
            while (j < n && isNameChar(s[j]))
                ++j;
            markers.append({s.mid(i + 1, j - i - 1), i, j - i});
            return j;
        }
        // ":=" assignments and a lone ":" are no markers.
        return i + 1;
    }

    const QString &s;
    const int n;
    const bool mysql;
    const bool dollarQuotes;
    const bool nestedComments;
};

int indexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TZSqlDialect TZParamScanner::dialectOfProtocol(const QString &protocol)
{
    const QString p = protocol.toLower();
    if (p.startsWith(u"postgres"))
        return TZSqlDialect::PostgreSQL;
    if (p.startsWith(u"mysql") || p.startsWith(u"mariadb"))
        return TZSqlDialect::MySQL;
    if (p.startsWith(u"firebird") || p.startsWith(u"interbase"))
        return TZSqlDialect::Firebird;
    if (p.startsWith(u"sqlite"))
        return TZSqlDialect::SQLite;
    if (p.startsWith(u"duckdb"))
        return TZSqlDialect::DuckDB;
    if (p.startsWith(u"odbc"))
        return TZSqlDialect::ODBC;
    if (p.startsWith(u"oracle"))
        return TZSqlDialect::Oracle;
    return TZSqlDialect::Generic;
}

QList<TZParamMarker> TZParamScanner::scan(const QString &sql, TZSqlDialect dialect)
{
    return Scanner(sql, dialect).run();
}

QStringList TZParamScanner::paramNames(const QString &sql, TZSqlDialect dialect)
{
    QStringList names;
    for (const TZParamMarker &m : scan(sql, dialect)) {
        if (indexOfName(names, m.name) < 0)
            names.append(m.name);
    }
    return names;
}

TZRewrittenSql TZParamScanner::rewrite(const QString &sql, TZSqlDialect dialect, TZParamStyle style)
{
    TZRewrittenSql result;
    int copied = 0;
    for (const TZParamMarker &m : scan(sql, dialect)) {
        int index = indexOfName(result.paramNames, m.name);
        if (index < 0) {
            index = int(result.paramNames.size());
            result.paramNames.append(m.name);
        }
        result.placeholderParams.append(index);
        QString placeholder;
        switch (style) {
        case TZParamStyle::Dollar: placeholder = u'$' + QString::number(index + 1); break;
        case TZParamStyle::QuestionNumbered: placeholder = u'?' + QString::number(index + 1); break;
        case TZParamStyle::Question: placeholder = QStringLiteral("?"); break;
        case TZParamStyle::Named: placeholder = sql.mid(m.start, m.length); break;
        }
        result.sql += QStringView(sql).mid(copied, m.start - copied);
        result.positionMap.addReplacement(m.start, m.length, int(result.sql.size()), int(placeholder.size()));
        result.sql += placeholder;
        copied = m.start + m.length;
    }
    result.sql += QStringView(sql).mid(copied);
    return result;
}

bool TZParamScanner::startsWithDataChange(const QString &sql, TZSqlDialect dialect)
{
    const QStringView word = Scanner(sql, dialect).firstWord();
    for (const char *change : {"insert", "update", "delete", "replace", "merge"}) {
        if (word.compare(QLatin1String(change), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
