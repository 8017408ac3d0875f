/*
 * Drives the transfer program's main window, its about box and its start-up without a user. The
 * fixtures swap the process-wide application, connection and command-line managers for their own
 * and put the earlier ones back when a test ends. A test usually builds a TMainForm, fills its
 * Arguments and calls PostStartup(), which acts on them; login switches come from the global
 * command-line manager instead, so they must be in place before that call. Answers to message
 * boxes are queued before the code that asks, as nobody is there to press a button.
 */
#include "transfer/gui/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/ProgramTempFolder.h"
#include "core/settings/RegistryStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "platform/PrivatePaths.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Replaces any earlier content, and the file is closed on return, so a reader sees all the bytes.
// A failed open is recorded but does not stop the test.
QString writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A program started with its own settings store and no session manager.
class TranvexMainForm : public ::testing::Test
{
protected:
    // The members below are already initialized here, so FStartDir holds the folder the process
    // was in before the test.
    TranvexMainForm()
    {
        TAppRequiredParams params;
        params.FAppType = batVuntal;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FAppDisplayName = QStringLiteral("TranvexVuntal2");
        params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
        params.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
        FSavedApp = SetAppManager(std::make_unique<TOlvarinAppManager>(params));
        // With no connection manager the window has no session to log on with; TranvexLogin puts
        // one in.
        FSavedConn = SetConnManager(nullptr);
        // The folder an earlier window remembered is no concern of this test.
        GetAppManager()->WriteString(QStringLiteral("Options"), QStringLiteral("TranvexLocalDir"), FStartDir);
    }
    // Undoes the constructor in reverse: the connection manager goes while the test's application
    // manager is still in place.
    ~TranvexMainForm() override
    {
        QDir::setCurrent(FStartDir);
        SetConnManager(std::move(FSavedConn));
        SetAppManager(std::move(FSavedApp));
    }

    QString FDir = OLTest::makeTempDir();
    // The current folder belongs to the whole process, so a test that changes it would affect the
    // next one unless it is put back.
    QString FStartDir = QDir::currentPath();
    std::unique_ptr<TOlvarinAppManager> FSavedApp;
    std::unique_ptr<TZConnManager> FSavedConn;
};

TEST_F(TranvexMainForm, ShellCaptionPagesAndEncodings)
{
    TMainForm form;
    // PostStartup() has not run, so this is the caption the window is built with; the display name
    // from the parameters, TranvexVuntal2, is not in it.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Olvarin Software - TranvexVuntal"));
    QStringList tabs;
    for (int i = 0; i < form.PageControl()->count(); ++i)
        tabs.append(form.PageControl()->tabText(i));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("&Options"), QStringLiteral("&Import to database"),
                                 QStringLiteral("&Export from database")}));
    EXPECT_FALSE(form.Running);
}

// The window opens inside the work area of its screen; larger than it, with
// its top-left corner in view.
TEST_F(TranvexMainForm, OpensInsideTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TMainForm form;
    // Only about 100 pixels are left to the right and below, so a window of normal size would
    // stick out if showing it did not move it.
    form.move(area.right() - 100, area.bottom() - 100);
    form.show();
    // Taken while the window is shown, and with the frame, as the title bar has to be in view too.
    const QRect frame = form.frameGeometry();
    form.hide();
    EXPECT_TRUE(area.contains(frame.topLeft())) << frame.x() << "," << frame.y();
    // Either the right edge fits or the window is wider than the area and starts at its left edge.
    // The next check does the same for the height.
    EXPECT_TRUE(frame.right() <= area.right() || frame.left() == area.left()) << frame.x() << " " << frame.width();
    EXPECT_TRUE(frame.bottom() <= area.bottom() || frame.top() == area.top()) << frame.y() << " " << frame.height();
}

TEST_F(TranvexMainForm, ExportQueryFromRawArguments)
{
    const QString a = FDir + QStringLiteral("/a.sql");
    const QString b = FDir + QStringLiteral("/b.sql");
    // `gone` lists the files that start-up must delete, `kept` those it must leave alone.
    struct Case { const char *what; QStringList args; QString sql; bool exportPage; QStringList gone; QStringList kept; };
    // A query file another program of the suite handed over: in the
    // programs' own temporary folder, deleted once read. A user's own file
    // is read and kept.
    const QString handOver = PrivatePaths::tempDir(ProgramTempFolder());
    // The hand-over folder lies outside FDir and is shared, so the name of the test's own folder
    // is worked in to keep runs apart.
    const QString handed = handOver + QStringLiteral("/OlvarinTemp-query-") + QFileInfo(FDir).fileName()
        + QStringLiteral(".sql");
    const QString linkToA = handOver + QStringLiteral("/OlvarinTemp-link-") + QFileInfo(FDir).fileName()
        + QStringLiteral(".sql");
    // A second path to the hand-over folder: whether a file lies in it must not depend on how the
    // path is spelled.
    const QString linkedFolder = FDir + QStringLiteral("/handover");
    ASSERT_TRUE(QFile::link(handOver, linkedFolder));
    // Runs before each case, because a case may delete the handed-over file or the link.
    const auto setup = [&] {
        writeText(a, "SELECT a FROM t");
        writeText(b, "SELECT b FROM t");
        writeText(handed, "SELECT h FROM t");
        // QFile::link() does not replace an existing file, so a link left by the case before has
        // to go first.
        QFile::remove(linkToA);
        QFile::link(a, linkToA);
    };
    // The last -v or -f decides, and upper and lower case count the same. A query also opens the
    // export page; with none, the window stays on the options page. For the link, the text of
    // a.sql is read but only the link is deleted.
    const Case cases[] = {
        {"none", {}, QString(), false, {}, {a, b}},
        {"-v", {QStringLiteral("-vSELECT 1")}, QStringLiteral("SELECT 1"), true, {}, {a, b}},
        {"-V", {QStringLiteral("-VSELECT 2")}, QStringLiteral("SELECT 2"), true, {}, {a, b}},
        {"-f", {QStringLiteral("-f") + a}, QStringLiteral("SELECT a FROM t"), true, {}, {a, b}},
        {"-F, later wins", {QStringLiteral("-vSELECT 1"), QStringLiteral("-F") + b}, QStringLiteral("SELECT b FROM t"),
         true, {}, {a, b}},
        {"-v after -f wins", {QStringLiteral("-f") + a, QStringLiteral("-vSELECT 3")}, QStringLiteral("SELECT 3"),
         true, {}, {a, b}},
        {"-f handed over", {QStringLiteral("-f") + handed}, QStringLiteral("SELECT h FROM t"), true, {handed},
         {a, b}},
        {"-f handed over, through another name of its folder",
         {QStringLiteral("-f") + linkedFolder + QStringLiteral("/") + QFileInfo(handed).fileName()},
         QStringLiteral("SELECT h FROM t"), true, {handed}, {a, b}},
        {"-f a link in the folder to a file of the user's",
         {QStringLiteral("-f") + linkToA}, QStringLiteral("SELECT a FROM t"), true, {linkToA}, {a, b}},
        {"missing -f file ignored", {QStringLiteral("-f") + FDir + QStringLiteral("/none.sql")}, QString(), false,
         {}, {a, b}},
    };
    for (const Case &c : cases) {
        setup();
        TMainForm form;
        // The program's name comes first, as in a real argument list.
        form.Arguments = QStringList{QStringLiteral("TranvexVuntal")} + c.args;
        form.PostStartup();
        EXPECT_EQ(form.ExportSQL()->toPlainText(), c.sql) << c.what;
        EXPECT_EQ(form.PageControl()->currentWidget(), c.exportPage ? form.ExportPage() : form.OptionsPage())
            << c.what;
        // exists() follows links, so for a link it would also be false if its target were gone. As
        // a.sql is checked in `kept`, false here means the link itself was removed.
        for (const QString &f : c.gone)
            EXPECT_FALSE(QFile::exists(f)) << c.what;
        for (const QString &f : c.kept)
            EXPECT_TRUE(QFile::exists(f)) << c.what;
    }
    // The last case leaves both behind in the shared folder, since setup() made them anew.
    QFile::remove(handed);
    QFile::remove(linkToA);
}

TEST_F(TranvexMainForm, AnUnreadableQueryFileStaysAndItsErrorIsShown)
{
    // A folder exists under its path but cannot be read as a file, so this reaches the read error
    // rather than the case of a missing file.
    const QString dir = FDir + QStringLiteral("/folder.sql");
    QDir().mkpath(dir);
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    TMainForm form;
    form.Arguments = {QStringLiteral("TranvexVuntal"), QStringLiteral("-f") + dir};
    form.PostStartup();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // No query was taken over, so the export page does not open.
    EXPECT_EQ(form.PageControl()->currentWidget(), form.OptionsPage());
}

TEST_F(TranvexMainForm, ClosingIsRefusedWhileRunningAndTheFolderComesBack)
{
    const QString work = FDir + QStringLiteral("/work");
    QDir().mkpath(work);
    {
        // The block ends this window before the next one starts, as in two runs of the program.
        TMainForm form;
        form.Arguments = {QStringLiteral("TranvexVuntal")};
        form.PostStartup();
        // Comes after PostStartup(), which itself moves to the remembered folder and would undo an
        // earlier change.
        ASSERT_TRUE(QDir::setCurrent(work));
        form.Running = true;
        // A close event starts out accepted, so finding it refused shows that the window turned it
        // down. sendEvent() returns only after the window has handled it.
        QCloseEvent refused;
        QCoreApplication::sendEvent(&form, &refused);
        EXPECT_FALSE(refused.isAccepted());
        form.Running = false;
        // This accepted close is what stores the current folder for the next start.
        QCloseEvent accepted;
        QCoreApplication::sendEvent(&form, &accepted);
        EXPECT_TRUE(accepted.isAccepted());
    }
    // Moves away first; otherwise the check below would hold without the window doing anything.
    QDir::setCurrent(FStartDir);
    {
        TMainForm form;
        form.Arguments = {QStringLiteral("TranvexVuntal")};
        form.PostStartup();
        // canonicalPath() resolves links in the temporary path, which the current folder may be
        // reported without.
        EXPECT_EQ(QDir::currentPath(), QDir(work).canonicalPath());
    }
    // A remembered folder that is gone: its message, and start-up goes on.
    QDir(work).removeRecursively();
    QDir::setCurrent(FStartDir);
    OLTest::ScriptedDialogs dialogs;
    // The message has to name the missing folder.
    dialogs.AnswerMessage(mrOk, work);
    TMainForm form;
    // The query serves as the sign that start-up went on: its page opens only if the steps after
    // the message still run.
    form.Arguments = {QStringLiteral("TranvexVuntal"), QStringLiteral("-vSELECT 1")};
    form.PostStartup();
    EXPECT_EQ(form.PageControl()->currentWidget(), form.ExportPage());
}

} // namespace

namespace {

// The program with a session manager whose profiles live in a fresh store.
class TranvexLogin : public TranvexMainForm
{
protected:
    // The base constructor has already set the connection manager to null and saved the earlier
    // one, which the base destructor puts back; nothing has to be saved here.
    TranvexLogin()
    {
        SetConnManager(std::make_unique<TZConnManager>());
        GetConnManager()->SetSharedStorage(std::make_shared<TRegStorage>(), QStringLiteral("\\Software\\Olvarin\\Keyfold"));
        addProfile(QStringLiteral("LocalSqlite"));
        addProfile(QStringLiteral("work"));
    }
    // FSavedCL is filled by the first start(), so each test on this fixture has to call start()
    // before it ends.
    ~TranvexLogin() override { ReplaceCLManager(std::move(FSavedCL)); }

    // The key doubles as the name of the database file in the test's folder, so each profile has
    // its own. The login list takes ownership of the item.
    void addProfile(const QString &key)
    {
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(key);
        item->Protocol = QStringLiteral("SQLite");
        item->Database = FDir + u'/' + key + QStringLiteral(".db");
        GetConnManager()->LoginListManager().AddLoginItem(std::move(item));
    }

    // Call it before PostStartup(). Only the first call keeps what it replaced; on later calls the
    // replaced manager is an earlier one of the test's own and is simply destroyed.
    void start(const QString &switches)
    {
        auto previous = ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("TranvexVuntal ") + switches));
        if (!FSavedCL)
            FSavedCL = std::move(previous);
    }

    std::unique_ptr<TOLCLManager> FSavedCL;
};

TEST_F(TranvexLogin, StoredProfileFromTheCommandLineSetsTheCaption)
{
    struct Case { QString switches; QString caption; };
    // The two profiles differ only in key and file, yet the caption puts the protocol before
    // `work` and not before `LocalSqlite`.
    const Case cases[] = {
        {QStringLiteral("-u:LocalSqlite -p:secret"), QStringLiteral("LocalSqlite - TranvexVuntal2")},
        {QStringLiteral("-u:work -p:secret"), QStringLiteral("SQLite work - TranvexVuntal2")},
    };
    for (const Case &c : cases) {
        // Both cases use the fixture's one connection manager, so the second login meets the state
        // the first has left.
        start(c.switches);
        TMainForm form;
        form.Arguments = {QStringLiteral("TranvexVuntal")};
        form.PostStartup();
        EXPECT_TRUE(GetConnManager()->Connected()) << c.switches.toStdString();
        EXPECT_EQ(form.windowTitle(), c.caption);
    }
}

TEST_F(TranvexLogin, AFailedLoginLeavesTheWindowDisconnectedWithItsPages)
{
    start(QStringLiteral("-u:NoSuchProfile -p:x"));
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Login item not found in login list."));
    TMainForm form;
    // The profile goes through start() and the query through Arguments, so both paths are used in
    // one start-up.
    form.Arguments = {QStringLiteral("TranvexVuntal"), QStringLiteral("-vSELECT 1")};
    form.PostStartup();
    EXPECT_FALSE(GetConnManager()->Connected());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Disconnected - TranvexVuntal2"));
    EXPECT_EQ(form.PageControl()->currentWidget(), form.ExportPage());
    // Without a connection the pages stay: the import tab must not be hidden.
    EXPECT_TRUE(form.PageControl()->isTabVisible(form.PageControl()->indexOf(form.ImportPage())));
}

} // namespace

#include "core/crypto/Crypt.h"
#include "core/log/Logger.h"
#include "transfer/gui/AboutFrm.h"
#include "transfer/gui/TranvexStartup.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>

namespace {

TEST_F(TranvexLogin, CommandLinePasswordPlainOrEnciphered)
{
    // Enciphered with the pass phrase stored profiles use, which is what -e: has to be deciphered
    // with.
    const QString enciphered = EncryptString(QStringLiteral("s3cret"), TLoginItem::PassPhrase());
    struct Case { QString switches; QString password; };
    // -e: wins over -p: when both are given. Without -u: there is no login to use a password for,
    // and the result is empty.
    const Case cases[] = {
        {QStringLiteral("-u:k -p:plain"), QStringLiteral("plain")},
        {QStringLiteral("-u:k -e:") + enciphered, QStringLiteral("s3cret")},
        {QStringLiteral("-u:k -p:plain -e:") + enciphered, QStringLiteral("s3cret")},
        {QStringLiteral("-p:plain"), QString()},
        {QStringLiteral("-u:k"), QString()},
    };
    for (const Case &c : cases) {
        // A local manager is enough, as the function takes the command line as a parameter; the
        // global one is replaced only below, for the whole start-up.
        const TOLCLManager commandLine(QStringLiteral("TranvexVuntal ") + c.switches);
        EXPECT_EQ(CommandLinePassword(commandLine), c.password) << c.switches.toStdString();
    }

    start(QStringLiteral("-u:LocalSqlite -e:") + enciphered);
    TMainForm form;
    form.Arguments = {QStringLiteral("TranvexVuntal")};
    form.PostStartup();
    EXPECT_TRUE(GetConnManager()->Connected());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("LocalSqlite - TranvexVuntal2"));
}

TEST(TranvexAbout, VersionLineAndNoSupportAddress)
{
    TAboutBox box(nullptr);
    box.show();
    QCoreApplication::processEvents();
    // Anchored at both ends, so nothing else may stand in the field, while the version and build
    // themselves are left open.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version: \\S+  Build: \\S+ 64bit$"))
                    .match(box.VersionField()->text())
                    .hasMatch())
        << box.VersionField()->text().toStdString();
    // The program has no support address, so the box shows none and no mail link.
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        EXPECT_FALSE(label->text().contains(u'@')) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("mailto:"), Qt::CaseInsensitive)) << label->text().toStdString();
    }
    box.close();
}

// The box takes the size its texts need: the version line shows whole, each
// label has the room its text asks for.
TEST(TranvexAbout, SizedToItsContent)
{
    TAboutBox box(nullptr);
    box.show();
    // Sizes are final only once the window is on screen and its layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QCoreApplication::processEvents();
    const QLineEdit *version = box.VersionField();
    const int frame = version->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, version);
    // The room for text is less than the field's width: the frame and the text margins are taken
    // off on both sides.
    const int inner = version->width() - 2 * frame - version->textMargins().left() - version->textMargins().right();
    EXPECT_LE(version->fontMetrics().horizontalAdvance(version->text()), inner)
        << version->text().toStdString() << " in " << version->width();
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        // A wrapping label adapts its height to the width it got, so its height is tested; for the
        // others the text needs its full width.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        else
            EXPECT_GE(label->width(), label->sizeHint().width());
    }
    EXPECT_GE(box.width(), box.minimumSizeHint().width());
    EXPECT_GE(box.height(), box.minimumSizeHint().height());
    box.close();
}

// A start-up whose settings cannot be opened says so in the main log and in a
// warning, and goes on: the program can still log on and transfer.
TEST(TranvexStartup, AFailingStepIsLoggedAndStartUpGoesOn)
{
    // Old logs go first, so that the single file expected at the end is from this run.
    QDir(LogFilesFolder()).removeRecursively();
    const QString config = OLTest::makeTempDir();
    // An ordinary file takes the name of the settings folder, so no folder can be made there.
    // Unlike missing permissions, this also stops a user with full rights.
    QFile blocker(config + QStringLiteral("/Olvarin Software"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OLTest::ScopedEnv env("XDG_CONFIG_HOME", config);
    auto saved = ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("TranvexVuntal -Portable -log")));
    auto savedApp = SetAppManager(nullptr);
    // The font belongs to the whole application and start-up may change it, so it is kept and set
    // again below.
    const QFont font = QApplication::font();

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("The settings cannot be opened"));
    InitializeTranvexApplication();
    // The option handler has to exist even though the settings could not be opened.
    EXPECT_NE(GetTranvexOptionHandler(), nullptr);
    EXPECT_EQ(dialogs.Asked().size(), 1);
    // Ends logging before the file is read, so that the error line has reached it.
    FinalizeLogging();

    // The globals are put back before the ASSERTs below, which leave the test at once when they
    // fail and would skip this.
    ReplaceCLManager(std::move(saved));
    SetAppManager(std::move(savedApp));
    QApplication::setFont(font);

    const QStringList files = QDir(LogFilesFolder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    QFile log(LogFilesFolder() + u'/' + files.at(0));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The `.+` asks for a reason after the colon, whose wording is left open.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Application Startup Error: The settings cannot be opened: .+"))))
        << text.toStdString();
}

} // namespace
