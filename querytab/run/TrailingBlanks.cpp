#include "querytab/run/TrailingBlanks.h"

#include "sql/GenSQLUtils.h"

namespace {

bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

void addRun(const QString &Text, qsizetype LineEnd, QList<TTextRange> &Ranges)
{
    qsizetype start = LineEnd;
    while (start > 0 && Text.at(start - 1).unicode() <= 32 && !isLineEnd(Text.at(start - 1)))
        --start;
    if (start < LineEnd && (Ranges.isEmpty() || Ranges.back().Start + Ranges.back().Length <= start))
        Ranges.append({start, LineEnd - start});
}

}  // namespace

QList<TTextRange> TrailingBlankRanges(const QString &Text, TSqlScanOptions Rules)
{
    QList<TTextRange> ranges;
    const QChar *begin = Text.constData();
    const QChar *end = begin + Text.size();
    const QChar *p = begin;
    try {
        while (p < end) {
            // The next line end outside literals, quoted names and comments
            // (the word is a line end too: the search stops at every one).
            const QChar *hit = FindSqlToken(p, end, u"\n",
                                            Rules | scSkipComments | scSkipSingleQuoted | scSkipDoubleQuoted
                                                | scStopAtLineEnd);
            if (!hit)
                break;
            addRun(Text, hit - begin, ranges);
            p = hit + 1;
        }
        // The last line ends with the text; it counts when its start was
        // reached outside a literal.
        if (!Text.isEmpty())
            addRun(Text, Text.size(), ranges);
    } catch (...) {
    }
    return ranges;
}
