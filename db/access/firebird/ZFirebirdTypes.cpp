/*
 * Turns Firebird's column descriptions and raw values into the layer's types, names and exact
 * text, and manages the memory of the XSQLDA through which rows and parameters travel. Two
 * mappings run side by side: one starts from the system tables' field codes, the other from a live
 * XSQLVAR, and both treat scaled integers as decimals and pick text or bytes by character set. The
 * functions hold no state. A descriptor goes through reserve(), a describe by the server, then
 * allocate() for output columns or buffer() for single parameters. The XSQLVARs point into vectors
 * the descriptor owns, so those pointers last no longer than it does.
 */
#include "db/access/firebird/ZFirebirdTypes.h"

#include "platform/Utf8Text.h"

#include <cstring>

namespace TZFirebirdTypes {

namespace {

// The widest character of the set in bytes, as Firebird counts it when it declares a column's byte
// length. Sets not listed count as one byte, so a byte length then passes through as the character
// count.
int bytesPerCharacter(int charset)
{
    switch (charset) {
    case csUtf8: return 4;
    case csUnicodeFss: return 3;
    default: return 1;
    }
}

} // namespace

// Works on the digits alone and adds the sign last, so padding and the decimal point need no care
// for a minus. For value -5 and scale -2, "5" is padded to "005", the point goes in before the
// last two digits, and the result is "-0.05".
QByteArray scaledText(qint64 value, int scale)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so that the smallest BIGINT does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QByteArray digits = QByteArray::number(magnitude);
    if (scale < 0) {
        const int places = -scale;
        // Pads to one digit more than the decimal places, which leaves a zero before the point.
        if (digits.size() <= places)
            digits = QByteArray(places - digits.size() + 1, '0') + digits;
        digits.insert(digits.size() - places, '.');
    } else if (scale > 0) {
        // A positive scale multiplies by a power of ten: 12 with scale 2 becomes "1200".
        digits += QByteArray(scale, '0');
    }
    return negative ? '-' + digits : digits;
}

// The 128-bit counterpart of scaledText(), for a value given as 16 bytes in two's complement,
// least significant first. Sixteen bytes of 0xFF with scale -3 give magnitude 1, digits "0001" and
// the text "-0.001".
QByteArray scaledText128(const unsigned char *bytes, int scale)
{
    unsigned __int128 raw = 0;
    // Starting at the most significant byte makes the result independent of the alignment of the
    // input.
    for (int i = 15; i >= 0; --i)
        raw = (raw << 8) | bytes[i];
    const bool negative = (bytes[15] & 0x80) != 0;
    // Negating in unsigned arithmetic also holds for the smallest value, whose magnitude has no
    // signed form.
    unsigned __int128 magnitude = negative ? ~raw + 1 : raw;
    QByteArray digits;
    // Digits come out from the lowest up, hence the prepend. The test stands at the end so that
    // zero still yields "0".
    do {
        digits.prepend(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale < 0) {
        const int places = -scale;
        if (digits.size() <= places)
            digits = QByteArray(places - digits.size() + 1, '0') + digits;
        digits.insert(digits.size() - places, '.');
    }
    return negative ? '-' + digits : digits;
}

// A CHAR(3) in UTF-8 that holds "ab" arrives as 12 bytes, two letters and ten blanks. 12 / 4 gives
// 3 characters, so blanks are dropped until "ab " is left. The loop stops at the first character
// that is not a blank, so content is not cut.
QString paddedText(const char *data, int length, int charset)
{
    // NONE has one byte per character and so no surplus padding; the text is returned with its
    // blanks.
    if (charset == csNone)
        return QString::fromLatin1(data, length);
    QString text = Utf8ValueText(QByteArrayView(data, length));
    const int characters = length / bytesPerCharacter(charset);
    // Multi-byte padding leaves more blanks than the declared length.
    while (text.size() > characters && text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Has to agree with describe() for the kinds both know, or a column would have one type in the
// metadata and another in a result. An unscaled INT128 is a string here as there. A character set
// of -1 matches neither OCTETS nor NONE and gives Unicode text.
TZSQLType sqlTypeOfField(int fieldType, int subType, int scale, int charset)
{
    // Type codes of RDB$FIELDS.RDB$FIELD_TYPE.
    switch (fieldType) {
    case 7: return scale < 0 ? stBigDecimal : stSmall;
    case 8: return scale < 0 ? stBigDecimal : stInteger;
    case 16: return scale < 0 ? stBigDecimal : stLong;
    case 26: return scale < 0 ? stBigDecimal : stString;
    case 10: return stFloat;
    case 11:
    case 27: return stDouble;
    case 12: return stDate;
    case 13: return stTime;
    case 35: return stTimestamp;
    case 14:
    case 37:
    case 40: return charset == csOctets ? stBytes : charset == csNone ? stString : stUnicodeString;
    case 261: return subType == 1 ? stUnicodeStream : stBinaryStream;
    case 23: return stBoolean;
    // DECFLOAT and the time-zone types (servers from 4 on) are read as text.
    case 24:
    case 25:
    case 28:
    case 29: return stString;
    default: return stUnknown;
    }
}

// Scaled integers are told apart by sub type, 2 being DECIMAL and the rest NUMERIC. With scale 0
// the name is that of the integer that stores the value, so a NUMERIC stored as BIGINT without
// decimals shows as BIGINT.
QString typeNameOfField(int fieldType, int subType, int scale)
{
    if (scale < 0 && (fieldType == 7 || fieldType == 8 || fieldType == 16 || fieldType == 26))
        return subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
    switch (fieldType) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 16: return QStringLiteral("BIGINT");
    case 26: return QStringLiteral("INT128");
    case 10: return QStringLiteral("FLOAT");
    case 11:
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 14: return QStringLiteral("CHAR");
    case 37:
    case 40: return QStringLiteral("VARCHAR");
    case 261: return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    case 23: return QStringLiteral("BOOLEAN");
    case 9: return QStringLiteral("QUAD");
    case 24: return QStringLiteral("DECFLOAT(16)");
    case 25: return QStringLiteral("DECFLOAT(34)");
    case 28: return QStringLiteral("TIME WITH TIME ZONE");
    case 29: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    default: return QStringLiteral("UNKNOWN");
    }
}

// This switch is the single list of kinds fetched as text: readAsText() tests its result for
// emptiness, and allocate() and describe() follow. A kind added here is therefore requested as
// VARCHAR as well.
QString textKindName(int type)
{
    switch (type) {
    case sqlDec16: return QStringLiteral("DECFLOAT(16)");
    case sqlDec34: return QStringLiteral("DECFLOAT(34)");
    case sqlTimeTz:
    case sqlTimeTzEx: return QStringLiteral("TIME WITH TIME ZONE");
    case sqlTimestampTz:
    case sqlTimestampTzEx: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    default: return {};
    }
}

bool readAsText(int type)
{
    return !textKindName(type).isEmpty();
}

// Reads the descriptor as it stands. Once allocate() has run, the null bit is set on each column
// and the kinds read as text look like VARCHAR, so nullability and those type names come out right
// from the server's own description.
void describe(TZColumnDesc &c, const XSQLVAR &var)
{
    c.label = QString::fromUtf8(var.aliasname, var.aliasname_length);
    c.columnName = QString::fromUtf8(var.sqlname, var.sqlname_length);
    c.tableName = QString::fromUtf8(var.relname, var.relname_length);
    // The lowest bit of sqltype is the nullable flag; the type code is what remains without it.
    c.nullable = (var.sqltype & 1) != 0;
    const int type = var.sqltype & ~1;
    // For text columns the low byte of the sub type is the character set and the high byte the
    // collation.
    const int charset = var.sqlsubtype & 0xFF;
    c.scale = 0;
    c.size = 0;
    c.precision = 0;
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (var.sqlscale < 0) {
            c.sqlType = stBigDecimal;
            c.typeName = QStringLiteral("NUMERIC");
            c.scale = -var.sqlscale;
            // The digits that surely fit the storage of 16, 32 or 64 bits, since the descriptor
            // does not carry the declared precision.
            c.precision = type == SQL_SHORT ? 4 : type == SQL_LONG ? 9 : 18;
        } else {
            c.sqlType = type == SQL_SHORT ? stSmall : type == SQL_LONG ? stInteger : stLong;
            c.typeName = type == SQL_SHORT ? QStringLiteral("SMALLINT")
                : type == SQL_LONG ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
        }
        break;
    case sqlInt128:
        if (var.sqlscale < 0) {
            c.sqlType = stBigDecimal;
            c.typeName = QStringLiteral("NUMERIC");
            c.scale = -var.sqlscale;
            c.precision = 38;
        } else {
            c.sqlType = stString;
            c.typeName = QStringLiteral("INT128");
            // 39 digits at most, plus a sign.
            c.size = 40;
        }
        break;
    case SQL_FLOAT:
        c.sqlType = stFloat;
        c.typeName = QStringLiteral("FLOAT");
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        c.sqlType = stDouble;
        c.typeName = QStringLiteral("DOUBLE PRECISION");
        break;
    case SQL_TYPE_DATE:
        c.sqlType = stDate;
        c.typeName = QStringLiteral("DATE");
        break;
    case SQL_TYPE_TIME:
        c.sqlType = stTime;
        c.typeName = QStringLiteral("TIME");
        break;
    case SQL_TIMESTAMP:
        c.sqlType = stTimestamp;
        c.typeName = QStringLiteral("TIMESTAMP");
        break;
    case SQL_BOOLEAN:
        c.sqlType = stBoolean;
        c.typeName = QStringLiteral("BOOLEAN");
        break;
    case SQL_TEXT:
    case SQL_VARYING:
        c.typeName = type == SQL_TEXT ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR");
        c.sqlType = charset == csOctets ? stBytes : charset == csNone ? stString : stUnicodeString;
        // sqllen is in bytes: a VARCHAR(20) in UTF-8 reports 80, and 80 / 4 gives 20.
        c.size = var.sqllen / (charset == csOctets || charset == csNone ? 1 : bytesPerCharacter(charset));
        break;
    case SQL_BLOB:
        if (var.sqlsubtype == 1) {
            c.sqlType = stUnicodeStream;
            c.typeName = QStringLiteral("BLOB SUB_TYPE TEXT");
        } else {
            c.sqlType = stBinaryStream;
            c.typeName = QStringLiteral("BLOB");
        }
        break;
    case SQL_ARRAY:
        c.sqlType = stArray;
        c.typeName = QStringLiteral("ARRAY");
        break;
    default:
        // A kind read as text, or one whose values read as "(UNKNOWN)".
        c.sqlType = stString;
        c.typeName = textKindName(type);
        if (c.typeName.isEmpty())
            c.typeName = QStringLiteral("UNKNOWN");
        else
            c.size = textOfValueLength;
        break;
    }
    // The second argument is true for a CHAR in OCTETS alone, which sets fixed-length bytes apart
    // from VARCHAR ones.
    c.fieldType = fieldTypeOfSqlType(c.sqlType, type == SQL_TEXT && c.sqlType == stBytes);
}

} // namespace TZFirebirdTypes

TZFirebirdSqlda::TZFirebirdSqlda(int columns)
{
    reserve(columns);
}

// Discards the previous contents, so a describe has to follow; until then count() is 0. Storage
// made of long long gives the structure its alignment.
void TZFirebirdSqlda::reserve(int columns)
{
    // XSQLDA already contains one XSQLVAR, so its size is computed for one column or more.
    columns = qMax(columns, 1);
    const size_t bytes = XSQLDA_LENGTH(columns);
    FMemory.assign((bytes + sizeof(long long) - 1) / sizeof(long long), 0);
    XSQLDA *da = get();
    da->version = SQLDA_VERSION1;
    da->sqln = short(columns);
}

// Call it after a describe that fitted the reserved room, since it walks as many entries as the
// server counted.
void TZFirebirdSqlda::allocate()
{
    const int n = count();
    FBuffers.assign(size_t(n), {});
    // Sized in full before the loop takes addresses of its elements; growing it later would leave
    // the sqlind pointers dangling.
    FIndicators.assign(size_t(n), 0);
    FDescribedTypes.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = var(i);
        // Kept before the type is overwritten below, so that describedType() can still tell a
        // DECFLOAT from a real VARCHAR.
        FDescribedTypes[size_t(i)] = v.sqltype & ~1;
        if (TZFirebirdTypes::readAsText(v.sqltype & ~1)) {
            // The client converts the value to the server's text of it.
            v.sqltype = SQL_VARYING;
            v.sqlsubtype = TZFirebirdTypes::csUtf8;
            v.sqlscale = 0;
            v.sqllen = TZFirebirdTypes::textOfValueLength;
        }
        int bytes = v.sqllen;
        // A VARYING value starts with a two-byte length that sqllen does not include.
        if ((v.sqltype & ~1) == SQL_VARYING)
            bytes += 2;
        // Counted in 8-byte words with room to spare: 10 bytes give 3 words, or 24 bytes.
        FBuffers[size_t(i)].assign(size_t(bytes / 8 + 2), 0);
        v.sqldata = reinterpret_cast<char *>(FBuffers[size_t(i)].data());
        // Every column reports NULL through its indicator.
        v.sqltype |= 1;
        v.sqlind = &FIndicators[size_t(i)];
    }
}

// Sets the null indicator to "not null" but leaves sqldata, type and length to the caller. A
// second call for the same column replaces its buffer, which ends the earlier pointer.
char *TZFirebirdSqlda::buffer(int i, int bytes)
{
    // The first call sizes both vectors for all columns, so later calls leave the indicators where
    // they are. The column count has to be final by then.
    if (FBuffers.size() < size_t(count())) {
        FBuffers.resize(size_t(count()));
        FIndicators.resize(size_t(count()), 0);
    }
    FBuffers[size_t(i)].assign(size_t(bytes / 8 + 2), 0);
    var(i).sqlind = &FIndicators[size_t(i)];
    return reinterpret_cast<char *>(FBuffers[size_t(i)].data());
}
