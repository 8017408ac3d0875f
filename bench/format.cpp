// Formats 10 million date-times and 10 million numbers with compiled formats
// and prints the rates; a smaller run shows the cost of compiling per call.

#include "core/format/DateTimeFormat.h"
#include "core/format/DateTimeParse.h"
#include "core/format/NumberFormat.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int Count = 10'000'000;
constexpr int PerCallCount = 1'000'000;

void report(const char *what, int count, qint64 ns, qsizetype checksum)
{
    const double seconds = double(ns) / 1e9;
    std::printf("%-44s %10d in %6.2f s = %6.2f M/s  (%lld chars)\n", what, count, seconds,
                count / seconds / 1e6, static_cast<long long>(checksum));
}

} // namespace

int main()
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    const QDate start(2000, 1, 1);
    QElapsedTimer timer;

    for (const char *pattern : {"yyyy-mm-dd hh:nn:ss.zzz", "dddd, d mmmm yyyy h:nn ampm"}) {
        const TDateTimeFormat format(QString::fromLatin1(pattern), fs);
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < Count; ++i) {
            const QDate date = start.addDays(i % 10000);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int((qint64(i) * 7919) % 86400000));
            chars += format.format(date, time).size();
        }
        report(qPrintable(QStringLiteral("date-times \"%1\"").arg(QLatin1String(pattern))), Count,
               timer.nsecsElapsed(), chars);
    }
    {
        const TNumberFormat format(QStringLiteral("#,##0.00"), fs);
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < Count; ++i)
            chars += format.format((i - Count / 2) * 1.37).size();
        report("numbers \"#,##0.00\" (double)", Count, timer.nsecsElapsed(), chars);
    }
    {
        const TNumberFormat format(QStringLiteral("0.000E+00;(0.000E+00)"), fs);
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < Count; ++i)
            chars += format.format((i - Count / 2) * 1.37e-3).size();
        report("numbers \"0.000E+00;(0.000E+00)\" (double)", Count, timer.nsecsElapsed(), chars);
    }
    {
        const TNumberFormat format(QStringLiteral(",0"), fs);
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < Count; ++i)
            chars += format.format(qint64(i) * 1000003).size();
        report("numbers \",0\" (64-bit integer)", Count, timer.nsecsElapsed(), chars);
    }
    {
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < PerCallCount; ++i)
            chars += FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), start.addDays(i % 10000),
                                    QTime(12, 0), fs).size();
        report("FormatDateTime, compiled on every call", PerCallCount, timer.nsecsElapsed(), chars);
    }
    {
        qsizetype chars = 0;
        timer.start();
        for (int i = 0; i < PerCallCount; ++i)
            chars += FormatFloat(QStringLiteral("#,##0.00"), i * 1.37, fs).size();
        report("FormatFloat, compiled on every call", PerCallCount, timer.nsecsElapsed(), chars);
    }
    {
        const TDateTimeParser parser(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), fs);
        const QString text = QStringLiteral("2024-03-05 14:07:09.045");
        int ok = 0;
        timer.start();
        for (int i = 0; i < PerCallCount; ++i) {
            QDate date;
            QTime time;
            ok += parser.tryParse(text, date, time);
        }
        report("parse \"yyyy-mm-dd hh:nn:ss.zzz\"", PerCallCount, timer.nsecsElapsed(), ok);
    }
    return 0;
}
