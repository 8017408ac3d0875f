// The editor, views, status and session side of the tab's run host. The
// grid side is in TabRunHostGrid.cpp: the grid's and the editor's headers
// cannot meet in one source file.

#include "querytab/TabRunHost.h"

#include "app/DocMngr.h"
#include "core/dialogs/DialogService.h"
#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "querytab/SQLErrorDlg.h"
#include "querytab/StatusPane.h"
#include "querytab/TabFrm.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/run/TrailingBlanks.h"
#include "querytab/script/ScriptDispatch.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/VarListFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// Default is returned both when there is no option handler and when the handler does not know
// Name, so callers need no check of their own.
QString textOption(const char *Name, const QString &Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : Default;
}

}  // namespace

QString TTabRunHost::EditorText() { return Tab.ScriptText->Text(); }

QString TTabRunHost::EditorSelectedText() { return Tab.ScriptText->SelText(); }

bool TTabRunHost::EditorModified() { return Tab.ScriptText->Modified(); }

void TTabRunHost::SetEditorModified(bool Value) { Tab.ScriptText->SetModified(Value); }

// The caret as a character index into the whole text. SetEditorCaret takes the same kind of index
// and turns it back into a line and column.
int TTabRunHost::EditorCaret() { return Tab.ScriptText->CharIndex(Tab.ScriptText->CaretXY()); }

void TTabRunHost::SetEditorCaret(int Position)
{
    TEditorControl &e = *Tab.ScriptText;
    e.FollowCaret(e.CoordOfCharIndex(Position));
    // The caret's pane follows now, not when the editor paints: its status
    // bar is then painted once, with the rest of the frame.
    Tab.UpdateCaretPosPanel();
}

// Ends the text with an empty line and, when TrimLines is set, removes the trailing blanks that
// TrailingBlankRanges finds. Both edits share one undo block. The modified flag, read-only state,
// top line and selections are saved first and put back afterwards, so the view looks untouched.
void TTabRunHost::PrepareEditorText(bool TrimLines)
{
    TEditorControl &e = *Tab.ScriptText;
    const bool modified = e.Modified();
    const bool readOnly = e.ReadOnly();
    const QList<TEditorSelection> selections = e.Selections();
    const TBufferCoord caret = e.CaretXY();
    const int topLine = e.TopLine();
    const QString text = e.Text();
    const bool appendLine = e.LineCount() > 0 && !e.LineText(e.LineCount()).isEmpty();
    // Literals and comments as the session's engine reads them.
    const TZConnManager *cm = GetConnManager();
    // Without a connected session the engine is unknown, and the text is scanned by the rules for
    // spUnknown.
    const TSqlScanOptions rules = SqlScanRulesOf(cm && cm->Connected() ? cm->GetDBType() : spUnknown);
    const QList<TTextRange> trims = TrimLines ? TrailingBlankRanges(text, rules) : QList<TTextRange>();
    if (!appendLine && trims.isEmpty())
        return;

    // Read-only is lifted just for these edits. The return above comes first, so a text that needs
    // no change gets no empty undo step.
    e.SetReadOnly(false);
    e.BeginUndoBlock();
    if (appendLine) {
        // The index just past the last character, which is the end of the last line. Text appended
        // here moves none of the ranges in trims, although they were computed before it.
        const TBufferCoord end = e.CoordOfCharIndex(int(text.size()));
        e.ReplaceRange(end, end, e.LineBreak());
    }
    // From the end, so earlier ranges keep their offsets.
    for (qsizetype i = trims.size() - 1; i >= 0; --i) {
        // With ranges at 5 (length 2) and 20 (length 3), removing the later one first leaves 5
        // correct. In the other order the second range would have moved to 18.
        const TTextRange &r = trims.at(i);
        e.ReplaceRange(e.CoordOfCharIndex(int(r.Start)), e.CoordOfCharIndex(int(r.Start + r.Length)), QString());
    }
    e.EndUndoBlock();
    e.SetReadOnly(readOnly);
    // Set after the undo block is closed, so that the edits above do not decide the final value of
    // the flag.
    e.SetModified(modified);
    e.SetTopLine(topLine);
    // A single selection whose anchor equals its caret is just a caret and takes the simpler
    // branch. Several carets, even empty ones, are restored as a set.
    if (selections.size() > 1 || (selections.size() == 1 && selections.first().Anchor != selections.first().Caret)) {
        QList<TEditorSelection> valid;
        for (const TEditorSelection &s : selections)
            valid.append({e.ValidCoord(s.Anchor), e.ValidCoord(s.Caret)});
        // The saved coordinates may lie in blanks that are gone, such as column 12 of a line now 8
        // characters long, hence ValidCoord on both ends of each selection.
        e.SetSelections(valid);
    } else {
        e.SetCaretXY(e.ValidCoord(caret));
    }
}

void TTabRunHost::SetEditorText(const QString &Text) { Tab.ScriptText->SetText(Text); }

void TTabRunHost::InsertEditorLines(int Position, const QStringList &Lines)
{
    TEditorControl &e = *Tab.ScriptText;
    const QString lineBreak = e.LineBreak();
    const TBufferCoord at = e.CoordOfCharIndex(Position);
    QString text;
    for (const QString &line : Lines)
        text += line + lineBreak;
    // Coordinates are column first, then line, both from 1: this is the start of the line below.
    TBufferCoord insertAt{1, at.Line + 1};
    if (at.Line >= e.LineCount()) {
        // The statement is on the last line: the inserted lines begin on a
        // line of their own.
        insertAt = {e.LineLength(at.Line) + 1, at.Line};
        // The break moves from the end of the text to its front. Lines "a" and "b" were joined as
        // a, break, b, break and now read break, a, break, b, so no extra empty line is left at
        // the end.
        text.prepend(lineBreak);
        if (text.endsWith(lineBreak))
            text.chop(lineBreak.size());
    }
    const bool readOnly = e.ReadOnly();
    e.SetReadOnly(false);
    e.ReplaceRange(insertAt, insertAt, text);
    e.SetReadOnly(readOnly);
    // Both cases above put the first inserted line directly under the statement's line, so one
    // target serves them both.
    e.SetCaretXY({1, at.Line + 1});
}

// The editor is locked for the length of a run. Afterwards it follows the file's read-only
// attribute only if the option "ReadOnlyFileHandling" is "1"; with another value, or with the
// default "2", it becomes editable.
void TTabRunHost::SetEditorRunning(bool Running)
{
    if (!Running)
        Tab.ScriptText->SettleCaret();
    if (Running)
        Tab.ScriptText->SetReadOnly(true);
    else if (textOption("ReadOnlyFileHandling", QStringLiteral("2")) == u"1")
        Tab.ScriptText->SetReadOnly(Tab.FileInfo->FileReadOnly());
    else
        Tab.ScriptText->SetReadOnly(false);
}

// Accepts an error position as a character offset or as a row and column. For another kind of
// caret it returns early, leaving selection and scroll position alone.
void TTabRunHost::ShowErrorCaret(const TErrorCaret &Caret)
{
    TEditorControl &e = *Tab.ScriptText;
    TBufferCoord at;
    if (Caret.Kind == TErrorCaret::ekOffset)
        at = e.CoordOfCharIndex(int(Caret.Offset));
    else if (Caret.Kind == TErrorCaret::ekRowColumn)
        at = e.ValidCoord({Caret.Column, Caret.Row});
    else
        return;
    const TBufferCoord start = e.WordStart(at);
    const TBufferCoord end = e.WordEnd(at);
    // A position inside a word selects that word, which makes the error easier to see. Where no
    // word is found, start is not before end and only the caret is placed.
    if (start < end)
        e.SetSelection(start, end);
    else
        e.SetCaretXY(at);
    e.EnsureCursorPosVisible();
    e.viewport()->update();
}

void TTabRunHost::AddLogLine(const QString &Text) { Tab.AddLogLine(Text); }

void TTabRunHost::ClearLogView() { Tab.ClearLog(); }

void TTabRunHost::AddTextViewLine(const QString &Text) { Tab.AddTextViewLine(Text); }

bool TTabRunHost::SpoolToTextView() { return Tab.SpoolToTextViewCheckBox->isChecked(); }

void TTabRunHost::ShowSessionInfo(const QString &Text) { Tab.SetStatusBarMessageText(Text, false); }

void TTabRunHost::SetResultsPage(const QString &PageName) { Tab.SetResultsPage(PageName, false); }

void TTabRunHost::SetStatusMessage(const QString &Text, bool LogIt) { Tab.SetStatusBarMessageText(Text, LogIt); }

// The message goes to the pane without being logged. Only layout requests posted to the status bar
// are delivered, so no other queued event, such as a click, is handled in the middle of a
// statement.
void TTabRunHost::SetStatementMessage(const QString &Text)
{
    Tab.SetStatusBarMessageText(Text, false, false);
    // The status bar lays out its changed panes at once, so that they are
    // painted with the frame that is due rather than in a frame of their own.
    QCoreApplication::sendPostedEvents(Tab.StatusBar, QEvent::LayoutRequest);
}

// repaint() draws at once, where update() would wait for the event loop. runScriptCommand relies
// on this before a command that may block.
void TTabRunHost::PaintStatus() { Tab.ScriptMessagePanel->repaint(); }

// A run writes the rows and time of a statement just before the message of
// the next statement or of its end: they are painted with it.
void TTabRunHost::SetRowsText(const QString &Text) { Tab.SetStatusbarAffectedText(Text, false, false); }

void TTabRunHost::SetTimeText(const QString &Text, const QString &Hint)
{
    Tab.SetStatusbarTimeText(Text, false);
    Tab.ScriptTimePanel->setToolTip(Hint);
}

void TTabRunHost::ClearStatusPanes()
{
    Tab.SetStatusBarMessageText(QString(), false);
    Tab.SetStatusbarAffectedText(QString(), false);
    Tab.SetStatusbarTimeText(QString());
}

// Switches the tab between its running and its idle look. At the end of a run the log is flushed
// before the clock is hidden.
void TTabRunHost::ShowRunning(bool Running)
{
    if (!Running)
        Tab.FlushLog();
    // The text is reset before the label is made visible, so the last run's time does not show for
    // a moment.
    if (Running)
        Tab.RunningStatus->setText(QStringLiteral("00:00:00"));
    Tab.RunningStatus->setVisible(Running);
    Tab.UpdateTabIcon();
}

bool TTabRunHost::IsActiveTab() { return Tab.IsActiveTab(); }

// A QTabWidget keeps its pages in an inner stack, so it is the form's grandparent. If the form
// sits anywhere else, or has no parent, the cast gives null and nothing happens.
void TTabRunHost::ActivateTab()
{
    QWidget *stack = Tab.parentWidget();
    if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr)
        tabs->setCurrentWidget(&Tab);
}

QString TTabRunHost::TabCaption() { return Tab.GetTabCaption(); }

QString TTabRunHost::DocumentFileName() { return Tab.FileInfo->Filename(); }

void TTabRunHost::Beep()
{
    QApplication::beep();
    QApplication::alert(Tab.window());
}

// The close is queued, so this call returns to the run first and the window closes once an event
// loop gets control.
void TTabRunHost::CloseMainWindow() { QMetaObject::invokeMethod(Tab.window(), "close", Qt::QueuedConnection); }

// Qt keeps override cursors on a stack shared by the whole application. The count makes sure this
// host pops only what it pushed: after two calls with true, a third call with false does nothing.
void TTabRunHost::SetOverrideCursor(bool Busy)
{
    if (Busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++FOverrideCursors;
    } else if (FOverrideCursors > 0) {
        QApplication::restoreOverrideCursor();
        --FOverrideCursors;
    }
}

// The form's RunForms takes precedence when set. Otherwise this object answers, as it implements
// IRunForms itself.
IRunForms &TTabRunHost::Forms() { return Tab.RunForms ? *Tab.RunForms : *this; }

// ---------------------------------------------------------------- session

bool TTabRunHost::IsAnyTabBusy() { return Tab.TabInfoInterface && Tab.TabInfoInterface->IsAnyTabBusy(); }

// TabInfoInterface may be null. The session calls then do nothing, and those that return a value
// give false or an empty string.
void TTabRunHost::SetStopEnabled(bool Value)
{
    if (Tab.TabInfoInterface)
        Tab.TabInfoInterface->SetStopEnabled(Value);
}

QString TTabRunHost::WorkspaceFileName()
{
    return Tab.TabInfoInterface ? Tab.TabInfoInterface->GetWorkspaceFileName() : QString();
}

void TTabRunHost::RequestSQLBuilderRefresh()
{
    if (Tab.TabInfoInterface)
        Tab.TabInfoInterface->RequestSQLBuilderRefresh();
}

void TTabRunHost::LoginWith(const QString &LoginKey, const QString &Password)
{
    if (Tab.TabInfoInterface)
        Tab.TabInfoInterface->LoginWith(LoginKey, Password);
}

void TTabRunHost::DisconnectDatabase()
{
    if (Tab.TabInfoInterface)
        Tab.TabInfoInterface->DisconnectDatabase();
}

// ---------------------------------------------------------------- forms

bool TTabRunHost::ShowSubstitutionDialog()
{
    // The dialog works on the tab's own VarManager, so its values need no copying back. Anything
    // but Accepted counts as a refusal.
    TVarListForm form(&Tab);
    form.SetStatementSubstitutionMode(Tab.VarManager.get());
    return form.exec() == QDialog::Accepted;
}

TRunErrorChoice TTabRunHost::ShowSQLError(const QString &ErrorMessage, bool ContinueAllowed)
{
    const TSQLErrorResult result =
        ShowSQLErrorDialog(&Tab, Tab.ScriptText->EditorFont(), ErrorMessage, ContinueAllowed);
    // Filled by position: first whether to go on, then whether to ignore all later errors.
    return {result.Continue, result.IgnoreAllErrors};
}

bool TTabRunHost::HiddenInputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    return Tab.HiddenInputQuery(Caption, Prompt, Value);
}
