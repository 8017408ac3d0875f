#include "transfer/gui/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/EbookHelpViewer.h"
#include "core/crypto/Crypt.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"
#include "core/text/DelimitedText.h"
#include "db/LoginItem.h"
#include "db/ZConnMngr.h"
#include "platform/WindowMessage.h"
#include "transfer/TranvexLiteOptionHandler.h"
#include "transfer/gui/AboutFrm.h"
#include "transfer/gui/TranvexStartup.h"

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
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr uint WM_POSTSTARTUP = 0x8066;

const QString kDisplaySuffix = QStringLiteral(" - TranvexVuntal2");

QStringList encodingNames()
{
    return QStringList{QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 with BOM"),
                       QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE")};
}

QComboBox *encodingList(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(encodingNames());
    box->setCurrentText(QStringLiteral("UTF-8"));
    return box;
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
    , Arguments(QCoreApplication::arguments())
{
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Olvarin Software - TranvexVuntal"));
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
    auto *optionsLayout = new QVBoxLayout(FOptionsPage);
    auto *welcome = new QGroupBox(QStringLiteral("Welcome"), FOptionsPage);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    auto *title = new QLabel(QStringLiteral("TranvexVuntal2"), welcome);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    welcomeLayout->addWidget(title);
    welcomeLayout->addWidget(
        new QLabel(QStringLiteral("Welcome to TranvexVuntal, Skarvel's built-in import/export tool."), welcome));
    optionsLayout->addWidget(welcome);
    FDefaultEncoding = encodingList(FOptionsPage, QStringLiteral("cbDefaultExportEncoding"));
    optionsLayout->addWidget(FDefaultEncoding);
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
    optionsLayout->addWidget(aboutHelp);
    optionsLayout->addStretch();
    connect(about, &QPushButton::clicked, this, [this] { Guarded([this] { ShowAboutBox(this); }); });
    connect(help, &QPushButton::clicked, this, [this] { Guarded([] { HelpViewer().ShowTableOfContents(); }); });
    connect(login, &QPushButton::clicked, this, [this] { Guarded([this] { Login(QString(), QString()); }); });

    FImportPage = new QWidget;
    FImportPage->setObjectName(QStringLiteral("tsImport"));
    auto *importLayout = new QVBoxLayout(FImportPage);
    FImportEncoding = encodingList(FImportPage, QStringLiteral("cbImportEncoding"));
    importLayout->addWidget(FImportEncoding);
    importLayout->addStretch();

    FExportPage = new QWidget;
    FExportPage->setObjectName(QStringLiteral("tsExport"));
    auto *exportLayout = new QVBoxLayout(FExportPage);
    FExportFileName = new QLineEdit(FExportPage);
    FExportFileName->setObjectName(QStringLiteral("edtExportFileName"));
    exportLayout->addWidget(FExportFileName);
    FExportEncoding = encodingList(FExportPage, QStringLiteral("cbExportEncoding"));
    exportLayout->addWidget(FExportEncoding);
    FExportSQL = new QPlainTextEdit(FExportPage);
    FExportSQL->setObjectName(QStringLiteral("memoExportSQL"));
    exportLayout->addWidget(FExportSQL);

    FPageControl->addTab(FOptionsPage, QStringLiteral("&Options"));
    FPageControl->addTab(FImportPage, QStringLiteral("&Import to database"));
    FPageControl->addTab(FExportPage, QStringLiteral("&Export from database"));

    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    FProgressBar->setValue(0);
    layout->addWidget(FProgressBar);
    Running = false;

    if (HelpViewer().GetHelpFile(QString()).isEmpty() || QFileInfo(HelpViewer().GetHelpFile(QString())).path() == u".")
        HelpViewer().SetHelpFile(QCoreApplication::applicationDirPath() + QStringLiteral("/TranvexVuntal2_Help"));

    const TTranvexLiteOptionHandler *options = GetTranvexOptionHandler();
    if (options && options->GetBooleanOption(QStringLiteral("ReadOnly")))
        FPageControl->setTabVisible(FPageControl->indexOf(FImportPage), false);
}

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
    try {
        conn->Login(key, password);
    } catch (...) {
        if (!conn->Connected())
            setWindowTitle(QStringLiteral("Disconnected") + kDisplaySuffix);
        throw;
    }
    if (!conn->Connected()) {
        setWindowTitle(QStringLiteral("Disconnected") + kDisplaySuffix);
        return;
    }
    const TLoginItem &item = conn->LoginItem();
    QString base;
    if (!item.KeyName().isEmpty()) {
        const QString protocol = conn->GetOurProtocol();
        base = item.KeyName().toUpper().contains(protocol.toUpper()) ? item.KeyName()
                                                                     : protocol + u' ' + item.KeyName();
    } else {
        base = item.Username + u'@' + item.Database.left(10);
    }
    setWindowTitle(base + kDisplaySuffix);
}

void TMainForm::LoadExportQueryFromArguments(bool &supplied)
{
    const QStringList &args = Arguments;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString prefix = arg.left(2).toLower();
        if (prefix == u"-v") {
            FExportSQL->setPlainText(arg.mid(2));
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
            FExportSQL->setPlainText(text);
            supplied = true;
            QFile::remove(fileName);
        }
    }
}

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
                const QString dir = app->ReadString(QStringLiteral("Options"), QStringLiteral("TranvexLocalDir"),
                                                    QDir::currentPath());
                if (!QDir::setCurrent(dir))
                    throw Exception(QStringLiteral("The folder \"%1\" cannot be made the current folder.").arg(dir));
            });
        }
        FProgressBar->setValue(0);

        bool supplied = false;
        LoadExportQueryFromArguments(supplied);
        if (supplied) {
            FPageControl->setCurrentWidget(FExportPage);
            FExportFileName->setFocus();
        } else {
            FPageControl->setCurrentWidget(FOptionsPage);
        }
    });
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == TWindowMessageEvent::typeOf(WM_FORMFADEIN)) {
        FinishFormFadeIn(this);
        if (!FHasBeenShown) {
            FHasBeenShown = true;
            PostWindowMessage(this, WM_POSTSTARTUP);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == TWindowMessageEvent::typeOf(WM_POSTSTARTUP)) {
        PostStartup();
        return true;
    }
    return QWidget::event(event);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    StartFormFadeIn(this, 75);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (Running)
        event->ignore();
    else
        event->accept();
    Guarded([] {
        if (TOlvarinAppManager *app = GetAppManager())
            app->WriteString(QStringLiteral("Options"), QStringLiteral("TranvexLocalDir"), QDir::currentPath());
    });
}
