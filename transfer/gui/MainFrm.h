#pragma once

#include <QHash>
#include <QWidget>

#include <exception>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// The import/export program's main window: the pages "&Options", "&Import to
// database" and "&Export from database", the "Welcome" and "About && Help"
// groups, the login with its caption, and closing.
//
// After the first show the window posts itself its post-start-up step: the
// program path under "\Software\Olvarin\Tools", the login ("-u" with "-p" or
// "-e"), the current folder from "Options"/"TranvexLocalDir", and a query for
// the export page from a raw "-v<sql>" or "-f<file>" argument (later ones win;
// a "-f" file is deleted once its text was read).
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

    QTabWidget *PageControl() const { return FPageControl; }
    QWidget *OptionsPage() const { return FOptionsPage; }
    QWidget *ImportPage() const { return FImportPage; }
    QWidget *ExportPage() const { return FExportPage; }
    QPlainTextEdit *ExportSQL() const { return FExportSQL; }
    QLineEdit *ExportFileName() const { return FExportFileName; }

    // The program's raw arguments, the program first (QCoreApplication's
    // unless replaced before the post-start-up step).
    QStringList Arguments;
    // A transfer is being started or runs: closing is refused.
    bool Running = false;
    // Table column name to date/time format text, kept for the window's life.
    QHash<QString, QString> ColumnFormatCache;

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

    bool FHasBeenShown = false;
    QTabWidget *FPageControl = nullptr;
    QWidget *FOptionsPage = nullptr;
    QWidget *FImportPage = nullptr;
    QWidget *FExportPage = nullptr;
    QComboBox *FDefaultEncoding = nullptr;
    QComboBox *FImportEncoding = nullptr;
    QComboBox *FExportEncoding = nullptr;
    QPlainTextEdit *FExportSQL = nullptr;
    QLineEdit *FExportFileName = nullptr;
    QProgressBar *FProgressBar = nullptr;
};
