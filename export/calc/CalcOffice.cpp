#include "export/calc/CalcOffice.h"

#include "export/BaseExport.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace uno = css::uno;

namespace {

QString NotFoundMessage()
{
    return QStringLiteral("Open Office Calc/Libre Office Calc not found.");
}

// The runtime of this process: types and services of the office's own
// installation, found through its fundamentalrc.
uno::Reference<uno::XComponentContext> BootstrapLocal()
{
    if (!qEnvironmentVariableIsSet("URE_BOOTSTRAP"))
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            ToOUString(QStringLiteral("vnd.sun.star.pathname:" OL_OFFICE_PROGRAM_DIR "/fundamentalrc")));
    try {
        return cppu::defaultBootstrap_InitialComponentContext();
    } catch (const uno::Exception &e) {
        throw EExportError(QStringLiteral("The office's UNO runtime could not be started: %1").arg(UnoErrorText(e)));
    } catch (const cppu::BootstrapException &e) {
        throw EExportError(
            QStringLiteral("The office's UNO runtime could not be started: %1").arg(FromOUString(e.getMessage())));
    }
}

// The office's component context, or null when nothing answers on the pipe.
uno::Reference<uno::XComponentContext> Resolve(const uno::Reference<uno::XComponentContext> &local,
                                               const QString &pipeName)
{
    const rtl::OUString url = ToOUString(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName));
    // A busy office can drop a new bridge while it is still being set up
    // (right after another client left, for one): that is an office that
    // answers, so it is asked again.
    for (int attempt = 1;; ++attempt) {
        try {
            const uno::Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
            return uno::Reference<uno::XComponentContext>(resolver->resolve(url), uno::UNO_QUERY);
        } catch (const css::lang::DisposedException &) {
            if (attempt == 5)
                return {};
            QThread::msleep(100 * attempt);
        } catch (const uno::Exception &) {
            // No connection, or a peer that is no office: both mean no office here.
            return {};
        }
    }
}

// Refuses a pipe socket that is not this user's: a socket in the shared /tmp
// could have been made by someone else to receive the exported data.
void CheckPipeOwner(const QString &pipeName)
{
    const QString path = TCalcOffice::PipeSocketPath(pipeName);
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return;   // nothing there yet: the office makes it
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        throw EExportError(
            QStringLiteral("The office pipe %1 does not belong to you; it is not used.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString UnoErrorText(const uno::Exception &error)
{
    // An exception without a message is named by its type.
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString type = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(error).name());
    std::free(demangled);
    const QString message = FromOUString(error.Message).trimmed();
    return message.isEmpty() ? type : message;
}

QString TCalcOffice::DefaultPipeName()
{
    return QStringLiteral("OlvarinCalc_%1").arg(::geteuid());
}

QString TCalcOffice::PipeSocketPath(const QString &pipeName)
{
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::geteuid()).arg(pipeName);
}

QString TCalcOffice::FindProgram(const QString &program)
{
    const QString path = program.isEmpty() ? QString()
        : program.contains(u'/')           ? program
                                           : QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QFileInfo(path).isExecutable() ? path : QString();
}

TCalcOffice::TCalcOffice(const TCalcOfficeAccess &access)
{
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!safeName.match(access.PipeName).hasMatch())
        throw EExportError(QStringLiteral("\"%1\" cannot name the office pipe.").arg(access.PipeName));
    CheckPipeOwner(access.PipeName);

    // The bridge writes to the office's socket; an office that goes away
    // mid-export would otherwise end this whole program with SIGPIPE instead
    // of failing the export with the bridge's error.
    ::signal(SIGPIPE, SIG_IGN);

    FLocal = BootstrapLocal();
    try {
        Connect(access);
    } catch (...) {
        Release();
        throw;
    }
}

void TCalcOffice::Connect(const TCalcOfficeAccess &access)
{
    FRemote = Resolve(FLocal, access.PipeName);
    if (!FRemote.is()) {
        const QString program = FindProgram(access.Program);
        if (program.isEmpty())
            throw EExportError(NotFoundMessage());
        QStringList args{QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(access.PipeName),
                         QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nodefault")};
        if (access.Headless)
            args << QStringLiteral("--headless");
        // Detached: a visible office belongs to the user and outlives the program.
        QProcess office;
        office.setProgram(program);
        office.setArguments(args);
        office.setStandardOutputFile(QProcess::nullDevice());
        office.setStandardErrorFile(QProcess::nullDevice());
        if (!office.startDetached())
            throw EExportError(NotFoundMessage());
        FStarted = true;
        const QDeadlineTimer deadline(access.StartWaitMs);
        while (!FRemote.is() && !deadline.hasExpired()) {
            QThread::msleep(250);
            CheckPipeOwner(access.PipeName);
            FRemote = Resolve(FLocal, access.PipeName);
        }
        if (!FRemote.is())
            throw EExportError(NotFoundMessage());
    }
    try {
        FDesktop = css::frame::Desktop::create(FRemote);
    } catch (const uno::Exception &) {
        throw EExportError(NotFoundMessage());
    }
}

TCalcOffice::~TCalcOffice()
{
    Release();
}

void TCalcOffice::Release() noexcept
{
    FDesktop.clear();
    FRemote.clear();
    try {
        // Disposing the local runtime closes its bridges to the office.
        const uno::Reference<css::lang::XComponent> local(FLocal, uno::UNO_QUERY);
        if (local.is())
            local->dispose();
    } catch (const uno::Exception &) {
        // The office went away first: nothing is left to close.
    }
    FLocal.clear();
}
