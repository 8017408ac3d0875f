#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace OLTest {

// The settings helper program (tests/support/SettingsHelper.cpp) run as a
// second process with the test's environment. Waits are generous: they only
// bound a broken run, a passing run never waits for them to expire.
class HelperProcess
{
public:
    explicit HelperProcess(const QStringList &args);
    ~HelperProcess();  // kills a helper still running

    // The next line the helper prints ("" when it ended or gave none in time).
    QString nextLine();
    void send(const QString &line);
    // Ends the helper as a crash would (SIGKILL) and waits until it is gone.
    void kill();
    // Waits for the end; the exit code, or -1 for a crash or no end in time.
    int waitForExit();
    QString errorOutput();

private:
    QProcess FProcess;
};

} // namespace OLTest
