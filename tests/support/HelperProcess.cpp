#include "tests/support/HelperProcess.h"

namespace OLTest {

namespace {
constexpr int kWaitMs = 30000;
}

HelperProcess::HelperProcess(const QStringList &args)
{
    FProcess.setProgram(QStringLiteral(OL_SETTINGS_HELPER));
    FProcess.setArguments(args);
    FProcess.start();
    FProcess.waitForStarted(kWaitMs);
}

HelperProcess::~HelperProcess()
{
    if (FProcess.state() != QProcess::NotRunning)
        kill();
}

QString HelperProcess::nextLine()
{
    while (!FProcess.canReadLine()) {
        if (FProcess.state() == QProcess::NotRunning || !FProcess.waitForReadyRead(kWaitMs))
            break;
    }
    return QString::fromUtf8(FProcess.readLine()).trimmed();
}

void HelperProcess::send(const QString &line)
{
    FProcess.write((line + u'\n').toUtf8());
    FProcess.waitForBytesWritten(kWaitMs);
}

void HelperProcess::kill()
{
    FProcess.kill();
    FProcess.waitForFinished(kWaitMs);
}

int HelperProcess::waitForExit()
{
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(kWaitMs) || FProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return FProcess.exitCode();
}

QString HelperProcess::errorOutput()
{
    return QString::fromUtf8(FProcess.readAllStandardError());
}

} // namespace OLTest
