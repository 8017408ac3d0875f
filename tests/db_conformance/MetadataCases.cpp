// Metadata beyond the lists of tables and keys, on every engine: column
// types, sizes and defaults, indexes, sequences, system objects, foreign
// keys' actions, the database information and the catalogs. What each
// engine answers in its own words is in metadataFacts (ConformanceSupport).

#include "tests/db_conformance/ConformanceSupport.h"

#include "db/access/ZExceptions.h"
#include "tests/db_access/MetadataRows.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace conformance;

// The named columns of every row of a metadata answer, joined by blanks;
// in lower case when `lower` (engines store unquoted names in either case).
QStringList answer(const TZResultTablePtr &table, const QStringList &columns, bool lower = true)
{
    // The result keeps one string for each row, with the values in the order of the column names
    // asked for.
    QStringList rows = metadataRows(table, columns);
    if (lower) {
        for (QString &row : rows)
            row = row.toLower();
    }
    return rows;
}

// The list is taken by value, so sorting leaves the caller's own list as it was.
QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// The test's place on the engine, and a new session's metadata there (a new
// session sees the objects made before, whatever it caches).
struct Place
{
    TestEngine &engine;
    // This refers to the test's own connection, so after fresh() the test's later statements run
    // in the new session too.
    std::unique_ptr<TZConnection> &conn;
    // Members are initialised in the order they are declared, so engine must stay above these two,
    // which call it.
    const QString cat = engine.catalog(), sch = engine.schema();

    // Metadata is asked for by the name as the engine keeps it, so an unquoted name is first put
    // into that form.
    QString name(const char *unquoted) const { return engine.stored(QString::fromLatin1(unquoted)); }
    // The old session is closed before the new one opens. The reference returned belongs to the
    // new connection and is good only until the next call, and metadata taken from the earlier
    // connection must not be used afterwards.
    IZDatabaseMetadata &fresh()
    {
        conn.reset();
        conn = engine.connect();
        return conn->metadata();
    }
};

TEST_P(Conformance, ColumnsGiveTheirTypesSizesAndDefaults)
{
    Place p{*engine, conn};
    // The engine may need more than one statement for a table with a key. The key column it adds
    // comes before the columns listed here.
    for (const QString &statement : engine->keyedTable(
             QStringLiteral("m"),
             QStringLiteral("amount decimal(12, 2), label varchar(30) default 'none' not null, qty integer default 7, "
                            "born date")))
        exec(statement);
    exec(QStringLiteral("create view m_view as select amount, label, born from m"));
    IZDatabaseMetadata &meta = p.fresh();
    // IS_NULLABLE must stay last, because it is dropped from the end before the view is compared.
    QStringList shape = {QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("TYPE_NAME"),
                         QStringLiteral("COLUMN_SIZE"), QStringLiteral("DECIMAL_DIGITS"),
                         QStringLiteral("IS_NULLABLE")};
    const TZResultTablePtr columns = meta.getColumns(p.cat, p.sch, p.name("m"));
    if (const char *reason = cannot(GetParam().name, "ColumnTypes")) {
        std::cout << "[ cannot   ] ColumnTypes: " << reason << "\n";
    } else {
        EXPECT_EQ(answer(columns, shape), metadataFacts(GetParam().name).columns);
        // The defaults keep their case, since the letters of a default's text are part of its
        // value.
        EXPECT_EQ(answer(columns, {QStringLiteral("COLUMN_DEF")}, false), metadataFacts(GetParam().name).defaults);
    }
    // A view's columns are described as the table's they show (a view keeps no NOT NULL).
    shape.removeLast();
    // The table's rows are the key, amount, label, qty and born. Dropping the first leaves qty at
    // index 2, and removing that leaves amount, label and born, the view's columns in order.
    QStringList shown = answer(columns, shape).mid(1);
    shown.removeAt(2);
    EXPECT_EQ(answer(meta.getColumns(p.cat, p.sch, p.name("m_view")), shape), shown);
}

TEST_P(Conformance, IndexesGiveUniquenessAndTheirColumnsInKeyOrder)
{
    Place p{*engine, conn};
    exec(QStringLiteral("create table ix (a integer not null, b integer not null, c varchar(10))"));
    // The key order (b, a) is the reverse of the table's order, so an answer in table order would
    // give a position 1 and fail.
    exec(QStringLiteral("create unique index ix_ba on ix (b, a)"));
    exec(QStringLiteral("create index ix_c on ix (c)"));
    IZDatabaseMetadata &meta = p.fresh();
    const QStringList shape = {QStringLiteral("INDEX_NAME"), QStringLiteral("NON_UNIQUE"),
                               QStringLiteral("ORDINAL_POSITION"), QStringLiteral("COLUMN_NAME")};
    // The indexes may come in any order, each one's columns in key order.
    EXPECT_EQ(sorted(answer(meta.getIndexInfo(p.cat, p.sch, p.name("ix"), false), shape)),
              QStringList({"ix_ba false 1 b", "ix_ba false 2 a", "ix_c true 1 c"}));
    // Asking for unique indexes only leaves one index. The rows are therefore compared unsorted,
    // and b must really come before a.
    EXPECT_EQ(answer(meta.getIndexInfo(p.cat, p.sch, p.name("ix"), true), shape),
              QStringList({"ix_ba false 1 b", "ix_ba false 2 a"}));
}

TEST_P(Conformance, SequencesAreListedWhereTheEngineHasThem)
{
    Place p{*engine, conn};
    if (const char *reason = cannot(GetParam().name, "Sequences")) {
        // An engine without sequences must answer with an empty table rather than an error, and
        // this is checked before the test is skipped.
        EXPECT_EQ(conn->metadata().getSequences(p.cat, p.sch, QString())->rowCount(), 0);
        GTEST_SKIP() << reason;
    }
    // The two names differ only where one has an underscore, which as a pattern character matches
    // any single letter.
    exec(QStringLiteral("create sequence seq_m"));
    exec(QStringLiteral("create sequence seqxm"));
    IZDatabaseMetadata &meta = p.fresh();
    const QStringList name = {QStringLiteral("SEQUENCE_NAME")};
    EXPECT_EQ(sorted(answer(meta.getSequences(p.cat, p.sch, p.name("seq%")), name)), QStringList({"seq_m", "seqxm"}));
    // The doubled backslash is one backslash in the string, and it makes the underscore stand for
    // itself. If the escape were ignored, seqxm would be listed as well.
    EXPECT_EQ(answer(meta.getSequences(p.cat, p.sch, p.name("seq\\_m")), name), QStringList({"seq_m"}));
}

TEST_P(Conformance, SystemObjectsAreListedAsSystemAndOnlyWhenAskedFor)
{
    if (const char *reason = cannot(GetParam().name, "SystemObjects"))
        GTEST_SKIP() << reason;
    Place p{*engine, conn};
    const MetadataFacts &facts = metadataFacts(GetParam().name);
    // Some engines may need statements run first for the system table to be there; they come
    // before the new session so that it sees their effect.
    for (const QString &statement : facts.systemPrepare)
        exec(statement);
    IZDatabaseMetadata &meta = p.fresh();
    EXPECT_TRUE(answer(meta.getTableTypes(), {QStringLiteral("TABLE_TYPE")}, false).contains(facts.systemType));
    // The same system table is asked for each time, so only the list of wanted types changes the
    // answer.
    const auto types = [&](const QStringList &wanted) {
        return answer(meta.getTables(facts.systemCatalog, facts.systemSchema, facts.systemTable, wanted),
                      {QStringLiteral("TABLE_TYPE")}, false);
    };
    // An empty list sets no limit on the type, so the system table is found and must be called by
    // its system type.
    EXPECT_EQ(types({}), QStringList{facts.systemType});
    EXPECT_EQ(types({facts.systemType}), QStringList{facts.systemType});
    // Asked for as a table or a view, the same object must not appear.
    EXPECT_EQ(types({QStringLiteral("TABLE"), QStringLiteral("VIEW")}), QStringList());
}

TEST_P(Conformance, DatabaseInformationDescribesTheEngine)
{
    Place p{*engine, conn};
    // The name is unquoted and in mixed case, so the way it is stored shows which of the three
    // rules the engine follows.
    exec(QStringLiteral("create table CaseProbe (v integer)"));
    IZDatabaseMetadata &meta = p.fresh();
    const TZDatabaseInfo info = meta.getDatabaseInfo();
    const MetadataFacts &facts = metadataFacts(GetParam().name);
    EXPECT_EQ(info.productName, facts.productName);
    EXPECT_FALSE(info.productVersion.isEmpty());
    EXPECT_EQ(info.identifierQuoteString, facts.quote);
    // The quote the information gives must open a name just as the engine's own quoting does.
    EXPECT_EQ(info.identifierQuoteString.left(1), engine->quote(QStringLiteral("x")).left(1));
    EXPECT_TRUE(info.isReservedWord(QStringLiteral("select"))) << info.reservedWords.size();
    EXPECT_FALSE(info.isReservedWord(QStringLiteral("caseprobe")));
    // An unquoted name is stored as the information says.
    EXPECT_EQ(int(info.storesUpperCaseIdentifiers) + int(info.storesLowerCaseIdentifiers)
                  + int(info.storesMixedCaseIdentifiers),
              1);
    // With neither the upper nor the lower case flag set, the name is expected just as it was
    // written.
    const QString expected = info.storesUpperCaseIdentifiers   ? QStringLiteral("CASEPROBE")
                             : info.storesLowerCaseIdentifiers ? QStringLiteral("caseprobe")
                                                               : QStringLiteral("CaseProbe");
    // The test lists the tables under % and picks the name out itself without regard to case. A
    // name stored in an unexpected case is thus still found and shown in the failure.
    EXPECT_EQ(answer(meta.getTables(p.cat, p.sch, QStringLiteral("%")), {QStringLiteral("TABLE_NAME")}, false)
                  .filter(QStringLiteral("caseprobe"), Qt::CaseInsensitive),
              QStringList{expected});
    if (const char *reason = cannot(GetParam().name, "MixedCaseNames"))
        std::cout << "[ cannot   ] MixedCaseNames: " << reason << "\n";
    else
        EXPECT_EQ(info.supportsMixedCaseIdentifiers, facts.mixedCaseNamesDiffer);
}

TEST_P(Conformance, CatalogsListTheSessionsOwn)
{
    Place p{*engine, conn};
    const QStringList catalogs = answer(conn->metadata().getCatalogs(), {QStringLiteral("TABLE_CAT")}, false);
    if (const char *reason = cannot(GetParam().name, "Catalogs")) {
        // Without catalogs the list must be empty, not hold a made-up entry.
        EXPECT_EQ(catalogs, QStringList());
        GTEST_SKIP() << reason;
    }
    const QString current = conn->currentCatalog();
    EXPECT_FALSE(current.isEmpty());
    EXPECT_TRUE(catalogs.contains(current)) << catalogs.join(u',').toStdString();
    // The engine's setup may name no catalog; then it is enough that the session's current one is
    // in the list.
    if (!p.cat.isEmpty())
        EXPECT_EQ(current, p.cat);
    // The primary key gives the table a key and an index, so the later questions about them
    // concern things that exist.
    exec(QStringLiteral("create table incat (v integer not null primary key)"));
    IZDatabaseMetadata &meta = p.fresh();
    EXPECT_EQ(answer(meta.getTables(current, p.sch, p.name("incat")), {QStringLiteral("TABLE_NAME")}),
              QStringList{QStringLiteral("incat")});
    // Another catalog holds none of the session's objects.
    const QString other = QStringLiteral("no_such_catalog");
    EXPECT_EQ(meta.getTables(other, p.sch, p.name("incat"))->rowCount(), 0);
    EXPECT_EQ(meta.getColumns(other, p.sch, p.name("incat"))->rowCount(), 0);
    EXPECT_EQ(meta.getIndexInfo(other, p.sch, p.name("incat"), false)->rowCount(), 0);
    EXPECT_EQ(meta.getPrimaryKeys(other, p.sch, p.name("incat"))->rowCount(), 0);
}

TEST_P(Conformance, ImportedKeysGiveTheirNamesAndActions)
{
    Place p{*engine, conn};
    exec(QStringLiteral("create table parent (id integer not null primary key)"));
    QString cascade = QStringLiteral(" on delete cascade"), setNull = QStringLiteral(" on delete set null");
    if (const char *reason = cannot(GetParam().name, "ReferentialActions")) {
        std::cout << "[ cannot   ] ReferentialActions: " << reason << "\n";
        // The clauses become empty text, so the same statement still creates both foreign keys,
        // only without delete actions. Their names and columns are compared on these engines too.
        cascade.clear();
        setNull.clear();
    }
    // The constraints are named so that FK_NAME can be predicted, and each has its own delete
    // action so that the two rules cannot be mixed up unseen.
    exec(QStringLiteral("create table child (a integer, b integer, "
                        "constraint fk_a foreign key (a) references parent (id)%1, "
                        "constraint fk_b foreign key (b) references parent (id)%2)")
             .arg(cascade, setNull));
    // The keys may come in any order. Each row begins with the foreign key's column, so sorting
    // puts a before b, as the expected list has them.
    EXPECT_EQ(sorted(answer(p.fresh().getImportedKeys(p.cat, p.sch, p.name("child")),
                            {QStringLiteral("FKCOLUMN_NAME"), QStringLiteral("PKTABLE_NAME"), QStringLiteral("FK_NAME"),
                             QStringLiteral("DELETE_RULE"), QStringLiteral("UPDATE_RULE")})),
              metadataFacts(GetParam().name).importedKeys);
}

} // namespace
