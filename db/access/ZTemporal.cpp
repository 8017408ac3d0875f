#include "db/access/ZTemporal.h"

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

QTime timeOfMicroseconds(qint64 microsecondsOfDay)
{
    if (microsecondsOfDay < 0 || microsecondsOfDay >= microsecondsPerDay)
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(int(microsecondsOfDay / 1000));
}

qint64 microsecondsOfTime(const QTime &time)
{
    return time.isValid() ? qint64(time.msecsSinceStartOfDay()) * 1000 : 0;
}

QString timeOfDayText(qint64 us)
{
    const qint64 seconds = us / 1'000'000;
    int fraction = int(us % 1'000'000);
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (fraction != 0) {
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += u'.' + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
    }
    return text;
}

TZTimestamp TZTimestamp::normalized(qint64 julianDay, qint64 microseconds)
{
    const qint64 days = floorDiv(microseconds, microsecondsPerDay);
    return {julianDay + days, microseconds - days * microsecondsPerDay};
}

TZTimestamp TZTimestamp::fromDateTime(const QDateTime &value)
{
    return {value.date().toJulianDay(), microsecondsOfTime(value.time())};
}

QDateTime TZTimestamp::toDateTime() const
{
    return QDateTime(date(), timeOfMicroseconds(microsecondsOfDay), Qt::UTC);
}

QString TZTimestamp::toText() const
{
    const QDate d = date();
    return QStringLiteral("%1-%2-%3 ")
               .arg(d.year(), 4, 10, QLatin1Char('0'))
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0'))
        + timeOfDayText(microsecondsOfDay);
}
