/*
 * Formats byte counts for display and reads the allocator's own counters. Formatting works on an
 * integer count of hundredths of the chosen unit, from which the digits are cut; the two memory
 * figures come straight from mallinfo2.
 */
#include "core/app/BytesInfo.h"

#include "core/format/ConvertError.h"
#include "core/format/FormatSettings.h"

#include <malloc.h>

QString ByteSizeToText(qint64 Count, bool WithBytes)
{
    if (Count < 0)
        throw EConvertError(QStringLiteral("Error converting %1").arg(Count));
    QString text;
    if (Count < 1024) {
        text = QString::number(Count) + QStringLiteral(" bytes");
    } else {
        static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
        int unit = 0;
        qint64 divisor = 1024;
        // The unit grows while the whole quotient has four binary digits' worth or more, that is
        // 1024. For 5000000 the divisor ends at 1048576 and hundredths at 476, giving "4.76 MB".
        while (unit < 5 && Count / divisor >= 1024) {
            divisor *= 1024;
            ++unit;
        }
        // Hundredths of the unit in integers, so that digits are truncated,
        // never rounded up.
        const auto hundredthsOf = [Count](qint64 d) { return qint64(__int128(Count) * 100 / d); };
        qint64 hundredths = hundredthsOf(divisor);
        // Quotients 1000 to 1023 pass the loop but would show four digits. 1024000 bytes give
        // 100000 hundredths of a KB, so the unit moves on and 97 hundredths print as "0.97 MB".
        if (hundredths >= 100000 && unit < 5) {
            divisor *= 1024;
            ++unit;
            hundredths = hundredthsOf(divisor);
        }
        const QChar separator = FormatSettings().DecimalSeparator;
        const qint64 whole = hundredths / 100;
        if (whole >= 100)
            text = QString::number(whole);
        else if (whole >= 10)
            text = QString::number(whole) + separator + QString::number(hundredths % 100 / 10);
        else
            text = QString::number(whole) + separator + QString::number(hundredths % 100).rightJustified(2, u'0');
        text += u' ' + QLatin1String(units[unit]);
    }
    if (WithBytes)
        return QStringLiteral("%1 (%2 bytes)").arg(text).arg(Count);
    return text;
}

qint64 GetMemoryUsed()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 GetMemoryReserved()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.arena + info.hblkhd);
}
