#pragma once

#include "sql/editor/EditorControl.h"
#include "sql/editor/FindReplaceTypes.h"

#include <QString>
#include <QStringList>

// Find, replace and replace-all requests on one editor, as the find and
// replace dialog asks for them.
//
// Search texts: the typed text is unescaped (UnescapeSearchText), except a
// regular expression whose unescaped text holds no line feed, which is used
// as typed. A search text with a line feed is found as its lines joined by
// CR LF, each line end of the editor's text standing for one such break
// (whatever the editor's line break); its first line must end an editor line
// and its other lines begin one. Regular expressions (PCRE2) match within one
// line.
//
// Search starts at the caret and selects the hit: forward with the caret at
// its end, backwards at its start.
//
// Errors: a bad regular expression raises ESearchPatternError
// (sql/editor/EditorSearchEngine.h); a multi-line search that stops moving
// raises Exception("Successful search didn't change caret pos.").
// UI thread only.

// What the routines ask of a find dialog; null: no dialog.
class IFindResultsView
{
public:
    virtual ~IFindResultsView() = default;
    // The dialog is visible with its results line.
    virtual bool ShowsResults() const = 0;
    // Shows the text in the results line at once.
    virtual void SetResultsText(const QString &Text) = 0;
    // The user asked (Escape, Pause or Ctrl+Break in the dialog) to stop the
    // replace-all run in progress; the dialog forgets the request at the next
    // SetRunning(true).
    virtual bool CancelRequested() const = 0;
    // While a replace-all runs the dialog takes no requests.
    virtual void SetRunning(bool Running) = 0;
};

// "\\", "\n", "\r" and "\t" become a backslash, LF, CR and tab; any other
// backslash stays as written.
QString UnescapeSearchText(const QString &Text);
// Cut at CR LF, LF and CR; a final line end adds an empty last line; an
// empty text gives no lines.
QStringList SplitSearchLines(const QString &Text);

// Finds and selects the next hit of the (already unescaped) search text from
// the caret in the choices' direction; false when there is none.
bool SearchInEditor(TEditorControl &Editor, const QString &SearchText, TFindUserChoices Choices);

// One find request: from the selection's far end (Ctrl held: from the top),
// wrapping once with frucWrap. Reports "Found.", "Wrapped and found." or
// "Not found." in the dialog's results line, or "Not found." in a message
// box without one; with frucAcrossTabs it reports nothing and does not wrap.
// Not found: the selections are restored.
bool FindInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                  TFindUserChoices Choices);

// Replaces the selection when it is the current hit (a regular expression
// must match the whole selected text; the replacement is expanded against
// it), then finds the next one. A read-only editor: nothing, true.
bool ReplaceInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                     const QString &Replacement, TFindUserChoices Choices);

// Replaces every hit from the caret in the choices' direction (frucWrap: the
// whole text from the top) as one undo step, reporting progress at most
// every 501 ms and stopping when the dialog reports a cancel (what was
// replaced stays, as one undo step). Returns the count and reports it (unless
// frucAcrossTabs). A read-only editor: 0.
//
// The hits of a one-line search text are those of each line as it was before
// the run: a replacement is never searched again, and each regular-expression
// replacement expands against its own hit. Empty hits replace nothing (but
// "^" and "$" insert at every line start or end) and the search goes on one
// character further, so a pattern that matches empty text never loops.
// While the run processes events, input reaches only the dialog's keys.
// Cost: linear in the text searched, one edit per changed line.
int ReplaceAllInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                       const QString &Replacement, TFindUserChoices Choices);
