/*
 * Checks how a login's database field is split into host, port, database and schema depending on
 * the protocol, and how one named attribute is cut out of a connection string. Splitting is
 * exercised directly through tables of inputs and again through a login item that supplies its own
 * protocol and field. Malformed server forms must throw with an exact message. The tests share no
 * state, so they can run in any order.
 */
#include "db/ConnectString.h"
#include "db/LoginItem.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(ConnectString, SplitsTheDatabaseFieldByProtocol)
{
    struct Case { const char *protocol, *field, *host, *port, *database, *schema; };
    // A leading // selects the server form, where a missing or empty port becomes the text "0" and
    // only the first semicolon starts the schema, so "db;sales;x" gives "db" and "sales;x". The
    // slash after the host is consumed once, which is why "//srv//var/lib/x.fdb" keeps an absolute
    // path. Oracle fields stay whole even with //. For ODBC and OLE DB style protocols, text
    // containing = passes through unchanged, while a bare name is wrapped as a data source.
    const Case cases[] = {
        {"PostgreSQL", "//srv:5433/sales;app", "srv", "5433", "sales", "app"},
        {"PostgreSQL", "//srv:5433/db;sales;x", "srv", "5433", "db", "sales;x"},
        {"PostgreSQL", "//srv/sales", "srv", "0", "sales", ""},
        {"PostgreSQL", "//srv:/db", "srv", "0", "db", ""},
        {"MySQL", "//srv:3306/", "srv", "3306", "", ""},
        {"Firebird", "//srv//var/lib/x.fdb", "srv", "0", "/var/lib/x.fdb", ""},
        {"PostgreSQL", "srv/sales", "", "0", "srv/sales", ""},
        {"SQLite", "/home/me/x.db", "", "0", "/home/me/x.db", ""},
        {"Oracle", "//srv:1521/orcl", "", "0", "//srv:1521/orcl", ""},
        {"oracle", "TNSNAME", "", "0", "TNSNAME", ""},
        {"ODBC", "MyDsn", "", "0", "DSN=MyDsn", ""},
        {"odbc", "DSN=x;UID=y", "", "0", "DSN=x;UID=y", ""},
        {"OleDB", "Provider=SQLOLEDB;Data Source=srv", "", "0", "Provider=SQLOLEDB;Data Source=srv", ""},
        {"OleDB", "mysource", "", "0", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=mysource", ""},
        {"SQLServer", "srv", "", "0", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=srv", ""},
        {"ADO", "a=b", "", "0", "a=b", ""},
        {"ADOX", "src", "", "0", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=src", ""},
        {"MyOleDbThing", "src", "", "0", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=src", ""},
        {"ODBC_W", "//h/d", "h", "0", "d", ""},
        {"PostgreSQL", "", "", "0", "", ""},
    };
    for (const Case &c : cases) {
        const TConnectStringParts p = ParseConnectString(QString::fromUtf8(c.protocol), QString::fromUtf8(c.field));
        // The two-argument arg() substitutes both values in one pass, so a percent sign in a field
        // could not be taken for a placeholder.
        const QString where = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.protocol), QString::fromUtf8(c.field));
        EXPECT_EQ(p.Host, QString::fromUtf8(c.host)) << where.toStdString();
        EXPECT_EQ(p.Port, QString::fromUtf8(c.port)) << where.toStdString();
        EXPECT_EQ(p.Database, QString::fromUtf8(c.database)) << where.toStdString();
        EXPECT_EQ(p.Schema, QString::fromUtf8(c.schema)) << where.toStdString();
    }
}

TEST(ConnectString, AServerFormWithoutADatabaseRaisesTheSyntaxMessage)
{
    // Each input lacks the slash that ends the server part; a port alone does not make up for it.
    for (const char *field : {"//srv", "//srv:5432", "//"}) {
        try {
            ParseConnectString(QStringLiteral("PostgreSQL"), QString::fromLatin1(field));
            // Reached only when nothing was thrown; the failure is non-fatal, so the remaining
            // inputs still run.
            ADD_FAILURE() << field;
        } catch (const EConnectStringError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Database syntax should be //server:port/database"));
        }
    }
}

TEST(ConnectString, AProfileSplitsItsOwnDatabaseForItsProtocol)
{
    TLoginItem item;
    item.Protocol = QStringLiteral("MySQL");
    item.Database = QStringLiteral("//db.example:3307/shop;main");
    const TConnectStringParts p = item.ParseDatabase();
    EXPECT_EQ(p.Host, QStringLiteral("db.example"));
    EXPECT_EQ(p.Port, QStringLiteral("3307"));
    EXPECT_EQ(p.Database, QStringLiteral("shop"));
    EXPECT_EQ(p.Schema, QStringLiteral("main"));
    // Reusing the same item shows that the split follows the current field values, not the earlier
    // result.
    item.Protocol = QStringLiteral("ODBC");
    item.Database = QStringLiteral("Sales");
    EXPECT_EQ(item.ParseDatabase().Database, QStringLiteral("DSN=Sales"));
}

TEST(ConnectString, RemovesAnAttributeIgnoringCaseAndKeepingQuotedValuesWhole)
{
    struct Case { const char *input, *name, *expected; };
    // A removed attribute takes its following semicolon with it, so dropping the last one leaves
    // "DSN=x;UID=u;". Inside braces or quotes a semicolon is part of the value and a doubled
    // closer is an escape: {a}};b} ends at the final brace. An unclosed brace runs to the end of
    // the string, taking UID=u along. Repeated attributes all go, but PWDX survives because the
    // whole name must match.
    const Case cases[] = {
        {"DSN=x;UID=u;PWD=secret;Port=5", "PWD", "DSN=x;UID=u;Port=5"},
        {"DSN=x;UID=u;PWD=secret", "PWD", "DSN=x;UID=u;"},
        {"DSN=x;pwd=secret;UID=u", "PWD", "DSN=x;UID=u"},
        {"DSN=x; Pwd = s ;UID=u", "PWD", "DSN=x;UID=u"},
        {"DSN=x;PWD={a;b};UID=u", "PWD", "DSN=x;UID=u"},
        {"DSN=x;PWD={a}};b};UID=u", "PWD", "DSN=x;UID=u"},
        {"DSN=x;PWD={open;UID=u", "PWD", "DSN=x;"},
        {"PWD=a;DSN=x;PWD=b", "PWD", "DSN=x;"},
        {"DSN=x;PWDX=keep;UID=u", "PWD", "DSN=x;PWDX=keep;UID=u"},
        {"DSN=x;UID=u", "PWD", "DSN=x;UID=u"},
        {"", "PWD", ""},
        {"Provider=SQLOLEDB;Password=\"a;\"\"b\";User ID=sa", "Password", "Provider=SQLOLEDB;User ID=sa"},
        {"Provider=SQLOLEDB;password='x;y';User ID=sa", "Password", "Provider=SQLOLEDB;User ID=sa"},
        {"Provider=SQLOLEDB;User ID=sa;PASSWORD=p", "Password", "Provider=SQLOLEDB;User ID=sa;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoveConnectionAttribute(QString::fromUtf8(c.input), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected))
            << c.input;
}
