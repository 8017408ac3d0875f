/*
 * Cuts a file command into words in one pass from left to right, where the character at the start
 * of each piece decides whether it is a separator, a comment, a quoted word or a plain word.
 * Comments are looked for only at that point, so a double dash inside a path stays in the name.
 * Semicolons are taken off the last word once the pass is over.
 */
#include "querytab/script/CommandWords.h"

#include "querytab/script/ScriptError.h"

#include "core/text/QuotedRuns.h"
#include "platform/Exception.h"

namespace {

bool isSeparator(QChar c) { return c.unicode() <= 0x20; }

bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

bool startsWith(const QChar *p, const QChar *e, char16_t a, char16_t b)
{
    return e - p >= 2 && p[0] == a && p[1] == b;
}

} // namespace

QStringList SplitFileCommandWords(const QString &Text, const QString &BadlyFormedText)
{
    const auto badlyFormed = [&BadlyFormedText] { return EScriptError(BadlyFormedText, seError); };
    QStringList words;
    bool lastQuoted = false;
    const QChar *p = Text.constData();
    const QChar *const e = p + Text.size();
    while (p < e) {
        if (isSeparator(*p)) {
            ++p;
        } else if (startsWith(p, e, u'-', u'-')) {
            while (p < e && *p != u'\n' && *p != u'\r')
                ++p;
        } else if (startsWith(p, e, u'/', u'*')) {
            const QChar *close = p + 2;
            while (close < e && !startsWith(close, e, u'*', u'/'))
                ++close;
            if (close >= e)
                throw Exception(QStringLiteral("Unterminated /* */ style comment."));
            p = close + 2;
        } else if (isQuote(*p)) {
            const QChar *start = p;
            p = SkipQuotedRun(p, e, *p);
            // A word goes on after its closing quote only when it was meant
            // to be longer than the quoted part: that name is not clear.
            if (p < e && !isSeparator(*p) && *p != u';')
                throw badlyFormed();
            words.append(QString(start, p - start));
            lastQuoted = true;
        } else {
            const QChar *start = p;
            while (p < e && !isSeparator(*p)) {
                if (isQuote(*p))
                    throw badlyFormed();
                ++p;
            }
            words.append(QString(start, p - start));
            lastQuoted = false;
        }
    }
    // The statement's own delimiter is not part of the last word.
    if (!words.isEmpty() && !lastQuoted) {
        // "a.csv;;" becomes "a.csv". After a quoted name, as in "a b.csv"; with its quotes, the
        // semicolon was read as a word of its own; it is emptied here and has to be removed, or it
        // would count as an argument.
        QString &last = words.last();
        while (last.endsWith(u';'))
            last.chop(1);
        if (last.isEmpty())
            words.removeLast();
    }
    return words;
}
