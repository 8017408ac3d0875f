/*
 * Checks the wording of the messages shown while a script runs and when it ends: status line, log
 * lines and times. The functions build a text from counts, milliseconds and flags, and the tests
 * compare it exactly, blanks and periods included. Most tests hold US format settings, because
 * separators in numbers follow the global settings.
 */
#include "querytab/script/RunTexts.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RunTexts, StatusWhileRunning)
{
    // In single-statement mode the numbers 3 and 5 are ignored.
    EXPECT_EQ(RunningStatementText(true, 3, 5), QStringLiteral("Running single statement at cursor."));
    EXPECT_EQ(RunningStatementText(false, 3, 5), QStringLiteral("Running statement 3 of 5."));
}

TEST(RunTexts, FeedbackAndTiming)
{
    // This has to come before the table, because the texts are built while the table is being
    // filled.
    UsFormatSettings us;
    struct Case { QString text; const char *expected; };
    // Row counts and the run and fetch times are grouped ("1,234"), but affected records and the
    // plain run time are not ("12345", "1234ms").
    const Case cases[] = {
        {LocalFeedbackText(), "Local statement"},
        {QueryFeedbackText(1234, true), "1,234 rows"},
        {QueryFeedbackText(100, false), "100 fetched"},
        {QueryFeedbackText(0, true), "0 rows"},
        {CommandFeedbackText(3), "Statement affected 3 records"},
        {CommandFeedbackText(12345), "Statement affected 12345 records"},
        {SProcFeedbackText(true, 4), "Sproc returned 4 records"},
        {SProcFeedbackText(false, 4), "Sproc run"},
        {RunTimingText(0), " (0ms)"},
        {RunTimingText(1234), " (1234ms)"},
        {QueryTimingText(1234, 56), " (Run: 1,234ms Fetch: 56ms)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
}

TEST(RunTexts, LogLineOfAStatementHasTwoBlanksBeforeTheTiming)
{
    UsFormatSettings us;
    // The timing text brings its own leading blank and the log line adds another, which makes the
    // two.
    EXPECT_EQ(StatementLogLine(false, 2, 3, QueryFeedbackText(3, true), QueryTimingText(5, 1)),
              QStringLiteral("Ran 2 of 3. 3 rows  (Run: 5ms Fetch: 1ms)"));
    EXPECT_EQ(StatementLogLine(true, 1, 1, LocalFeedbackText(), RunTimingText(0)),
              QStringLiteral("Local statement  (0ms)"));
}

TEST(RunTexts, TimePane)
{
    UsFormatSettings us;
    EXPECT_EQ(StatementTimeText(1250), QStringLiteral("Statement: 1.250s"));
    // 65250 ms is one minute of 60000 plus 5250, hence 1m 5.250s; times under a minute show no
    // minutes.
    EXPECT_EQ(ScriptTimeText(65250), QStringLiteral("Script: 1m 5.250s"));
}

TEST(RunTexts, EndOfRun)
{
    UsFormatSettings us;
    // The list ends with a line of one blank, and a cancel notice goes in before it.
    EXPECT_EQ(RunEndLogLines(false, 2, 3, 5250, false),
              QStringList({"Done, ran 2 of 3 statements in 5.250s.", " "}));
    EXPECT_EQ(RunEndLogLines(false, 1, 3, 5250, true),
              QStringList({"Done, ran 1 of 3 statements in 5.250s.", "User Canceled script.", " "}));
    EXPECT_EQ(RunEndLogLines(true, 1, 1, 12, false), QStringList({"Done, ran single statement in 0.012s", " "}));
    // When no statement ran, the first line stays in the list but is empty, so the number of lines
    // is the same.
    EXPECT_EQ(RunEndLogLines(true, 0, 0, 0, false), QStringList({"", " "}));
    EXPECT_EQ(RunEndStatusText(false, 2, 3, false), QStringLiteral("Done, ran 2 of 3 statements."));
    EXPECT_EQ(RunEndStatusText(true, 1, 1, false), QStringLiteral("Done, ran single statement."));
    EXPECT_EQ(RunEndStatusText(true, 0, 1, false), QString());
    // A stopped run says so.
    EXPECT_EQ(RunEndStatusText(false, 0, 1, true), QStringLiteral("Done, ran 0 of 1 statements. User Canceled script."));
    // With nothing run, the single-statement text is empty, and the cancel notice stands alone
    // without a blank before it.
    EXPECT_EQ(RunEndStatusText(true, 0, 1, true), QStringLiteral("User Canceled script."));
    EXPECT_EQ(ScriptErrorLine(QStringLiteral("Incomplete fetch command:"), QStringLiteral("FETCH")),
              QStringLiteral("Incomplete fetch command: \"FETCH\""));
}

} // namespace
