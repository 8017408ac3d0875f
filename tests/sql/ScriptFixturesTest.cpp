#include "sql/ScriptParser.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Scripts shaped like those that ship with the engines (install scripts, dumps,
// vendor client conventions). Each <name>.expected lists, per statement, the
// delimiter in force (a line break as \n), a tab and the first 60 characters of
// its text with blanks collapsed; the PostgreSQL ones were checked against
// psql, the MySQL ones against the mysql client's rules.
QString readFixture(const QString &name)
{
    QFile file(OLTest::dataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

enum class Mode { Standard, MySql, AutoGo };

void checkFixture(const QString &name, Mode mode)
{
    const QString script = readFixture(name + u".sql"_qs);
    QStringList expected = readFixture(name + u".expected"_qs).split(u'\n');
    if (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();
    ASSERT_FALSE(expected.isEmpty());

    // The same script with every kind of line end splits the same way.
    for (const QString &lineEnd : {u"\n"_qs, u"\r\n"_qs, u"\r"_qs}) {
        QString text = script;
        text.replace(u'\n', lineEnd);
        TScriptParser parser;
        parser.SetMySqlSyntax(mode == Mode::MySql);
        parser.SetAutoGoMode(mode == Mode::AutoGo);
        parser.SetScriptText(text);
        ASSERT_TRUE(parser.Parsed());
        QStringList actual;
        for (int i = 0; i < parser.StatementCount(); ++i) {
            QString delimiter = parser.GetStatementDelim(i);
            delimiter.replace(u"\r\n"_qs, u"\\n"_qs);
            actual.append(delimiter + u'\t' + parser.GetStatementText(i).simplified().left(60));
        }
        EXPECT_EQ(actual.join(u'\n'), expected.join(u'\n'))
            << name.toStdString() << " with line end " << QByteArray(lineEnd.toLatin1().toHex()).constData();
    }
}

TEST(ScriptFixtures, PostgreSqlDumpWithFunctionBodies) { checkFixture(u"pg_dump_shop"_qs, Mode::Standard); }
TEST(ScriptFixtures, PostgreSqlExtensionScript) { checkFixture(u"pg_extension_shape"_qs, Mode::Standard); }
TEST(ScriptFixtures, MariaDbSchemaWithDelimiterChanges) { checkFixture(u"mariadb_sys_shape"_qs, Mode::MySql); }
TEST(ScriptFixtures, MySqlDumpWithTriggersAndEscapes) { checkFixture(u"mysqldump_shape"_qs, Mode::MySql); }
TEST(ScriptFixtures, FirebirdSetTerm) { checkFixture(u"firebird_set_term"_qs, Mode::Standard); }
TEST(ScriptFixtures, SqlServerGoBatches) { checkFixture(u"sqlserver_go"_qs, Mode::AutoGo); }
TEST(ScriptFixtures, OracleScriptWithRemarksAndQQuotes) { checkFixture(u"oracle_sqlplus"_qs, Mode::Standard); }

TEST(ScriptFixtures, GoScriptIsRecognised)
{
    TScriptParser parser;
    EXPECT_TRUE(parser.IsAGoScript(readFixture(u"sqlserver_go.sql"_qs)));
    EXPECT_FALSE(parser.IsAGoScript(readFixture(u"oracle_sqlplus.sql"_qs)));
    EXPECT_FALSE(parser.IsAGoScript(readFixture(u"pg_dump_shop.sql"_qs)));
}

} // namespace
