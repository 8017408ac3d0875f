#pragma once

#include "db/DBOutputSource.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPrinter;
class QToolBar;
class TEditorControl;
class TFind;
class TSaveFileDialogManager;

// The modeless "Database Output" tool window: collects what the session's
// server writes to its output buffer (Oracle's dbms_output).
//
// Server output is on exactly while the window is shown and "Enabled" is
// checked: showing (with "Enabled") and checking "Enabled" switch it on,
// hiding and unchecking switch it off, so two clicks on "Enabled" reset the
// server's buffer. Hiding keeps the text; the window lives, hidden between
// uses, until its owner goes.
//
// A fetch (UpdateDBOutput) appends the pending lines; output that is only
// blanks and line breaks appends nothing. A fetch error is shown as a warning
// (through the dialog service) and the text is kept. "Save" writes all lines
// as UTF-8 without byte-order mark, CR LF between lines, through a temporary
// file, so a failed save leaves an existing file as it was.
//
// The source is not owned and must outlive the window. UI thread only.
class TDBOutputForm : public QWidget, public IDBOutputForm
{
    Q_OBJECT

public:
    TDBOutputForm(IDBOutputSource &ASource, QWidget *AOwner = nullptr);
    ~TDBOutputForm() override;

    void ClearDBOutput() override;
    void UpdateDBOutput() override;
    QObject *FormObject() override { return this; }
    bool Showing() const override { return isVisible(); }
    void SetShowing(bool AShowing) override;

    // Asks for a file name and saves all lines there; false when cancelled
    // or failed (the failure shown).
    bool SaveOutput();
    // Shows the print dialog (through PrintDialogProc) and prints every line.
    void PrintOutput();
    // Prints every line in the editor's font, one printed line per line,
    // starting a new page when one is full.
    void PrintLines(QPrinter &APrinter);
    // The print dialog, without printing a selection; true when confirmed.
    // Tests replace it (the default is modal).
    std::function<bool(QPrinter &, QWidget *)> PrintDialogProc;

    void ShowFindDialog();
    // Sets the "Word wrap" check mark from the editor, as opening the
    // context menu does.
    void UpdateContextMenu();

    TEditorControl *OutputMemo;
    QCheckBox *EnabledCheckBox;
    QLabel *SessionLabel1;
    TFind *FindDlg;
    QToolBar *ToolBar;
    QAction *ClearAction;
    QAction *GetOutputAction;
    QAction *CopyAllAction;
    QAction *SaveAction;
    QAction *PrintAction;
    QMenu *ContextMenu;
    QAction *CopyAction;
    QAction *SelectAllAction;
    QAction *FindAction;
    QAction *WordWrapAction;
    QAction *CloseAction;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    void enabledClicked(bool AChecked);
    void appendLines(const QString &AText);
    void copyAll();
    void findInOutput();

    IDBOutputSource &FSource;
    std::unique_ptr<TSaveFileDialogManager> FSaveDialog;
};

// The lines a fetch appends: none when the text is only blanks and control
// characters; else the text's lines (CR LF, LF or CR ending each) with the
// line breaks at its end left out, since the source ends its text with
// breaks that would otherwise add empty lines on every fetch. Leading blanks
// and empty lines are output and stay.
QStringList DBOutputLines(const QString &AText);

class TZConnManager;

// Lets AManager make its server output window on first use: a TDBOutputForm
// on the manager's session, owned by the main form.
void InstallDBOutputForm(TZConnManager &AManager);
