#pragma once

#include "grid/FormatEntryInterface.h"
#include "transfer/gui/ColumnMapFrm.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QLineEdit;
class TExportPageFrame;
class TImportPageFrame;
class TTransferOptionsGroup;

namespace Tranvex {
class TTranvexOptions;
class TTranvexWorker;
}

// The import/export program's main window: the pages "&Options", "&Import to
// database" and "&Export from database", the "Welcome" and "About && Help"
// groups, the login with its caption, and closing.
//
// After the first show the window posts itself its post-start-up step: the
// program path under "\Software\Olvarin\Tools", the login ("-u" with "-p" or
// "-e"), the current folder from "Options"/"TranvexLocalDir", and a query for
// the export page from a raw "-v<sql>" or "-f<file>" argument (later ones win;
// a "-f" file handed over in the programs' own temporary folder is deleted
// once its text was read; any other file is the user's and stays).
//
// The pages: the "Options" group (settings every transfer shares, stored with
// "Save Defaults"), the import page (file, encoding, table, the column
// mapping dialog, status and progress) and the export page (query or table,
// file, encoding, status and an activity indicator). Controls are stored and
// disabled by their tags (TaggedControls.h) in section "TranvexOptions". A
// start checks its inputs, builds the transfer specification, sets the
// session's date and time formats and runs the transfer on a worker
// (TTranvexWorker); while it runs, the inputs are disabled, the page cannot
// be changed and the window cannot be closed. Feedback arrives as posted
// events and goes to the page of the transfer that sent it: status lines are
// appended in one batch per event-loop turn (all kept), progress moves the
// bar, and each error is shown after the event that brought it, one box at a
// time.
//
// Errors of handlers are offered to the connection manager (a lost connection
// is reconnected) unless a transfer runs, and shown otherwise. UI thread only;
// the application manager, the option handler and the connection manager must
// exist (InitializeTranvexApplication) before the window is made.
class TOLCLManager;

// The password of a "-u" login from the command line: "-e" (the password
// enciphered with the profile list's pass phrase; obfuscation only) wins over
// "-p" (plain). Empty without "-u". The result is never logged.
QString CommandLinePassword(const TOLCLManager &commandLine);

class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Logs on with a stored profile's key and password, or through the login
    // dialog with an empty key; then sets the caption.
    void Login(const QString &key, const QString &password);
    // Runs the post-start-up step now (it is posted after the first show).
    void PostStartup();

    // ---- the transfer pages (each action catches and shows its errors)

    // Reads the stored page settings (called on creation).
    void LoadDefaults();
    // "Save Defaults": writes every control tagged -1 or 3.
    void SaveDefaults();
    void StartImport();
    void StartExport();
    // Either "&Cancel": asks the running transfer to stop.
    void CancelTask();
    void BrowseImportFile();
    void BrowseExportFile();
    void PickImportTable();
    void PickExportTable();
    // The export query from the typed table: its columns, quoted where the
    // session's rules need it.
    void BuildExportQueryFromTable();
    void ChooseDefaultFormat(QLineEdit *field, TFormatEntryType kind);
    // The "Delete existing data" choice as the options page allows it.
    void RefreshDeleteDataChoice();
    // The specifications the starts build; the caller owns them. Raise what
    // TTransferOptionsGroup::BuildCommonOptions raises.
    std::unique_ptr<Tranvex::TTranvexOptions> BuildImportOptions() const;
    std::unique_ptr<Tranvex::TTranvexOptions> BuildExportOptions() const;
    // The session's date and time formats from the options page.
    void SetSessionFormats();

    TTransferOptionsGroup *OptionsGroup() const { return FOptionsGroup; }
    TImportPageFrame *ImportFrame() const { return FImportFrame; }
    TExportPageFrame *ExportFrame() const { return FExportFrame; }
    // The running or last transfer; null before the first.
    Tranvex::TTranvexWorker *Task() const { return FTranvexTask.get(); }

    QTabWidget *PageControl() const { return FPageControl; }
    QWidget *OptionsPage() const { return FOptionsPage; }
    QWidget *ImportPage() const { return FImportPage; }
    QWidget *ExportPage() const { return FExportPage; }
    QPlainTextEdit *ExportSQL() const;
    QLineEdit *ExportFileName() const;

    // The program's raw arguments, the program first (QCoreApplication's
    // unless replaced before the post-start-up step).
    QStringList Arguments;
    // A transfer is being started or runs: closing is refused.
    bool Running = false;
    // Table column name to date/time format text, kept for the window's life.
    TColumnFormatCache ColumnFormatCache;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void AppExceptionHandler(const std::exception &e);
    // Runs `action`, handing any exception to AppExceptionHandler.
    void Guarded(const std::function<void()> &action);
    void LoadExportQueryFromArguments(bool &supplied);
    void BuildPages();
    void StartImportTask();
    void StartTask(const QString &name, std::unique_ptr<Tranvex::TTranvexOptions> options);
    void EnterRunning(QWidget *page);
    void LeaveRunning();
    void TaskEnded();
    // The page of the transfer that sent a feedback: by the sending task's
    // name, else the running transfer's page, else the current page.
    QWidget *FeedbackPage(const QString &taskName) const;
    void HandleFeedback(QWidget *page, int type, const QString &text, quint32 tag);
    void FlushStatus();
    void ShowPendingErrors();
    bool OptionOn(const QString &name) const;

    bool FHasBeenShown = false;
    QTabWidget *FPageControl = nullptr;
    QWidget *FOptionsPage = nullptr;
    QWidget *FImportPage = nullptr;
    QWidget *FExportPage = nullptr;
    TTransferOptionsGroup *FOptionsGroup = nullptr;
    TImportPageFrame *FImportFrame = nullptr;
    TExportPageFrame *FExportFrame = nullptr;
    QProgressBar *FProgressBar = nullptr;
    std::unique_ptr<Tranvex::TTranvexWorker> FTranvexTask;
    QPointer<QWidget> FRunPage;       // the page whose transfer runs
    bool FLoadingDefaults = false;
    QStringList FPendingImportLines;
    QStringList FPendingExportLines;
    bool FFlushScheduled = false;
    QStringList FPendingErrors;
    bool FShowingErrors = false;
};
