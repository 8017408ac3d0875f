#pragma once

#include "db/access/ZDriver.h"

#include <ibase.h>

#include <QString>

#include <vector>

// Firebird types as the driver reads them. Pure functions, thread-safe.
//
// Mapping: SMALLINT, INTEGER, BIGINT as integers; NUMERIC and DECIMAL
// (scaled integers) as exact decimal text; INT128 as its decimal text
// (typed as a string); FLOAT, DOUBLE PRECISION as floats; DATE, TIME and
// TIMESTAMP (to 100 microseconds); BOOLEAN; CHAR and VARCHAR as text, in
// character set OCTETS as bytes, in NONE decoded as Latin-1 so no byte is
// lost; BLOB SUB_TYPE TEXT as memo text (NONE as Latin-1), other BLOBs as
// bytes. DECFLOAT and the time-zone types (servers from 4 on) come as the
// server's own text of the value. An ARRAY, or a kind this driver does not
// know, reads as a text naming it ("(ARRAY)"), never as NULL.
namespace TZFirebirdTypes {

// Type codes that this client's header may not know (later servers).
constexpr short sqlTimestampTzEx = 32748;
constexpr short sqlTimeTzEx = 32750;
constexpr short sqlInt128 = 32752;
constexpr short sqlTimestampTz = 32754;
constexpr short sqlTimeTz = 32756;
constexpr short sqlDec16 = 32760;
constexpr short sqlDec34 = 32762;

// Room for the text of a value read as text (a DECFLOAT(34), a time stamp
// with the longest zone name).
constexpr short textOfValueLength = 128;

// Kinds the server is asked to send as text: the driver has no decoder of
// their binary form. textKindName: the kind's SQL name, empty for the others.
bool readAsText(int type);
QString textKindName(int type);

// Character set ids.
constexpr int csNone = 0;
constexpr int csOctets = 1;
constexpr int csUnicodeFss = 3;
constexpr int csUtf8 = 4;

// Fills the type members of `column` for an output descriptor.
void describe(TZColumnDesc &column, const XSQLVAR &var);

// The SQL type and type name of a column as the system tables describe it
// (RDB$FIELDS: field type, sub type, scale, character set; -1 unknown).
TZSQLType sqlTypeOfField(int fieldType, int subType, int scale, int charset);
QString typeNameOfField(int fieldType, int subType, int scale);

// An exact decimal of `value` scaled by 10^scale (scale <= 0): "-12.3400".
QByteArray scaledText(qint64 value, int scale);
QByteArray scaledText128(const unsigned char *littleEndian16, int scale);

// The value a CHAR(n) column holds: the server pads UTF-8 text to its
// byte length; this gives n characters.
QString paddedText(const char *data, int length, int charset);

} // namespace TZFirebirdTypes

// The output or input descriptor of a statement with buffers for every
// column. Not copyable; internal to the driver.
class TZFirebirdSqlda
{
public:
    explicit TZFirebirdSqlda(int columns = 1);
    TZFirebirdSqlda(const TZFirebirdSqlda &) = delete;
    TZFirebirdSqlda &operator=(const TZFirebirdSqlda &) = delete;

    XSQLDA *get() { return reinterpret_cast<XSQLDA *>(FMemory.data()); }
    const XSQLDA *get() const { return reinterpret_cast<const XSQLDA *>(FMemory.data()); }
    int count() const { return get()->sqld; }
    XSQLVAR &var(int i) { return get()->sqlvar[i]; }
    const XSQLVAR &var(int i) const { return get()->sqlvar[i]; }
    // Room for `columns` descriptors (the server's count after a describe).
    void reserve(int columns);
    // Gives every described column a buffer and a null indicator; a column
    // of a kind read as text is asked for as VARCHAR.
    void allocate();
    // The column's type as described, before allocate() asked for text.
    int describedType(int i) const
    {
        return size_t(i) < FDescribedTypes.size() ? FDescribedTypes[size_t(i)] : (var(i).sqltype & ~1);
    }
    // Names the descriptor's fixed fields cut (31 bytes), in full, as the
    // statement's information gives them; empty texts where none was read.
    struct Names
    {
        QString label, column, table;
    };
    void setFullNames(std::vector<Names> names) { FFullNames = std::move(names); }
    Names fullNames(int i) const { return size_t(i) < FFullNames.size() ? FFullNames[size_t(i)] : Names(); }
    // A buffer of `bytes` for column `i` (for parameters).
    char *buffer(int i, int bytes);
    bool isNull(int i) const { return (var(i).sqltype & 1) && var(i).sqlind && *var(i).sqlind < 0; }

private:
    std::vector<long long> FMemory;
    std::vector<std::vector<long long>> FBuffers;
    std::vector<short> FIndicators;
    std::vector<int> FDescribedTypes;
    std::vector<Names> FFullNames;
};
