#include "querytab/script/ErrorPosition.h"

#include "tests/db_access_postgres/PostgresFixture.h"

#include "sql/ScriptParser.h"

#include <gtest/gtest.h>

namespace {

class ErrorPositionPostgres : public PostgresFixture
{
};

// The server's 1-based position, as the driver words it, and the caret rule
// meet: the caret lands on the word the server names, in a script where the
// statement is not the first one.
TEST_F(ErrorPositionPostgres, CaretLandsOnTheWordInTheEditor)
{
    const QString script = QStringLiteral("-- setup\nselect 1;\n\n  /* next */ select 'äöü€', '😀', nosuchcol;\n");
    TScriptParser parser;
    parser.SetScriptText(script);
    ASSERT_EQ(parser.StatementCount(), 2);
    const QString statement = parser.GetStatementText(1);
    QString error;
    try {
        open(statement);
    } catch (const Exception &e) {
        error = e.message();
    }
    ASSERT_FALSE(error.isEmpty());

    const TErrorCaret caret = ErrorCaretTarget(ParseErrorPosition(conn->protocol(), error),
                                               parser.GetStatementStartIndex(1), 4, 15);
    ASSERT_EQ(caret.Kind, TErrorCaret::ekOffset) << error.toStdString();
    EXPECT_EQ(caret.Offset, script.indexOf(QStringLiteral("nosuchcol")));
}

} // namespace
