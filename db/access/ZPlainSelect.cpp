#include "db/access/ZPlainSelect.h"

namespace {

// One token of the statement: a word, a quoted name, a string or number, or
// a punctuation character; comments and blanks are dropped.
struct Token
{
    enum Kind { Word, Quoted, Literal, Punct, End } kind = End;
    QString text;
    int depth = 0;   // parentheses around it
};

std::optional<std::vector<Token>> tokenize(const QString &sql, QChar open, QChar close)
{
    std::vector<Token> tokens;
    int depth = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return std::nullopt;
            i = end + 2;
        } else if (c == open) {
            QString name;
            for (++i;; ++i) {
                if (i >= n)
                    return std::nullopt;
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        name += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i];
            }
            tokens.push_back({Token::Quoted, name, depth});
        } else if (c == u'\'') {
            for (++i;; ++i) {
                if (i >= n)
                    return std::nullopt;
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
            tokens.push_back({Token::Literal, QString(), depth});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            tokens.push_back({Token::Word, sql.mid(start, i - start), depth});
        } else if (c.isDigit()) {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'.'))
                ++i;
            tokens.push_back({Token::Literal, QString(), depth});
        } else {
            if (c == u')')
                --depth;
            tokens.push_back({Token::Punct, QString(c), depth});
            if (c == u'(')
                ++depth;
            if (depth < 0)
                return std::nullopt;
            ++i;
        }
    }
    if (depth != 0)
        return std::nullopt;
    tokens.push_back({Token::End, QString(), 0});
    return tokens;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &t, char c) { return t.kind == Token::Punct && t.text == QLatin1Char(c); }

bool isName(const Token &t) { return t.kind == Token::Word || t.kind == Token::Quoted; }

TZPlainSelect::Name nameOf(const Token &t) { return {t.text, t.kind == Token::Quoted}; }

bool sameName(const TZPlainSelect::Name &a, const TZPlainSelect::Name &b)
{
    if (a.quoted || b.quoted)
        return a.text == b.text;
    return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

// Words that end the table reference or the select list at the top level.
bool endsTable(const Token &t)
{
    for (const char *w : {"where", "order", "limit", "offset", "fetch", "for"}) {
        if (isWord(t, w))
            return true;
    }
    return t.kind == Token::End || isPunct(t, ';');
}

} // namespace

std::optional<TZPlainSelect> ZReadPlainSelect(const QString &sql, QChar openQuote, QChar closeQuote)
{
    const std::optional<std::vector<Token>> read = tokenize(sql, openQuote, closeQuote);
    if (!read)
        return std::nullopt;
    const std::vector<Token> &t = *read;
    // Nothing at the top level may group, combine or join rows.
    for (const Token &token : t) {
        if (token.depth > 0)
            continue;
        for (const char *w : {"distinct", "group", "having", "union", "intersect", "except", "minus", "join",
                              "with", "window", "qualify", "pivot", "unpivot", "into"}) {
            if (isWord(token, w))
                return std::nullopt;
        }
    }
    size_t i = 0;
    if (!isWord(t[i++], "select"))
        return std::nullopt;
    if (isWord(t[i], "all"))
        ++i;

    // The select list: items as runs of tokens between top-level commas.
    struct RawItem
    {
        size_t begin;
        size_t end;
    };
    std::vector<RawItem> raw;
    size_t start = i;
    for (;; ++i) {
        if (t[i].kind == Token::End)
            return std::nullopt;
        if (t[i].depth == 0 && (isPunct(t[i], ',') || isWord(t[i], "from"))) {
            if (i == start)
                return std::nullopt;
            raw.push_back({start, i});
            start = i + 1;
            if (isWord(t[i], "from"))
                break;
        }
    }
    ++i;

    // The table: one to three names, then an optional alias.
    TZPlainSelect result;
    std::vector<TZPlainSelect::Name> parts;
    for (;;) {
        if (!isName(t[i]))
            return std::nullopt;
        parts.push_back(nameOf(t[i++]));
        if (!isPunct(t[i], '.'))
            break;
        ++i;
    }
    if (parts.size() > 3)
        return std::nullopt;
    result.table = parts.back();
    if (parts.size() >= 2)
        result.schema = parts[parts.size() - 2];
    if (parts.size() == 3)
        result.catalog = parts[0];
    std::optional<TZPlainSelect::Name> alias;
    if (isWord(t[i], "as"))
        ++i;
    if (isName(t[i]) && !endsTable(t[i]))
        alias = nameOf(t[i++]);
    if (!endsTable(t[i]))
        return std::nullopt;   // a comma (several tables), a join, a sample clause...
    // One statement only.
    for (size_t j = i; t[j].kind != Token::End; ++j) {
        if (isPunct(t[j], ';') && t[j + 1].kind != Token::End)
            return std::nullopt;
    }

    // A qualifier of an item must name the table (or its alias).
    auto qualifies = [&](size_t from, size_t to) {
        // tokens [from, to) are "name ." or "schema . name ." etc.
        std::vector<TZPlainSelect::Name> q;
        for (size_t j = from; j < to; j += 2) {
            if (!isName(t[j]) || !isPunct(t[j + 1], '.'))
                return false;
            q.push_back(nameOf(t[j]));
        }
        if (q.empty())
            return true;
        if (alias)
            return q.size() == 1 && sameName(q[0], *alias);
        // As far as given: table, schema.table or catalog.schema.table.
        const TZPlainSelect::Name *names[] = {&result.table, &result.schema, &result.catalog};
        if (q.size() > 3)
            return false;
        for (size_t k = 0; k < q.size(); ++k) {
            if (!sameName(q[q.size() - 1 - k], *names[k]))
                return false;
        }
        return true;
    };
    for (const RawItem &r : raw) {
        TZPlainSelect::Item item;
        size_t end = r.end;
        // An optional label: "[AS] name" after the expression.
        if (end - r.begin >= 3 && isWord(t[end - 2], "as") && isName(t[end - 1]))
            end -= 2;
        else if (end - r.begin >= 2 && isName(t[end - 1]) && isName(t[end - 2]))
            end -= 1;
        const size_t len = end - r.begin;
        if (isPunct(t[end - 1], '*') && len % 2 == 1 && qualifies(r.begin, end - 1) && end == r.end) {
            item.star = true;
        } else if (len % 2 == 1 && isName(t[end - 1]) && qualifies(r.begin, end - 1)) {
            item.column = nameOf(t[end - 1]);
        }
        result.items.push_back(item);
    }
    return result;
}
