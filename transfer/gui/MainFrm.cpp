/*
 * Runs the main window of an import and export tool: it logs in to the database, gathers a
 * transfer's options from its pages and gives them to one worker thread at a time. The constructor
 * builds the pages; the first fade-in message then posts the step that logs in and reads the
 * command line. StartImport and StartExport check the input and lock the controls through
 * EnterRunning, and StartTask starts the worker. Its feedback returns as events, which are
 * collected and flushed into the status memos, until TaskEnded unlocks the window through
 * LeaveRunning.
 */
#include "transfer/gui/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/EbookHelpViewer.h"
#include "core/app/ProgramTempFolder.h"
#include "core/crypto/Crypt.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/format/FormatSettings.h"
#include "core/text/ConvertUtils.h"
#include "core/text/DelimitedText.h"
#include "db/LoginItem.h"
#include "db/ZConnMngr.h"
#include "platform/PrivatePaths.h"
#include "platform/WindowMessage.h"
#include "transfer/DelimUtils.h"
#include "transfer/TranvexLiteOptionHandler.h"
#include "transfer/TranvexMngr.h"
#include "transfer/TranvexOptions.h"
#include "transfer/TransferTable.h"
#include "transfer/gui/TablePickerFrm.h"
#include "transfer/gui/TaggedControls.h"
#include "transfer/gui/AboutFrm.h"
#include "transfer/gui/ExportPageFrame.h"
#include "transfer/gui/ImportPageFrame.h"
#include "transfer/gui/TransferOptionsGroup.h"
#include "transfer/gui/TranvexStartup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Tranvex;

namespace {

// Posted by eventFilter after the first fade-in message and handled in event(), which runs
// PostStartup.
constexpr uint WM_POSTSTARTUP = 0x8066;
// Posted to the window itself: they run after the events already queued, so
// the feedback of one flood is taken in as one batch.
const QEvent::Type kFlushStatusEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kShowErrorsEvent = QEvent::Type(QEvent::registerEventType());
// Lines taken into a status memo at once at most.
constexpr qsizetype kStatusBatchLines = 500;

// Login puts this after the session's caption, or after "Disconnected" when there is no session.
const QString kDisplaySuffix = QStringLiteral(" - TranvexVuntal2");

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
    , Arguments(QCoreApplication::arguments())
{
    // Has to come before the loop below, because findChildren only finds buttons that already
    // exist.
    FormCreate();
    // Enter on a focused button presses it, as in the desktop's dialogs (Qt
    // does so by itself only inside a dialog).
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
}

TMainForm::~TMainForm()
{
    // The worker posts to this window: it is stopped and waited for while
    // the window still exists.
    FTranvexTask.reset();
}

QPlainTextEdit *TMainForm::ExportSQL() const
{
    return FExportFrame->Script;
}

QLineEdit *TMainForm::ExportFileName() const
{
    return FExportFrame->ExportFilename;
}

// The order matters: the frames come first, then the tabs, then the connections in BuildPages, and
// last LoadDefaults, which changes controls whose signals are connected by then.
void TMainForm::FormCreate()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Olvarin Software - TranvexVuntal"));
    // Naming the flags one by one leaves out the maximize button. They are set before the window
    // is first shown, as setWindowFlags hides a window that is already visible.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    PrepareFormFadeIn(this);
    // Installed after the fade-in's own filter, so this window sees the
    // fade-in message first and can start its post-start-up step.
    installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(FPageControl);

    FOptionsPage = new QWidget;
    FOptionsPage->setObjectName(QStringLiteral("tsOptions"));
    auto *optionsLayout = new QHBoxLayout(FOptionsPage);
    auto *leftColumn = new QVBoxLayout;
    auto *welcome = new QGroupBox(QStringLiteral("Welcome"), FOptionsPage);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    auto *title = new QLabel(QStringLiteral("TranvexVuntal2"), welcome);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    welcomeLayout->addWidget(title);
    welcomeLayout->addWidget(
        new QLabel(QStringLiteral("Welcome to TranvexVuntal, Skarvel's built-in import/export tool."), welcome));
    leftColumn->addWidget(welcome);
    auto *aboutHelp = new QGroupBox(QStringLiteral("About && Help"), FOptionsPage);
    auto *aboutLayout = new QHBoxLayout(aboutHelp);
    auto *about = new QPushButton(QStringLiteral("About..."), aboutHelp);
    auto *help = new QPushButton(QStringLiteral("Help..."), aboutHelp);
    auto *login = new QPushButton(QStringLiteral("Login..."), aboutHelp);
    about->setObjectName(QStringLiteral("btnAbout"));
    help->setObjectName(QStringLiteral("btnHelp"));
    login->setObjectName(QStringLiteral("btnLogin"));
    for (QPushButton *b : {about, help, login})
        aboutLayout->addWidget(b);
    leftColumn->addWidget(aboutHelp);
    leftColumn->addStretch();
    optionsLayout->addLayout(leftColumn);
    FOptionsGroup = new TTransferOptionsGroup(FOptionsPage);
    optionsLayout->addWidget(FOptionsGroup, 1);
    connect(about, &QPushButton::clicked, this, [this] { Guarded([this] { ShowAboutBox(this); }); });
    connect(help, &QPushButton::clicked, this, [this] { Guarded([] { HelpViewer().ShowTableOfContents(); }); });
    connect(login, &QPushButton::clicked, this, [this] { Guarded([this] { Login(QString(), QString()); }); });

    FImportPage = new QWidget;
    FImportPage->setObjectName(QStringLiteral("tsImport"));
    auto *importLayout = new QVBoxLayout(FImportPage);
    FImportFrame = new TImportPageFrame(TransferEncodingNames(), FImportPage);
    importLayout->addWidget(FImportFrame);
    // A shortcut to the import page's bar. The export handlers reset it too, although the export
    // page shows its own activity bar.
    FProgressBar = FImportFrame->ProgressBar;

    FExportPage = new QWidget;
    FExportPage->setObjectName(QStringLiteral("tsExport"));
    auto *exportLayout = new QVBoxLayout(FExportPage);
    FExportFrame = new TExportPageFrame(TransferEncodingNames(), FExportPage);
    exportLayout->addWidget(FExportFrame);

    // The pages were created without a parent, and addTab brings them into this window's widget
    // tree. LoadDefaults and the constructor's search for buttons start from this window, so both
    // must run later.
    FPageControl->addTab(FOptionsPage, QStringLiteral("&Options"));
    FPageControl->addTab(FImportPage, QStringLiteral("&Import to database"));
    FPageControl->addTab(FExportPage, QStringLiteral("&Export from database"));

    FProgressBar->setValue(0);
    Running = false;

    // A path of "." means the help file's name has no folder. A plain name such as "Tool_Help" is
    // therefore replaced by the one beside the program, while a name with a folder is kept.
    if (HelpViewer().GetHelpFile(QString()).isEmpty() || QFileInfo(HelpViewer().GetHelpFile(QString())).path() == u".")
        HelpViewer().SetHelpFile(QCoreApplication::applicationDirPath() + QStringLiteral("/TranvexVuntal2_Help"));

    const TTranvexLiteOptionHandler *options = GetTranvexOptionHandler();
    // The tab is hidden, not removed, so the page keeps its index. StartImport tests the same
    // option again before it does anything.
    if (options && options->GetBooleanOption(QStringLiteral("ReadOnly")))
        FPageControl->setTabVisible(FPageControl->indexOf(FImportPage), false);

    BuildPages();
    LoadDefaults();
}

// Wraps the handlers, since an exception must not escape into Qt's event loop. The caller isn't
// told of a failure: code after a Guarded call runs either way, which PostStartup uses to go on
// after a failed step. Only types derived from std::exception are caught.
void TMainForm::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        AppExceptionHandler(e);
    }
}

void TMainForm::AppExceptionHandler(const std::exception &e)
{
    // While a transfer runs, its worker uses the session's connection:
    // a reconnect here would pull it away from under the worker.
    if (!Running) {
        // When the connection manager reports the error as handled, no message box follows.
        if (TZConnManager *conn = GetConnManager(); conn && conn->HandleException(e))
            return;
    }
    ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
}

void TMainForm::Login(const QString &key, const QString &password)
{
    TZConnManager *conn = GetConnManager();
    if (!conn)
        return;
    // The title says "Disconnected" only if no session is left. If the login fails while an
    // earlier session is still connected, its caption stays. The exception goes on to the caller,
    // whose Guarded reports it.
    try {
        conn->Login(key, password);
    } catch (...) {
        if (!conn->Connected())
            setWindowTitle(QStringLiteral("Disconnected") + kDisplaySuffix);
        throw;
    }
    // Login can also return without an exception and without a session; the title has to show that
    // as well.
    if (!conn->Connected()) {
        setWindowTitle(QStringLiteral("Disconnected") + kDisplaySuffix);
        return;
    }
    setWindowTitle(SessionCaption(conn->LoginItem(), conn->GetOurProtocol()) + kDisplaySuffix);
}

namespace {

// A query file handed over by another program of the suite: one in the
// programs' own temporary folder, which is this user's alone. Any other file
// is the user's own.
bool IsHandedOverQueryFile(const QString &fileName)
{
    // The answer decides whether the caller deletes the file, so each doubt ends in false: a
    // temporary folder that isn't private, a name that isn't a file, or a folder that cannot be
    // resolved.
    const QString folder = ProgramTempFolder();
    if (!PrivatePaths::isPrivateDir(folder))
        return false;
    const QFileInfo file(fileName);
    if (!file.isFile())
        return false;
    // Canonical paths are compared, so links and ".." don't matter. The file must lie directly in
    // the folder: for /tmp/a, /tmp/a/q.sql matches and /tmp/a/sub/q.sql does not.
    // canonicalFilePath is empty for a path that doesn't exist, and without the isEmpty test two
    // empty results would count as equal.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty()
        && QFileInfo(file.absolutePath()).canonicalFilePath() == canonicalFolder;
}

} // namespace

void TMainForm::LoadExportQueryFromArguments(bool &supplied)
{
    const QStringList &args = Arguments;
    // Starts at 1 because the first argument is the program itself. Each match replaces the memo's
    // text, so the last usable query wins. supplied is only ever set to true here, so the caller
    // must pass it in as false.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString prefix = arg.left(2).toLower();
        // The value is joined to the switch, and the switch's case is ignored: "-VSELECT 1" puts
        // "SELECT 1" into the memo.
        if (prefix == u"-v") {
            ExportSQL()->setPlainText(arg.mid(2));
            supplied = true;
        } else if (prefix == u"-f") {
            const QString fileName = arg.mid(2);
            if (fileName.isEmpty() || !QFileInfo::exists(fileName))
                continue;
            const TEncoding *encoding = nullptr;
            QString text;
            try {
                text = LoadStringFromFile(fileName, encoding);
            } catch (const std::exception &e) {
                // The file stays where it is; the next argument still counts.
                AppExceptionHandler(e);
                continue;
            }
            ExportSQL()->setPlainText(text);
            supplied = true;
            // Removed only once its text is in the memo, so a file that could not be read is still
            // there. A file of the user's own is kept.
            if (IsHandedOverQueryFile(fileName))
                QFile::remove(fileName);
        }
    }
}

// Without "-u" the result is empty, even if a password was given. With it, "-e" wins over "-p"
// when both are present.
QString CommandLinePassword(const TOLCLManager &commandLine)
{
    if (!commandLine.CLParamExists(QStringLiteral("u")))
        return QString();
    // "-e" is obfuscation only: the pass phrase of stored passwords.
    const QString enciphered = commandLine.CLParamValue(QStringLiteral("e"));
    return enciphered.isEmpty() ? commandLine.CLParamValue(QStringLiteral("p"))
                                : DecryptString(enciphered, TLoginItem::PassPhrase());
}

void TMainForm::PostStartup()
{
    // The outer Guarded covers the whole step. The login and the change of folder have a Guarded
    // of their own, so that a failure in either is reported and the command line's query is still
    // loaded.
    Guarded([this] {
        if (TOlvarinAppManager *app = GetAppManager(); app && app->Storage()) {
            try {
                app->Storage()->WriteString(QStringLiteral("\\Software\\Olvarin\\Tools"),
                                            QStringLiteral("TranvexVuntal2"),
                                            QCoreApplication::applicationFilePath());
            } catch (const std::exception &) {
                // Only other programs read this path; start-up goes on.
            }
        }

        QString key;
        if (CLManager().CLParamExists(QStringLiteral("u")))
            key = CLManager().CLParamValue(QStringLiteral("u"));
        const QString password = CommandLinePassword(CLManager());
        Guarded([&] { Login(key, password); });

        if (TOlvarinAppManager *app = GetAppManager()) {
            Guarded([app] {
                // The folder that closeEvent stored. Without a stored one the default is the
                // present folder, so nothing changes.
                const QString dir = app->ReadString(QStringLiteral("Options"), QStringLiteral("TranvexLocalDir"),
                                                    QDir::currentPath());
                if (!QDir::setCurrent(dir))
                    throw Exception(QStringLiteral("The folder \"%1\" cannot be made the current folder.").arg(dir));
            });
        }
        FProgressBar->setValue(0);

        bool supplied = false;
        // Runs after the change of folder, so a relative path after "-f" is resolved against the
        // folder just set.
        LoadExportQueryFromArguments(supplied);
        if (supplied) {
            FPageControl->setCurrentWidget(FExportPage);
            // The query is already in place, so the user is taken to the destination file, the
            // next thing an export needs.
            ExportFileName()->setFocus();
        } else {
            FPageControl->setCurrentWidget(FOptionsPage);
        }
    });
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The window can be shown again later and fade in again, but the login and the command line
    // belong to the first time only, hence FHasBeenShown. The step is posted, not called, so that
    // handling of the fade-in message ends first.
    if (watched == this && event->type() == TWindowMessageEvent::typeOf(WM_FORMFADEIN)) {
        FinishFormFadeIn(this);
        if (!FHasBeenShown) {
            FHasBeenShown = true;
            PostWindowMessage(this, WM_POSTSTARTUP);
        }
        // Returning true stops the message here. The filter the fade-in installed earlier doesn't
        // get it, which is why FinishFormFadeIn is called above.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == kFlushStatusEvent) {
        FlushStatus();
        return true;
    }
    if (event->type() == kShowErrorsEvent) {
        ShowPendingErrors();
        return true;
    }
    if (event->type() == TFeedbackEvent::EventType) {
        auto *feedbackEvent = static_cast<TFeedbackEvent *>(event);
        // Taking the feedback moves its ownership out of the event, and it is freed when this
        // block ends. An event with nothing in it is accepted and ignored.
        const std::unique_ptr<TFeedback> feedback = feedbackEvent->TakeFeedback();
        if (feedback)
            HandleFeedback(FeedbackPage(feedbackEvent->TaskName()), feedback->FeedbackType, feedback->FeedbackString,
                           feedback->FeedbackTag);
        return true;
    }
    if (event->type() == TWindowMessageEvent::typeOf(WM_POSTSTARTUP)) {
        PostStartup();
        return true;
    }
    return QWidget::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Wholly on its screen, as every form of the program.
    if (!event->spontaneous())
        MakeFullyVisible(this);
    StartFormFadeIn(this, 75);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A running transfer keeps the window open: the user has to cancel it or wait for it to end.
    // The current folder is stored in either case, for PostStartup to read at the next start.
    if (Running)
        event->ignore();
    else
        event->accept();
    Guarded([] {
        if (TOlvarinAppManager *app = GetAppManager())
            app->WriteString(QStringLiteral("Options"), QStringLiteral("TranvexLocalDir"), QDir::currentPath());
    });
}

// ---------------------------------------------------------------- transfer pages

namespace {

// Loading and saving the tagged controls must use the same section, or stored settings would not
// be found again.
const QString kPagesSection = QStringLiteral("TranvexOptions");
constexpr int kReaderBufferSize = 32768;

// The first punctuation character of a format outside its quoted parts.
QChar FirstSeparator(const QString &format)
{
    // Null outside quotes, otherwise the mark that opened the quoted part; only the same mark
    // closes it. "yyyy-mm-dd" gives '-', and "'h.'hh:nn" gives ':' because the dot is quoted. A
    // space is no punctuation, so "dd mmm yyyy" gives a null character and the caller falls back
    // to the locale's separator.
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c.isPunct()) {
            return c;
        }
    }
    return QChar();
}

void SelectText(QComboBox *box, const QString &text)
{
    // MatchFixedString compares the whole text without regard to case, so "utf-8" finds "UTF-8". A
    // name that isn't in the list leaves the selection as it was.
    if (const int index = box->findText(text, Qt::MatchFixedString); index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

void TMainForm::BuildPages()
{
    // Turns a member function into a slot without arguments, so one form serves both clicked and
    // triggered, whose bool is dropped. The pointer is captured by value because the inner lambda
    // outlives this call.
    const auto call = [this](void (TMainForm::*action)()) {
        return [this, action] { (this->*action)(); };
    };
    connect(FOptionsGroup->SaveDefaultsButton, &QPushButton::clicked, this, call(&TMainForm::SaveDefaults));
    connect(FOptionsGroup->DefaultDateFormatButton, &QAction::triggered, this,
            [this] { ChooseDefaultFormat(FOptionsGroup->DefaultDateFormat, fetDate); });
    connect(FOptionsGroup->DefaultTimeFormatButton, &QAction::triggered, this,
            [this] { ChooseDefaultFormat(FOptionsGroup->DefaultTimeFormat, fetTime); });
    // A new default goes to both pages at once, by index, so the three boxes must list the
    // encodings in the same order. While defaults load this is skipped, or it could overwrite
    // encodings just loaded for the pages.
    connect(FOptionsGroup->DefaultExportFileEncodingComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FLoadingDefaults)
            return;
        FImportFrame->ImportFileEncodingComboBox->setCurrentIndex(index);
        FExportFrame->ExportFileEncodingComboBox->setCurrentIndex(index);
    });
    connect(FOptionsGroup->EnableTruncateTable, &QCheckBox::toggled, this, [this] { RefreshDeleteDataChoice(); });

    connect(FImportFrame->ImportFilenameBrowse, &QAction::triggered, this, call(&TMainForm::BrowseImportFile));
    connect(FImportFrame->ImportTablePick, &QAction::triggered, this, call(&TMainForm::PickImportTable));
    connect(FImportFrame->StartImportButton, &QPushButton::clicked, this, call(&TMainForm::StartImport));
    connect(FImportFrame->CancelImportButton, &QPushButton::clicked, this, call(&TMainForm::CancelTask));

    connect(FExportFrame->ExportTablePick, &QAction::triggered, this, call(&TMainForm::PickExportTable));
    // editingFinished comes on Enter and when the field loses the focus. An emptied name leaves
    // the present query alone.
    connect(FExportFrame->ExportTableName, &QLineEdit::editingFinished, this, [this] {
        if (!FExportFrame->ExportTableName->text().trimmed().isEmpty())
            BuildExportQueryFromTable();
    });
    connect(FExportFrame->ExportFilenameBrowse, &QAction::triggered, this, call(&TMainForm::BrowseExportFile));
    connect(FExportFrame->StartExportButton, &QPushButton::clicked, this, call(&TMainForm::StartExport));
    connect(FExportFrame->CancelExportButton, &QPushButton::clicked, this, call(&TMainForm::CancelTask));

    connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // Switching back emits currentChanged again. In that inner call the index is that of
        // FRunPage, so it passes this test and ends with the refresh instead of looping.
        if (Running && FRunPage && index != FPageControl->indexOf(FRunPage)) {
            // A running transfer keeps its page.
            FPageControl->setCurrentWidget(FRunPage);
            return;
        }
        RefreshDeleteDataChoice();
    });
}

bool TMainForm::OptionOn(const QString &name) const
{
    const TTranvexLiteOptionHandler *options = GetTranvexOptionHandler();
    // Without an option handler every option counts as off.
    return options && options->GetBooleanOption(name);
}

void TMainForm::LoadDefaults()
{
    Guarded([this] {
        FLoadingDefaults = true;
        // The guard clears the flag even if loading throws; otherwise a later change of the
        // default encoding would no longer reach the pages.
        const auto done = qScopeGuard([this] { FLoadingDefaults = false; });
        // The default is copied to both pages first, so that values loaded for the pages' own
        // boxes afterwards take precedence.
        const int encoding = FOptionsGroup->DefaultExportFileEncodingComboBox->currentIndex();
        FImportFrame->ImportFileEncodingComboBox->setCurrentIndex(encoding);
        FExportFrame->ExportFileEncodingComboBox->setCurrentIndex(encoding);
        if (TOlvarinAppManager *app = GetAppManager())
            LoadTaggedControls(this, *app, kPagesSection);
        // Done after the load, so that nothing loaded can leave either box ticked. Hiding Truncate
        // also makes RefreshDeleteDataChoice leave it alone from then on.
        if (OptionOn(QStringLiteral("RemoveImportDeleteOption"))) {
            for (QCheckBox *box : {FImportFrame->Truncate, FOptionsGroup->EnableTruncateTable}) {
                box->setChecked(false);
                box->setEnabled(false);
                box->hide();
            }
        }
        TFormatSettings &formats = FormatSettings();
        // Joins the two current formats: "yyyy-mm-dd" and "hh:nn:ss" give "yyyy-mm-dd hh:nn:ss".
        formats.LongDateFormat = formats.ShortDateFormat + u' ' + formats.LongTimeFormat;
    });
    // Outside the Guarded block, so the box matches the options page even when loading failed.
    RefreshDeleteDataChoice();
}

void TMainForm::SaveDefaults()
{
    Guarded([this] {
        if (TOlvarinAppManager *app = GetAppManager())
            SaveTaggedControls(this, *app, kPagesSection);
    });
}

void TMainForm::RefreshDeleteDataChoice()
{
    QCheckBox *truncate = FImportFrame->Truncate;
    // isHidden is true here only after LoadDefaults has hidden the box itself. isVisible would not
    // do: it is also false while another tab is open.
    if (truncate->isHidden())
        return;
    if (FOptionsGroup->EnableTruncateTable->isChecked()) {
        truncate->setEnabled(true);
        truncate->setText(QStringLiteral("Delete existing data (with prompt)"));
        truncate->setToolTip(QStringLiteral("Prompt user about deleting existing table data at beginning of import."));
    } else {
        // Unticked as well as disabled, because BuildImportOptions reads only the tick and not
        // whether the box is enabled.
        truncate->setChecked(false);
        truncate->setEnabled(false);
        truncate->setText(QStringLiteral("Delete existing data (disabled on options page.)"));
        truncate->setToolTip(QStringLiteral("Delete exiting data option disabled on the options page."));
    }
}

void TMainForm::ChooseDefaultFormat(QLineEdit *field, TFormatEntryType kind)
{
    Guarded([this, field, kind] {
        std::unique_ptr<IFormatEntry> entry = CreateFormatEntry();
        // Any kind other than fetDate is treated as a time, here and when the result is read back.
        if (kind == fetDate)
            entry->SetDateFormat(field->text());
        else
            entry->SetTimeFormat(field->text());
        TOlvarinAppManager *app = GetAppManager();
        // Without an application manager the dialog still opens, with a null storage and an empty
        // path.
        const IOLStoragePtr storage = app ? app->Storage() : IOLStoragePtr();
        const QString path = app ? app->RegKey() + QStringLiteral("\\TranvexOptions") : QString();
        // The field changes only when the dialog is accepted.
        if (entry->Execute(storage, kind, {}, path, QStringLiteral("VuntalFormats")))
            field->setText(kind == fetDate ? entry->GetDateFormat() : entry->GetTimeFormat());
    });
}

void TMainForm::BrowseImportFile()
{
    Guarded([this] {
        if (Running)
            return;
        FProgressBar->setValue(0);
        // The dialog manager is reached by reference, not created here, so the fields this page
        // relies on are set before each Execute.
        TOpenFileDialogManager &dialog = OpenFileDialogMgr();
        dialog.UseEncoding = true;
        dialog.EncodingList = TransferEncodingNames();
        dialog.EncodingIndex = FOptionsGroup->DefaultExportFileEncodingComboBox->currentIndex();
        dialog.FileTypeList = QStringLiteral("Import Files|*.txt;*.csv;*.dat|CSV Files (*.csv)|*.csv|"
                                             "Text Data Files (*.dat)|*.dat|All Files (*.*)|*.*");
        dialog.DefaultExtension = QStringLiteral("txt");
        dialog.FileName = FImportFrame->ImportFilename->text();
        if (!dialog.Execute(this))
            return;
        FImportFrame->ImportFilename->setText(dialog.FileName);
        // The dialog's choice comes first, and a detected encoding then replaces it. If none is
        // detected, the dialog's choice stands.
        SelectText(FImportFrame->ImportFileEncodingComboBox, dialog.EncodingName());
        // The file's byte-order mark knows better than the dialog's choice.
        if (const TEncoding *marked = DetectFileEncoding(dialog.FileName))
            SelectText(FImportFrame->ImportFileEncodingComboBox, EncodingToName(marked));
    });
}

void TMainForm::BrowseExportFile()
{
    Guarded([this] {
        if (Running)
            return;
        FProgressBar->setValue(0);
        TSaveFileDialogManager &dialog = SaveFileDialogMgr();
        dialog.UseEncoding = true;
        dialog.FileTypeList = QStringLiteral("CSV Files (*.csv)|*.csv|Text Files (*.txt)|*.txt|"
                                             "Data Files (*.dat)|*.dat|All Files (*.*)|*.*");
        dialog.EncodingList = TransferEncodingNames();
        dialog.EncodingIndex = FOptionsGroup->DefaultExportFileEncodingComboBox->currentIndex();
        dialog.DefaultExtension = QStringLiteral("txt");
        dialog.FileName = FExportFrame->ExportFilename->text();
        if (!dialog.Execute(this))
            return;
        FExportFrame->ExportFilename->setText(dialog.FileName);
        // Unlike the import, no file content is examined: the destination is about to be written,
        // so the dialog's encoding is final.
        SelectText(FExportFrame->ExportFileEncodingComboBox, dialog.EncodingName());
    });
}

void TMainForm::PickImportTable()
{
    Guarded([this] {
        TZConnManager *conn = GetConnManager();
        QString name;
        if (conn && PickTable(*conn, this, name))
            FImportFrame->ImportTableName->setText(name);
    });
}

void TMainForm::PickExportTable()
{
    Guarded([this] {
        TZConnManager *conn = GetConnManager();
        QString name;
        if (conn && PickTable(*conn, this, name)) {
            FExportFrame->ExportTableName->setText(name);
            // Setting the text from code doesn't emit editingFinished, so the query has to be
            // built explicitly here.
            BuildExportQueryFromTable();
        }
    });
}

void TMainForm::BuildExportQueryFromTable()
{
    Guarded([this] {
        if (Running)
            return;
        FProgressBar->setValue(0);
        // Cleared before the table is loaded: if that fails, the memo is empty and doesn't show a
        // query for another table.
        FExportFrame->Script->clear();
        TZConnManager *conn = GetConnManager();
        if (!conn)
            return;
        const QString name = FExportFrame->ExportTableName->text();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on each way out, including an exception from loading the table.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        const TTransferTable table = LoadTransferTable(conn->ZConn(), name);
        // One line for each column, each ending in a comma, and chop removes the last one. Columns
        // id and name of table orders give "SELECT ", "    id,", "    name" and "FROM orders".
        // Column names are quoted where the rules need it, while the table's name goes in as
        // typed.
        QStringList lines{QStringLiteral("SELECT ")};
        for (int i = 0; i < table.Info->ColCount(); ++i)
            lines.append(QStringLiteral("    %1,").arg(table.Rules.QuoteIdentifierIfNeeded(table.Info->Column(i).Name)));
        lines.last().chop(1);
        lines.append(QStringLiteral("FROM ") + name);
        FExportFrame->Script->setPlainText(lines.join(u'\n'));
    });
}

std::unique_ptr<TTranvexOptions> TMainForm::BuildImportOptions() const
{
    std::unique_ptr<TTranvexOptions> options = FOptionsGroup->BuildCommonOptions(true);
    options->FImportTable = FImportFrame->ImportTableName->text();
    // Tests the option once more, so the request to delete depends on it as well as on the box.
    options->FImportTableTruncate =
        FImportFrame->Truncate->isChecked() && !OptionOn(QStringLiteral("RemoveImportDeleteOption"));
    options->FImportFilename = FImportFrame->ImportFilename->text();
    options->FImportFilenameEncoding = FImportFrame->ImportFileEncodingComboBox->currentText();
    options->FImportFileIgnoreFirstLine = FImportFrame->IgnoreFirstLine->isChecked();
    return options;
}

// The header setting is not filled in here; StartExport adds it before the options go to the
// worker.
std::unique_ptr<TTranvexOptions> TMainForm::BuildExportOptions() const
{
    std::unique_ptr<TTranvexOptions> options = FOptionsGroup->BuildCommonOptions(false);
    options->FExportSQL = FExportFrame->Script->toPlainText();
    options->FExportFilename = FExportFrame->ExportFilename->text();
    options->FExportFileEncoding = FExportFrame->ExportFileEncodingComboBox->currentText();
    return options;
}

void TMainForm::SetSessionFormats()
{
    const TFormatSettings &locale = LocaleFormatSettings();
    // Starts from the locale, so an empty field on the options page means the locale's format. The
    // separators are taken from the chosen formats: "dd.mm.yyyy" makes '.' the date separator.
    TFormatSettings formats = locale;
    const QString date = FOptionsGroup->DefaultDateFormat->text();
    formats.ShortDateFormat = date.isEmpty() ? locale.ShortDateFormat : date;
    const QChar dateSeparator = FirstSeparator(formats.ShortDateFormat);
    formats.DateSeparator = dateSeparator.isNull() ? locale.DateSeparator : dateSeparator;
    const QString time = FOptionsGroup->DefaultTimeFormat->text();
    formats.LongTimeFormat = FixMinutesInDateFormat(time.isEmpty() ? locale.LongTimeFormat : time);
    const QChar timeSeparator = FirstSeparator(formats.LongTimeFormat);
    formats.TimeSeparator = timeSeparator.isNull() ? locale.TimeSeparator : timeSeparator;
    formats.LongDateFormat = formats.ShortDateFormat + u' ' + formats.LongTimeFormat;
    // Must be done before StartTask, which hands the current FormatSettings to the worker. The
    // connection gets the same date and time formats below.
    FormatSettings() = formats;
    if (TZConnManager *conn = GetConnManager())
        conn->SetDefaultFormats(formats.ShortDateFormat, formats.LongTimeFormat);
}

void TMainForm::StartImport()
{
    Guarded([this] {
        if (Running)
            return;
        TZConnManager *conn = GetConnManager();
        // Two sources can forbid an import: a connected session that is read-only, or the
        // program's own option.
        if ((conn && conn->Connected() && conn->ReadOnly()) || OptionOn(QStringLiteral("ReadOnly"))) {
            ShowMessageDialog(QStringLiteral("Can't import in read only mode."), mtInformation, mbOK, mbOK, this);
            return;
        }
        FImportFrame->ImportStatus->clear();
        // Lines of the previous run that still wait for a flush would otherwise appear in the
        // emptied memo.
        FPendingImportLines.clear();
        FProgressBar->setValue(0);
        // Both checks run before the method gives up, so a user who left both fields empty hears
        // of both.
        bool stop = false;
        if (FImportFrame->ImportFilename->text().isEmpty()) {
            ShowMessageDialog(QStringLiteral("Please choose a source file."), mtInformation, mbOK, mbOK, this);
            stop = true;
        }
        if (FImportFrame->ImportTableName->text().isEmpty()) {
            ShowMessageDialog(QStringLiteral("Please choose a destination table."), mtInformation, mbOK, mbOK, this);
            stop = true;
        }
        if (stop)
            return;
        // Entered before the questions and the column mapping, so the controls are already locked
        // while those dialogs are open.
        EnterRunning(FImportPage);
        try {
            SetSessionFormats();
            StartImportTask();
        } catch (...) {
            // Unlocks before the exception goes on to Guarded. Running is then false, so
            // AppExceptionHandler may let the connection manager handle the error.
            LeaveRunning();
            throw;
        }
    });
}

// Called with the window already locked. Each way out that starts no worker must call LeaveRunning
// or throw, in which case StartImport unlocks; after a successful start TaskEnded does it.
void TMainForm::StartImportTask()
{
    TZConnManager *conn = GetConnManager();
    if (!conn)
        throw Exception(QStringLiteral("There is no session to import into."));
    if (conn->Connected() && conn->ReadOnly()) {
        ShowMessageDialog(QStringLiteral("Can't import in read only mode."), mtInformation, mbOK, mbOK, this);
        LeaveRunning();
        return;
    }
    QCheckBox *truncate = FImportFrame->Truncate;
    if (truncate->isChecked()
        && (OptionOn(QStringLiteral("RemoveImportDeleteOption")) || !FOptionsGroup->EnableTruncateTable->isChecked()))
        truncate->setChecked(false);
    // No is the default button, and any answer but Yes gives up the whole import, not just the
    // deletion.
    if (truncate->isChecked()
        && ShowMessageDialog(QStringLiteral("Delete existing data is checked.  Data in the destination table will "
                                            "be deleted with no chance of recovery.\nDo you still want to continue?"),
                             mtWarning, mbYes | mbNo, mbNo, this)
            != mrYes) {
        LeaveRunning();
        return;
    }
    std::unique_ptr<TTranvexOptions> options = BuildImportOptions();
    // The reader lives only in the block below. It is gone before the options it was built from
    // are moved to the worker.
    bool mapped = false;
    {
        TDelimRecordReader reader(*options, kReaderBufferSize);
        // Nothing to map: said before the mapping dialog opens empty.
        if (const QString empty = reader.NoRecordsMessage(); !empty.isEmpty())
            throw Exception(empty);
        TOlvarinAppManager *app = GetAppManager();
        mapped = MapImportColumns(conn->ZConn(), options->FImportTable, reader, *options, ColumnFormatCache, this,
                                  app ? app->Storage() : IOLStoragePtr(),
                                  app ? app->RegKey() + QStringLiteral("\\TranvexOptions") : QString());
    }
    // No mapping, no import: the window goes back to idle and the memo stays empty.
    if (!mapped) {
        LeaveRunning();
        return;
    }
    StartTask(kImportTaskName, std::move(options));
}

void TMainForm::StartExport()
{
    Guarded([this] {
        if (Running)
            return;
        FExportFrame->ExportStatus->clear();
        FPendingExportLines.clear();
        FProgressBar->setValue(0);
        bool stop = false;
        if (FExportFrame->ExportFilename->text().isEmpty()) {
            ShowMessageDialog(QStringLiteral("Please choose a destination file."), mtInformation, mbOK, mbOK, this);
            stop = true;
        }
        if (FExportFrame->Script->toPlainText().trimmed().isEmpty()) {
            ShowMessageDialog(QStringLiteral("Please enter a query or pick a table."), mtInformation, mbOK, mbOK,
                              this);
            stop = true;
        }
        if (stop)
            return;
        // Comes before EnterRunning, so an exception here finds nothing to unlock.
        SetSessionFormats();
        EnterRunning(FExportPage);
        FExportFrame->SetActive(true);
        try {
            std::unique_ptr<TTranvexOptions> options = BuildExportOptions();
            options->FExportFileHeader = FExportFrame->ExpColumnHeadersCheckBox->isChecked() ? QStringLiteral("Fieldnames")
                                                                                            : QStringLiteral("None");
            StartTask(kExportTaskName, std::move(options));
        } catch (...) {
            // Undoes the two steps taken before the try, then lets Guarded report the error.
            FExportFrame->SetActive(false);
            LeaveRunning();
            throw;
        }
    });
}

void TMainForm::StartTask(const QString &name, std::unique_ptr<TTranvexOptions> options)
{
    TZConnManager *conn = GetConnManager();
    if (!conn)
        throw Exception(QStringLiteral("There is no session for the transfer."));
    // The previous worker is kept after it ends and is destroyed here. Resetting first means that
    // two workers never exist side by side; a plain assignment would create the new one before the
    // old one is gone.
    FTranvexTask.reset();
    FTranvexTask = std::make_unique<TTranvexWorker>(name, &conn->ZConn(), std::move(options), QString(), this,
                                                    FormatSettings());
    // Connected before start, so that even a very short run is noticed. The signal is emitted in
    // the worker's thread and this window lives in another, so Qt queues the call and TaskEnded
    // runs in the window's thread.
    connect(FTranvexTask.get(), &QThread::finished, this, &TMainForm::TaskEnded);
    FTranvexTask->start();
}

void TMainForm::CancelTask()
{
    // Null until the first transfer starts. The controls stay locked after this call; TaskEnded
    // unlocks them once the thread has finished.
    if (FTranvexTask)
        FTranvexTask->Cancel();
}

void TMainForm::EnterRunning(QWidget *page)
{
    // Both are set before the tabs are touched: disabling a tab can change the current one, and
    // the currentChanged handler needs them to switch back.
    Running = true;
    FRunPage = page;
    for (QWidget *w : {static_cast<QWidget *>(FPageControl), FOptionsPage, FImportPage, FExportPage})
        w->setCursor(Qt::WaitCursor);
    SetTaggedControlsRunning(this, true);
    for (QPushButton *cancel : {FImportFrame->CancelImportButton, FExportFrame->CancelExportButton}) {
        // Cancel is the one button meant for use during a run, so it gets the normal cursor
        // instead of the wait cursor inherited from its page.
        cancel->setEnabled(true);
        cancel->setCursor(Qt::ArrowCursor);
    }
    for (int i = 0; i < FPageControl->count(); ++i)
        FPageControl->setTabEnabled(i, FPageControl->widget(i) == page);
}

void TMainForm::LeaveRunning()
{
    SetTaggedControlsRunning(this, false);
    for (QPushButton *cancel : {FImportFrame->CancelImportButton, FExportFrame->CancelExportButton}) {
        cancel->setEnabled(false);
        cancel->unsetCursor();
    }
    for (QWidget *w : {static_cast<QWidget *>(FPageControl), FOptionsPage, FImportPage, FExportPage})
        w->unsetCursor();
    for (int i = 0; i < FPageControl->count(); ++i)
        FPageControl->setTabEnabled(i, true);
    // Cleared last, after the controls, cursors and tabs are back in their idle state.
    Running = false;
    FRunPage = nullptr;
}

void TMainForm::TaskEnded()
{
    // Shows the lines still waiting before the window unlocks. A flush event that is still queued
    // then finds nothing to append. This runs however the thread ended, after an import as well as
    // an export.
    FlushStatus();
    FExportFrame->SetActive(false);
    LeaveRunning();
}

QWidget *TMainForm::FeedbackPage(const QString &taskName) const
{
    // A flood of feedback may still be arriving when the page changes (the
    // post-start-up step shows the options page): the task's name decides.
    if (taskName == kImportTaskName)
        return FImportPage;
    if (taskName == kExportTaskName)
        return FExportPage;
    // Feedback under any other task name goes to the running page or, with none running, to the
    // open tab. If that is the options page, HandleFeedback drops it.
    return FRunPage ? FRunPage.data() : FPageControl->currentWidget();
}

void TMainForm::HandleFeedback(QWidget *page, int type, const QString &text, quint32 tag)
{
    if (page != FImportPage && page != FExportPage)
        return;
    const bool import = page == FImportPage;
    QStringList &lines = import ? FPendingImportLines : FPendingExportLines;
    // Cases that end in break have added a line and go on to the flush below; those that return
    // have nothing for the memo.
    switch (type) {
    case fbInfo:
    case fbWarning:
        lines.append(text);
        break;
    case fbProgress:
        if (import)
            FProgressBar->setValue(int(qMin<quint32>(tag, 100)));
        return;
    case fbError:
        FPendingErrors.append(text);
        // Shown once this event is done: a modal box here would run the
        // feedback that follows inside its own event loop.
        QCoreApplication::postEvent(this, new QEvent(kShowErrorsEvent));
        return;
    case fbComplete:
        lines.append(QStringLiteral("Feedback Complete Message"));
        if (!import)
            FExportFrame->SetActive(false);
        break;
    default:
        return;
    }
    // The first waiting line posts one flush event, and the lines that follow join it without
    // posting more. If 500 lines gather on one page before that event is handled, they are written
    // at once, which limits the backlog.
    if (lines.size() >= kStatusBatchLines) {
        FlushStatus();
    } else if (!FFlushScheduled) {
        FFlushScheduled = true;
        QCoreApplication::postEvent(this, new QEvent(kFlushStatusEvent));
    }
}

void TMainForm::FlushStatus()
{
    // Cleared before appending, so a line that arrives during the append can schedule a flush of
    // its own.
    FFlushScheduled = false;
    const auto append = [](QPlainTextEdit *memo, QStringList &pending) {
        // Taken first: the memo may run events while it appends, and lines
        // that arrive meanwhile wait for the next flush.
        const QStringList lines = std::exchange(pending, QStringList());
        // A single append for the whole batch spares the memo an update for each line.
        if (!lines.isEmpty())
            memo->appendPlainText(lines.join(u'\n'));
    };
    append(FImportFrame->ImportStatus, FPendingImportLines);
    append(FExportFrame->ExportStatus, FPendingExportLines);
}

void TMainForm::ShowPendingErrors()
{
    // One box at a time: errors that arrive while a box is open wait for it.
    if (FShowingErrors)
        return;
    FShowingErrors = true;
    const auto done = qScopeGuard([this] { FShowingErrors = false; });
    // The list is checked again after each box, so errors added while one was open are shown next.
    // Each error posted its own event; those handled after the list has been emptied do nothing.
    while (!FPendingErrors.isEmpty()) {
        const QString text = FPendingErrors.takeFirst();
        ShowMessageDialog(text, mtError, mbOK, mbOK, this);
    }
}
