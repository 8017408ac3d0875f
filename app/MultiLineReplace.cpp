/*
 * Replaces text in one pass from left to right, after giving the search and replacement texts the
 * editor's line ends. The source text is not converted, so a search across lines matches only
 * where it already uses LineBreak.
 */
#include "app/MultiLineReplace.h"

QString WithLineBreaks(const QString &Text, const QString &LineBreak)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'\r') {
            if (i + 1 < Text.size() && Text.at(i + 1) == u'\n')
                ++i;
            out += LineBreak;
        } else if (c == u'\n') {
            out += LineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

TMultiLineReplaceResult MultiLineReplace(const TMultiLineReplaceInput &Input)
{
    TMultiLineReplaceResult result;
    const QString find = WithLineBreaks(Input.FindText, Input.LineBreak);
    const QString with = WithLineBreaks(Input.ReplaceWith, Input.LineBreak);
    QString source = Input.Text;
    // The whole text is taken as lines each followed by a line end: a text
    // that does not end in one gets it, and loses it again below.
    const bool added = !Input.OnlySelection && !source.isEmpty() && !source.endsWith(Input.LineBreak);
    if (added)
        source += Input.LineBreak;
    // An empty text is found at every position without moving the search on, so the loop below
    // would never end.
    if (find.isEmpty()) {
        result.Text = Input.Text;
        return result;
    }
    const Qt::CaseSensitivity cs = Input.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString out;
    out.reserve(source.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype hit = source.indexOf(find, from, cs);
        if (hit < 0)
            break;
        out += QStringView(source).mid(from, hit - from);
        out += with;
        // The search goes on behind the match in the source, so inserted text is not searched:
        // "aa" in "aaa" counts once.
        from = hit + find.size();
        ++result.Count;
    }
    out += QStringView(source).mid(from);
    // Replacing "b\n" with "c" in "a\nb" uses up the added line end, so "a\nc" has none to remove.
    if (added && out.endsWith(Input.LineBreak))
        out.chop(Input.LineBreak.size());
    result.Text = out;
    return result;
}
