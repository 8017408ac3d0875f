/*
 * Runs the program's desktop calls over D-Bus against a private dbus-daemon. The test environment
 * starts the daemon and publishes its address before the first test, so the program's session bus
 * and the fakes' own connection meet there. Fake services answer from a second thread while the
 * test thread makes the calls. One test drives keep-alive pings with a clock it moves by hand; the
 * others follow a file to the file manager, then to the desktop opener, then to an error. What a
 * fake leaves behind on the bus would change the next test, so the fakes unregister when they go
 * out of scope.
 */
#include "core/gui/ShellExecute.h"
#include "db/ZConnMngr.h"
#include "db/gui/ConnManagerForms.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "platform/DesktopBus.h"
#include "platform/Exception.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// A message bus of the test program's own, started before anything uses the
// session bus, so that no test reaches the desktop the tests run on.
class PrivateBusEnvironment : public ::testing::Environment
{
public:
    // Qt opens the session bus once and keeps the connection, so the address has to be in the
    // environment before anything asks for QDBusConnection::sessionBus().
    void SetUp() override
    {
        FDaemon = std::make_unique<QProcess>();
        // With --nofork the daemon stays the direct child of this QProcess, so kill() in TearDown
        // reaches it. --print-address=1 sends the address to standard output, where readLine()
        // picks it up.
        FDaemon->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(FDaemon->waitForStarted(5000)) << "dbus-daemon does not start (scripts/setup installs it)";
        ASSERT_TRUE(FDaemon->waitForReadyRead(5000)) << "dbus-daemon gave no address";
        Address = QString::fromUtf8(FDaemon->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
    }
    void TearDown() override
    {
        FDaemon->kill();
        // Waiting after the kill lets the process end before its QProcess object is destroyed.
        FDaemon->waitForFinished(5000);
        FDaemon.reset();
    }
    static QString Address;

private:
    std::unique_ptr<QProcess> FDaemon;
};
QString PrivateBusEnvironment::Address;
// Registration happens while statics are initialised, ahead of RUN_ALL_TESTS. Google Test takes
// ownership of the environment and deletes it, hence the bare new.
const auto *busEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

// Keeps this thread's events running until done() holds or the time is up. The condition is asked
// once more at the end, so one that comes true just at the limit still counts.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// The desktop's screen saver: counts the activity reports.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Atomic because the slot runs on the fake desktop's thread while the test reads the count
    // from its own.
    std::atomic<int> Calls{0};
public slots:
    void SimulateUserActivity() { ++Calls; }
};

// The desktop's file manager: keeps the items it was asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList Shown() const
    {
        std::lock_guard lock(FMutex);
        return FShown;
    }
public slots:
    // Qt derives the D-Bus signature from the slot's parameters, so startupId must stay although
    // it is not used: without it the method would no longer match a call with a list and a string.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        std::lock_guard lock(FMutex);
        FShown += uris;
    }

private:
    mutable std::mutex FMutex;
    QStringList FShown;
};

namespace {

// Serves fake desktop services on the private bus from a thread of their
// own, so that the program's blocking calls can be answered.
class FakeDesktop
{
public:
    // The named connection is separate from the program's session bus connection, so calls really
    // travel over the bus. The address is empty until the environment is set up, so create this
    // object inside a test.
    FakeDesktop()
        : FBus(QDBusConnection::connectToBus(PrivateBusEnvironment::Address, QStringLiteral("fake-desktop")))
    {
        FThread.start();
    }
    // Names and objects leave the bus first so that no new call comes in, then the thread is
    // stopped and waited for. The fakes live in that thread and are deleted only when it has
    // ended, so no slot can still be running on them.
    ~FakeDesktop()
    {
        for (const QString &service : FServices)
            FBus.unregisterService(service);
        for (const QString &path : FPaths)
            FBus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
        FThread.quit();
        FThread.wait();
        for (QObject *object : FObjects)
            delete object;
    }
    template <class T>
    T *Serve(const QString &service, const QString &path)
    {
        auto *object = new T;
        // The object has no parent, because Qt refuses to move one that has. It is moved before it
        // is registered, so that even the first call runs on the serving thread.
        object->moveToThread(&FThread);
        FObjects.append(object);
        // The object goes up before the service name, so a caller that sees the name also finds
        // the object. The returned pointer stays owned by FakeDesktop.
        EXPECT_TRUE(FBus.registerObject(path, object, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(FBus.registerService(service)) << FBus.lastError().message().toStdString();
        FServices.append(service);
        FPaths.append(path);
        return object;
    }

private:
    QDBusConnection FBus;
    QThread FThread;
    QList<QObject *> FObjects;
    QStringList FServices;
    QStringList FPaths;
};

// Keeps the URLs the desktop's opener is handed; restores the real opener.
struct RecordingOpener
{
    explicit RecordingOpener(bool answer = true)
    {
        // The opener keeps a pointer to this object, so it must be taken back before the object
        // goes, which the destructor does. An answer of false plays a desktop that cannot open the
        // folder.
        SetDesktopOpener([this, answer](const QUrl &url) {
            Opened.append(url);
            return answer;
        });
    }
    ~RecordingOpener() { SetDesktopOpener({}); }
    QList<QUrl> Opened;
};

QString makeFile(const QString &name)
{
    const QString path = OLTest::makeTempDir() + u'/' + name;
    OLTest::writeFileBytes(path, "select 1;\n");
    return path;
}

} // namespace

TEST(DesktopBus, EveryKeepAlivePingReportsTheUserActive)
{
    quint64 now = 1000000;
    TZConnManager manager;
    TConnManagerForms forms;
    manager.SetUI(&forms);
    // Time stands still unless the test changes now, which makes it certain whether two pings fall
    // into the same second.
    manager.SetTickSource([&] { return now; });

    // No screen saver on the bus: the ping costs nothing and raises nothing.
    EXPECT_NO_THROW(manager.PingServer());
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.ScreenSaver")));

    FakeDesktop desktop;
    auto *saver = desktop.Serve<FakeScreenSaver>(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                 QStringLiteral("/org/freedesktop/ScreenSaver"));
    for (int ping = 1; ping <= 3; ++ping) {
        now += 5000;
        manager.PingServer();
        // The count is raised on another thread, so the test waits for it before moving the clock
        // again.
        ASSERT_TRUE(waitFor([&] { return saver->Calls == ping; })) << "ping " << ping << ": " << saver->Calls;
    }
    // A second ping within the same second is no ping at all.
    manager.PingServer();
    // The condition never holds, so this simply runs events for 300 ms and gives an unwanted
    // fourth report time to arrive.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(saver->Calls, 3);
    // forms was declared after manager and is destroyed first, so the manager must let go of it
    // here.
    manager.SetUI(nullptr);
}

TEST(DesktopBus, AFileIsShownSelectedByTheFileManagerThatAnswers)
{
    const QString file = makeFile(QStringLiteral("shown file.sql"));
    RecordingOpener opener;
    {
        // The inner scope takes the file manager off the bus at its end, while the recording
        // opener stays for the second half.
        FakeDesktop desktop;
        auto *manager = desktop.Serve<FakeFileManager>(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"));
        ShellShowFileInFolder(file);
        // No waiting is needed here: the file manager has already handled the request when the
        // call returns.
        EXPECT_EQ(manager->Shown(), QStringList{QUrl::fromLocalFile(file).toString()});
        EXPECT_TRUE(opener.Opened.isEmpty()) << "the file manager answered";
    }

    // No file manager: the folder goes to the desktop's opener.
    QString reason;
    EXPECT_FALSE(DesktopBus::ShowItemInFileManager(file, &reason));
    EXPECT_FALSE(reason.isEmpty());
    ShellShowFileInFolder(file);
    // The list was empty until now, so this also proves that the direct call above did not use the
    // opener. The opener gets the folder, not the file.
    EXPECT_EQ(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
}

TEST(DesktopBus, AFolderNobodyCanOpenIsAnError)
{
    // With no file manager on the bus and an opener that refuses, both ways are closed and the
    // caller must get an exception naming the folder.
    RecordingOpener opener(false);
    const QString file = makeFile(QStringLiteral("a.sql"));
    try {
        ShellShowFileInFolder(file);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error starting: ") + QFileInfo(file).absolutePath()))
            << e.message().toStdString();
    }
}

#include "DesktopBusTest.moc"
