// Names that are reserved words of the connected engine are quoted by the
// connection's identifier rules, so that statements built from them (an
// import's INSERT, an export's SELECT, the SQL builder's texts) run; plain
// names stay as they are.
#include "tests/db_access_engines/EngineFixture.h"

#include "db/IdentifierRules.h"

#include <QSet>

namespace {

class ReservedNames : public EngineFixture
{
};

TEST_P(ReservedNames, AreQuotedSoThatStatementsBuiltFromThemRun)
{
    const TIdentifierRules rules = TIdentifierRules::FromDatabaseInfo(conn->databaseInfo());
    // Words that are reserved on some engine, and every word of the
    // engine's own list.
    QStringList words{QStringLiteral("limit"), QStringLiteral("end"),    QStringLiteral("key"),
                      QStringLiteral("interval"), QStringLiteral("order"), QStringLiteral("offset"),
                      QStringLiteral("left"), QStringLiteral("window"), QStringLiteral("returning"),
                      QStringLiteral("current_date"), QStringLiteral("div"), QStringLiteral("natural")};
    QSet<QString> seen;
    for (const QString &w : words)
        seen.insert(w.toUpper());
    for (const QString &w : conn->databaseInfo().reservedWords) {
        if (!seen.contains(w.toUpper())) {
            seen.insert(w.toUpper());
            words.append(w.toLower());
        }
    }
    ASSERT_FALSE(conn->databaseInfo().reservedWords.isEmpty()) << "the engine's reserved words are unknown";

    QStringList columns, definitions, values;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString name = rules.QuoteIdentifierIfNeeded(words.at(i));
        columns.append(name);
        definitions.append(name + QStringLiteral(" integer"));
        values.append(QString::number(i));
    }
    createTable(definitions.join(QStringLiteral(", ")));
    exec(QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(Table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    auto q = open(QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), Table));
    ASSERT_FALSE(q->eof());
    for (qsizetype i = 0; i < words.size(); ++i)
        EXPECT_EQ(q->field(int(i)).value().toInt(), int(i)) << words.at(i).toStdString();

    // Plain names stay unquoted, in the case the engine stores them.
    const TZDatabaseInfo info = conn->databaseInfo();
    for (QString plain : {QStringLiteral("amount"), QStringLiteral("title"), QStringLiteral("city_2")}) {
        if (info.storesUpperCaseIdentifiers)
            plain = plain.toUpper();
        EXPECT_EQ(rules.QuoteIdentifierIfNeeded(plain), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReservedNames, ::testing::ValuesIn(kTestEngines),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
