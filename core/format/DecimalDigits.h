#pragma once

#include <QStringView>

#include <QtGlobal>

#include <string>

// A number as a decimal digit string: value = 0.d1d2d3... x 10^Exponent.
// Digits holds the significant digits only ('0'..'9', no leading or trailing
// zeros); zero has no digits. The number formatter works on this form so that
// a double, a 64-bit integer and an exact decimal text (NUMERIC columns) are
// all rounded and laid out by the same code, and an exact value never passes
// through a double.
struct TDecimalDigits
{
    enum TKind { dkFinite, dkNaN, dkInfinite };

    TKind Kind = dkFinite;
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;

    bool isZero() const { return Kind == dkFinite && Digits.empty(); }

    // A double taken to 15 significant digits, the precision the class
    // library gives a double in every text form: rounded, except for the
    // few largest doubles, whose rounded digits would lie beyond the double
    // range; theirs are cut. Cost: one or two std::to_chars.
    static TDecimalDigits fromDouble(double value);
    static TDecimalDigits fromInt64(qint64 value);
    // A decimal text in C notation: optional sign, digits with an optional
    // '.', optional exponent ("-1234.5", "1.5E-3", ".5"). False when the text
    // is not of that form (blanks are not allowed).
    static bool fromText(QStringView text, TDecimalDigits &out);

    // Rounds half away from zero so that at most Keep digits remain
    // (Keep <= 0 keeps none: the value becomes zero or, when the first
    // dropped digit is 5 or more and Keep is 0, a 1 at the next place).
    // A carry out of the first digit raises the exponent.
    void roundToDigits(int keep);
    // Rounds to the given number of places after the decimal point.
    void roundToDecimals(int decimals) { roundToDigits(Exponent + decimals); }
    // Rounds to the given number of significant digits.
    void roundToSignificant(int digits) { roundToDigits(digits); }

    // The digit at 0-based position i of the digit string, '0' past its end.
    char digitAt(int i) const { return i >= 0 && i < int(Digits.size()) ? Digits[size_t(i)] : '0'; }

private:
    void normalise();
};
