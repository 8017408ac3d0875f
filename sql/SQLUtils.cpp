#include "sql/SQLUtils.h"

#include "core/TextUtils.h"
#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/SQLKeywords.h"

namespace {

enum class State { Code, SingleQuoted, DoubleQuoted, AltQuoted, DollarQuoted, LineComment, BlockComment };

QChar qCloser(QChar delimiter)
{
    switch (delimiter.unicode()) {
    case u'(': return u')';
    case u'<': return u'>';
    case u'[': return u']';
    case u'{': return u'}';
    default: return delimiter;
    }
}

bool isWordChar(QChar c)
{
    return c == u'_' || c.isLetter() || c.isDigit();
}

// Length of a dollar-quote opener ($$ or $tag$) at i, or 0; a "$" right after
// a name character continues the name.
qsizetype dollarOpener(const QString &text, qsizetype i)
{
    if (i > 0 && (IsSqlIdentChar(text[i - 1]) || text[i - 1].unicode() >= 0x80))
        return 0;
    qsizetype j = i + 1;
    for (; j < text.size() && text[j] != u'$'; ++j) {
        const QChar c = text[j];
        const bool tagChar = c.unicode() >= 0x80 || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
                          || (j > i + 1 && c >= u'0' && c <= u'9');
        if (!tagChar)
            return 0;
    }
    return j < text.size() ? j - i + 1 : 0;
}

} // namespace

QString ChangeSQLCase(const QString &Text, TCaseChange KeywordCase, TCaseChange OtherCase)
{
    const TSQLKeywordSet &keywords = GetSQLKeywordSet();
    QString out;
    out.reserve(Text.size());
    qsizetype wordStart = -1;
    auto flush = [&](qsizetype end) {
        if (wordStart < 0)
            return;
        const QString word = Text.mid(wordStart, end - wordStart);
        out += ApplyCaseChange(keywords.contains(word) ? KeywordCase : OtherCase, word);
        wordStart = -1;
    };

    State state = State::Code;
    QChar closer;
    QStringView dollarTag;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        const QChar next = i + 1 < n ? Text[i + 1] : QChar();
        switch (state) {
        case State::Code:
            if ((c == u'Q' || c == u'q') && next == u'\'') {
                flush(i);
                out += QStringView(Text).mid(i, qMin<qsizetype>(3, n - i));
                if (i + 2 < n)
                    closer = qCloser(Text[i + 2]);
                state = State::AltQuoted;
                i += 3;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                flush(i);
                out += c;
                state = c == u'\'' ? State::SingleQuoted : State::DoubleQuoted;
            } else if (c == u'-' && next == u'-') {
                flush(i);
                out += c;
                state = State::LineComment;
            } else if (c == u'/' && next == u'*') {
                flush(i);
                out += u"/*";
                state = State::BlockComment;
                i += 2;
                continue;
            } else if (const qsizetype opener = c == u'$' ? dollarOpener(Text, i) : 0) {
                flush(i);
                dollarTag = QStringView(Text).mid(i, opener);
                out += dollarTag;
                state = State::DollarQuoted;
                i += opener;
                continue;
            } else if (isWordChar(c)) {
                if (wordStart < 0)
                    wordStart = i;
            } else {
                flush(i);
                out += ApplyCaseChangeToChar(OtherCase, c);
            }
            break;
        case State::SingleQuoted:
        case State::DoubleQuoted:
            out += c;
            if (c == (state == State::SingleQuoted ? u'\'' : u'"')) {
                if (next == c) {
                    out += next;
                    ++i;
                } else {
                    state = State::Code;
                }
            }
            break;
        case State::AltQuoted:
            out += c;
            if (c == closer && next == u'\'') {
                out += next;
                ++i;
                state = State::Code;
            }
            break;
        case State::DollarQuoted:
            if (QStringView(Text).mid(i).startsWith(dollarTag)) {
                out += dollarTag;
                i += dollarTag.size();
                state = State::Code;
                continue;
            }
            out += c;
            break;
        case State::LineComment:
            out += c;
            if (c == u'\n' || c == u'\r')
                state = State::Code;
            break;
        case State::BlockComment:
            out += c;
            if (c == u'*' && next == u'/') {
                out += next;
                ++i;
                state = State::Code;
            }
            break;
        }
        ++i;
    }
    if (state != State::Code && state != State::LineComment)
        throw Exception(QStringLiteral("Unterminated parse state, string or comment."));
    flush(n);
    return out;
}

QString NormalizeSQL(const QString &Text, bool TrimSemicolon, bool BlankOutStrings, bool SkipRemLines,
                     bool NoBlanks, bool CommaSpacing)
{
    TSqlNormalizeOptions options;
    options.setFlag(snBlankOutStrings, BlankOutStrings);
    options.setFlag(snSkipRemLines, SkipRemLines);
    options.setFlag(snNoBlanks, NoBlanks);
    options.setFlag(snCommaSpacing, CommaSpacing);
    const QString result = NormalizeSqlText(Text, options);
    return TrimSemicolon ? TrimControlChars(TrimRightSemicolon(result)) : result;
}
