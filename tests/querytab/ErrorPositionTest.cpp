/*
 * Checks the two steps from a server's error text to a caret in the editor. ParseErrorPosition
 * reads a character position or a line and column out of the message, by rules that depend on the
 * protocol name, and ErrorCaretTarget adds the place where the statement starts.
 */
#include "querytab/script/ErrorPosition.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorPosition, ReadFromTheErrorTextByProtocol)
{
    struct Case { const char16_t *protocol; const char16_t *message; int position; int line; int column; };
    const Case cases[] = {
        {u"postgresql", u"ERROR:  syntax error at or near \"form\"\nPosition: 8", 7, 0, 0},
        {u"PostgreSQL", u"ERROR:  x\r\nposition: 3\r\nHINT: y", 2, 0, 0},
        {u"postgresql", u"ERROR:  x\nPosition: 3\nPosition: 12", 11, 0, 0},   // the last one counts
        {u"postgresql", u"ERROR:  no position here", -1, 0, 0},
        {u"postgresql", u"ERROR:  x\nPosition: none", -1, 0, 0},
        {u"oracle", u"ORA-00923: FROM keyword not found\nPosition: 8", 8, 0, 0},
        {u"sqlite", u"near \"form\": syntax error\nPosition: 9", 9, 0, 0},
        {u"sqlite", u"x\n Position: 9", -1, 0, 0},   // only at the start of a line
        {u"firebird", u"Dynamic SQL Error; SQL error code = -104; At line 2, column 5", -1, 1, 4},
        {u"FIREBIRD", u"Token unknown - line 1, column 8", -1, 0, 7},
        {u"firebird", u"Dynamic SQL Error", -1, 0, 0},
        {u"mysql", u"You have an error\nPosition: 8", -1, 0, 0},
    };
    for (const Case &c : cases) {
        const TErrorPosition p = ParseErrorPosition(QString::fromUtf16(c.protocol), QString::fromUtf16(c.message));
        const std::string at = QString::fromUtf16(c.message).toStdString();
        EXPECT_EQ(p.Position, c.position) << at;
        EXPECT_EQ(p.LineOffset, c.line) << at;
        EXPECT_EQ(p.ColumnOffset, c.column) << at;
    }
}

TEST(ErrorPosition, CaretInTheEditor)
{
    // PostgreSQL counts from 1 and Oracle from 0: position 8 of a statement at 101.
    const TErrorCaret pg = ErrorCaretTarget(ParseErrorPosition("POSTGRESQL", "e\nPosition: 8"), 101, 5, 1);
    EXPECT_EQ(pg.Kind, TErrorCaret::ekOffset);
    // The statement start counts from 1 and the caret offset from 0: 101 + 7 - 1 = 107. Oracle's
    // unreduced 8 gives 108 in the same way.
    EXPECT_EQ(pg.Offset, 107);
    const TErrorCaret ora = ErrorCaretTarget(ParseErrorPosition("ORACLE", "e\nPosition: 8"), 101, 5, 1);
    EXPECT_EQ(ora.Offset, 108);

    // Firebird: on the statement's own line the column counts from the statement.
    const TErrorCaret sameLine = ErrorCaretTarget(ParseErrorPosition("FIREBIRD", "e; At line 1, column 5"), 50, 3, 10);
    EXPECT_EQ(sameLine.Kind, TErrorCaret::ekRowColumn);
    EXPECT_EQ(sameLine.Row, 3);
    // The statement begins at column 10 and the column offset is 4, so 10 + 4 = 14.
    EXPECT_EQ(sameLine.Column, 14);
    // On a later line it counts from that line's start.
    const TErrorCaret later = ErrorCaretTarget(ParseErrorPosition("FIREBIRD", "e; At line 3, column 5"), 50, 3, 10);
    EXPECT_EQ(later.Row, 5);
    EXPECT_EQ(later.Column, 5);
    const TErrorCaret lineOnly = ErrorCaretTarget(ParseErrorPosition("FIREBIRD", "e; At line 2"), 50, 3, 10);
    EXPECT_EQ(lineOnly.Row, 4);
    EXPECT_EQ(lineOnly.Column, 1);

    EXPECT_EQ(ErrorCaretTarget(ParseErrorPosition("POSTGRESQL", "no position"), 101, 5, 1).Kind, TErrorCaret::ekNone);
    EXPECT_EQ(ErrorCaretTarget(ParseErrorPosition("FIREBIRD", "e; At line 1, column 1"), 1, 1, 1).Kind,
              TErrorCaret::ekNone);
}

} // namespace
