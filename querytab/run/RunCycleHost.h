#pragma once

#include "querytab/script/ErrorPosition.h"

#include <QString>
#include <QStringList>

#include <memory>

class TExportOptions;
class TZAbstractRODataset;

// What the SQL error dialog of a run answers.
struct TRunErrorChoice
{
    bool Continue = false;          // Continue; false: Stop
    bool IgnoreAllErrors = false;   // "Ignore all errors (current run)"
};

// The forms a run opens. The tab shows its own; tests answer by script.
// UI thread only.
class IRunForms
{
public:
    virtual ~IRunForms() = default;
    // The substitution variables dialog for the variable manager's VarList
    // (statement-substitution mode); true on OK.
    virtual bool ShowSubstitutionDialog() = 0;
    // The bind prompt and the parameter values of Query; sets the run
    // state's ExitFlag when the user cancels.
    virtual void PrepareQueryParams(TZAbstractRODataset *Query) = 0;
    // The SQL error dialog; without ContinueAllowed only Stop can be chosen.
    virtual TRunErrorChoice ShowSQLError(const QString &ErrorMessage, bool ContinueAllowed) = 0;
    // The masked input of ACCEPT ... HIDE; true on OK.
    virtual bool HiddenInputQuery(const QString &Caption, const QString &Prompt, QString &Value) = 0;
};

// What a query tab's run cycle asks of the tab's widgets: the editor, the
// result grid, the output views, the status panes and the forms a run opens.
// The tab form implements it; tests may implement it with fakes. Message
// boxes and input boxes do not pass here: the run cycle asks the dialog
// service itself.
//
// Positions are 0-based UTF-16 indexes into EditorText(). Data sets passed
// in stay the caller's. UI thread only.
class IRunCycleHost
{
public:
    virtual ~IRunCycleHost() = default;

    // ---- Editor
    virtual QString EditorText() = 0;
    virtual QString EditorSelectedText() = 0;
    virtual bool EditorModified() = 0;
    virtual void SetEditorModified(bool Value) = 0;
    virtual int EditorCaret() = 0;
    // Moves the caret (selection emptied) and scrolls it into view.
    virtual void SetEditorCaret(int Position) = 0;
    // Before a run: appends an empty line when the last line is not empty
    // and, with TrimLines, removes the trailing blanks and tabs of every line
    // whose end lies outside a literal or quoted name, in one undoable step.
    // Keeps the caret, the selection, the top line and the modified flag.
    virtual void PrepareEditorText(bool TrimLines) = 0;
    // Replaces the whole text (the end of a run after START).
    virtual void SetEditorText(const QString &Text) = 0;
    // START: inserts Lines, each ended by the document's own line break, at
    // the start of the line after the one holding Position, also while the
    // editor is read-only for the run; the caret goes to the start of the
    // inserted text. The modified flag is left to the run's end.
    virtual void InsertEditorLines(int Position, const QStringList &Lines) = 0;
    // True while running; false gives back the tab's usual state (the
    // file's read-only state when the option asks for it).
    virtual void SetEditorRunning(bool Running) = 0;
    // Puts the caret where an error lies, selects the word there and scrolls.
    virtual void ShowErrorCaret(const TErrorCaret &Caret) = 0;

    // ---- Result grid (its manager binds; the tab owns the bound data set)
    virtual bool GridRowEditing() = 0;
    virtual bool GridInEditMode() = 0;
    // Leaves grid edit mode as "Done editing" does.
    virtual void FinishGridEditing() = 0;
    virtual TZAbstractRODataset *GridDataSet() = 0;
    // Saves the grid's display state, puts the grid into running mode,
    // auto-sizes it and returns the data set it showed (to be freed).
    virtual std::unique_ptr<TZAbstractRODataset> StartGridRunning(bool SaveDisplayState) = 0;
    // Binds a result (ForceRowCount 0: its rows) with drawing locked and
    // restores the saved display state.
    virtual void BindGridDataSet(TZAbstractRODataset *DataSet, int ForceRowCount) = 0;
    // No rows: the grid shows Text, or "No records" when it is empty.
    virtual void SetGridEmptyMode(const QString &Text) = 0;
    virtual void SetGridAutoFetching(bool Value) = 0;
    // Auto-sizes the grid as the option "AutoSize" says.
    virtual void AutoSizeGrid() = 0;
    virtual void RepaintGrid() = 0;
    // SET TRANSPOSED: the grid manager's transposition.
    virtual void SetGridTransposed(bool Value) = 0;
    // The tab's export of the grid's result with a filled request (EXPORT):
    // the writer of Options.CurrentExportFormat over the grid manager.
    // Raises the writer's errors; the request stays the caller's.
    virtual void ExportAdvanced(const TExportOptions &Options) = 0;
    // The tab's result operations.
    virtual bool FetchNext(int Rows) = 0;
    virtual void ClearSpreadsheet() = 0;
    virtual bool EnterEditMode(const QString &StatementText) = 0;
    // FETCH NEXTRS: empties the grid and hands over its data set.
    virtual std::unique_ptr<TZAbstractRODataset> TakeGridDataSet() = 0;

    // ---- Output views and status
    virtual void AddLogLine(const QString &Text) = 0;
    // CLEAR LOG: empties the log view.
    virtual void ClearLogView() = 0;
    virtual void AddTextViewLine(const QString &Text) = 0;
    virtual bool SpoolToTextView() = 0;
    virtual void WriteDataSetToTextView(TZAbstractRODataset *DataSet) = 0;
    virtual void WriteDataSetToSpool(TZAbstractRODataset *DataSet) = 0;
    // The tab's session information panel (PROMPT).
    virtual void ShowSessionInfo(const QString &Text) = 0;
    virtual void SetResultsPage(const QString &PageName) = 0;
    virtual void SetStatusMessage(const QString &Text, bool LogIt) = 0;
    // The message of the statement about to run. A statement for the
    // database leaves the event loop free, so the message may wait for the
    // next paint; PaintStatus paints it at once, before a command done here.
    virtual void SetStatementMessage(const QString &Text) { SetStatusMessage(Text, false); }
    virtual void PaintStatus() {}
    virtual void SetRowsText(const QString &Text) = 0;
    virtual void SetTimeText(const QString &Text, const QString &Hint) = 0;
    virtual void ClearStatusPanes() = 0;
    // The running clock pane and the tab's busy icon.
    virtual void ShowRunning(bool Running) = 0;
    virtual bool IsActiveTab() = 0;
    virtual void ActivateTab() = 0;
    virtual QString TabCaption() = 0;
    virtual QString DocumentFileName() = 0;
    // The system beep and the main window's attention request (BEEP).
    virtual void Beep() = 0;
    // Posts a close request to the main window ("-x").
    virtual void CloseMainWindow() = 0;
    virtual void SetOverrideCursor(bool Busy) = 0;

    // ---- The forms a run opens
    virtual IRunForms &Forms() = 0;
};
