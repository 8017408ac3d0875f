// Date and time formats. Any format, under settings whose named formats come
// from the input too, compiles to specifiers and text that grow at most with
// the product of the lengths of the format and of the settings' formats, and
// formats and parses without failing unexpectedly. A format put together from
// specifiers each naming a different part, with separators between, gives
// back every part it names when its text is parsed with it.
#include "fuzz/FuzzTarget.h"

#include "core/format/ConvertError.h"
#include "core/format/DateTimeFormat.h"
#include "core/format/DateTimeParse.h"
#include "platform/Exception.h"

#include <array>

namespace {

enum Part { Year, Month, Day, Hour, Minute, Second, Msec, PartCount };

struct Specifier
{
    const char *text;
    int part;   // -1: names no part (day names)
};

const Specifier kSpecifiers[] = {
    {"yyyy", Year},  {"m", Month},    {"mm", Month}, {"mmm", Month}, {"mmmm", Month},  {"d", Day},
    {"dd", Day},     {"ddd", -1},     {"h", Hour},   {"hh", Hour},   {"n", Minute},    {"nn", Minute},
    {"s", Second},   {"ss", Second},  {"z", Msec},   {"zz", Msec},   {"zzz", Msec},
};
const char *const kSeparators[] = {"-", "/", ":", " ", "_", ", ", " - ", "'T'"};

int partOf(QDate date, QTime time, int part)
{
    switch (part) {
    case Year: return date.year();
    case Month: return date.month();
    case Day: return date.day();
    case Hour: return time.hour();
    case Minute: return time.minute();
    case Second: return time.second();
    default: return time.msec();
    }
}

void anyFormat(TFuzzInput &input)
{
    TFormatSettings settings;
    settings.ShortDateFormat = input.textToNul();
    settings.LongDateFormat = input.textToNul();
    settings.LongTimeFormat = input.textToNul();
    const QString format = input.restText();
    const qsizetype settingsLength =
        settings.ShortDateFormat.size() + settings.LongDateFormat.size() + settings.LongTimeFormat.size();
    try {
        const TDateTimeFormat compiled(format, settings);
        // Each character of the format stands for at most one of the
        // settings' formats (named formats are expanded once), each of their
        // characters for one specifier or one character of text.
        const qsizetype bound = (format.size() + 1) * (settingsLength + 16);
        qsizetype literalLength = 0;
        for (const TDateTimeFormat::TToken &token : compiled.tokens())
            literalLength += token.Text.size() + token.Text2.size();
        FUZZ_CHECK(qsizetype(compiled.tokens().size()) <= bound && literalLength <= bound,
                   QStringLiteral("%1 specifiers, %2 characters of text from ")
                           .arg(compiled.tokens().size())
                           .arg(literalLength)
                       + FuzzShow(format));
        const QString text = compiled.format(QDate(2024, 3, 9), QTime(14, 7, 5, 12));
        QDate date;
        QTime time;
        TDateTimeParser(format, settings).tryParse(text, date, time);
    } catch (const EConvertError &) {
    }
}

void composedFormat(TFuzzInput &input)
{
    const QDate date(1 + input.byte() * 39 % 9999, 1 + input.pick(12), 1 + input.pick(28));
    const QTime time(input.pick(24), input.pick(60), input.pick(60), input.byte() * 4 % 1000);
    QString format;
    std::array<bool, PartCount> named{};
    int previousPart = -1;
    const int count = 1 + input.pick(8);
    for (int i = 0; i < count; ++i) {
        const Specifier &s = kSpecifiers[input.pick(int(std::size(kSpecifiers)))];
        int part = s.part;
        // m and mm right after an hour are the minutes.
        const QString text = QString::fromLatin1(s.text);
        if (previousPart == Hour && (text == u"m" || text == u"mm"))
            part = Minute;
        if (part >= 0 && named[part])
            continue;
        if (!format.isEmpty())
            format += QString::fromLatin1(kSeparators[input.pick(int(std::size(kSeparators)))]);
        format += text;
        if (part >= 0)
            named[part] = true;
        previousPart = part;
    }
    const bool twelveHours = named[Hour] && input.flag();
    if (twelveHours)
        format += QStringLiteral(" am/pm");

    const TFormatSettings settings;
    const QString text = TDateTimeFormat(format, settings).format(date, time);
    QDate parsedDate;
    QTime parsedTime;
    const bool parsed = TDateTimeParser(format, settings).tryParse(text, parsedDate, parsedTime);
    const QString where = FuzzShow(format) + QStringLiteral(" wrote ") + FuzzShow(text);
    FUZZ_CHECK(parsed, where);
    for (int part = 0; part < PartCount; ++part) {
        if (named[part])
            FUZZ_CHECK(partOf(parsedDate, parsedTime, part) == partOf(date, time, part),
                       where + QStringLiteral(", read back as ") + parsedDate.toString(Qt::ISODate) + u' '
                           + parsedTime.toString(Qt::ISODateWithMs));
    }
}

} // namespace

OL_FUZZ_TARGET(date_format)
{
    TFuzzInput input(data, size);
    if (input.flag())
        composedFormat(input);
    else
        anyFormat(input);
}
