/*
 * Builds the program's shared objects in dependency order: the application manager first, then the
 * option handler on its storage, then the connection manager and its forms, which take raw
 * pointers to those two. Font and theme come last, the theme name being read through the manager.
 * The handler and the forms live in function-local statics, reached through the accessors below.
 * main calls the start-up before it constructs the main form.
 */
#include "transfer/gui/TranvexStartup.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "db/ZConnMngr.h"
#include "db/gui/ConnManagerForms.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "platform/NamedMutex.h"
#include "transfer/TranvexLiteOptionHandler.h"

#include <QApplication>
#include <QFontDatabase>

#include <memory>

namespace {

// Returns a reference to the owning pointer, so callers can fill or swap it as well as read it.
std::unique_ptr<TTranvexLiteOptionHandler> &theHandler()
{
    static std::unique_ptr<TTranvexLiteOptionHandler> handler;
    return handler;
}

std::unique_ptr<TConnManagerForms> &theForms()
{
    static std::unique_ptr<TConnManagerForms> forms;
    return forms;
}

} // namespace

TTranvexLiteOptionHandler *GetTranvexOptionHandler()
{
    return theHandler().get();
}

std::unique_ptr<TTranvexLiteOptionHandler> SetTranvexOptionHandler(std::unique_ptr<TTranvexLiteOptionHandler> handler)
{
    // After the swap the parameter owns the previous handler, null if there was none. Raw pointers
    // already passed out at start-up are not updated, so the returned handler must outlive their
    // use.
    std::swap(theHandler(), handler);
    return handler;
}

void InitializeTranvexApplication()
{
    // An exception skips all remaining steps: if SetupOptions throws, the handler stays set but
    // the connection manager gets neither handler nor forms.
    try {
        // Shared with the main program and held for the life of the process;
        // nobody waits on it.
        static NamedMutex programMutex(QStringLiteral("OL_SKARVEL2"));

        TAppRequiredParams params;
        params.FAppType = batVuntal;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FAppDisplayName = QStringLiteral("TranvexVuntal2");
        params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
        params.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");

        // Comes before the manager is made, so that errors in the later steps can reach the log.
        if (CLManager().CLParamExists(QStringLiteral("log"))) {
            try {
                StartLogging(LogFilesFolder(), params.FAppName, QStringLiteral(".txt"));
            } catch (const std::exception &) {
                // The program runs without its log.
            }
        }

        SetAppManager(std::make_unique<TOlvarinAppManager>(params));
        TOlvarinAppManager &app = *GetAppManager();
        // The program can still log on and transfer, but nothing changed in
        // this session would be kept: say so, and go on.
        app.WarnOfStorageError();

        theHandler() = std::make_unique<TTranvexLiteOptionHandler>(app.Storage(), app.RegKey(),
                                                                   QStringLiteral("Options"));
        theHandler()->SetupOptions();

        // A connection manager set beforehand is kept and only rewired.
        if (!GetConnManager())
            SetConnManager(std::make_unique<TZConnManager>());
        GetConnManager()->SetOptionHandler(theHandler().get());
        theForms() = std::make_unique<TConnManagerForms>(&app, theHandler().get());
        GetConnManager()->SetUI(theForms().get());

        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // A size of 10.5 becomes 9 and 8.25 stays. A font sized in pixels reports -1 and is left
        // alone.
        if (font.pointSizeF() > 9)
            font.setPointSize(9);
        QApplication::setFont(font);

        app.SetStyleName(TOLStyleSimpleMenu::GetStyleNameFromThemeName(
            app.ReadString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"),
                           QStringLiteral("Windows Default"))));
        // The style name is stored above even with "-notheme"; only the activation is skipped.
        if (!CLManager().CLParamExists(QStringLiteral("notheme")) && !app.StyleName().isEmpty()
            && app.StyleName() != u"Windows")
            TOLStyleSimpleMenu::ActivateStyle(app.StyleName());
    } catch (const std::exception &e) {
        Log(QStringLiteral("Application Startup Error: ") + QString::fromUtf8(e.what()));
    }
}
