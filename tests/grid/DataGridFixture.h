#pragma once

#include "grid/DataGrid.h"
#include "tests/grid/GridDriver.h"

#include <QTimerEvent>

#include <functional>
#include <stdexcept>
#include <vector>

// A data grid over a synthetic owner: cell (data column c, record r) is the
// text "c<c>r<r>" unless `cell` says otherwise. It counts the owner's cell
// requests and records every edit and sort event, so tests can check what
// the grid asked and told.
class TestDataGrid : public TDataGrid
{
public:
    struct EditEvent
    {
        bool finish;
        TEditType type;
        TEditContext context;
        int record;
        bool canceled;
        std::vector<QString> newValues;   // finish only: NewEditValue by data column
    };
    struct SortEvent
    {
        Qt::KeyboardModifiers shift;
        int dataCol;
        TSortDir dir;
    };

    std::function<QVariant(int dataCol, int record, bool formatted)> cell;
    int cellRequests = 0;
    std::vector<EditEvent> edits;
    std::vector<SortEvent> sorts;
    std::vector<QString> statuses;
    bool allowStart = true;
    bool allowFinish = true;
    bool allowSort = true;
    bool keepSelections = false;

    TestDataGrid()
    {
        resize(600, 400);
        OnGetCellData = [this](TDataGrid *, int dataCol, int record, bool formatted, QVariant &value) {
            ++cellRequests;
            value = cell ? cell(dataCol, record, formatted) : QVariant(QStringLiteral("c%1r%2").arg(dataCol).arg(record));
        };
        OnStartRecordEdit = [this](TDataGrid *, TEditType type, TEditContext context, int record, bool &allow) {
            edits.push_back({false, type, context, record, false, {}});
            allow = allowStart;
        };
        OnFinishRecordEdit = [this](TDataGrid *, TEditType type, TEditContext context, int record,
                                    const TColInfoList &cols, bool canceled, bool &allow) {
            EditEvent e{true, type, context, record, canceled, {}};
            for (const auto &c : cols)
                e.newValues.push_back(c->NewEditValue);
            edits.push_back(e);
            allow = allowFinish;
        };
        OnSortButtonClickedEvent = [this](TDataGrid *, Qt::KeyboardModifiers shift, int dataCol, TSortDir dir,
                                          bool &clearSelections, bool &allow) {
            sorts.push_back({shift, dataCol, dir});
            allow = allowSort;
            clearSelections = !keepSelections;
        };
        OnStatusMessage = [this](TDataGrid *, const QString &message) { statuses.push_back(message); };
    }

    void ShowFocused() { GridDriver::ShowFocused(*this); }
    void Mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButtons buttons = Qt::LeftButton)
    {
        GridDriver::SendMouse(*this, type, pos, buttons, modifiers);
    }
    void Click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, pos, modifiers);
        Mouse(QEvent::MouseButtonRelease, pos, modifiers, Qt::NoButton);
    }
    void Hover(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::NoModifier, Qt::NoButton); }
    QPoint CenterOf(int col, int row) const { return CellRect(col, row).ToQRect().center(); }
    // A point on the sort button of a caption cell.
    QPoint SortButtonOf(int col) const
    {
        const TPixelRect r = CellRect(col, 0);
        return {r.Right - CellMarginHorz() - SortButtonWidth() / 2, (r.Top + r.Bottom) / 2};
    }

    // Texts of a whole grid row (all columns).
    QStringList RowTexts(int row)
    {
        QStringList texts;
        for (int c = 0; c < ColCount(); ++c)
            texts << GetCellText(c, row, true);
        return texts;
    }

    using TDataGrid::FinishColumnMove;
    using TDataGrid::SelectTimerId;
    // One tick of a grid timer, as the window system would send it.
    void Tick(int timerId)
    {
        QTimerEvent e(timerId);
        timerEvent(&e);
    }
    using TDataGrid::GetEditorMaxLength;
    using TDataGrid::GetEditorStyle;
    using TDataGrid::GetEditorText;
    using TDataGrid::SetEditText;
    using TGridCore::SetCurrentCell;
    using TGridCore::SetAnchorCell;
};
