#pragma once

#include <QString>

#include <functional>

// A data set's local filter expression, in the two forms the program builds:
//   <field> is null
//   <field> = '<text>'
// The field name is bare or quoted ("…", `…` or […]); the text has its single
// quotes and backslashes doubled. Parsing raises EZDatabaseError for any
// other form or an unknown field. A pure value.
class TZLocalFilter
{
public:
    TZLocalFilter(const QString &expression, const std::function<int(const QString &)> &fieldIndex);

    int column() const noexcept { return FColumn; }
    bool isNullTest() const noexcept { return FIsNull; }
    const QString &text() const noexcept { return FText; }

private:
    int FColumn = -1;
    bool FIsNull = false;
    QString FText;
};
