#include "querytab/script/ErrorPosition.h"

#include "tests/querytab/QueryTabTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "sql/ScriptParser.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The error text of running a statement on the connection, empty when it runs.
QString errorTextOf(TZConnection &conn, const QString &sql)
{
    TZQuery q;
    q.setConnection(&conn);
    q.setSQL(sql);
    try {
        q.open();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// The driver's error text and the caret rule meet: the caret lands on the
// word the embedded engine names, in a script where the statement is not the
// first one.
TEST(ErrorPositionEmbedded, CaretLandsOnTheWordInTheEditor)
{
  for (const char *protocol : {"sqlite", "duckdb"}) {
    SCOPED_TRACE(protocol);
    TZConnection conn;
    conn.setProtocol(QString::fromLatin1(protocol));
    conn.setDatabase(QDir(OLTest::makeTempDir()).filePath(QStringLiteral("t.db")));
    conn.connect();
    conn.executeDirect(QStringLiteral("create table t (a int)"));

    const QString script = QStringLiteral("-- setup\nselect 1;\n\n  /* next */ select 'Grüße 😀', nosuchcol\n  from t;\n");
    TScriptParser parser;
    parser.SetScriptText(script);
    ASSERT_EQ(parser.StatementCount(), 2);
    const QString statement = parser.GetStatementText(1);
    const QString error = errorTextOf(conn, statement);
    ASSERT_FALSE(error.isEmpty());

    const TErrorCaret caret = ErrorCaretTarget(ParseErrorPosition(conn.protocol(), error),
                                               parser.GetStatementStartIndex(1), 4, 15);
    ASSERT_EQ(caret.Kind, TErrorCaret::ekOffset) << error.toStdString();
    EXPECT_EQ(caret.Offset, script.indexOf(QStringLiteral("nosuchcol")));
  }
}

} // namespace
