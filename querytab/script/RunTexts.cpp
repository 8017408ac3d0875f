/*
 * Builds the wording of a script run's progress, feedback, timing and closing messages from plain
 * numbers and flags. The functions keep no state and show nothing themselves; they return text.
 * Feedback and timing are made separately and joined by StatementLogLine, while RunEndLogLines and
 * RunEndStatusText word the same outcome for two places and share RunCancelledText.
 */
#include "querytab/script/RunTexts.h"

#include "core/text/ConvertUtils.h"

#include <chrono>

QString RunningStatementText(bool SingleStatement, int StatementNum, int StatementCount)
{
    if (SingleStatement)
        return QStringLiteral("Running single statement at cursor.");
    return QStringLiteral("Running statement %1 of %2.").arg(StatementNum).arg(StatementCount);
}

QString LocalFeedbackText()
{
    return QStringLiteral("Local statement");
}

QString QueryFeedbackText(qint64 RowCount, bool AllFetched)
{
    // Without AllFetched the count covers just the rows read so far, hence the different word.
    return FormatInt64Thousands(RowCount) + (AllFetched ? QStringLiteral(" rows") : QStringLiteral(" fetched"));
}

QString CommandFeedbackText(qint64 RowsAffected)
{
    return QStringLiteral("Statement affected %1 records").arg(RowsAffected);
}

QString SProcFeedbackText(bool ReturnsDataSet, qint64 RowCount)
{
    // RowCount is ignored for a procedure that returns no rows.
    if (ReturnsDataSet)
        return QStringLiteral("Sproc returned %1 records").arg(RowCount);
    return QStringLiteral("Sproc run");
}

QString RunTimingText(qint64 RunMs)
{
    return QStringLiteral(" (%1ms)").arg(RunMs);
}

QString QueryTimingText(qint64 RunMs, qint64 FetchMs)
{
    return QStringLiteral(" (Run: ") + FormatInt64Thousands(RunMs) + QStringLiteral("ms Fetch: ")
           + FormatInt64Thousands(FetchMs) + QStringLiteral("ms)");
}

QString StatementLogLine(bool SingleStatement, int StatementNum, int StatementCount,
                         const QString &Feedback, const QString &Timing)
{
    // The timing texts bring their own leading blank, so "Local statement" and " (12ms)" end up
    // two blanks apart.
    const QString line = Feedback + u' ' + Timing;
    if (SingleStatement)
        return line;
    // The feedback is appended after the arg calls, so a "%1" inside it is not taken for a
    // placeholder.
    return QStringLiteral("Ran %1 of %2. ").arg(StatementNum).arg(StatementCount) + line;
}

QString StatementTimeText(qint64 ElapsedMs)
{
    return QStringLiteral("Statement: ") + FormatElapsedTime(std::chrono::milliseconds(ElapsedMs), true);
}

QString ScriptTimeText(quint64 TotalMs)
{
    return QStringLiteral("Script: ") + FormatElapsedMs(TotalMs, true);
}

QStringList RunEndLogLines(bool SingleStatement, int ActuallyRun, int StatementCount, quint64 TotalMs,
                           bool Cancelled)
{
    QStringList lines;
    const QString total = FormatElapsedMs(TotalMs, true);
    // Exactly one summary line is added whichever branch runs, so the list has two lines, or three
    // for a cancelled run. A script reports its counts even when nothing ran.
    if (!SingleStatement)
        lines.append(QStringLiteral("Done, ran %1 of %2 statements in %3.").arg(ActuallyRun).arg(StatementCount).arg(total));
    else if (ActuallyRun > 0)
        lines.append(QStringLiteral("Done, ran single statement in ") + total);
    else
        lines.append(QString());
    if (Cancelled)
        lines.append(RunCancelledText());
    lines.append(QStringLiteral(" "));
    return lines;
}

QString RunCancelledText()
{
    return QStringLiteral("User Canceled script.");
}

QString RunEndStatusText(bool SingleStatement, int ActuallyRun, int StatementCount, bool Cancelled)
{
    QString text;
    if (!SingleStatement)
        text = QStringLiteral("Done, ran %1 of %2 statements.").arg(ActuallyRun).arg(StatementCount);
    else if (ActuallyRun > 0)
        text = QStringLiteral("Done, ran single statement.");
    // The blank is added only behind a summary; a single statement cancelled before it ran gives
    // "User Canceled script." alone.
    if (Cancelled)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + RunCancelledText();
    return text;
}

QString ScriptErrorLine(const QString &Message, const QString &Statement)
{
    // Plain concatenation keeps percent signs in the message or statement as they are. Quotes
    // within the statement are not doubled.
    return Message + QStringLiteral(" \"") + Statement + u'"';
}
