#pragma once

#include "platform/Exception.h"

#include <QFlags>
#include <QRect>

#include <cstdint>

// Small value types shared by the grid control, its model and the data grid.
// Cell indices count from 0 over all lines, fixed ones included.

struct TGridCoord
{
    int X = 0;   // column
    int Y = 0;   // row

    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

// Inclusive cell rectangle. Built from two coordinates it is normalised.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    TGridRect() = default;
    TGridRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
    static TGridRect FromCoords(TGridCoord a, TGridCoord b);

    TGridCoord TopLeft() const { return {Left, Top}; }
    TGridCoord BottomRight() const { return {Right, Bottom}; }
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }

    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

// Client-pixel rectangle with exclusive right and bottom edges, the form in
// which the grid's arithmetic is written (QRect's right() is inclusive).
struct TPixelRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Intersects(const TPixelRect &o) const
    {
        return !IsEmpty() && !o.IsEmpty() && Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TPixelRect FromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

    friend bool operator==(const TPixelRect &, const TPixelRect &) = default;
};

// Member n of the option set is bit n; the set is stored as a 32-bit value.
enum TGridOption : std::uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
    goFixedColClick = 1u << 15,
    goFixedRowClick = 1u << 16,
    goFixedHotTrack = 1u << 17,
    goFixedColDefAlign = 1u << 18,
    goFixedRowDefAlign = 1u << 19,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

// What a mouse drag is doing.
enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

enum TGridDrawStateFlag : std::uint32_t {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
    gdRowSelected = 1u << 3,
    gdHotTrack = 1u << 4,
    gdPressed = 1u << 5,
    gdEditing = 1u << 6,
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

enum TEditStyle { esSimple, esEllipsis, esPickList, esPickListForce };

// Ordinals as the class library numbers them; the extent tables store them.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TBorderStyle { bsNone, bsSingle };

enum TScrollBarKind { sbHorizontal, sbVertical };

// Scroll commands of a scroll bar (line, page, thumb, ends).
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scThumbPosition,
    scThumbTrack,
    scTop,
    scBottom,
    scEndScroll,
};

// The fixed cell under the mouse; all four values -1 when there is none.
struct THotTrackCellInfo
{
    bool Pressed = false;
    Qt::MouseButton Button = Qt::NoButton;
    TGridRect Rect{-1, -1, -1, -1};
};

// One axis of the layout that maps lines to pixels, computed afresh from the
// client size whenever it is needed.
struct TGridAxisLayout
{
    int LineWidth = 0;        // grid line width when this axis draws lines, else 0
    int FixedEnd = 0;         // pixel end of the fixed lines (their grid lines included)
    int FixedCount = 0;
    int FirstScrollCell = 0;  // LeftCol or TopRow
    int CellCount = 0;
    int ClientExtent = 0;
    int CellsEnd = 0;         // pixel end of the last line drawn (clipped to the client)
    int LastFullVisible = 0;  // last line shown whole
    int FullVisibleEnd = 0;   // its pixel end
};

struct TGridLayout
{
    TGridAxisLayout Horz;   // from the columns
    TGridAxisLayout Vert;   // from the rows
};

// Every failure of a grid operation; the messages are the fixed texts below.
class EInvalidGridOperation : public Exception
{
public:
    using Exception::Exception;
};

namespace GridMessages {
inline QString IndexOutOfRange() { return QStringLiteral("Grid index out of range"); }
inline QString TooManyDeleted() { return QStringLiteral("Too many rows or columns deleted"); }
inline QString TooLarge() { return QStringLiteral("Grid too large for operation"); }
inline QString FixedColsTooBig() { return QStringLiteral("Fixed column count must be less than column count"); }
inline QString FixedRowsTooBig() { return QStringLiteral("Fixed row count must be less than row count"); }
} // namespace GridMessages

// Rounded a * b / c computed in 64 bits; -1 when c is 0 or the result does not
// fit in 32 bits (the platform's multiply-divide, which the scroll arithmetic
// relies on).
int MulDiv(int a, int b, int c) noexcept;
