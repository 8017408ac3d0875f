/*
 * Runs the Find, Replace and multi-line replace commands on the current tab's editor, and the
 * search in its results grid. The keyboard focus decides between the two: with the focus in the
 * grid the find commands go to the modeless grid dialog, otherwise to the shared editor dialog,
 * whose buttons come back through the FindDlg handlers. Those handlers work on the current tab
 * first and, if the user chose to search across tabs, walk the others in a circle, making each
 * visited tab the current one. Multi-line replace stands apart: it computes the new text as a
 * whole and puts it in as a single edit.
 */
#include "app/MainFrm.h"

#include "app/MultiLineReplace.h"
#include "app/MultiRepFrm.h"
#include "core/text/ConvertUtils.h"
#include "grid/FindInGridFrm.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/EditorSearch.h"
#include "sql/editor/FindReplace.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// The caret where a search of a newly visited editor starts: the start of
// the text going down, after its last character going up.
void caretToSearchStart(TEditorControl &editor, bool forward)
{
    if (forward) {
        editor.SetCaretXY(TBufferCoord{1, 1});
    } else {
        const int last = editor.LineCount();
        editor.SetCaretXY(TBufferCoord{editor.LineLength(last) + 1, last});
    }
}

// A selection wins over the word at the caret, so the user can propose a phrase by marking it.
QString proposedSearchText(TEditorControl &editor)
{
    return editor.SelAvail() ? editor.SelText() : GetEditorWordAtCursor(editor);
}

} // namespace

bool TMainForm::gridHasFocus(TTabForm *Tab) const
{
    const QWidget *focus = QApplication::focusWidget();
    // By name: the grid's header and the editor's cannot meet in one unit.
    const QWidget *grid = Tab ? Tab->findChild<QWidget *>(QStringLiteral("ResultsGrid")) : nullptr;
    // The focus may sit on a child widget of the grid instead of the grid itself, hence the
    // ancestor test. Without a tab or a grid the answer is false, and the command goes to the
    // editor.
    return grid && focus && (focus == grid || grid->isAncestorOf(focus));
}

// Makes the neighbouring tab current and returns it, wrapping at both ends. Callers detect a full
// round by comparing the result with the tab they started from; with a single tab that is the
// result at once.
TTabForm *TMainForm::findStep(TTabForm *Tab, bool Forward)
{
    const int count = TabCount();
    const int index = MainPageControl->indexOf(Tab);
    // Going back adds count - 1 instead of subtracting 1, because % in C++ keeps the sign of a
    // negative number. With 4 tabs, back from 0 is (0 + 3) % 4 = 3, and forward from 3 is 4 % 4 =
    // 0.
    const int next = (index + (Forward ? 1 : count - 1)) % count;
    MainPageControl->setCurrentIndex(next);
    return TabFormAt(next);
}

// ---------------------------------------------------------------- commands

void TMainForm::EditFind() { openFindDialog(false); }

void TMainForm::EditReplace() { openFindDialog(true); }

// Find and Replace: with the grid focused, find in results; else the dialog
// at the current (not busy) tab's editor, proposing its selection or word.
void TMainForm::openFindDialog(bool Replace)
{
    // Asked for without the busy check, as the focus test only needs the tab. The editor path
    // below asks again with the check.
    TTabForm *tab = GetCurrentTabForm(false);
    if (gridHasFocus(tab)) {
        ResultsFind();
        return;
    }
    tab = GetCurrentTabForm(true);
    FindDlg->SetPosition(tab->ScriptText);
    const QString proposed = proposedSearchText(*tab->ScriptText);
    if (Replace)
        FindDlg->ShowReplace(proposed);
    else
        FindDlg->ShowFind(proposed);
}

void TMainForm::EditFindNext()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (gridHasFocus(tab)) {
        // The grid search goes on from the current cell with the dialog's
        // choices; without a search text the dialog opens.
        if (FindInGridForm && !FindInGridForm->TextToFind().isEmpty())
            tab->FindNextInGrid(FindInGridForm->TextToFind(), int(FindInGridForm->SearchMethod()),
                                FindInGridForm->MatchCase(), FindInGridForm->MatchWholeCellOnly(), false);
        else
            ResultsFind();
        return;
    }
    // Called for its refusal of a busy tab only; the handlers below fetch the tab themselves.
    GetCurrentTabForm(true);
    // The null sender tells FindDlgFind that no dialog button was pressed. With nothing to search
    // for yet, the dialog is opened instead.
    if (!FindDlg->SearchText().isEmpty())
        FindDlgFind(nullptr);
    else
        EditFind();
}

void TMainForm::ResultsFind()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (QWidget *grid = tab->findChild<QWidget *>(QStringLiteral("ResultsGrid")))
        grid->setFocus();
    // One modeless dialog for the window's lifetime; the search runs on
    // whichever tab is current when its button is pressed.
    if (!FindInGridForm) {
        FindInGridForm = new TFindInGridForm(this);
        FindInGridForm->SetFindNextHandler(
            [this](TFindInGridForm *sender) { Guarded([this, sender] { FindResultsDialogFind(sender); }); });
    }
    FindInGridForm->show();
    FindInGridForm->raise();
    FindInGridForm->activateWindow();
}

void TMainForm::FindResultsDialogFind(TFindInGridForm *Sender)
{
    GetCurrentTabForm(false)->FindNextInGrid(Sender->TextToFind(), int(Sender->SearchMethod()), Sender->MatchCase(),
                                             Sender->MatchWholeCellOnly(), Sender->StartFromTop());
}

// ---------------------------------------------------------------- the find dialog's events

void TMainForm::FindDlgFind(TFind *Sender)
{
    // Tries the start tab from its caret, then the others, and finally the start tab again from
    // its beginning, which covers the part before the caret. With tabs 0, 1, 2 and a forward
    // search from 1 the order is 1, 2, 0, 1. If nothing is found, the user is therefore back on
    // the starting tab.
    TTabForm *start = GetCurrentTabForm(true);
    // F3 comes without the dialog's button: the choices its boxes show now.
    const TFindUserChoices choices = Sender ? FindDlg->UserChoices() : FindDlg->CheckedChoices();
    const QString text = FindDlg->SearchText();
    bool found = FindInEditor(*start->ScriptText, FindDlg, text, choices);
    if (!choices.AcrossTabs())
        return;
    const bool forward = choices.IsForward();
    TTabForm *tab = start;
    while (!found) {
        tab = findStep(tab, forward);
        if (tab->ScriptText->ReadOnly()) {
            // Must be tested before the continue: if the start tab and the rest are all read-only,
            // this is the only way out of the loop.
            if (tab == start)
                break;
            continue;
        }
        caretToSearchStart(*tab->ScriptText, forward);
        found = FindInEditor(*tab->ScriptText, FindDlg, text, choices);
        if (found && FindDlg->ShowsResults())
            FindDlg->SetResultsText(QStringLiteral("Found."));
        if (tab == start)
            break;
    }
    if (!found && FindDlg->ShowsResults())
        FindDlg->SetResultsText(QStringLiteral("Not found."));
}

// Walks the tabs as FindDlgFind does and stops at the first one where ReplaceInEditor reports
// success. A read-only start tab ends the command at once, even across tabs.
void TMainForm::FindDlgReplace(TFind *Sender)
{
    Q_UNUSED(Sender);
    TTabForm *start = GetCurrentTabForm(true);
    if (start->ScriptText->ReadOnly())
        return;
    const TFindUserChoices choices = FindDlg->UserChoices();
    const QString text = FindDlg->SearchText();
    const QString replacement = FindDlg->ReplaceText();
    bool found = ReplaceInEditor(*start->ScriptText, FindDlg, text, replacement, choices);
    if (!choices.AcrossTabs())
        return;
    const bool forward = choices.IsForward();
    TTabForm *tab = start;
    while (!found) {
        tab = findStep(tab, forward);
        if (tab->ScriptText->ReadOnly()) {
            if (tab == start)
                break;
            continue;
        }
        caretToSearchStart(*tab->ScriptText, forward);
        found = ReplaceInEditor(*tab->ScriptText, FindDlg, text, replacement, choices);
        if (tab == start)
            break;
    }
    if (!found && FindDlg->ShowsResults())
        FindDlg->SetResultsText(QString());
}

// Unlike the other two handlers it doesn't stop at a hit and doesn't process the start tab a
// second time. The last step of the loop makes the start tab current again, so the user ends where
// the command began.
void TMainForm::FindDlgReplaceAll(TFind *Sender)
{
    Q_UNUSED(Sender);
    TTabForm *start = GetCurrentTabForm(true);
    if (start->ScriptText->ReadOnly())
        return;
    const TFindUserChoices choices = FindDlg->UserChoices();
    const QString text = FindDlg->SearchText();
    const QString replacement = FindDlg->ReplaceText();
    // Summed in 64 bits and capped at INT32_MAX only for display, so that adding up the tabs can't
    // overflow the 32-bit number that is formatted.
    qint64 total = ReplaceAllInEditor(*start->ScriptText, FindDlg, text, replacement, choices);
    if (!choices.AcrossTabs())
        return;
    const bool forward = choices.IsForward();
    for (TTabForm *tab = findStep(start, forward); tab != start; tab = findStep(tab, forward)) {
        if (tab->ScriptText->ReadOnly())
            continue;
        caretToSearchStart(*tab->ScriptText, forward);
        total += ReplaceAllInEditor(*tab->ScriptText, FindDlg, text, replacement, choices);
    }
    if (FindDlg->ShowsResults())
        FindDlg->SetResultsText(QStringLiteral("Total Replacements: ")
                                + FormatIntThousands(qint32(qMin<qint64>(total, INT32_MAX))));
}

void TMainForm::FindDlgClose(TFind *Sender)
{
    Q_UNUSED(Sender);
    // Closing the find dialog must not activate a main window that is hidden.
    if (isVisible())
        activateWindow();
}

// ---------------------------------------------------------------- multi-line replace

void TMainForm::EditMultilineReplace()
{
    TTabForm *tab = GetCurrentTabForm(true);
    TEditorControl &editor = *tab->ScriptText;
    if (editor.ReadOnly())
        return;
    TMultiRepForm form(this);
    form.OnlySelectionCheckbox->setChecked(editor.SelAvail());
    form.Memo1->setPlainText(MultiFindText);
    form.Memo2->setPlainText(MultiReplaceWithText);
    if (form.exec() != QDialog::Accepted)
        return;
    // Kept as soon as the dialog is accepted, even if nothing matches, so the next call offers the
    // same texts. Cancelling leaves the earlier ones.
    MultiFindText = form.Memo1->toPlainText();
    MultiReplaceWithText = form.Memo2->toPlainText();

    TMultiLineReplaceInput input;
    input.OnlySelection = form.OnlySelectionCheckbox->isChecked();
    input.Text = input.OnlySelection ? editor.SelText() : editor.Text();
    input.FindText = MultiFindText;
    input.ReplaceWith = MultiReplaceWithText;
    input.CaseSensitive = form.CaseSensitiveCheckBox->isChecked();
    input.LineBreak = editor.LineBreak();
    const TMultiLineReplaceResult result = MultiLineReplace(input);
    // Nothing matched: the text, its selection and its modified state stay.
    if (result.Count == 0)
        return;

    editor.BeginUpdate();
    try {
        // Selecting the whole text lets the same SetSelText call serve both cases.
        if (!input.OnlySelection) {
            const int last = editor.LineCount();
            editor.SetSelection(TBufferCoord{1, 1}, TBufferCoord{editor.LineLength(last) + 1, last});
        }
        // Has to be read before the replacement, which changes the selection.
        const TBufferCoord begin = editor.BlockBegin();
        // The undo block makes the whole replacement a single undo step, however many matches it
        // contains.
        editor.BeginUndoBlock();
        editor.SetSelText(result.Text);
        editor.EndUndoBlock();
        if (input.OnlySelection) {
            // The end is found by counting characters, because the new text may have a different
            // number of lines. If the block began at index 10 and the result has 7 characters, the
            // selection ends at index 17.
            const int from = editor.CharIndex(begin);
            editor.SetSelection(begin, editor.CoordOfCharIndex(from + int(result.Text.size())));
        } else {
            editor.SetCaretXY(TBufferCoord{1, 1});
        }
    } catch (...) {
        // Balances BeginUpdate when a step fails; otherwise the editor would stay in its update
        // state.
        editor.EndUpdate();
        throw;
    }
    editor.EndUpdate();
}
