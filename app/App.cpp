/*
 * Brings the application-wide objects up in a fixed order and takes them down again.
 * InitializeApplication holds a named mutex, starts the main log if asked and runs the steps of
 * runSteps, turning a standard exception from them into a log entry, a message and a false result.
 * The application manager comes first, because the option handler and the alias manager are built
 * on its storage. FinalizeApplication releases in the opposite order and closes the logs after the
 * managers are gone.
 */
#include "app/App.h"

#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "platform/Exception.h"
#include "platform/NamedMutex.h"
#include "sql/editor/LangCopyOptionHand.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <memory>

namespace {

const QString kLogExt = QStringLiteral(".txt");

// Step 1's name, shared with the import/export program. Nothing waits on it;
// it is made so that it exists while the program runs.
std::unique_ptr<NamedMutex> &programMutex()
{
    // Made on first use and kept in a function-local static, so the mutex lasts until
    // FinalizeApplication resets it rather than ending with InitializeApplication.
    static std::unique_ptr<NamedMutex> mutex;
    return mutex;
}

// Handed to the option handler as a callback, so that the handler can ask about fonts without
// calling the font database itself.
bool fontInstalled(const QString &family)
{
    return QFontDatabase::hasFamily(family);
}

// Reports failure by throwing; what was already registered stays in place for FinalizeApplication
// to release.
void runSteps(const TAppRequiredParams &params)
{
    const TOLCLManager &cl = CLManager();

    auto app = std::make_unique<TOlvarinAppManager>(params);
    // Taken before the move below empties `app`; the manager is owned by its global holder from
    // then on.
    TOlvarinAppManager *appManager = app.get();
    SetAppManager(std::move(app));
    // Without the folder of its settings files the program does not start;
    // a settings file that cannot be opened (a damaged one, left untouched)
    // is told once, and the program goes on without keeping settings.
    if (appManager->StorageFolderMissing())
        throw Exception(QStringLiteral("The settings cannot be opened: ") + appManager->StorageError());
    appManager->WarnOfStorageError();

    // A connection manager set by the program's entry is kept; a new one is made only when there
    // is none.
    if (!GetConnManager())
        SetConnManager(std::make_unique<TZConnManager>());
    GetConnManager()->LoadProtocolProperties();

    SetAppOptionHandler(std::make_unique<TAppOptionHandler>(appManager->Storage(), appManager->RegKey(),
                                                            QStringLiteral("Options"), &fontInstalled));
    SetAliasManager(std::make_unique<TAliasMngr>(appManager->Storage()));
    // Made now, initialised with the store on first use (GetLangCopyManager).
    SetLangCopyManager(std::make_unique<TLangCopyManager>());

    // The debug log's file name is built from AppName(), so this log cannot start before the
    // application manager exists. The main log starts earlier, in InitializeApplication, from the
    // parameters alone.
    if (cl.CLParamExists(QStringLiteral("logdebug"))) {
        StartDebugLogging(LogFilesFolder(), appManager->AppName() + QStringLiteral("_Debug"), kLogExt);
        LogDebug(QStringLiteral("Application Debug Startup"), true, true);
    }
    LogDebug(QStringLiteral("App PreInit"));

    ApplyApplicationFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    // "Windows Default" is the fallback when no theme is stored. The theme name is mapped to a
    // style name, which is kept in the manager and applied as the last step.
    const QString themeName = appManager->ReadString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"),
                                                     QStringLiteral("Windows Default"));
    appManager->SetStyleName(TOLStyleSimpleMenu::GetStyleNameFromThemeName(themeName));

    LogDebug(QStringLiteral("App Setup Options"));
    GetAppOptionHandler()->SetupOptions();

    LogDebug(QStringLiteral("App PreMainWindowCreate"));

    const QString styleName = appManager->StyleName();
    // Activation is skipped for "-notheme", for an empty style name and for "Windows"; in these
    // cases the look stays as it is.
    if (!cl.CLParamExists(QStringLiteral("notheme")) && !styleName.isEmpty()
        && styleName != QLatin1String("Windows")) {
        // A style that cannot be set keeps the platform look, without a message.
        TOLStyleSimpleMenu::ActivateStyle(styleName);
    }
}

} // namespace

TAppRequiredParams SkarvelAppParams()
{
    TAppRequiredParams params;
    params.FAppType = batVuntal;
    params.FAppName = QStringLiteral("Skarvel2");
    params.FAppDisplayName = QStringLiteral("Skarvel2");
    params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
    params.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
    params.FJumpListAppID = QStringLiteral("Olvarin.Skarvel2");
    params.FTempFilePrefix = QStringLiteral("OlvarinVuntal");
    return params;
}

bool InitializeApplication()
{
    programMutex() = std::make_unique<NamedMutex>(QStringLiteral("OL_SKARVEL2"));
    try {
        const TAppRequiredParams params = SkarvelAppParams();
        // Started before the steps run, so that a failure in the first of them can already reach
        // the log.
        if (CLManager().CLParamExists(QStringLiteral("log")))
            StartLogging(LogFilesFolder(), params.FAppName, kLogExt);
        runSteps(params);
        return true;
    } catch (const std::exception &e) {
        // The program's own Exception carries its text as a QString; other standard exceptions
        // give bytes, read here as UTF-8.
        const auto *own = dynamic_cast<const Exception *>(&e);
        const QString message = own ? own->message() : QString::fromUtf8(e.what());
        // Logged before the dialog is tried, so the error is recorded even if showing it fails.
        Log(QStringLiteral("Application Startup Error: ") + message, true, true);
        try {
            ShowMessageDialog(message, mtError, mbOK, mbOK);
        } catch (const std::exception &) {
            // No dialog service: the exit code and the log still tell.
        }
        return false;
    }
}

void FinalizeApplication()
{
    // The managers that were given the application manager's storage go before the application
    // manager itself.
    SetLangCopyManager(nullptr);
    SetAliasManager(nullptr);
    SetAppOptionHandler(nullptr);
    SetAppManager(nullptr);
    FinalizeLogging();
    programMutex().reset();
}

void ApplyApplicationFont(const QFont &systemFont)
{
    QFont font = QApplication::font();
    font.setFamily(systemFont.family());
    const qreal size = systemFont.pointSizeF();
    // A font sized in pixels reports -1 points; the current size is then kept. Otherwise 13 points
    // become 10, while 9 stay 9.
    if (size > 0)
        font.setPointSizeF(qMin<qreal>(size, 10));
    QApplication::setFont(font);
}

// True means that start-up may go on. The message is shown before false is returned, so the caller
// need not report the error again.
bool CheckCommandLineError()
{
    if (!CLManager().CLError)
        return true;
    ShowMessageDialog(QStringLiteral("Unmatched quote in commandline arguments.  Please fix and restart."), mtError,
                      mbOK, mbOK);
    return false;
}
