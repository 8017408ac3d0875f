#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

QT_FORWARD_DECLARE_CLASS(QLocale)

// The program's number, date and time conventions, in the class library's
// pattern notation ("dd/mm/yyyy", "hh:nn:ss": "mm" is the month, "nn" the
// minutes). One process-wide instance is filled from the system locale at
// start-up and not followed afterwards; callers that need other conventions
// (a connection, a query) take a copy and change it.
struct TFormatSettings
{
    QChar ThousandSeparator = u',';
    QChar DecimalSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    int TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames;   // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;     // 7 entries, Sunday first
    QStringList LongDayNames;

    // Conventions that never depend on the machine (English names, '.' and ',').
    static TFormatSettings Invariant();
    // The conventions of a locale, its patterns converted from Qt's notation
    // (QtToClassLibraryFormat). The separators are the first punctuation of
    // the short date and long time patterns; a two-digit year in the short
    // date pattern is widened to four digits, as dates in a database tool must
    // not lose their century; the time zone of Qt's long time pattern is left
    // out (values are naive). The list separator is ";" where the decimal
    // separator is ",", else ",".
    static TFormatSettings FromLocale(const QLocale &locale);
};

// The process-wide settings. Read and changed on the UI thread only; a worker
// that formats takes a copy before it starts. Invariant until the start-up
// calls InitFormatSettings(); the main window later replaces the date and time
// formats with the user's options.
TFormatSettings &FormatSettings();

// The system locale's own conventions, converted on first use and never
// followed afterwards: the base that option changes start from, and the
// "locale's short date and long time format" of log lines. Thread-safe.
const TFormatSettings &LocaleFormatSettings();

// Start-up: FormatSettings() := LocaleFormatSettings().
void InitFormatSettings();

// A QLocale / QDateTime pattern ("dd.MM.yy HH:mm", "h:mm AP") in the class
// library's notation ("dd/mm/yy hh:nn", "h:nn ampm"). Separator (when not
// null) becomes Placeholder ('/' for dates, ':' for times) so that the
// settings' separator fills it in; every other character keeps its meaning as
// text, quoted where the class library would read it as a specifier. Qt's
// time zone specifier is dropped with the blanks before it, and with its
// brackets when it stands in them ("(t)").
QString QtToClassLibraryFormat(const QString &qtFormat, QChar separator, QChar placeholder);
