#pragma once

#include "core/options/ColorNames.h"

#include <QString>

// Fonts as options keep them: a comma text of up to five fields, font name,
// size in points, style set, colour and character set, e.g.
// "Consolas",10,[],clWindowText,0 or Arial,9,"[fsBold,fsItalic]",clRed,0.
// Widget code turns a TFontDesc into a QFont through core/gui/FontAdapter.h.
// Pure functions, thread-safe.

enum TFontStyle : unsigned {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using TFontStyles = unsigned;   // a set of TFontStyle bits

// The state of a font object of the class library.
struct TFontDesc
{
    QString Name;
    int Size = 0;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int Charset = 0;

    bool operator==(const TFontDesc &) const = default;
};

// Applies the fields of `text` to `font` in order, as far as they exist; the
// first field that does not convert stops it, fields before it staying
// applied. Returns the number of fields applied.
int ApplyFontText(const QString &text, TFontDesc &font);

// The five fields as the options dialog writes them.
QString FontDescToText(const TFontDesc &font);

// "[fsBold,fsItalic]" and back. Reading ignores names that are no style
// (letter case is ignored) and gives the empty set for text shorter than two
// characters; one leading "[" and one trailing "]" are removed first.
TFontStyles FontStylesFromText(const QString &text);
QString FontStylesToText(TFontStyles styles);
