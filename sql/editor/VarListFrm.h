#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TOStringGrid;
class TVarManager;
struct TVarObj;

// The "Substitution Variables" dialog of a query tab, in one of two modes.
//
// Statement mode asks for the values of the prompted variables of the
// manager's VarList: one row per name (letter case ignored, in the order of
// first occurrence), labelled "&name: " or "&&name: ", pre-filled with the
// value last typed for the name in this tab; the statement before and after
// substitution is shown and follows every edit. OK gives every occurrence its
// row's value, defines the "&&" ones and remembers the values for the next
// prompt.
//
// Define mode edits the manager's defined variables as a Name/Value table;
// OK replaces the whole set with the rows that have a name.
//
// The manager is the caller's and must outlive the dialog. Cancel (or
// Escape) changes nothing. Errors of the preview are shown through the
// dialog service and leave the dialog open. UI thread only.
class TVarListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVarListForm(QWidget *parent = nullptr);

    void SetStatementSubstitutionMode(TVarManager *aVarManager);
    void SetDefineEditorMode(TVarManager *aVarManager);
    bool DefineEditMode() const { return FDefineEditMode; }

    void accept() override;

    QLabel *HeaderLabel;
    TOStringGrid *VarGrid;
    QWidget *SamplePanel;
    QPlainTextEdit *Memo1;
    QPlainTextEdit *Memo2;
    QWidget *EditPanel;
    QPushButton *NewVariableButton;
    QPushButton *DeleteVariableButton;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct TTempVar
    {
        QString Name;
        TVarObj *Var;   // the first occurrence, owned by the manager
    };

    void FitValueColumn(int fixedColumns);
    void HideSamplePanel();
    void CellChanged(int row, int column);
    void NewVariable();
    void DeleteVariable();
    void Renumber();
    bool GridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ApplyStatementValues();
    void ApplyDefinedVariables();

    TVarManager *VarManager = nullptr;
    bool FDefineEditMode = false;
    bool FFilling = false;
    QList<TTempVar> TempVarList;
};
