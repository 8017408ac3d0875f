#pragma once

#include "db/access/ZTypes.h"

#include <QString>

#include <functional>

// The plain-text layouts of a result set for the text view and the spool
// file: one line per row, each column padded to its widest text (numbers
// right-aligned), optional headings with dash lines, a spool title line.
//
// Both read every row from the first, twice (once for the widths, once for
// the lines), so they fetch the whole result; the caller decides whether that
// is wanted. They move the source's current row. UI thread, as the source.

// What the layouts read of a result set (the grid manager implements it).
class IScriptRowSource
{
public:
    virtual ~IScriptRowSource() = default;

    virtual bool IsOpen() const = 0;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int Field) const = 0;
    virtual TFieldType FieldType(int Field) const = 0;
    // Moves to the first row, to the next one; false when there is none.
    virtual bool First() = 0;
    virtual bool Next() = 0;
    // The display text of a field of the current row; with the column's
    // settings (COLUMN formats, null text) when WithColumnInfo.
    virtual QString FieldText(int Field, bool WithColumnInfo) = 0;
};

// The layout switches set by SET.
struct TTextLayoutOptions
{
    bool Heading = true;        // column names and dash lines first
    bool NoSeparators = false;  // values run together, unpadded
    bool Embedded = false;      // no empty line after the result
};

// The spool title set by TTITLE; no title line when either is empty.
struct TSpoolTitle
{
    QString Title;
    QString Alignment;          // "LEFT", "CENTER", "RIGHT" or empty
};

using TLineSink = std::function<void(const QString &)>;

// The text-view layout; only the closing empty line when the source is not open.
void WriteDataSetToTextView(IScriptRowSource &Source, const TTextLayoutOptions &Options, const TLineSink &Sink);

// The spool layout: the text-view layout behind the title line and an empty
// line, whether or not the source is open. The title is placed within the
// table's width less one: as it is (LEFT), centred (CENTER: padded on the left
// to half that width plus half the title) or flush right (RIGHT).
void WriteDataSetToSpool(IScriptRowSource &Source, const TTextLayoutOptions &Options, const TSpoolTitle &Title,
                         const TLineSink &Sink);
