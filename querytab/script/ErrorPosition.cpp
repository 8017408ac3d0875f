/*
 * Reads an error's location out of a database message and turns it into a caret target for the
 * editor. The protocol name selects the text pattern, and the parser fills either a character
 * position or the line and column offsets, not both. The caret function tries the position first
 * and falls back to the offsets.
 */
#include "querytab/script/ErrorPosition.h"

#include "core/text/ConvertUtils.h"
#include "core/text/SplitUtils.h"

#include <algorithm>

namespace {

// The number at the start of the text after blanks.
bool leadingNumber(const QString &text, int &value)
{
    // Only the leading digits are converted, so "12 near" gives 12. Without a digit, or with a
    // number too large for int, toInt fails and the line is ignored.
    const QString t = text.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9')
        ++digits;
    bool ok = false;
    value = t.left(digits).toInt(&ok);
    return ok;
}

} // namespace

TErrorPosition ParseErrorPosition(const QString &ProtocolName, const QString &ErrorMessage)
{
    TErrorPosition result;
    // PostgreSQL and DuckDB count the position from 1, SQLite's driver from 0.
    const bool postgres = ProtocolName.compare(u"POSTGRESQL", Qt::CaseInsensitive) == 0
        || ProtocolName.compare(u"DUCKDB", Qt::CaseInsensitive) == 0;
    if (postgres || ProtocolName.compare(u"ORACLE", Qt::CaseInsensitive) == 0
        || ProtocolName.compare(u"SQLITE", Qt::CaseInsensitive) == 0) {
        for (const QString &line : SplitLines(ErrorMessage)) {
            int value = 0;
            // A PostgreSQL "Position: 15" gives 14. A reported 0 becomes -1, which is the value
            // for no position.
            if (line.startsWith(u"Position: ", Qt::CaseInsensitive) && leadingNumber(line.mid(10), value))
                result.Position = postgres ? value - 1 : value;
        }
    } else if (ProtocolName.compare(u"FIREBIRD", Qt::CaseInsensitive) == 0) {
        // Starting at the marker keeps the words "line" and "column" earlier in the message from
        // being read as the location.
        const qsizetype at = ErrorMessage.indexOf(u"; At line ");
        const QString part = at >= 0 ? ErrorMessage.mid(at) : ErrorMessage;
        int value = 0;
        if (ExtractIntAfter(part, QStringLiteral("line"), value))
            result.LineOffset = value - 1;
        if (ExtractIntAfter(part, QStringLiteral("column"), value))
            result.ColumnOffset = value - 1;
    }
    return result;
}

TErrorCaret ErrorCaretTarget(const TErrorPosition &Position, qsizetype StartIndex, int StartRow, int StartColumn)
{
    TErrorCaret caret;
    if (Position.Position >= 0) {
        caret.Kind = TErrorCaret::ekOffset;
        // StartIndex counts from 1, hence the minus one: position 14 in a statement starting at
        // 101 gives offset 114.
        caret.Offset = StartIndex + Position.Position - 1;
        return caret;
    }
    if (Position.LineOffset > 0) {
        // The column the engine reports on a later line counts from that
        // line's start, not from where the statement began.
        caret.Kind = TErrorCaret::ekRowColumn;
        caret.Row = StartRow + Position.LineOffset;
        // A reported column of 0 arrives as -1; the lower bound keeps the caret at column 1 or
        // beyond.
        caret.Column = std::max(Position.ColumnOffset, 0) + 1;
    } else if (Position.ColumnOffset > 0) {
        caret.Kind = TErrorCaret::ekRowColumn;
        caret.Row = StartRow;
        caret.Column = StartColumn + Position.ColumnOffset;
    }
    return caret;
}
