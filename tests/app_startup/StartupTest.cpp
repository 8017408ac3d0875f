/*
 * Checks the start and end of the program, from the command line through InitializeApplication to
 * FinalizeApplication. A test sets its switches with useArguments, prepares settings files or
 * environment variables, scripts the expected message boxes and only then starts the application.
 * Afterwards it looks at the global objects, the log files, the bytes of the settings file, the
 * style or the font. Log and settings files are read after FinalizeApplication, when the run is
 * over. Command line, style and font belong to the whole process, so the fixture restores them
 * after each test.
 */
#include "app/App.h"
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "platform/Registry.h"
#include "sql/editor/LangCopyOptionHand.h"

#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Logs of earlier tests would otherwise be counted by logFiles().
        QDir(LogFilesFolder()).removeRecursively();
        FFont = QApplication::font();
    }
    void TearDown() override
    {
        // For tests that finalize by themselves this is a second call. It is needed for those that
        // leave early at a failed ASSERT.
        FinalizeApplication();
        SetConnManager(nullptr);
        ReplaceCLManager(std::move(FSavedCL));
        TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
        QApplication::setFont(FFont);
        // The global manager is gone by now, so a short-lived one erases what the test stored,
        // such as ThemeName.
        TOlvarinAppManager app(SkarvelAppParams());
        app.EraseSection(QStringLiteral("LocalSettings"));
    }

    void useArguments(const QStringList &switches)
    {
        const QString exe = QCoreApplication::applicationFilePath();
        // The program's own path goes first, as in a real argument list, so the switches start at
        // the second place.
        auto cl = std::make_unique<TOLCLManager>(TOLCLManager::FromArguments(QStringList{exe} + switches, exe));
        auto saved = ReplaceCLManager(std::move(cl));
        // Only the first call keeps the replaced manager, which is the original one. Later calls
        // in the same test replace a manager made here, and that one may go.
        if (!FSavedCL)
            FSavedCL = std::move(saved);
    }

    // Stores the name through a manager of its own, because it has to be in the settings before
    // InitializeApplication makes the global one.
    static void storeTheme(const QString &themeName)
    {
        TOlvarinAppManager app(SkarvelAppParams());
        app.WriteString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"), themeName);
    }

    // The log files written so far, by name.
    static QStringList logFiles()
    {
        return QDir(LogFilesFolder()).entryList(QDir::Files, QDir::Name);
    }

    // The lines of a log file with their time stamps removed.
    static QStringList logLines(const QString &fileName)
    {
        QFile f(LogFilesFolder() + u'/' + fileName);
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. A file
        // that does not open gives a failure and a single empty line.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fileName.toStdString();
        QString text = QString::fromUtf8(f.readAll());
        // Drops the byte order mark, which would otherwise hide the stamp of the first line.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // A closing line break yields an empty last entry, so callers see one more line than was
        // written.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
        for (QString &line : lines) {
            // Empty lines are written without a stamp; any other line must have one, down to the
            // milliseconds.
            if (!line.isEmpty()) {
                EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
                line.remove(stamp);
            }
        }
        return lines;
    }

    std::unique_ptr<TOLCLManager> FSavedCL;
    QFont FFont;
};

TEST_F(StartupTest, MakesTheApplicationObjectsWithoutLogsAndFreesThem)
{
    useArguments({});
    OLTest::ScriptedDialogs dialogs;
    ASSERT_TRUE(InitializeApplication());
    ASSERT_NE(GetAppManager(), nullptr);
    EXPECT_EQ(GetAppManager()->AppName(), QStringLiteral("Skarvel2"));
    EXPECT_EQ(GetAppManager()->RegKey(), QStringLiteral("\\Software\\Olvarin\\Skarvel2"));
    EXPECT_EQ(GetAppManager()->CommonRegKey(), QStringLiteral("\\Software\\Olvarin\\Keyfold"));
    EXPECT_EQ(GetAppManager()->TempFilePrefix(), QStringLiteral("OlvarinVuntal"));
    ASSERT_NE(GetAppOptionHandler(), nullptr);
    EXPECT_EQ(GetAppOptionHandler()->GetOption(QStringLiteral("WorkspaceExtension")), QStringLiteral("KWF"));
    EXPECT_NE(GetAliasManager(), nullptr);
    ASSERT_NE(GetLangCopyManager(), nullptr);
    EXPECT_TRUE(GetLangCopyManager()->Initialized());
    // Without a log switch both calls must leave no file behind, which the last check confirms.
    LogDebug(QStringLiteral("not written"));
    Log(QStringLiteral("not written"));

    FinalizeApplication();
    // The getters give null again after the end, so nobody is left with a pointer to a freed
    // object.
    EXPECT_EQ(GetAppManager(), nullptr);
    EXPECT_EQ(GetAppOptionHandler(), nullptr);
    EXPECT_EQ(GetAliasManager(), nullptr);
    EXPECT_TRUE(logFiles().isEmpty()) << logFiles().join(u' ').toStdString();
}

TEST_F(StartupTest, DebugLogAloneHoldsTheStartupPhases)
{
    useArguments({QStringLiteral("-logdebug")});
    OLTest::ScriptedDialogs dialogs;
    ASSERT_TRUE(InitializeApplication());
    // Ends the run first, so that the file is complete when it is read.
    FinalizeApplication();

    const QStringList files = logFiles();
    // The debug switch alone makes no main log beside the debug log.
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.at(0).startsWith(QStringLiteral("Skarvel2_Debug_"))) << files.at(0).toStdString();
    EXPECT_TRUE(files.at(0).endsWith(QStringLiteral(".txt")));

    const QStringList lines = logLines(files.at(0));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"", "Application Debug Startup", "", "App PreInit"}));
    // The later phases in order, with the option load's own line between.
    const QStringList phases = {"App Setup Options", "Reading reg options.", "App PreMainWindowCreate"};
    // The first four lines are checked above, so the search starts behind them.
    qsizetype at = 4;
    for (const QString &phase : phases) {
        const qsizetype found = lines.indexOf(phase, at);
        EXPECT_GE(found, at) << phase.toStdString();
        // The next phase must come after this one: found at 6, the search goes on at 7. A missing
        // phase gives -1 and leaves the position as it was, so the remaining phases are still
        // checked properly.
        at = qMax(at, found + 1);
    }
}

// An SQLite settings folder that cannot be made: the program does not go on
// with settings it cannot keep. The user is told, the main log says why, and
// nothing after the failing step is made.
TEST_F(StartupTest, FailingStepIsShownLoggedAndStopsTheStartup)
{
    const QString config = OLTest::makeTempDir();
    // A plain file takes the name of the settings folder, so the folder cannot be made, whatever
    // rights the user running the test has.
    QFile blocker(config + QStringLiteral("/Olvarin Software"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Has to be set before the start, which looks for the portable settings below this folder.
    OLTest::ScopedEnv env("XDG_CONFIG_HOME", config);
    useArguments({QStringLiteral("-Portable"), QStringLiteral("-log")});

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("The settings cannot be opened"));
    EXPECT_FALSE(InitializeApplication());
    // The option handler belongs to the steps behind the failing one and was therefore not made.
    EXPECT_EQ(GetAppOptionHandler(), nullptr);
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).Message().DlgType, mtError);
    // The end must also work after a start that stopped halfway.
    FinalizeApplication();

    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.at(0).startsWith(QStringLiteral("Skarvel2_"))) << files.at(0).toStdString();
    const QStringList lines = logLines(files.at(0));
    // A regular expression has to match the whole entry here, hence the trailing .* for the
    // reason.
    const qsizetype error = lines.indexOf(QRegularExpression(QStringLiteral("Application Startup Error: .*")));
    // At least 1 and not 0, because the line before the error is read below.
    ASSERT_GE(error, 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.at(error).contains(QStringLiteral("The settings cannot be opened")));
    EXPECT_EQ(lines.at(error - 1), QString());
    // The default tells an empty line from no line at all: past the end, value() would otherwise
    // give an empty string and the check would pass.
    EXPECT_EQ(lines.value(error + 1, QStringLiteral("missing")), QString());
}

// The program's settings file in a fresh configuration folder: the registry
// hive, or in portable mode the program's SQLite file.
struct TSettingsFileAt
{
    explicit TSettingsFileAt(bool Portable)
        : Config(OLTest::makeTempDir())
        , File(Portable ? Config + QStringLiteral("/Olvarin Software/OlvarinSkarvel2.db")
                        : Config + QStringLiteral("/hkcu.db"))
        , Home("XDG_CONFIG_HOME", Config)
        , Hive("OLVARIN_HKCU", Portable ? qEnvironmentVariable("OLVARIN_HKCU") : File)
    {
    }
    // The order of these members matters, as they are initialised in it: File and Home are built
    // from Config, and Hive from File. The two environment variables are put back when the object
    // goes.
    const QString Config;
    const QString File;
    OLTest::ScopedEnv Home;
    // In portable mode the variable is set to the value it already has, so the registry hive stays
    // where it was.
    OLTest::ScopedEnv Hive;
};

// A settings file that is damaged: a database whose first page is broken
// behind a sound header, in the rollback-journal mode that a first write
// would change.
QByteArray writeDamagedSettingsFile(const QString &file)
{
    {
        // Writing one value makes a real database. The block closes it before its bytes are read
        // and changed.
        Registry hive(file, Registry::Access::ReadWrite);
        EXPECT_TRUE(hive.writeString(QStringLiteral("\\Software\\Olvarin\\Skarvel2\\Options"),
                                     QStringLiteral("MaxMRUFiles"), QStringLiteral("7")));
    }
    QByteArray bytes = OLTest::readFileBytes(file);
    EXPECT_GE(bytes.size(), 4096);
    // An SQLite file starts with a header of 100 bytes, which stays whole. Bytes 100 to 499 are
    // overwritten, and with them the start of the first page's own data.
    bytes.replace(100, 400, QByteArray(400, '\xA5'));
    OLTest::writeFileBytes(file, bytes);
    // Returned so that the caller can compare the file with exactly these bytes after the run.
    return bytes;
}

// A damaged settings file, in the registry or in portable mode: the program
// starts, says once which file and what is wrong and that settings will not
// be saved, and leaves the file as it was, whatever is written meanwhile.
TEST_F(StartupTest, DamagedSettingsFileIsToldOnceAndLeftUntouched)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        // Made anew in each round, so the second mode gets an empty folder and the first one's
        // environment is already restored.
        const TSettingsFileAt at(portable);
        const QString &file = at.File;
        // In portable mode the file lies in a subfolder that does not exist yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QByteArray damaged = writeDamagedSettingsFile(file);
        useArguments(portable ? QStringList{QStringLiteral("-Portable")} : QStringList{});

        {
            // The scripted dialogs cover only the start. The writes below come after they are
            // gone, as the user is told once and not again for each write.
            OLTest::ScriptedDialogs dialogs;
            // The message goes on with the reason after the colon, so only this much of it is
            // given.
            dialogs.AnswerMessage(mrOk, QStringLiteral("The settings cannot be opened: ") + file + u':');
            ASSERT_TRUE(InitializeApplication());
            ASSERT_EQ(dialogs.Asked().size(), 1);
            const TMessageDialogRequest &warning = dialogs.Asked().at(0).Message();
            EXPECT_EQ(warning.DlgType, mtWarning);
            EXPECT_TRUE(warning.Message.endsWith(QStringLiteral("\n\nSettings will not be saved in this session.")))
                << warning.Message.toStdString();
        }
        // Writes through both ways into the settings, the app manager and the option handler;
        // neither may reach the file.
        GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"),
                                     QStringLiteral("Charcoal Dark Slate"));
        GetAppOptionHandler()->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("12"), false, true);
        FinalizeApplication();
        // Compared after the end, so that a write put off until then would be noticed too.
        EXPECT_EQ(OLTest::readFileBytes(file), damaged);
    }
}

// A file nobody may change while the object lives, the superuser included
// (whose writes no file mode stops).
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &File)
    {
        // Reading access is enough, as the flag is changed through ioctl and not by writing to the
        // file.
        FFd = ::open(QFile::encodeName(File).constData(), O_RDONLY);
        int flags = 0;
        if (FFd >= 0 && ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Adds the one flag to those read before, so that the others are kept.
            flags |= FS_IMMUTABLE_FL;
            FLocked = ::ioctl(FFd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFile()
    {
        if (FFd < 0)
            return;
        int flags = 0;
        // Clears the flag only if this object set it. A file that kept it could not even be
        // deleted.
        if (FLocked && ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(FFd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(FFd);
    }
    bool Locked() const { return FLocked; }

private:
    int FFd = -1;
    bool FLocked = false;
};

TEST_F(StartupTest, SettingsFileThatCannotBeWrittenIsToldOnceAndStillRead)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "registry");
        const TSettingsFileAt at(portable);
        const QString &file = at.File;
        useArguments(portable ? QStringList{QStringLiteral("-Portable")} : QStringList{});
        {
            // A first, ordinary start creates the file and stores a value to look for later.
            ASSERT_TRUE(InitializeApplication());
            GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("Probe"),
                                         QStringLiteral("kept"));
            // Must end before the file is locked, so that the value is in it and this run writes
            // nothing more.
            FinalizeApplication();
        }
        ASSERT_TRUE(QFileInfo::exists(file));
        ImmutableFile lock(file);
        // GTEST_SKIP leaves the whole test, so the portable round is not tried either.
        if (!lock.Locked())
            GTEST_SKIP() << "this file system cannot make a file immutable";
        const QByteArray before = OLTest::readFileBytes(file);
        {
            OLTest::ScriptedDialogs dialogs;
            dialogs.AnswerMessage(mrOk, QStringLiteral("The settings cannot be opened: ") + file + u':');
            ASSERT_TRUE(InitializeApplication());
            ASSERT_EQ(dialogs.Asked().size(), 1) << "a settings file that takes no write is told";
            const TMessageDialogRequest &warning = dialogs.Asked().at(0).Message();
            EXPECT_EQ(warning.DlgType, mtWarning);
            // Unlike a damaged file, this one can still be used for reading, and the message has
            // to say so.
            EXPECT_TRUE(warning.Message.contains(QStringLiteral("read but not written"))) << warning.Message.toStdString();
        }
        // The value can only come from the first run, since the file has been locked ever since.
        EXPECT_EQ(GetAppManager()->ReadString(QStringLiteral("LocalSettings"), QStringLiteral("Probe"), QString()),
                  QStringLiteral("kept"))
            << "the settings are still read";
        FinalizeApplication();
        EXPECT_EQ(OLTest::readFileBytes(file), before);
    }
}

// StyleName() is what the stored theme stands for, ActiveStyleName() what is really in use. They
// differ with -notheme, where Dark Theme still gives Charcoal Dark Slate but Windows stays active.
TEST_F(StartupTest, ThemeIsAppliedUnlessWindowsOrSwitchedOff)
{
    struct Case
    {
        const char *Stored;   // null: nothing stored
        QStringList Switches;
        const char *StyleName;
        const char *Active;
    };
    const Case cases[] = {
        {nullptr, {}, "Windows", "Windows"},
        {"Windows Default", {}, "Windows", "Windows"},
        {"Dark Theme", {}, "Charcoal Dark Slate", "Charcoal Dark Slate"},
        {"Light Theme", {}, "Luna", "Luna"},
        {"Dark Theme", {"-notheme"}, "Charcoal Dark Slate", "Windows"},
        {"dark theme", {}, "Windows", "Windows"},   // names are exact
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "(none)");
        // The case before may have left another style active, which would spoil the palette taken
        // next.
        TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
        const QPalette plain = QApplication::palette();
        if (c.Stored)
            storeTheme(QString::fromLatin1(c.Stored));
        useArguments(c.Switches);
        OLTest::ScriptedDialogs dialogs;
        ASSERT_TRUE(InitializeApplication());
        EXPECT_EQ(GetAppManager()->StyleName(), QString::fromLatin1(c.StyleName));
        EXPECT_EQ(TOLStyleSimpleMenu::ActiveStyleName(), QString::fromLatin1(c.Active));
        // Only here is the palette known in advance: with Windows active, the start must not have
        // touched it. Other styles may change it.
        if (QString::fromLatin1(c.Active) == QLatin1String("Windows")) {
            EXPECT_EQ(QApplication::palette(), plain);
        }
        FinalizeApplication();
        // Removes the stored theme, so that the next case starts with none. The global manager is
        // already gone, hence the temporary one.
        TOlvarinAppManager(SkarvelAppParams()).EraseSection(QStringLiteral("LocalSettings"));
    }
}

TEST_F(StartupTest, ApplicationFontIsTheSystemFontAtMostTenPoints)
{
    const QString family = QStringLiteral("DejaVu Serif");
    struct Case
    {
        qreal Given;
        qreal Expected;
    };
    // 12 points are cut to 10, while 9 is not raised and 10 stays as it is. The family is kept
    // each time.
    for (const Case c : {Case{12, 10}, Case{9, 9}, Case{10, 10}}) {
        QFont system(family);
        system.setPointSizeF(c.Given);
        ApplyApplicationFont(system);
        EXPECT_EQ(QApplication::font().pointSizeF(), c.Expected) << c.Given;
        EXPECT_EQ(QApplication::font().family(), family);
    }
}

TEST_F(StartupTest, UnmatchedQuoteEndsTheProgramWithItsMessage)
{
    // A sound command line comes first, to show that the check gives true and needs no message.
    useArguments({QStringLiteral("a.sql")});
    EXPECT_TRUE(CheckCommandLineError());

    // Takes the raw text instead of split arguments, because only there can a quote be left open.
    // `saved` holds the manager made above; the original is in FSavedCL and is put back by
    // TearDown.
    auto saved = ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("prog \"a b.sql"),
                                                                 QCoreApplication::applicationFilePath()));
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    EXPECT_FALSE(CheckCommandLineError());
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).Text,
              QStringLiteral("Unmatched quote in commandline arguments.  Please fix and restart."));
}

} // namespace
