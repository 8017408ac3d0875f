#pragma once

#include <QString>
#include <QTableWidget>

#include <functional>

// A string grid in the manner of the dialogs that use it: grid row 0 is the
// title row (the table's horizontal header) and grid rows 1.. are the table's
// rows; grid column 0 is a fixed column whose cells cannot be edited. Cells
// and counts here are in grid coordinates.
//
// Column widths follow the texts (AutoSizeAll, AutoSize); AlignString holds
// one alignment letter per column for whoever asks (the grid does not draw
// with it). CopyToClipboard puts tab-separated text on the clipboard, at most
// 59,000 characters; a larger selection is refused with a message through
// the dialog service and nothing is copied.
//
// OnKeyDown sees Enter, Tab and Escape first, also while a cell editor is
// open (its text is committed before, except for Escape); returning true
// swallows the key. UI thread only.
class TOStringGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int ClipboardLimit = 59000;

    explicit TOStringGrid(QWidget *parent = nullptr);

    // ---- grid coordinates
    int ColCount() const { return columnCount(); }
    void SetColCount(int value);
    // The title row included.
    int RowCount() const { return rowCount() + 1; }
    // At least 1 (the title row).
    void SetRowCount(int value);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &value);
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow() + 1; }
    void SetCurrent(int col, int row);

    // ---- published settings
    QString AlignString() const { return FAlignString; }
    // Stored upper-cased.
    void SetAlignString(const QString &value) { FAlignString = value.toUpper(); }
    bool AutoSizeRowCount = true;
    bool AutoSizeTitles = true;
    int CellLeftMargin = 2;
    int CellTopMargin = 2;

    // The default row height becomes the height of "Jq" in the grid's font
    // plus additionalSpace.
    void SetRowSize(int additionalSpace);
    // Every column fitted to all its cells, the title included: from the
    // width of "W" (fixed column) or "WW" to the widest text, plus 10.
    void AutoSizeAll();
    // The columns fitted to the visible rows only (see the implementation
    // for the row-number column).
    void AutoSize();
    // The selection (allFlag: every column but the first and every row, from
    // the title row when withTitles) as tab-separated lines ended by CR LF;
    // with titles and not all, a first line of the selected columns' titles.
    // False when it would pass ClipboardLimit (message shown, nothing copied).
    bool CopyToClipboard(bool allFlag, bool withTitles);
    // The text CopyToClipboard would copy, or a null text when it is too long.
    QString CopyText(bool allFlag, bool withTitles) const;

    // aCol -1: "R" for the first column and "L" for the others; a column
    // beyond the letters is ignored (after AlignString is padded with "L" to
    // the column count).
    void SetColAlignment(int aCol, QChar alignChar);
    // The column's letter, "L" beyond the text.
    QChar GetColAlignment(int aCol) const;

    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

    // The open cell editor's text into its cell (nothing when none is open).
    void CommitEditor();
    // Opens the current cell's editor unless one is open.
    void ShowEditor();

    // The text width the sizing uses (the grid's font).
    int TextWidth(const QString &text) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TOStringGridDelegate;
    bool DispatchKey(int key, Qt::KeyboardModifiers modifiers);
    void MarkFixedColumn(int row);

    QString FAlignString;
};
