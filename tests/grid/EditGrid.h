#pragma once

#include "grid/InplaceEdit.h"
#include "grid/VclGrids.h"
#include "tests/grid/GridDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <map>
#include <utility>
#include <vector>

// A grid with cell texts of its own, per-column editor styles and pick lists,
// that records every SetEditText; for driving input and editing in tests.
class EditGrid : public TCustomDrawGridEx
{
public:
    struct SetCall
    {
        int col;
        int row;
        QString value;
        int index;
    };

    std::map<std::pair<int, int>, QString> cells;
    std::vector<SetCall> sets;
    std::map<int, TEditStyle> styles;                       // by column
    std::map<std::pair<int, int>, TLookupList> lists;       // by cell
    int maxLength = 0;
    int dblClicks = 0;

    EditGrid()
    {
        resize(400, 300);
        OnGetEditText = [this](TCustomDrawGridEx *, int col, int row, QString &value) {
            const auto it = cells.find({col, row});
            if (it != cells.end())
                value = it->second;
        };
        OnSetEditText = [this](TCustomDrawGridEx *, int col, int row, const QString &value, int index) {
            cells[{col, row}] = value;
            sets.push_back({col, row, value, index});
        };
    }

    TEditStyle GetEditorStyle(int col, int) override
    {
        const auto it = styles.find(col);
        return it == styles.end() ? esSimple : it->second;
    }
    int GetEditorMaxLength() const override { return maxLength; }

    TInplaceEditList *Editor() const { return qobject_cast<TInplaceEditList *>(InplaceEditor()); }
    bool EditorShown() const { return Editor() && Editor()->isVisible(); }

    // Shows the grid in an active window with the keyboard focus.
    void ShowFocused() { GridDriver::ShowFocused(*this); }

    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        GridDriver::SendMouse(*this, type, pos, buttons, modifiers);
    }
    void Press(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, modifiers);
    }
    void Drag(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::LeftButton); }
    void Hover(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::NoButton); }
    void Release(QPoint pos) { Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton); }
    // The centre of a cell in viewport coordinates.
    QPoint CenterOf(int col, int row) const { return CellRect(col, row).ToQRect().center(); }

    using TCustomGridEx::PanTo;
    using TCustomGridEx::TimerTick;
    using TCustomGridEx::DragTimerId;
    using TGridCore::SetAnchorCell;
    using TGridCore::SetCurrentCell;

protected:
    TInplaceEdit *MakeInplaceEditor() override
    {
        auto *editor = new TInplaceEditList(this);
        editor->OnGetPickListitems = [this](int col, int row, TLookupList *&list) {
            const auto it = lists.find({col, row});
            if (it != lists.end())
                list = &it->second;
        };
        return editor;
    }
    void DblClick() override
    {
        ++dblClicks;
        TCustomDrawGridEx::DblClick();
    }
};
