/*
 * Lays grid coordinates over a QTableWidget: grid row 0 is the horizontal header, grid row r is
 * table row r - 1, and columns are the same in both. Sizing and copying read texts through Cells,
 * so the shift by one is handled there. Enter, Tab and Escape arrive by two routes, keyPressEvent
 * when the grid has the focus and the delegate's event filter when a cell editor has it. Both end
 * in DispatchKey, after committing the open text for Enter and Tab.
 */
#include "sql/editor/OStringGrid.h"

#include "core/dialogs/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

// Routes the keys the grid's owner decides on to OnKeyDown before the
// standard editor handling (which would close the editor on Enter and Tab).
class TOStringGridDelegate : public QStyledItemDelegate
{
public:
    // The grid is also the parent because a view does not take ownership of its delegate.
    explicit TOStringGridDelegate(TOStringGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Remembered so that Commit can reach the open editor later.
        FEditor = editor;
        return editor;
    }
    // Emitting commitData makes the view write the text into the cell while the editor stays open.
    // The visibility test is needed because a view hides a closed editor and deletes it only
    // later, so the pointer can still be set for a while.
    void Commit()
    {
        if (FEditor && FEditor->isVisible())
            emit commitData(FEditor);
    }

protected:
    // The text is committed before OnKeyDown is asked, so a handler that reads the cell sees what
    // was just typed. If it returns true, the base class never gets the key and the editor stays
    // open. Qt reports Shift+Tab as Key_Backtab, which is not in this set and gets the standard
    // handling.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const int k = key->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Escape) {
                auto *editor = qobject_cast<QWidget *>(object);
                if (editor && k != Qt::Key_Escape)
                    emit commitData(editor);
                if (FGrid->DispatchKey(k, key->modifiers()))
                    return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TOStringGrid *FGrid;
    // Mutable because createEditor is const; QPointer turns null by itself once the editor is
    // deleted.
    mutable QPointer<QWidget> FEditor;
};

TOStringGrid::TOStringGrid(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new TOStringGridDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Lets the user drag a column narrower than the minimum of the widget style.
    horizontalHeader()->setMinimumSectionSize(1);
    // Keeps a selection to one rectangle, which is why CopyText can work with the first range
    // alone.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                    | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
}

void TOStringGrid::SetColCount(int value)
{
    setColumnCount(std::max(value, 0));
    // All rows are marked again because MarkFixedColumn does nothing while the table has no
    // columns, so rows added before then have no fixed cell yet.
    for (int r = 1; r < RowCount(); ++r)
        MarkFixedColumn(r);
}

void TOStringGrid::SetRowCount(int value)
{
    const int old = RowCount();
    setRowCount(std::max(value, 1) - 1);
    // Only new rows need marking: going from 3 to 5 grid rows marks rows 3 and 4, and shrinking
    // marks none.
    for (int r = old; r < RowCount(); ++r)
        MarkFixedColumn(r);
}

void TOStringGrid::MarkFixedColumn(int row)
{
    if (columnCount() == 0 || row < 1)
        return;
    QTableWidgetItem *it = item(row - 1, 0);
    // A table cell has no item until one is set, and such a cell would be editable, so an item is
    // created to carry the flag. The table then owns it.
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row - 1, 0, it);
    }
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setBackground(palette().button());
}

// Positions outside the grid and cells without an item both give a null text, so callers need no
// range check.
QString TOStringGrid::Cells(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return QString();
    const QTableWidgetItem *it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

void TOStringGrid::SetCells(int col, int row, const QString &value)
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    if (row == 0) {
        if (QTableWidgetItem *it = horizontalHeaderItem(col))
            it->setText(value);
        else
            setHorizontalHeaderItem(col, new QTableWidgetItem(value));
        return;
    }
    // Changing the existing item keeps its flags and background. A new item starts out editable,
    // which is why column 0 is marked again below.
    if (QTableWidgetItem *it = item(row - 1, col))
        it->setText(value);
    else
        setItem(row - 1, col, new QTableWidgetItem(value));
    if (col == 0)
        MarkFixedColumn(row);
}

void TOStringGrid::SetCurrent(int col, int row)
{
    // The title row is a header and cannot hold the current cell.
    if (row < 1)
        return;
    setCurrentCell(row - 1, col);
}

int TOStringGrid::TextWidth(const QString &text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

// "Jq" reaches both above and below the baseline. With a box 14 pixels high and the default
// CellTopMargin, AutoSize passes 4 and rows become 18 pixels high.
void TOStringGrid::SetRowSize(int additionalSpace)
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).boundingRect(QStringLiteral("Jq")).height()
                                            + additionalSpace);
}

// Reads every cell, so the cost grows with the whole grid, unlike AutoSize. If "WW" is 24 pixels
// wide and the widest text in a column 55, the column gets 65.
void TOStringGrid::AutoSizeAll()
{
    SetRowSize(2 * CellTopMargin);
    for (int c = 0; c < ColCount(); ++c) {
        int width = TextWidth(c == 0 ? QStringLiteral("W") : QStringLiteral("WW"));
        for (int r = 0; r < RowCount(); ++r)
            width = std::max(width, TextWidth(Cells(c, r)));
        setColumnWidth(c, width + 10);
    }
}

void TOStringGrid::AutoSize()
{
    SetRowSize(2 * CellTopMargin);
    int first = 0;
    if (AutoSizeRowCount && ColCount() > 0) {
        int r = RowCount() - 1;
        // Looks upwards for the last filled cell and fits the column to that text alone. With 5
        // grid rows and rows 3 and 4 empty, row 2 is measured. If all are empty the search stops
        // at row 1 and the width is 8.
        while (r > 1 && Cells(0, r).isEmpty())
            --r;
        setColumnWidth(0, TextWidth(Cells(0, r)) + 8);
        first = 1;
    }
    // rowAt gives table rows, or -1 where there is none, so 1 is added for grid rows. The bottom
    // takes one row more, capped at the last: table rows 4 to 9 visible in a grid of 30 rows give
    // 5 to 11. In a table without rows, top is 1 and bottom 0, so only titles count.
    const int top = std::max(rowAt(0), 0) + 1;
    const int lastVisible = rowAt(viewport()->height() - 1);
    const int bottom = std::min((lastVisible < 0 ? rowCount() - 1 : lastVisible) + 1 + 1, RowCount() - 1);
    for (int c = first; c < ColCount(); ++c) {
        int width = 30;
        if (AutoSizeTitles)
            width = std::max(30, TextWidth(Cells(c, 0)));
        for (int r = top; r <= bottom; ++r)
            width = std::max(width, TextWidth(Cells(c, r)));
        setColumnWidth(c, width + 10);
    }
}

// A null result means too long, while an empty one means there was nothing to copy. The bounds
// start out reversed, so without a selection or current cell the loops do not run.
QString TOStringGrid::CopyText(bool allFlag, bool withTitles) const
{
    int left = 0, right = -1, top = 0, bottom = -1;
    if (allFlag) {
        left = 1;
        right = ColCount() - 1;
        // Here the titles come from the main loop starting at row 0; the separate title block
        // below serves selections only.
        top = withTitles ? 0 : 1;
        bottom = RowCount() - 1;
    } else {
        const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
        if (!ranges.isEmpty()) {
            left = ranges.first().leftColumn();
            right = ranges.first().rightColumn();
            top = ranges.first().topRow() + 1;
            bottom = ranges.first().bottomRow() + 1;
        } else if (currentRow() >= 0 && currentColumn() >= 0) {
            left = right = currentColumn();
            top = bottom = currentRow() + 1;
        }
    }
    QString text;
    qsizetype count = 0;
    if (withTitles && !allFlag) {
        for (int c = left; c <= right; ++c) {
            const QString cell = Cells(c, 0);
            const qsizetype added = cell.size() + (c > left ? 1 : 0);
            if (count + added >= ClipboardLimit)
                continue;   // a title that does not fit is left out
            if (c > left)
                text += QLatin1Char('\t');
            text += cell;
            count += added;
        }
        text += QStringLiteral("\r\n");
        count += 2;
    }
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const QString cell = Cells(c, r);
            // Counts the tab before every column but the first: a row of "ab" and "cde" adds 2,
            // then 4, then 2 for the line end, 8 in all.
            count += cell.size() + (c > left ? 1 : 0);
            if (count >= ClipboardLimit)
                return QString();
            if (c > left)
                text += QLatin1Char('\t');
            text += cell;
        }
        text += QStringLiteral("\r\n");
        count += 2;
    }
    // Text that was never appended to is still null, which would be taken as too long, so it
    // becomes an empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

// With nothing to copy, the clipboard is set to an empty text and the result is still true.
bool TOStringGrid::CopyToClipboard(bool allFlag, bool withTitles)
{
    const QString text = CopyText(allFlag, withTitles);
    if (text.isNull()) {
        ShowMessageDialog(QStringLiteral("There is too much text to fit into the clipboard.  "
                                         "Please select a smaller area"),
                          mtInformation, mbOK, mbOK, this);
        return false;
    }
    QApplication::clipboard()->setText(text);
    return true;
}

void TOStringGrid::SetColAlignment(int aCol, QChar alignChar)
{
    // Padding happens even if aCol is then ignored. With three columns and "C" stored, setting
    // column 2 to "r" pads to "CLL" and gives "CLR".
    while (FAlignString.size() < ColCount())
        FAlignString += QLatin1Char('L');
    if (aCol == -1) {
        for (qsizetype i = 0; i < FAlignString.size(); ++i)
            FAlignString[i] = i == 0 ? QLatin1Char('R') : QLatin1Char('L');
        return;
    }
    if (aCol >= 0 && aCol < FAlignString.size())
        FAlignString[aCol] = alignChar.toUpper();
}

QChar TOStringGrid::GetColAlignment(int aCol) const
{
    if (aCol < 0 || aCol >= FAlignString.size())
        return QLatin1Char('L');
    return FAlignString.at(aCol);
}

void TOStringGrid::CommitEditor()
{
    // The delegate class has no Q_OBJECT, so qobject_cast cannot be used on it. If another
    // delegate has been set, nothing happens.
    if (auto *delegate = dynamic_cast<TOStringGridDelegate *>(itemDelegate()))
        delegate->Commit();
}

// Column 0 opens no editor, since its items are not editable.
void TOStringGrid::ShowEditor()
{
    if (state() != QAbstractItemView::EditingState && currentIndex().isValid())
        edit(currentIndex());
}

// Without a handler the result is false and the key gets its standard handling.
bool TOStringGrid::DispatchKey(int key, Qt::KeyboardModifiers modifiers)
{
    return OnKeyDown && OnKeyDown(key, modifiers);
}

void TOStringGrid::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    const bool decided = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Escape;
    if (decided && k != Qt::Key_Escape)
        CommitEditor();
    if (decided && DispatchKey(k, event->modifiers())) {
        // Accepting the event keeps it from reaching the parent, where Enter could press a
        // dialog's default button.
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
