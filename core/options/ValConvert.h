#pragma once

#include <QString>

// Text to integer by the class library's general rules (its StrToInt and
// StrToIntDef), which stored options rely on: leading blanks, an optional
// sign, decimal digits or hexadecimal digits after "$", "x" or "0x"; nothing
// may follow the digits. Decimal values must fit 32 bits; hexadecimal ones
// may use all 32 bits ("$FFFFFFFF" is -1). Where a Part asks for a strict
// decimal conversion, use TryStrToInt of the number parser instead.
// Pure functions, thread-safe.
bool ValStrToInt(const QString &text, int &value);
int ValStrToIntDef(const QString &text, int defaultValue);
