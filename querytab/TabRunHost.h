/*
 * Connects one query tab to the interfaces through which its run cycle works, so that the cycle
 * needs no knowledge of widgets. Most calls are passed on to the form given to the constructor, or
 * to its editor, grid manager or main window interface. Dialogs are reached through Forms(), which
 * answers with this same object unless the form supplies another implementation. Apart from the
 * reference to the form, the only state kept here is a count of wait cursors. Result sets move in
 * and out of the grid through StartGridRunning, TakeGridDataSet and BindGridDataSet.
 */
#pragma once

#include "querytab/run/RunCycle.h"
#include "querytab/run/RunCycleHost.h"

class TTabForm;

// The query tab's widgets and its main window as its run cycle sees them,
// and the forms the tab shows for a run (unless the form's RunForms names
// others). Owned by the form; UI thread only.
class TTabRunHost : public IRunCycleHost, public IRunCycleSession, public IRunForms
{
public:
    // Only a reference is stored, so the form must outlive this object. In the initializer the
    // first Tab is the member and the second the parameter.
    explicit TTabRunHost(TTabForm &Tab) : Tab(Tab) {}

    // IRunCycleHost: editor, views and status (TabRunHost.cpp)
    QString EditorText() override;
    QString EditorSelectedText() override;
    bool EditorModified() override;
    void SetEditorModified(bool Value) override;
    int EditorCaret() override;
    void SetEditorCaret(int Position) override;
    void PrepareEditorText(bool TrimLines) override;
    void SetEditorText(const QString &Text) override;
    void InsertEditorLines(int Position, const QStringList &Lines) override;
    void SetEditorRunning(bool Running) override;
    void ShowErrorCaret(const TErrorCaret &Caret) override;
    void AddLogLine(const QString &Text) override;
    void ClearLogView() override;
    void AddTextViewLine(const QString &Text) override;
    bool SpoolToTextView() override;
    void ShowSessionInfo(const QString &Text) override;
    void SetResultsPage(const QString &PageName) override;
    void SetStatusMessage(const QString &Text, bool LogIt) override;
    void SetStatementMessage(const QString &Text) override;
    void PaintStatus() override;
    void SetRowsText(const QString &Text) override;
    void SetTimeText(const QString &Text, const QString &Hint) override;
    void ClearStatusPanes() override;
    void ShowRunning(bool Running) override;
    bool IsActiveTab() override;
    void ActivateTab() override;
    QString TabCaption() override;
    QString DocumentFileName() override;
    void Beep() override;
    void CloseMainWindow() override;
    void SetOverrideCursor(bool Busy) override;
    IRunForms &Forms() override;

    // IRunCycleHost: the result grid (TabRunHostGrid.cpp)
    bool GridRowEditing() override;
    bool GridInEditMode() override;
    void FinishGridEditing() override;
    TZAbstractRODataset *GridDataSet() override;
    // Returns the data set the grid was showing, or null, and leaves the running placeholder in
    // its place.
    std::unique_ptr<TZAbstractRODataset> StartGridRunning(bool SaveDisplayState) override;
    // Takes a plain pointer: a caller holding a unique_ptr has to release it first, as the fetch
    // of the next result set does.
    void BindGridDataSet(TZAbstractRODataset *DataSet, int ForceRowCount) override;
    void SetGridEmptyMode(const QString &Text) override;
    void SetGridAutoFetching(bool Value) override;
    void AutoSizeGrid() override;
    void RepaintGrid() override;
    void SetGridTransposed(bool Value) override;
    void ExportAdvanced(const TExportOptions &Options) override;
    bool FetchNext(int Rows) override;
    void ClearSpreadsheet() override;
    bool EnterEditMode(const QString &StatementText) override;
    // Like StartGridRunning it hands over the shown data set, but it leaves the grid empty instead
    // of in running mode.
    std::unique_ptr<TZAbstractRODataset> TakeGridDataSet() override;
    void WriteDataSetToTextView(TZAbstractRODataset *DataSet) override;
    void WriteDataSetToSpool(TZAbstractRODataset *DataSet) override;

    // IRunCycleSession
    bool IsAnyTabBusy() override;
    void SetStopEnabled(bool Value) override;
    QString WorkspaceFileName() override;
    void RequestSQLBuilderRefresh() override;
    void LoginWith(const QString &LoginKey, const QString &Password) override;
    void DisconnectDatabase() override;

    // IRunForms: the tab's own forms
    bool ShowSubstitutionDialog() override;
    // Defined with the grid methods, unlike the other three forms.
    void PrepareQueryParams(TZAbstractRODataset *Query) override;
    TRunErrorChoice ShowSQLError(const QString &ErrorMessage, bool ContinueAllowed) override;
    bool HiddenInputQuery(const QString &Caption, const QString &Prompt, QString &Value) override;

private:
    TTabForm &Tab;
    // Wait cursors set through SetOverrideCursor and not yet restored; it does not fall below
    // zero.
    int FOverrideCursors = 0;
};
