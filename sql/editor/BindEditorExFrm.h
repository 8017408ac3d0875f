#pragma once

#include "core/dialogs/DialogService.h"
#include "sql/vars/BindEditorRows.h"
#include "sql/vars/GridStrings.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class TColInfo;
class TDataGrid;
class TVarManager;
class TZParams;

// The "Bind Plus" dialog: the values (and, in the advanced view, directions
// and data types) of a statement's parameters, one row each, edited in a
// data grid with drop-down lists. The rows live in Sal() (four columns: name,
// direction, data type, value); the caller fills them before ShowModalEx and
// reads them back after OK.
//
// Every finished row edit is written to Sal() and then checked by the
// validation function; a refused value shows "Couldn't validate value as "
// and the type (and the function's message on a second line) and keeps the
// row in edit. OK still closes the dialog and the rows are read as they
// stand: the server has the last word on a value.
//
// Settings: the view is the Boolean "Advanced" of section "BindEditor" and
// the size is the form's placement, both through the application manager
// (read on creation, written on destruction; nothing without a manager).
// Messages go through the dialog service. UI thread only.
class TBindEditorExForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBindEditorExForm(QWidget *parent = nullptr);
    ~TBindEditorExForm() override;

    TGridStrings &Sal() { return FSal; }

    // Makes `popupParent` the window the dialog stays above, keeps the
    // validation function (may be empty: nothing is checked), builds the grid
    // for the current view and shows the dialog modally; mrOk or mrCancel.
    TModalResult ShowModalEx(QWidget *popupParent, TValidateFunction validateFunction);

    // Rebuilds the grid for the view the check box shows (an open edit ends
    // first). Called by ShowModalEx and on every click of the check box.
    void SetupBindGrid();

    TDataGrid *BindGrid;
    QCheckBox *AdvancedCheckBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int SalColumn(int dataCol) const;
    // (TColInfoList is not named here: the grid's edit-context names clash with
    // the editor's commands in units that see both.)
    void FinishRecordEdit(int recordNumber, const std::vector<std::unique_ptr<TColInfo>> &colList,
                          bool wasCanceled, bool &allow);
    void FocusChanged(QWidget *old, QWidget *now);
    bool InGrid(const QWidget *widget) const;

    TGridStrings FSal{bcCount};
    QStringList FDataTypeList;
    QStringList FParamTypeList;
    TValidateFunction FValidateFunction;
    bool FAdvancedView = false;   // the view the grid was last built for
    bool FFinishing = false;      // a row edit is being finished
};

// The query tab's prompt for parameter values: the rows of the parameters
// that take a value (FillBindEditorRows); without any, true and no dialog.
// Otherwise the dialog, above `parent`; after OK the rows are applied
// (ApplyBindEditorRows with `nullText`) and the result is true; any other
// answer gives false (the run stops) and changes nothing.
bool PromptForBindParams(TZParams &params, TVarManager &vars, QWidget *parent,
                         const TValidateFunction &validateFunction, const QString &nullText);
