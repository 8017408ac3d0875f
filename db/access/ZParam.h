#pragma once

#include "db/access/ZTypes.h"

#include <QString>
#include <QVariant>

struct TZFormats;

// One statement or procedure parameter: its name as written (quotes kept), its
// direction, field and SQL type, and its value. "No value" (never assigned),
// NULL and the empty text are three different states: an unassigned parameter
// is sent as NULL, but callers can tell that the user gave nothing.
// A plain value object of its owner; not synchronised.
class TZParam
{
public:
    explicit TZParam(const QString &name = QString()) : FName(name) {}

    const QString &name() const noexcept { return FName; }
    void setName(const QString &name) { FName = name; }

    TParamType paramType() const noexcept { return FParamType; }
    void setParamType(TParamType type) noexcept { FParamType = type; }

    TFieldType dataType() const noexcept { return FDataType; }
    // Also sets the SQL type the value is sent as.
    void setDataType(TFieldType type) noexcept;
    TZSQLType sqlType() const noexcept { return FSqlType; }
    void setSqlType(TZSQLType type) noexcept { FSqlType = type; }

    // The value as given; an invalid QVariant is NULL.
    const QVariant &value() const noexcept { return FValue; }
    void setValue(const QVariant &value);
    // Converts `text` to the parameter's field type with the owner's edit
    // formats (texts stay texts for text types and an unknown type; empty
    // text is NULL for other types). Raises EZConversionError.
    void setAsString(const QString &text);
    void setFormats(const TZFormats *formats) noexcept { FFormats = formats; }
    // NULL, a value in its own right.
    void clear();
    // Back to "no value".
    void unbind();

    bool isNull() const noexcept { return !FValue.isValid() || FValue.isNull(); }
    bool isBound() const noexcept { return FBound; }

    // The text form of the value; NULL and "no value" give "".
    QString asString() const;

private:
    QString FName;
    TParamType FParamType = ptUnknown;
    TFieldType FDataType = ftUnknown;
    TZSQLType FSqlType = stUnknown;
    QVariant FValue;
    bool FBound = false;
    const TZFormats *FFormats = nullptr;
};
