#pragma once

#include "core/format/DecimalDigits.h"
#include "core/format/FormatSettings.h"

#include <QString>
#include <QStringView>

#include <vector>

// Number formatting in the class library's mask notation ("#,##0.00",
// "0.000E+00", "#,##0.00;(#,##0.00);Zero").
//
// Mask characters: "0" a digit, always shown; "#" a digit, shown when
// significant; the first "." the decimal separator of the settings; "," (once
// anywhere) groups the integer digits by three with the thousand separator;
// "E+", "E-" (or "e") followed by zeros: scientific notation, the zeros giving
// the least number of exponent digits, "E+" always writing the sign and "E-"
// only a minus; text in single or double quotes, and any other character, as
// it stands. Up to three sections separated by ";" serve positive, negative and
// zero values; an empty or missing negative or zero section falls back to the
// first section, a negative value then getting a leading "-". A value that
// rounds to zero takes the zero section (never "-0"). An empty mask, or an
// empty first section, gives the general format of FloatToStr.
//
// Rounding is half away from zero on the value's decimal digits (a double is
// first taken to 15 significant digits, so 1.005 shows as 1.01 with "0.00").
// Integer digits beyond the mask's placeholders are all written; the integer
// places from the first "0" to the decimal point are always written, so
// "#.##" writes 0.5 as ".5" and 0 as an empty text, and "0.##" writes "0.5".

// A mask compiled once with the separators of the settings given, then used
// for any number of values. Immutable after construction: a compiled mask may
// be shared between threads. Formatting costs one pass over the mask.
class TNumberFormat
{
public:
    explicit TNumberFormat(const QString &mask, const TFormatSettings &settings = FormatSettings());

    const QString &mask() const { return FMask; }

    QString format(double value) const;
    QString format(qint64 value) const;
    QString format(const TDecimalDigits &value) const;
    // An exact decimal text in C notation ("-1234.5678", "1E-3"), rounded
    // without passing through a double. Raises EConvertError for other text.
    QString formatDecimalText(QStringView text) const;

private:
    struct TItem
    {
        enum TKind : quint8 { ikIntDigit, ikFracDigit, ikPoint, ikLiteral, ikExponent };
        TKind Kind;
        bool ExpPlus = false;        // ikExponent: "E+"
        char16_t ExpChar = u'E';     // ikExponent: the letter as written
        int ExpDigits = 1;           // ikExponent: least exponent digits
        QString Text;                // ikLiteral
    };

    struct TSection
    {
        std::vector<TItem> Items;
        bool Empty = true;           // nothing at all between the semicolons
        bool Thousands = false;
        bool Scientific = false;
        int IntPlaces = 0;
        int FracPlaces = 0;
        int MinInt = 0;              // integer places from the first "0" on
        int MinFrac = 0;             // decimal places up to the last "0"
    };

    void compileSection(QStringView text, TSection &section);
    QString layout(const TSection &section, const TDecimalDigits &rounded, bool minus) const;

    QString FMask;
    QChar FDecimalSeparator;
    QChar FThousandSeparator;
    TSection FSections[3];
    int FSectionCount = 0;
};

// The value in the class library's FloatToStrF styles.
enum TFloatFormat {
    ffGeneral,    // shortest of fixed and scientific, Precision significant digits
    ffExponent,   // "-d.ddddE+ddd": Precision digits, Digits = least exponent digits (0..4)
    ffFixed,      // "-ddd.ddd": Digits decimals; scientific beyond Precision integer digits
    ffNumber      // ffFixed with thousand separators
};

// Free forms of the above. Each call compiles its mask: a caller that formats
// many values with one mask keeps a TNumberFormat instead. The default
// settings are the process-wide ones, which only the UI thread may use; a
// worker passes its own copy.
QString FormatFloat(const QString &mask, double value, const TFormatSettings &settings = FormatSettings());
QString FormatInt(const QString &mask, qint64 value, const TFormatSettings &settings = FormatSettings());
// Raises EConvertError when Text is not a decimal number in C notation.
QString FormatDecimal(const QString &mask, QStringView text, const TFormatSettings &settings = FormatSettings());

// General format with 15 significant digits: fixed notation unless the value
// has more than 15 integer digits or is below 0.0001, then "1.5E-7", "1E20".
// NaN and infinities give "NAN", "INF" and "-INF".
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &settings = FormatSettings());
