/*
 * Asks the user for the values of a statement's bind parameters in a modal grid.
 * PromptForBindParams fills the row store FSal, runs the dialog and writes the rows back only
 * after OK. The grid holds no data of its own: it reads cells from FSal, and FinishRecordEdit puts
 * changed cells there and validates them. A simple and an advanced view show the same rows, and
 * SalColumn translates grid columns for whichever view FAdvancedView names. An open edit therefore
 * has to end before the view changes.
 */
#include "sql/editor/BindEditorExFrm.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/FormPlacement.h"
#include "grid/DataGrid.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("BindEditor");
const QString AdvancedValue = QStringLiteral("Advanced");

// Each text is stored under its position in the list as key: "0", "1" and so on.
void fillLookupList(TLookupList &list, const QStringList &texts)
{
    list.ClearList();
    for (qsizetype i = 0; i < texts.size(); ++i)
        list.AddPair(QString::number(i), texts.at(i));
}

} // namespace

TBindEditorExForm::TBindEditorExForm(QWidget *parent)
    : QDialog(parent), FDataTypeList(BindDataTypeTexts()), FParamTypeList(BindParamTypeTexts())
{
    setObjectName(QStringLiteral("BindEditorExForm"));
    setWindowTitle(QStringLiteral("Bind Plus"));
    resize(520, 300);

    auto *header = new QLabel(QStringLiteral("Bind Variable List:"), this);
    BindGrid = new TDataGrid(this);
    BindGrid->setObjectName(QStringLiteral("BindGrid"));
    AdvancedCheckBox = new QCheckBox(QStringLiteral("Advanced"), this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AdvancedCheckBox);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(BindGrid, 1);
    layout->addLayout(buttons);

    // Without an application manager the dialog keeps its default size and starts in the simple
    // view.
    if (TOlvarinAppManager *app = GetAppManager()) {
        LoadFormStateEx(*app, this, fsoSize | fsoCenterOnMainForm);
        const QSignalBlocker quiet(AdvancedCheckBox);
        AdvancedCheckBox->setChecked(app->ReadBool(Section, AdvancedValue, false));
    }

    BindGrid->SetCellDataHandler([this](IOLDataGridServices *, int dataCol, int dataRow, bool, QVariant &value) {
        // Grid data rows count from 1, the rows of FSal from 0.
        value = FSal.GetCell(SalColumn(dataCol), dataRow - 1);
    });
    BindGrid->SetFinishRecordEditHandler([this](IOLDataGridServices *, TEditType, TEditContext, int recordNumber,
                                                const TColInfoList &colList, bool wasCanceled, bool &allow) {
        FinishRecordEdit(recordNumber, colList, wasCanceled, allow);
    });
    BindGrid->OnKeyDown = [this](TCustomGridEx *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            // A key set to 0 counts as handled, so the grid does not act on the Escape that closes
            // the dialog.
            key = 0;
            reject();
            return;
        }
        // Enter arrives here as Tab (the data grid moves on with both).
        if (key == Qt::Key_Tab && BindGrid->Col() == BindGrid->ColCount() - 1
            && BindGrid->Row() == BindGrid->RowCount() - 1) {
            // The last cell has no next one, so the focus goes to OK. That leaves the grid, and
            // FocusChanged then ends the open edit.
            key = 0;
            OkButton->setFocus(Qt::TabFocusReason);
        }
    };
    BindGrid->OnKeyPress = [](TCustomGridEx *, QChar &key) {
        if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
            key = QChar();
    };

    connect(OkButton, &QPushButton::clicked, this, &TBindEditorExForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes only from the user, unlike toggled, so the setChecked calls in this class do
    // not rebuild the grid.
    connect(AdvancedCheckBox, &QCheckBox::clicked, this, [this] { SetupBindGrid(); });
    // This signal reports focus changes of the whole application; FocusChanged picks out those
    // that leave the grid. With this as context, the connection ends with the dialog.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { FocusChanged(old, now); });
}

TBindEditorExForm::~TBindEditorExForm()
{
    if (TOlvarinAppManager *app = GetAppManager()) {
        // An exception that leaves a destructor ends the program, so a failed write has to be
        // caught here. The view is saved after Cancel as well as after OK.
        try {
            app->WriteBool(Section, AdvancedValue, AdvancedCheckBox->isChecked());
        } catch (const Exception &) {
            // A store that refuses the write keeps the old view; nothing to lose.
        }
        SaveFormStateEx(*app, this);
    }
}

int TBindEditorExForm::SalColumn(int dataCol) const
{
    // The advanced view shows the store's columns in their own order, so 1 to 4 become 0 to 3. The
    // simple view has just two: 1 is the name and 2 the value. A new store column has to fit both
    // mappings.
    if (FAdvancedView)
        return dataCol - 1;
    return dataCol == 1 ? bcName : bcValue;
}

void TBindEditorExForm::SetupBindGrid()
{
    const bool advanced = AdvancedCheckBox->isChecked();
    // The open row ends under the view it was edited in; the fresh grid
    // opens its first edit under the new one.
    if (BindGrid->RowEditing() && !BindGrid->EndEdit(false, ecUser)) {
        // The row did not validate (the user was told): stay in its view.
        const QSignalBlocker quiet(AdvancedCheckBox);
        // The check box has already changed when the click arrives, so it is set back to match the
        // view that stays.
        AdvancedCheckBox->setChecked(FAdvancedView);
        return;
    }
    // Changed only after the open edit has ended, because FinishRecordEdit maps columns through
    // it. Grid column 2 is the value in the simple view but the parameter type in the advanced
    // one.
    FAdvancedView = advanced;
    BindGrid->SetupGrid(advanced ? 4 : 2, FSal.RowCount(), gmEdit, false, true);
    auto setColumn = [this](int dataCol, const QString &caption, int minWidth) {
        TColInfo *info = BindGrid->GetColInfo(dataCol, citData);
        info->Caption = caption;
        info->CaptionAlignment = taLeftJustify;
        info->Alignment = taLeftJustify;
        info->MinWidth = minWidth;
        return info;
    };
    setColumn(1, QStringLiteral("Name"), 0);
    if (advanced) {
        TColInfo *direction = setColumn(2, QStringLiteral("ParamType"), BindGrid->GetTextWidth("UnknownWWW"));
        direction->ButtonStyle = cbsListForce;
        fillLookupList(direction->LookupList, FParamTypeList);
        TColInfo *dataType = setColumn(3, QStringLiteral("DataType"), BindGrid->GetTextWidth("BigDecimalWWW"));
        dataType->ButtonStyle = cbsListForce;
        fillLookupList(dataType->LookupList, FDataTypeList);
        setColumn(4, QStringLiteral("Value"), 200);
    } else {
        setColumn(2, QStringLiteral("Value"), 200);
    }
    // SetupGrid set the row count already: setting it again would end the
    // edit the always-shown editor just opened, and check an untouched row.
    BindGrid->AutoSize(astBoth, asrAll, -1);
    // The name column is fixed, which makes the column behind it the first one showEvent can go
    // to.
    BindGrid->SetFixedDataCols(1);
    BindGrid->SetEditorMode(true);
}

void TBindEditorExForm::FinishRecordEdit(int recordNumber, const TColInfoList &colList, bool wasCanceled, bool &allow)
{
    // A canceled edit is allowed to end and leaves FSal as it was.
    allow = true;
    if (wasCanceled)
        return;
    // The message below takes the focus from the grid; that must not end
    // the same edit again.
    FFinishing = true;
    // The guard resets the flag on each way out, including the early returns and an exception.
    const auto done = qScopeGuard([this] { FFinishing = false; });
    const int row = recordNumber - 1;
    for (const auto &col : colList)
        if (col->Modified && col->NewEditValue != col->OldEditValue)
            FSal.SetCell(SalColumn(col->DataCol()), row, col->NewEditValue);
    if (!FValidateFunction)
        return;
    const QString dataType = FSal.GetCell(bcDataType, row);
    QString message;
    if (FValidateFunction(dataType, FSal.GetCell(bcValue, row), message))
        return;
    QString text = QStringLiteral("Couldn't validate value as ") + dataType;
    if (!message.isEmpty())
        text += QLatin1Char('\n') + message;
    ShowMessageDialog(text, mtInformation, mbOK, mbOK, this);
    // The edit is not allowed to end, so the row stays open for correction.
    allow = false;
}

bool TBindEditorExForm::InGrid(const QWidget *widget) const
{
    // The cell editor is a child of the grid and counts as inside. A null widget, as when the
    // focus leaves the application, counts as outside.
    return widget && (widget == BindGrid || BindGrid->isAncestorOf(widget));
}

void TBindEditorExForm::FocusChanged(QWidget *old, QWidget *now)
{
    // Leaving the grid confirms its open edit, as a click elsewhere would.
    if (!FFinishing && InGrid(old) && !InGrid(now) && BindGrid->RowEditing() && isVisible())
        BindGrid->EndEdit(false, ecUser);
}

TModalResult TBindEditorExForm::ShowModalEx(QWidget *popupParent, TValidateFunction validateFunction)
{
    // setParent with the parent alone would clear the window flags and turn the dialog into an
    // embedded child, so the current flags are passed along.
    if (popupParent && popupParent != parentWidget())
        setParent(popupParent, windowFlags());
    FValidateFunction = std::move(validateFunction);
    // Takes its row count from FSal, so the rows must be filled in before this call. The validator
    // is set first because the grid opens an edit at once.
    SetupBindGrid();
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TBindEditorExForm::accept()
{
    // OK reads the rows as they stand: an edit still open (OK reached
    // without leaving the grid) goes into the rows unchecked, then closes.
    if (BindGrid->RowEditing()) {
        const int row = BindGrid->GetEditRow() - 1;
        for (int c = 1; c <= BindGrid->GetDataColCount(); ++c) {
            const TColInfo *col = BindGrid->GetColInfo(c, citData);
            if (col->Modified && col->NewEditValue != col->OldEditValue)
                FSal.SetCell(SalColumn(c), row, col->NewEditValue);
        }
        // The values are already copied, so the handler is removed before the edit ends; otherwise
        // its validation could still refuse the row. Only the constructor installs it, and
        // PromptForBindParams makes a new form for each call.
        BindGrid->SetFinishRecordEditHandler({});
        BindGrid->EndEdit(true, ecUser);
    }
    QDialog::accept();
}

void TBindEditorExForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fixed columns and rows come first, so their counts are the indexes of the first cell behind
    // them.
    BindGrid->SetCol(BindGrid->GetFixedCols());
    BindGrid->SetRow(BindGrid->GetFixedRows());
    BindGrid->setFocus();
}

bool PromptForBindParams(TZParams &params, TVarManager &vars, QWidget *parent,
                         const TValidateFunction &validateFunction, const QString &nullText)
{
    TBindEditorExForm form(parent);
    FillBindEditorRows(params, vars, form.Sal());
    // With nothing to bind, the caller gets the same answer as after OK and no dialog appears.
    if (form.Sal().RowCount() == 0)
        return true;
    if (form.ShowModalEx(parent, validateFunction) != mrOk)
        return false;
    ApplyBindEditorRows(form.Sal(), params, vars, nullText);
    return true;
}
