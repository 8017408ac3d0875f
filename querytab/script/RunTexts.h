#pragma once

#include <QString>
#include <QStringList>

// The texts a script run writes to the status bar and the log view: the
// running statement, each statement's feedback and timing, the summary at the
// end of the run and the script-error line. Numbers with thousands separators
// use the process-wide format settings, so call these on the UI thread.

// "Running single statement at cursor." or "Running statement 2 of 5.".
QString RunningStatementText(bool SingleStatement, int StatementNum, int StatementCount);

// Feedback of a statement handled in the tab: "Local statement".
QString LocalFeedbackText();
// Feedback of a query: "1,234 rows" when its last row was fetched, else "100 fetched".
QString QueryFeedbackText(qint64 RowCount, bool AllFetched);
// Feedback of a command: "Statement affected 3 records".
QString CommandFeedbackText(qint64 RowsAffected);
// Feedback of a procedure call: "Sproc returned 4 records" when it returns rows, else "Sproc run".
QString SProcFeedbackText(bool ReturnsDataSet, qint64 RowCount);

// Timing of a statement: " (12ms)"; of a query: " (Run: 1,234ms Fetch: 56ms)".
QString RunTimingText(qint64 RunMs);
QString QueryTimingText(qint64 RunMs, qint64 FetchMs);

// The log line after a statement: the feedback, a blank and the timing (which
// starts with a blank of its own), after "Ran 2 of 5. " unless the run is a
// single statement.
QString StatementLogLine(bool SingleStatement, int StatementNum, int StatementCount,
                         const QString &Feedback, const QString &Timing);

// The time pane: "Statement: 1.250s" for one statement, "Script: 1m 5.250s" at the end.
QString StatementTimeText(qint64 ElapsedMs);
QString ScriptTimeText(quint64 TotalMs);

// The log lines that end a run: the summary ("Done, ran 2 of 3 statements in
// 5.250s.", "Done, ran single statement in 0.012s", or an empty line for a
// single statement that did not run), "User Canceled script." when the run was
// stopped, and a line of one blank.
QStringList RunEndLogLines(bool SingleStatement, int ActuallyRun, int StatementCount, quint64 TotalMs,
                           bool Cancelled);

// What a stopped run says: "User Canceled script.".
QString RunCancelledText();

// The status message at the end: "Done, ran 2 of 3 statements.", "Done, ran
// single statement." or empty; a stopped run adds RunCancelledText ("Done, ran
// 0 of 1 statements. User Canceled script.").
QString RunEndStatusText(bool SingleStatement, int ActuallyRun, int StatementCount, bool Cancelled);

// A script command's error as logged and shown: the message, a blank and the
// statement in double quotes.
QString ScriptErrorLine(const QString &Message, const QString &Statement);
