#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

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
};

// The process-wide settings. Read and changed on the UI thread only; a worker
// that formats takes a copy before it starts.
TFormatSettings &FormatSettings();
