// The ODBC connect prompt of the database field through unixODBC and
// Debian's PostgreSQL ODBC driver, connecting to the PostgreSQL test server.
#include "tests/db/ConnMngrFixture.h"
#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/OdbcPrompt.h"

namespace {

// Stands in for the connect dialog: it keeps both lists it was offered and replies with the text a
// test has put in answer. One fixture member serves several prompts, so a test changes answer
// between calls.
class OdbcUI : public RecordingUI
{
public:
    bool PromptODBCConnectString(QObject *, const QList<TOdbcSource> &ADataSources,
                                 const QList<TOdbcSource> &ADrivers, QString &AConnString) override
    {
        dataSources = ADataSources;
        drivers = ADrivers;
        // A null answer plays the cancelled dialog and leaves AConnString untouched. The test is
        // isNull and not isEmpty, so an empty but non-null answer still counts as accepted.
        if (answer.isNull())
            return false;
        AConnString = answer;
        return true;
    }
    QList<TOdbcSource> dataSources;
    QList<TOdbcSource> drivers;
    QString answer;
};

bool hasName(const QList<TOdbcSource> &AList, const QString &AName)
{
    return std::any_of(AList.cbegin(), AList.cend(), [&](const TOdbcSource &s) { return s.Name == AName; });
}

// The entries of a connection string by keyword (upper-cased).
QHash<QString, QString> entries(const QString &AConnString)
{
    QHash<QString, QString> map;
    // An entry is cut at its first equals sign, so PWD=a=b gives the value a=b. Pieces with no
    // keyword are dropped, such as the empty one after a closing semicolon. If a keyword comes
    // twice, the later value wins.
    for (const QString &entry : AConnString.split(u';')) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals > 0)
            map.insert(entry.left(equals).toUpper(), entry.mid(equals + 1));
    }
    return map;
}

// A driver and a data source of the test's own: the driver manager reads
// them from a private folder instead of the system's files.
class OdbcPromptPostgres : public WithServer<ConnMngrFixture, PostgresServer>
{
protected:
    // The two files hang together by name: Driver in odbc.ini must match the section in
    // odbcinst.ini, and that section's name is what the prompt lists as a driver.
    void setUpOnServer() override
    {
        const QString odbcDir = QDir(dir).filePath(QStringLiteral("odbc"));
        QDir().mkpath(odbcDir);
        writeFile(QDir(odbcDir).filePath(QStringLiteral("odbcinst.ini")),
                  QStringLiteral("[OlPgUnicode]\nDescription=PostgreSQL Unicode\nDriver=psqlodbcw.so\n"));
        writeFile(QDir(odbcDir).filePath(QStringLiteral("odbc.ini")),
                  QStringLiteral("[OlTestPg]\nDriver=OlPgUnicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                      .arg(server.host)
                      .arg(server.port)
                      .arg(server.database));
        // unixODBC takes a folder from ODBCSYSINI, where it looks for odbcinst.ini, but the path
        // of the file itself from ODBCINI. Both are set after the files are written and before a
        // test connects.
        qputenv("ODBCSYSINI", odbcDir.toUtf8());
        qputenv("ODBCINI", QDir(odbcDir).filePath(QStringLiteral("odbc.ini")).toUtf8());
        manager->SetUI(&odbcUI);
    }

    static void writeFile(const QString &APath, const QString &AText)
    {
        QFile f(APath);
        // ASSERT_TRUE returns from this helper alone, not from the test that is being set up, and
        // it needs the helper to return void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AText.toUtf8());
    }

    OdbcUI odbcUI;
};

} // namespace

TEST_F(OdbcPromptPostgres, ConnectsAndKeepsTheCompletedStringWithoutItsPassword)
{
    // Braces are the ODBC way to quote a value, so a password with special characters stays one
    // entry.
    odbcUI.answer = QStringLiteral("DSN=OlTestPg;UID=%1;PWD={%2}").arg(server.user, server.password);
    // This call goes straight to the prompt function with the recording UI; the manager's own path
    // is tried further down.
    const QString completed = PromptODBCConnectString(odbcUI, nullptr, QString());
    EXPECT_TRUE(hasName(odbcUI.dataSources, QStringLiteral("OlTestPg")));
    EXPECT_TRUE(hasName(odbcUI.drivers, QStringLiteral("OlPgUnicode")));
    // Every value comes back whole, the last one too.
    EXPECT_TRUE(completed.startsWith(QStringLiteral("DSN=OlTestPg;"))) << completed.toStdString();
    EXPECT_FALSE(completed.endsWith(u';'));
    EXPECT_FALSE(completed.endsWith(QChar(u'\0')));
    // The answer named neither a database nor a port, so these two values can come only from the
    // data source in odbc.ini and show that the string was really completed.
    const QHash<QString, QString> parts = entries(completed);
    EXPECT_EQ(parts.value(QStringLiteral("UID")), server.user);
    EXPECT_EQ(parts.value(QStringLiteral("DATABASE")), server.database);
    EXPECT_EQ(parts.value(QStringLiteral("PORT")), QString::number(server.port));
    const QString last = completed.section(u';', -1);
    // The added semicolon makes an empty piece that entries() drops. Both sides take all that
    // follows the first equals sign, so a last value that holds one is compared whole.
    EXPECT_EQ(entries(completed + u';').value(last.section(u'=', 0, 0).toUpper()), last.section(u'=', 1));

    // The manager stores it without the password.
    const QString field = manager->BuildConnectString(nullptr, QStringLiteral("ODBC"), QStringLiteral("DSN=old"));
    EXPECT_TRUE(field.startsWith(QStringLiteral("DSN=OlTestPg;"))) << field.toStdString();
    EXPECT_FALSE(entries(field).contains(QStringLiteral("PWD"))) << field.toStdString();
    // Any string contains the empty string, so without this guard a server with no password would
    // fail the check.
    if (!server.password.isEmpty()) {
        EXPECT_FALSE(field.contains(server.password));
    }
}

TEST_F(OdbcPromptPostgres, ARefusedConnectRaisesTheDriversMessageAndCancelKeepsTheField)
{
    // The data source is found and the server reached, but the login names a user that should not
    // exist there.
    odbcUI.answer = QStringLiteral("DSN=OlTestPg;UID=no_such_user_here;PWD=x");
    try {
        manager->BuildConnectString(nullptr, QStringLiteral("ODBC"), QStringLiteral("DSN=old"));
        ADD_FAILURE() << "no exception";
    } catch (const EOdbcPromptError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The ODBC data source could not be connected:")))
            << e.message().toStdString();
        // The user name is not part of the fixed opening text, so finding it shows that the
        // driver's own message was carried along.
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_user_here"))) << e.message().toStdString();
    }

    // Assigning a null string switches OdbcUI to cancelling, and the manager must then hand back
    // the old field, not an empty one.
    odbcUI.answer = QString();
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("ODBC"), QStringLiteral("DSN=old")),
              QStringLiteral("DSN=old"));
}
