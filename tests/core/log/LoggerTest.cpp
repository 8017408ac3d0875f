/*
 * Checks the file logger and the process-wide logging functions. A TFileLogger names its file
 * after the day its clock gives, and takes a numbered name when another logger holds that file.
 * Lines need not be on disk until Flush(), a day change or the end of the logger, so the tests
 * read a file only after one of these. The process-wide logs are shared by all tests here, so a
 * test that starts one ends with FinalizeLogging(), and the next finds logging off.
 */
#include "core/log/Logger.h"
#include "core/log/LoggerSub.h"

#include "tests/core/CoreTestSupport.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

using CoreTest::fileBytes;

const QByteArray Bom("\xEF\xBB\xBF");

// A clock the test moves by hand.
struct ManualClock
{
    // Atomic, so that the clock may be read on one thread while the test moves it on another.
    std::atomic<qint64> msecs = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9, 123)).toMSecsSinceEpoch();
    // The returned function keeps a pointer to this object, so the clock must outlive the logger.
    // The tests declare it first, which destroys it last.
    TFileLogger::TClock fn()
    {
        return [this] { return QDateTime::fromMSecsSinceEpoch(msecs.load()); };
    }
};

TEST(FileLogger, NewFileStartsWithTheMarkAndLinesAreStamped)
{
    const QString dir = OLTest::makeTempDir() + QStringLiteral("/a/b");
    ManualClock clock;
    {
        TFileLogger log(dir, QStringLiteral("Skarvel2"), QStringLiteral(".txt"), clock.fn());
        // The file is chosen in the constructor, so its name is known before the first write.
        EXPECT_EQ(log.currentFileName(), dir + QStringLiteral("/Skarvel2_20240307.txt"));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.msecs);
        log.Write(FormatLogLine(now, QStringLiteral("text")), false, false);
        // The two flags put an empty line before and after the text.
        log.Write(FormatLogLine(now, QStringLiteral("both")), true, true);
        // Write() adds no stamp of its own; the stamps above come from FormatLogLine().
        log.Write(QStringLiteral("Grüße"), false, false);
        log.Flush();
        EXPECT_EQ(fileBytes(log.currentFileName()),
                  Bom + "2024-03-07 14:05:09.123 text\r\n"
                        "\r\n2024-03-07 14:05:09.123 both\r\n\r\n"
                      + QStringLiteral("Grüße\r\n").toUtf8());
    }
    // Folders the logger made are the user's alone.
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

TEST(FileLogger, ReusesTheDaysFileAndPassesOverHeldAndStaleNames)
{
    const QString dir = OLTest::makeTempDir();
    ManualClock clock;
    {
        TFileLogger first(dir, QStringLiteral("L"), QStringLiteral(".txt"), clock.fn());
        first.Write(QStringLiteral("one"), false, false);
    }
    // Nobody holds this file, yet it must not be reused: only the day's file without a number is
    // continued, and a numbered name is taken only if it is new. That is why the second logger
    // below ends at _2.
    QFile stale(dir + QStringLiteral("/L_20240307_1.txt"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    TFileLogger again(dir, QStringLiteral("L"), QStringLiteral(".txt"), clock.fn());
    TFileLogger second(dir, QStringLiteral("L"), QStringLiteral(".txt"), clock.fn());   // the day's file is held
    EXPECT_EQ(again.currentFileName(), dir + QStringLiteral("/L_20240307.txt"));
    EXPECT_EQ(second.currentFileName(), dir + QStringLiteral("/L_20240307_2.txt"));
    again.Write(QStringLiteral("two"), false, false);
    second.Write(QStringLiteral("other"), false, false);
    again.Flush();
    second.Flush();
    // The file continued by the second logger object has the mark only once, at its start.
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/L_20240307.txt")), Bom + "one\r\ntwo\r\n");
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/L_20240307_2.txt")), Bom + "other\r\n");
    EXPECT_EQ(fileBytes(stale.fileName()), QByteArray("stale"));
}

TEST(FileLogger, ADayChangeClosesTheOldFileComplete)
{
    const QString dir = OLTest::makeTempDir();
    ManualClock clock;
    clock.msecs = QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 990)).toMSecsSinceEpoch();
    TFileLogger log(dir, QStringLiteral("L"), QStringLiteral(".txt"), clock.fn());
    log.Write(QStringLiteral("late"), false, false);
    // From 23:59:59.990 to 00:00:00.010 of the next day.
    clock.msecs += 20;
    log.Write(QStringLiteral("early"), false, false);
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/L_20240307.txt")), Bom + "late\r\n");   // no Flush needed
    EXPECT_EQ(log.currentFileName(), dir + QStringLiteral("/L_20240308.txt"));
    log.Flush();
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/L_20240308.txt")), Bom + "early\r\n");
}

TEST(FileLogger, AFileThatCannotBeOpenedLaterIsReportedNotThrown)
{
    const QString dir = OLTest::makeTempDir();
    ManualClock clock;
    TFileLogger log(dir, QStringLiteral("L"), QStringLiteral(".txt"), clock.fn());
    log.Write(QStringLiteral("day one"), false, false);
    // A folder where the next day's file belongs: it cannot be opened.
    const QString nextDay = dir + QStringLiteral("/L_20240308.txt");
    ASSERT_TRUE(QDir().mkdir(nextDay));
    clock.msecs += 24 * 3600 * 1000;
    EXPECT_NO_THROW(log.Write(QStringLiteral("lost"), false, false));
    // An empty name means that no file is open.
    EXPECT_EQ(log.currentFileName(), QString());
    ASSERT_TRUE(QDir().rmdir(nextDay));
    // Each write tries again to open the day's file, so logging resumes once the folder is gone.
    // The line written in between is not kept for later, as the last check shows.
    log.Write(QStringLiteral("day two"), false, false);
    log.Flush();
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/L_20240307.txt")), Bom + "day one\r\n");
    EXPECT_EQ(fileBytes(nextDay), Bom + "day two\r\n");
}

TEST(FileLogger, ThreadsNeverLoseOrMixLines)
{
    const QString dir = OLTest::makeTempDir();
    constexpr int Threads = 4;
    constexpr int Lines = 2000;
    QString fileName;
    {
        TFileLogger log(dir, QStringLiteral("L"), QStringLiteral(".txt"));
        // Kept here because the file is read after the logger is gone, when all lines have been
        // written out.
        fileName = log.currentFileName();
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
            workers.emplace_back([&log, t] {
                for (int i = 0; i < Lines; ++i)
                    log.Write(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, u'x')), false, false);
            });
        // The threads use the logger by reference, so they must end before the block destroys it.
        for (std::thread &w : workers)
            w.join();
    }
    // The mark is cut off first, or the first line would not fit the pattern.
    const QList<QByteArray> lines = fileBytes(fileName).mid(Bom.size()).split('\n');
    // 4 * 2000 lines and the empty piece make 8001. ASSERT stops here on a wrong count, so the
    // loop below never reads past the list.
    ASSERT_EQ(lines.size(), Threads * Lines + 1);   // the last split piece is empty
    std::vector<int> next(Threads, 0);
    // Splitting at \n leaves the \r on each line. The anchors and the 40 x make a line fail if
    // another thread's text got into it.
    const QRegularExpression shape(QStringLiteral("^thread (\\d) line (\\d+) x{40}\r$"));
    for (int n = 0; n < Threads * Lines; ++n) {
        const QRegularExpressionMatch m = shape.match(QString::fromUtf8(lines[n]));
        ASSERT_TRUE(m.hasMatch()) << lines[n].constData();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);   // each thread's lines in order
    }
}

TEST(Logging, IsSilentUntilStartedAndAfterAFailedStart)
{
    // Holds only if the tests before this one have ended their logging.
    EXPECT_FALSE(IsLogging());
    // Logging without a start is allowed and does nothing, so callers need not ask first.
    Log(QStringLiteral("nowhere"));
    LogDebug(QStringLiteral("nowhere"));

    const QString dir = OLTest::makeTempDir();
    QFile blocker(dir + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a plain file, so the folder cannot be made. The failed start must not
    // throw and must leave logging off.
    StartLogging(dir + QStringLiteral("/file/sub"), QStringLiteral("L"), QStringLiteral(".txt"));
    EXPECT_FALSE(IsLogging());
    Log(QStringLiteral("still nowhere"), true, true);
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("file")});
}

TEST(Logging, DebugLogStartupLine)
{
    const QString dir = OLTest::makeTempDir();
    StartDebugLogging(dir, QStringLiteral("Skarvel2_Debug"), QStringLiteral(".txt"));
    ASSERT_NE(DebugLog(), nullptr);
    EXPECT_FALSE(IsLogging());   // the main log is separate
    LogDebug(QStringLiteral("Application Debug Startup"), true, true);
    // Ends the debug log as well, so its file is complete when it is read below.
    FinalizeLogging();
    const QStringList files = QDir(dir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray content = fileBytes(dir + u'/' + files[0]);
    ASSERT_TRUE(content.startsWith(Bom));
    // The stamp comes from the real clock, so only its form can be checked. Unlike
    // TFileLogger::Write(), LogDebug() adds it by itself.
    const QRegularExpression shape(QStringLiteral(
        "^\r\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Application Debug Startup\r\n\r\n$"));
    EXPECT_TRUE(shape.match(QString::fromUtf8(content.mid(Bom.size()))).hasMatch()) << content.constData();
}

TEST(Logging, TwoProcessesLoggingAtOnceKeepEveryLine)
{
    const QString dir = OLTest::makeTempDir();
    constexpr int Lines = 3000;
    // This process starts first and so holds the day's file; the helper has to take the name
    // ending in _1.
    StartLogging(dir, QStringLiteral("Skarvel2"), QStringLiteral(".txt"));
    ASSERT_TRUE(IsLogging());
    OLTest::HelperProcess helper({QStringLiteral("log"), dir, QStringLiteral("Skarvel2"), QString::number(Lines)});
    // Waiting for this line makes sure that the helper is logging before the loop starts, so that
    // both write at the same time.
    ASSERT_EQ(helper.nextLine(), QStringLiteral("logging"));
    for (int i = 0; i < Lines; ++i)
        Log(QStringLiteral("main %1").arg(i));
    // The helper must have ended before its file is read, or lines could still be missing.
    EXPECT_EQ(helper.waitForExit(), 0) << qPrintable(helper.errorOutput());
    FinalizeLogging();

    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // A failed ASSERT leaves only the lambda, so the second file is still checked when the first
    // one is wrong.
    const auto check = [](const QString &path, const QString &prefix) {
        const QList<QByteArray> lines = fileBytes(path).split('\n');
        ASSERT_EQ(lines.size(), Lines + 1) << qPrintable(path);
        // Only the end of the line is compared, because the stamp, and on the first line the mark,
        // stand in front. The index makes a lost, doubled or misplaced line fail.
        for (int i = 0; i < Lines; ++i)
            ASSERT_TRUE(lines[i].endsWith(QStringLiteral(" %1 %2\r").arg(prefix).arg(i).toUtf8())) << lines[i].constData();
    };
    check(dir + QStringLiteral("/Skarvel2_%1.txt").arg(day), QStringLiteral("main"));
    check(dir + QStringLiteral("/Skarvel2_%1_1.txt").arg(day), QStringLiteral("helper"));
}

TEST(Logging, FolderIsUnderTheLocalApplicationData)
{
    EXPECT_TRUE(LogFilesFolder().endsWith(QStringLiteral("/Olvarin Software/LogFiles")));
    // The folder follows XDG_DATA_HOME, so setting this variable moves the log files away from the
    // user's own data.
    EXPECT_TRUE(LogFilesFolder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}

} // namespace
