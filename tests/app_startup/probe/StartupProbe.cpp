// The program's entry without its main window, for the tests of start-up and
// of the hand-over between two starts. Lines on standard output:
//   "first" / "independent"   the single-instance check's outcome
//   "handed-over"             the running instance took the command line (exit 0)
//   "ready"                   start-up done, the handler registered (unless
//                             OL_PROBE_DEFER is set: then after "register")
//   "received <text>"         a handed-over command line
//   "open|workspace|run <file>", "raise"
//                             what the handler asked of the window
//   "answer <0|1>"            the handler's result
//   "message <text>"          a message box
// Standard input: "register", "quit".
// Exit code 1 when the start-up failed.
#include "app/App.h"
#include "app/HandOverHandler.h"
#include "core/app/CmdLineUtils.h"
#include "app/InstanceManager.h"
#include "core/dialogs/DialogService.h"
#include "db/ZConnMngr.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    const QByteArray text = line.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TPrintingDialogs : public IDialogService
{
public:
    TModalResult MessageDialog(const TMessageDialogRequest &request) override
    {
        say(QStringLiteral("message ") + request.Message);
        return mrOk;
    }
    bool InputQuery(const TInputQueryRequest &, QString &) override { return false; }
    int PickList(const TPickListRequest &) override { return -1; }
    bool SelectFolder(const TSelectFolderRequest &, QString &) override { return false; }
    bool FileDialog(const TFileDialogRequest &, TFileDialogResult &, std::unique_ptr<TFileDialogState> &) override
    {
        return false;
    }
};

class TPrintingWindow : public IHandOverTarget
{
public:
    void OpenFileInTab(const QString &fileName) override { say(QStringLiteral("open ") + fileName); }
    void LoadWorkspace(const QString &fileName) override { say(QStringLiteral("workspace ") + fileName); }
    void RunFileAsScript(const QString &fileName) override { say(QStringLiteral("run ") + fileName); }
    void RestoreAndRaise() override { say(QStringLiteral("raise")); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CLManager();
    switch (TInstanceManager::Start(QCoreApplication::arguments())) {
    case TInstanceManager::srHandedOver:
        say(QStringLiteral("handed-over"));
        return 0;
    case TInstanceManager::srFirstInstance:
        say(QStringLiteral("first"));
        break;
    case TInstanceManager::srIndependent:
        say(QStringLiteral("independent"));
        break;
    }
    SetConnManager(std::make_unique<TZConnManager>());
    TPrintingDialogs dialogs;
    SetDialogService(&dialogs);
    int exitCode = 1;
    if (InitializeApplication()) {
        TPrintingWindow window;
        THandOverHandler handler(window);
        handler.ShiftDown = [] { return false; };
        const auto registerHandler = [&handler] {
            InstanceManager::SetHandOverProc([&handler] {
                say(QStringLiteral("received ") + InstanceManager::HandOverCommandLine());
                handler.OnTriggerProc();
                say(QStringLiteral("answer %1").arg(InstanceManager::HandOverResult() ? 1 : 0));
            });
            say(QStringLiteral("ready"));
        };
        if (qEnvironmentVariableIsEmpty("OL_PROBE_DEFER"))
            registerHandler();

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            std::string line;
            if (!std::getline(std::cin, line) || line == "quit") {
                input.setEnabled(false);
                QCoreApplication::quit();
            } else if (line == "register") {
                registerHandler();
            }
        });
        exitCode = QApplication::exec();
        InstanceManager::SetHandOverProc({});
    }
    FinalizeApplication();
    TInstanceManager::Finish();
    SetConnManager(nullptr);
    SetDialogService(nullptr);
    return exitCode;
}
