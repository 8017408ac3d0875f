/*
 * Lays out a result set as padded text lines and hands them to a sink one at a time. The work
 * takes two passes over the source: columnWidths measures the columns, then writeRows prints with
 * those widths. Both passes begin with First, so the second does not depend on where the first
 * stopped. The column count travels as the length of the width list, and an empty list means there
 * is no table to print.
 */
#include "querytab/script/OutputLayout.h"

#include "core/text/TextUtils.h"

#include <QList>

#include <algorithm>

namespace {

bool isRightAligned(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftFloat || type == ftLargeint;
}

QList<qsizetype> columnWidths(IScriptRowSource &source)
{
    // A closed source counts as having no columns. writeRows prints nothing for the resulting
    // empty list, which is why WriteDataSetToSpool needs no IsOpen test of its own.
    const int count = source.IsOpen() ? source.FieldCount() : 0;
    QList<qsizetype> widths(count);
    // Starting from the name's length keeps a heading from being wider than its column, and gives
    // a result without rows usable widths.
    for (int f = 0; f < count; ++f)
        widths[f] = source.FieldName(f).size();
    if (count == 0)
        return widths;
    for (bool more = source.First(); more; more = source.Next()) {
        for (int f = 0; f < count; ++f)
            widths[f] = std::max(widths[f], source.FieldText(f, false).size());
    }
    return widths;
}

void writeRows(IScriptRowSource &source, const QList<qsizetype> &widths, const TTextLayoutOptions &options,
               const TLineSink &sink)
{
    const int count = int(widths.size());
    if (count == 0)
        return;
    if (options.Heading) {
        QString names;
        QString dashes;
        for (int f = 0; f < count; ++f) {
            names += PadRight(source.FieldName(f), widths[f]) + u' ';
            dashes += QString(widths[f], u'-') + u' ';
        }
        sink(names);
        sink(dashes);
    }
    QList<bool> right(count);
    for (int f = 0; f < count; ++f)
        right[f] = isRightAligned(source.FieldType(f));
    for (bool more = source.First(); more; more = source.Next()) {
        QString line;
        for (int f = 0; f < count; ++f) {
            const QString text = source.FieldText(f, true);
            // NoSeparators drops the padding and the blank after each value for the rows only; the
            // heading lines above stay padded.
            if (options.NoSeparators)
                line += text;
            else
                line += (right[f] ? PadLeft(text, widths[f], u' ') : PadRight(text, widths[f])) + u' ';
        }
        sink(line);
    }
}

} // namespace

void WriteDataSetToTextView(IScriptRowSource &Source, const TTextLayoutOptions &Options, const TLineSink &Sink)
{
    if (Source.IsOpen())
        writeRows(Source, columnWidths(Source), Options, Sink);
    if (!Options.Embedded)
        Sink(QString());
}

void WriteDataSetToSpool(IScriptRowSource &Source, const TTextLayoutOptions &Options, const TSpoolTitle &Title,
                         const TLineSink &Sink)
{
    const QList<qsizetype> widths = columnWidths(Source);
    if (!Title.Title.isEmpty() && !Title.Alignment.isEmpty()) {
        // Each column takes its width plus one blank, and the last blank is not counted: widths 10
        // and 5 give 11 + 6 - 1 = 16. A centred title of 4 characters is then padded to 8 + 2 =
        // 10, so 6 blanks stand before it.
        qsizetype total = 0;
        for (qsizetype w : widths)
            total += w + 1;
        // Without columns the total stays 0 instead of becoming -1.
        if (total > 0)
            --total;
        // The comparison is case-sensitive, and any other non-empty alignment places the title as
        // LEFT does.
        if (Title.Alignment == u"CENTER")
            Sink(PadLeft(Title.Title, total / 2 + Title.Title.size() / 2, u' '));
        else if (Title.Alignment == u"RIGHT")
            Sink(PadLeft(Title.Title, total, u' '));
        else
            Sink(Title.Title);
        Sink(QString());
    }
    writeRows(Source, widths, Options, Sink);
    if (!Options.Embedded)
        Sink(QString());
}
