/*
 * The dialog fills one grid from a variable manager in either of two modes and writes the grid
 * back when OK is pressed. A mode setter must run first, because it supplies the manager and
 * decides how the columns are read. In statement mode edits flow through CellChanged into the
 * manager's variables and the preview text, and OK then stores them for every occurrence. In
 * define mode nothing reaches the manager before OK, which rebuilds its defined variables from the
 * rows. FFilling marks the stretches where the code itself writes cells, so that they are not
 * taken for user edits.
 */
#include "sql/editor/VarListFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "sql/editor/OStringGrid.h"
#include "sql/vars/VarMgr.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The "name=value" entry of a remembered prompt value, -1 when none.
int promptEntryIndex(const QStringList &list, const QString &name)
{
    // The name ends at the first "=", so a value may contain more of them: "dept=a=b" is found for
    // "DEPT". An entry without "=" never matches.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &entry = list.at(i);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QPlainTextEdit *newSampleMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

} // namespace

TVarListForm::TVarListForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VarListForm"));
    setWindowTitle(QStringLiteral("Substitution Variables"));
    resize(560, 440);

    HeaderLabel = new QLabel(QStringLiteral("Substitution Variable List:"), this);
    VarGrid = new TOStringGrid(this);
    VarGrid->setObjectName(QStringLiteral("VarGrid"));
    VarGrid->SetAlignString(QStringLiteral("RL"));
    VarGrid->AutoSizeRowCount = false;
    VarGrid->verticalHeader()->setDefaultSectionSize(20);

    SamplePanel = new QWidget(this);
    Memo1 = newSampleMemo(SamplePanel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo2 = newSampleMemo(SamplePanel);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    auto *sample = new QVBoxLayout(SamplePanel);
    sample->setContentsMargins(10, 0, 10, 0);
    sample->addWidget(new QLabel(QStringLiteral("SQL before changes:"), SamplePanel));
    sample->addWidget(Memo1);
    sample->addWidget(new QLabel(QStringLiteral("SQL after changes:"), SamplePanel));
    sample->addWidget(Memo2);

    EditPanel = new QWidget(this);
    NewVariableButton = new QPushButton(QStringLiteral("New Variable"), EditPanel);
    DeleteVariableButton = new QPushButton(QStringLiteral("Delete Variable"), EditPanel);
    auto *edit = new QHBoxLayout(EditPanel);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->addWidget(NewVariableButton);
    edit->addWidget(DeleteVariableButton);
    edit->addStretch();

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(EditPanel);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HeaderLabel);
    layout->addWidget(VarGrid, 1);
    layout->addWidget(SamplePanel, 1);
    layout->addLayout(buttons);

    VarGrid->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) { return GridKeyDown(key, modifiers); };
    // QTableWidget emits cellChanged for cells written by code as well as by the user, which is
    // why CellChanged has to test FFilling.
    connect(VarGrid, &QTableWidget::cellChanged, this, &TVarListForm::CellChanged);
    connect(NewVariableButton, &QPushButton::clicked, this, &TVarListForm::NewVariable);
    connect(DeleteVariableButton, &QPushButton::clicked, this, &TVarListForm::DeleteVariable);
    // Goes to the overridden accept, which applies the grid before closing; Cancel uses the plain
    // reject and applies nothing.
    connect(OkButton, &QPushButton::clicked, this, &TVarListForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TVarListForm::HideSamplePanel()
{
    // The height may be halved only once, however often a mode is set. isHidden is tested because
    // isVisible is also false while the dialog itself has not been shown yet.
    if (SamplePanel->isHidden())
        return;
    SamplePanel->hide();
    resize(width(), height() / 2);
}

// Sizes all columns to their content, then lets the last one take up the free width. With a
// viewport of 500 and fixed columns of 120 in total, 380 remain, so a value column of 90 is
// widened to 360 while one of 400 keeps its width.
void TVarListForm::FitValueColumn(int fixedColumns)
{
    VarGrid->AutoSizeAll();
    int rest = VarGrid->viewport()->width();
    for (int c = 0; c < fixedColumns; ++c)
        rest -= VarGrid->columnWidth(c);
    const int valueCol = VarGrid->ColCount() - 1;
    if (VarGrid->columnWidth(valueCol) < rest)
        VarGrid->setColumnWidth(valueCol, rest - 20);
}

void TVarListForm::SetStatementSubstitutionMode(TVarManager *aVarManager)
{
    VarManager = aVarManager;
    FDefineEditMode = false;
    TempVarList.clear();
    // Without this flag each SetCells below could enter CellChanged and overwrite variable values
    // with half-filled rows.
    FFilling = true;
    VarGrid->clear();
    VarGrid->SetColCount(2);
    // Collects one entry per name, keeping the first occurrence: "&dept", "&DEPT" and "&loc" give
    // the two rows dept and loc.
    for (int i = 0; i < VarManager->VarList.Count(); ++i) {
        TVarObj *var = VarManager->VarList.Object(i);
        const bool known = std::any_of(TempVarList.begin(), TempVarList.end(), [var](const TTempVar &t) {
            return t.Name.compare(var->FName, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            TempVarList.append({var->FName, var});
    }
    // Row 0 holds the captions, so entry i of TempVarList sits in grid row i + 1. CellChanged and
    // ApplyStatementValues rely on the same offset.
    VarGrid->SetRowCount(int(TempVarList.size()) + 1);
    VarGrid->SetCells(0, 0, QStringLiteral("Variable Name  "));
    VarGrid->SetCells(1, 0, QStringLiteral("Value to use"));
    for (qsizetype i = 0; i < TempVarList.size(); ++i) {
        const TTempVar &t = TempVarList.at(i);
        const int row = int(i) + 1;
        VarGrid->SetCells(0, row,
                          (t.Var->FDouble ? QStringLiteral("&&") : QStringLiteral("&")) + t.Name + QStringLiteral(": "));
        // A remembered value is only placed in the grid here; the variable itself receives it on
        // OK, or earlier if the cell is edited.
        const int cached = promptEntryIndex(VarManager->VarCachePromptList, t.Name);
        QString value;
        if (cached >= 0) {
            const QString &entry = VarManager->VarCachePromptList.at(cached);
            value = entry.mid(entry.indexOf(QLatin1Char('=')) + 1);
        }
        VarGrid->SetCells(1, row, value);
    }
    FFilling = false;
    FitValueColumn(1);
    Memo1->setPlainText(VarManager->BeforeText);
    Memo2->setPlainText(VarManager->BeforeText);
    const TAppOptionHandler *options = GetAppOptionHandler();
    if (options && options->GetBooleanOption(QStringLiteral("HideBeforeAfterSQL")))
        HideSamplePanel();
    EditPanel->hide();
}

void TVarListForm::SetDefineEditorMode(TVarManager *aVarManager)
{
    VarManager = aVarManager;
    FDefineEditMode = true;
    FFilling = true;
    VarGrid->clear();
    VarGrid->SetColCount(3);
    const int count = VarManager->VarCacheList.Count();
    // Keeps at least one row below the captions to type into: no variables give 2 rows, five give
    // 6.
    VarGrid->SetRowCount(std::max(count + 1, 2));
    VarGrid->SetCells(0, 0, QString());
    VarGrid->SetCells(1, 0, QStringLiteral("Name"));
    VarGrid->SetCells(2, 0, QStringLiteral("Value"));
    for (int i = 0; i < count; ++i) {
        const TCacheObj *var = VarManager->VarCacheList.Object(i);
        VarGrid->SetCells(1, i + 1, var->FName);
        VarGrid->SetCells(2, i + 1, var->FValue);
    }
    Renumber();
    FFilling = false;
    FitValueColumn(2);
    HideSamplePanel();
    EditPanel->show();
}

// Column 0 shows the row's own number in define mode, so it has to be rewritten after rows have
// moved. The caption row is skipped.
void TVarListForm::Renumber()
{
    for (int r = 1; r < VarGrid->RowCount(); ++r)
        VarGrid->SetCells(0, r, QString::number(r));
}

void TVarListForm::CellChanged(int row, int column)
{
    // Only a user's edit of a value in statement mode passes. The signal counts rows without the
    // caption row, so its row indexes TempVarList directly, while Cells needs row + 1.
    if (FFilling || FDefineEditMode || column != 1 || row < 0 || row >= TempVarList.size())
        return;
    const QString value = VarGrid->Cells(1, row + 1);
    const TTempVar &t = TempVarList.at(row);
    t.Var->FValue = value;
    // The preview follows the name as written; letter-case variants are
    // matched only on OK.
    for (int i = 0; i < VarManager->VarList.Count(); ++i) {
        TVarObj *var = VarManager->VarList.Object(i);
        if (var->FName == t.Name)
            var->FValue = value;
    }
    // MakeAfterText raises when a reference has no value. The error is caught here because an
    // exception must not travel out of a slot through Qt's event loop.
    try {
        VarManager->MakeAfterText();
        Memo2->setPlainText(VarManager->AfterText);
    } catch (const Exception &e) {
        ShowMessageDialog(e.message(), mtError, mbOK, mbOK, this);
    }
}

void TVarListForm::NewVariable()
{
    // The old row count is both the index and the number of the new row: captions plus two
    // variables make 3 rows, and the new one is row 3, labelled "3".
    const int row = VarGrid->RowCount();
    VarGrid->SetRowCount(row + 1);
    VarGrid->SetCells(0, row, QString::number(row));
    VarGrid->SetCurrent(1, row);
    VarGrid->setFocus();
}

void TVarListForm::DeleteVariable()
{
    const int row = VarGrid->Row();
    // Row 0 is the caption row and a negative row means no current cell; neither can be deleted.
    if (row < 1)
        return;
    FFilling = true;
    // The last remaining row is emptied instead of removed, so the grid keeps one row for input.
    if (VarGrid->RowCount() <= 2) {
        for (int c = 0; c < VarGrid->ColCount(); ++c)
            VarGrid->SetCells(c, 1, QString());
        VarGrid->SetCells(0, 1, QStringLiteral("1"));
    } else {
        // Moves the later rows up by one and drops the last. Deleting row 2 of 4 copies row 3 to 2
        // and row 4 to 3. Column 0 is left out because Renumber rewrites it.
        for (int r = row; r < VarGrid->RowCount() - 1; ++r)
            for (int c = 1; c < VarGrid->ColCount(); ++c)
                VarGrid->SetCells(c, r, VarGrid->Cells(c, r + 1));
        VarGrid->SetRowCount(VarGrid->RowCount() - 1);
        Renumber();
    }
    FFilling = false;
}

// Returns true for a key dealt with here and false for one left to the grid. Column 0 holds labels
// or numbers, so the moves start again at column 1.
bool TVarListForm::GridKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    const int lastCol = VarGrid->ColCount() - 1;
    const int lastRow = VarGrid->RowCount() - 1;
    const bool inLastCell = VarGrid->Col() == lastCol && VarGrid->Row() == lastRow;
    switch (key) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter walks through the cells to the right, then to column 1 of the next row, and
        // confirms the dialog in the last cell. In statement mode column 1 is already the last, so
        // Enter simply goes down the values.
        if (VarGrid->Col() < lastCol) {
            VarGrid->SetCurrent(VarGrid->Col() + 1, VarGrid->Row());
        } else if (inLastCell) {
            // The cursor goes back first, so that a dialog kept open by a failed OK stands on the
            // first input cell.
            VarGrid->SetCurrent(1, 1);
            accept();
        } else {
            VarGrid->SetCurrent(1, VarGrid->Row() + 1);
        }
        return true;
    case Qt::Key_Tab:
        // Tab keeps its normal behaviour inside the grid; only in the last cell does it move the
        // focus on to the next widget.
        if (!inLastCell)
            return false;
        VarGrid->SetCurrent(1, 1);
        focusNextChild();
        return true;
    default:
        return false;
    }
}

void TVarListForm::ApplyStatementValues()
{
    // Every occurrence is matched before any is changed, so a failure
    // applies nothing.
    QList<int> rows;
    for (int i = 0; i < VarManager->VarList.Count(); ++i) {
        const QString &name = VarManager->VarList.Object(i)->FName;
        int row = -1;
        for (qsizetype t = 0; t < TempVarList.size() && row < 0; ++t)
            if (TempVarList.at(t).Name.compare(name, Qt::CaseInsensitive) == 0)
                row = int(t);
        // Raised when VarList holds a name that was not there when the grid was filled.
        if (row < 0)
            throw EVarManagerError(QStringLiteral("Promptvar error."));
        rows.append(row);
    }
    // rows runs parallel to VarList, so VarList must not change between the two loops.
    for (int i = 0; i < VarManager->VarList.Count(); ++i) {
        TVarObj *var = VarManager->VarList.Object(i);
        const QString value = VarGrid->Cells(1, rows.at(i) + 1);
        var->FValue = value;
        // A "&&" variable also becomes a defined one, so a later script that refers to it finds
        // the value without a prompt.
        if (var->FDouble)
            VarManager->AddCacheVar(var->FName, value);
        QStringList &cache = VarManager->VarCachePromptList;
        const int at = promptEntryIndex(cache, var->FName);
        const QString entry = var->FName + QLatin1Char('=') + value;
        // The entry is replaced under the spelling of the current occurrence, so each name has one
        // entry regardless of letter case.
        if (at >= 0)
            cache[at] = entry;
        else
            cache.append(entry);
    }
    // Must come last, because the substitution reads the values and definitions stored by the loop
    // above.
    VarManager->MakeAfterText();
}

void TVarListForm::ApplyDefinedVariables()
{
    // The set is rebuilt from nothing, which is how deleted and renamed rows disappear. If two
    // rows have the same name, ignoring case, the lower one's value wins.
    VarManager->ClearCache();
    for (int r = 1; r < VarGrid->RowCount(); ++r) {
        const QString name = VarGrid->Cells(1, r);
        if (!name.isEmpty())
            VarManager->AddCacheVar(name, VarGrid->Cells(2, r));
    }
}

void TVarListForm::accept()
{
    // Text still in an open cell editor is not in the grid yet and would be missed by the methods
    // below.
    VarGrid->CommitEditor();
    if (VarManager) {
        try {
            if (FDefineEditMode)
                ApplyDefinedVariables();
            else
                ApplyStatementValues();
        } catch (const Exception &e) {
            // Returning without calling the base accept leaves the dialog open for a correction.
            ShowMessageDialog(e.message(), mtError, mbOK, mbOK, this);
            return;
        }
    }
    QDialog::accept();
}

void TVarListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Opens the first input cell for typing at once: the first value in statement mode, the first
    // name in define mode.
    VarGrid->setFocus();
    VarGrid->SetCurrent(1, 1);
    VarGrid->ShowEditor();
}
