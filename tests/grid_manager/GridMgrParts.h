#pragma once

#include "grid/manager/GridManager.h"

#include "sql/vars/VarMgr.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// A data grid bound through a grid manager, with its variables and the status
// messages it gave, and the steps the tests take on it (on any engine).
class GridMgrParts
{
protected:
    // Wires the manager to the grid, the variables and the status list.
    void wire()
    {
        mgr.Wire(&grid);
        mgr.VarManager = &vars;
        mgr.OnStatusMessage = [this](void *, const QString &m) { statuses.append(m); };
    }

    QString text(int dataCol, int record) { return mgr.GetGridCellData(dataCol, record, true).toString(); }

    // A finished record edit as the grid hands it over: one buffer per data
    // column, those of `modified` changed to their texts.
    TColInfoList buffers(const std::vector<std::pair<int, QString>> &modified)
    {
        TColInfoList cols;
        for (int c = 1; c <= grid.GetDataColCount(); ++c) {
            auto col = std::make_unique<TColInfo>(c);
            col->Assign(*grid.GetColInfo(c, citData));
            col->Modified = false;
            cols.push_back(std::move(col));
        }
        for (const auto &[dataCol, value] : modified) {
            cols[size_t(dataCol - 1)]->Modified = true;
            cols[size_t(dataCol - 1)]->NewEditValue = value;
        }
        return cols;
    }

    // Hands the edit to the manager; false when it refused it.
    bool finish(TEditType type, int record, const TColInfoList &cols, TEditContext context = ecUser)
    {
        bool allow = true;
        mgr.FinishRecordEdit(&grid, type, context, record, cols, false, allow);
        return allow;
    }

    TDataGrid grid;
    TVarManager vars;
    TGridMgr mgr;
    QStringList statuses;
};
