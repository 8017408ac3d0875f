// The names and statements the SQL builder pastes, run on every engine: for
// tables and views whose names are reserved words, mixed case, hold blanks,
// quotes, dots or letters outside ASCII, the object's caption (with and
// without its schema) and its columns as the panel shows them make a select,
// a sample insert and a sample update that run and touch exactly the columns
// and rows picked.

#include "tests/support/TestEngines.h"

#include "db/IdentifierRules.h"
#include "db/ZDBStruct.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZQuery.h"
#include "querytab/sqlbuilder/SBObjectList.h"
#include "querytab/sqlbuilder/SQLBuilderTexts.h"
#include "tests/db_access/EditingHelpers.h"

#include <gtest/gtest.h>

namespace {

// The columns of the table under test, as created (raw names).
const QStringList columnNames = {
    QStringLiteral("Order Date"), QStringLiteral("from"),  QStringLiteral("a\"b"),  QStringLiteral("x`y"),
    QStringLiteral("x.y"),        QStringLiteral("naïve"), QStringLiteral("MixedCase"), QStringLiteral("UPPER"),
    QStringLiteral("lower"),      QStringLiteral("1st"),   QStringLiteral("$x"),    QStringLiteral("名前"),
    QStringLiteral("ab"),         QStringLiteral("a b"),   QStringLiteral("\"q\""),  QStringLiteral("`r`"),
    QStringLiteral("_X"),         QStringLiteral("__"),
    // Words one engine or another reserves.
    QStringLiteral("user"), QStringLiteral("value"), QStringLiteral("key"), QStringLiteral("limit"),
    QStringLiteral("offset"), QStringLiteral("window"), QStringLiteral("range"), QStringLiteral("rows"),
    QStringLiteral("left"), QStringLiteral("current_date"), QStringLiteral("position"), QStringLiteral("type"),
    QStringLiteral("timestamp"), QStringLiteral("true"), QStringLiteral("end"), QStringLiteral("begin"),
    QStringLiteral("desc"), QStringLiteral("if"), QStringLiteral("do"), QStringLiteral("returning"),
    QStringLiteral("natural"), QStringLiteral("cast"), QStringLiteral("collate"), QStringLiteral("glob"),
    QStringLiteral("regexp"), QStringLiteral("match"), QStringLiteral("plan"), QStringLiteral("char"),
    QStringLiteral("qualify"), QStringLiteral("pivot"), QStringLiteral("similar"), QStringLiteral("ilike"),
    QStringLiteral("div"), QStringLiteral("mod"), QStringLiteral("xor"), QStringLiteral("both"),
};

// Keeps two ways of writing a name apart: quoted() is the test's own and sets up and reads back
// the tables, naming() uses the builder's rules. A mistake in those rules therefore cannot hide
// itself in the checks.
class BuilderStatements : public TestEngineCase
{
protected:
    // `name` in the engine's quotes, a quote inside doubled.
    QString quoted(const QString &name) const
    {
        // Quoting an empty name leaves just the quotes, and the first of them is the engine's
        // quote character. With a double quote, a"b becomes "a""b"; an engine that uses another
        // character leaves the inner quote as it is.
        const QChar q = engine->quote(QString()).front();
        return q + QString(name).replace(q, QString(q) + q) + q;
    }

    TSBNaming naming(const TIdentifierRules &rules) const
    {
        TSBNaming n;
        n.MySQL = QLatin1String(GetParam().name) == QLatin1String("mysql");
        n.Firebird = QLatin1String(GetParam().name) == QLatin1String("firebird");
        // The rules are copied into the callback, so the naming does not depend on the caller's
        // object. Names are taken as stored and keep their case; both callbacks are the same here
        // because the statements have to reach the real tables.
        n.Quote = [rules](const QString &AName, TIdentifierKind) { return rules.QuoteStoredName(AName, ccUnchanged); };
        n.QuoteUnchanged = n.Quote;
        return n;
    }

    // Every value of `sql`'s rows, cells joined by "|".
    QStringList rows(const QString &sql)
    {
        return OLTest::readRows(*conn, sql, [](const TZField &f) { return cellText(f.cell()); });
    }

    // Runs `sql` (the builder's text without its closing ";") with its
    // parameters, in order, set to `values`; the number of rows changed.
    qint64 run(const QString &sql, const QVariantList &values)
    {
        TZQuery q;
        q.setConnection(conn.get());
        // The line breaks are converted first and the closing ";" is then the last character,
        // which chopped removes. A text that does not end in ";" would lose a character of the
        // statement.
        q.setSQL(ToEditorLineBreak(sql, QStringLiteral("\n")).chopped(1));
        // A marker that the scanner splits or misses shows up as a wrong count. The check does not
        // stop the function, so the loop below tests both lengths before it takes a parameter.
        EXPECT_EQ(q.params().count(), values.size()) << sql.toStdString();
        for (int i = 0; i < values.size() && i < q.params().count(); ++i)
            q.params()[i].setValue(values.at(i));
        return q.execSQL();
    }
};

TEST_P(BuilderStatements, StatementsOfAwkwardNamesRunAndTouchWhatWasPicked)
{
    // All columns are integers, so one row of different numbers is enough to tell which column
    // each value reached.
    QStringList definitions;
    for (const QString &c : columnNames)
        definitions.append(quoted(c) + QStringLiteral(" int"));
    const QStringList tables = {QStringLiteral("select"), QStringLiteral("Mixed Name.x")};
    for (const QString &t : tables)
        exec(QStringLiteral("create table %1%2 (%3)").arg(engine->place(), quoted(t), definitions.join(u',')));
    // The view takes all columns of the table named "select" and has a quote in its own name, so
    // its caption needs doubling where the engine quotes with that character.
    exec(QStringLiteral("create view %1%2 as select * from %1%3")
             .arg(engine->place(), quoted(QStringLiteral("v\"q")), quoted(tables.first())));

    const TIdentifierRules rules = TIdentifierRules::FromDatabaseInfo(conn->databaseInfo());
    const TSBNaming names = naming(rules);
    TSBObjectList objects;
    objects.LoadTables(*conn->metadata().getTables(engine->catalog(), engine->schema(), QString()), zolTables,
                       names);

    // Records which objects the loop really reached. Without the comparison at the end, a list
    // that lacks the tables would pass with nothing tested.
    QStringList seen;
    for (int row = 0; row < objects.Count(); ++row) {
        const TSchemaObject *object = objects.At(row);
        // The list holds whatever else the engine reports for this place, so everything but the
        // two tables and the view is passed over.
        if (!tables.contains(object->ObjNameRaw) && object->ObjNameRaw != QLatin1String("v\"q"))
            continue;
        seen.append(object->ObjNameRaw);
        // Asks with the raw name and the catalog and schema the list stored; the quoted form would
        // not be found as a name.
        const auto columns = conn->metadata().getColumns(object->Catalog, object->Schema, object->ObjNameRaw);
        QStringList shown;
        for (int r = 0; r < columns->rowCount(); ++r)
            shown.append(rules.QuoteStoredName(columns->text(r, QStringLiteral("COLUMN_NAME")), ccUnchanged));
        // Stops the test on a difference, since the checks below pair the shown columns with
        // values by position.
        ASSERT_EQ(shown.size(), columnNames.size()) << object->ObjNameRaw.toStdString();
        QStringList aliased;
        for (const QString &c : shown)
            aliased.append(QStringLiteral("e.") + c);
        const bool view = object->ObjNameRaw == QLatin1String("v\"q");
        // The view shows the first table's rows.
        const QString base = engine->place() + quoted(view ? tables.first() : object->ObjNameRaw);

        // Both captions must lead to the same object. The rows are deleted at the start of each
        // pass, so every select below can expect exactly one row.
        for (const bool useSchema : {false, true}) {
            const QString caption = objects.Caption(row, names, useSchema);
            SCOPED_TRACE(caption.toStdString());
            exec(QStringLiteral("delete from %1").arg(base));
            // The values carry the column's position: the column at index 3 gets 103 on insert and
            // 203 on update. Swapped or missed columns therefore change the text that is compared.
            QVariantList first, second;
            for (int i = 0; i < shown.size(); ++i) {
                first.append(100 + i);
                second.append(200 + i);
            }
            QStringList firstTexts, secondTexts;
            for (int i = 0; i < shown.size(); ++i) {
                firstTexts.append(QString::number(100 + i));
                secondTexts.append(QString::number(200 + i));
            }
            if (!view) {
                EXPECT_EQ(run(InsertStatementText(shown, caption), first), 1);
            } else {
                // A view's row is put into its base table by position, in the order the columns
                // were created. The selects below then read it through the view's caption.
                exec(QStringLiteral("insert into %1 values (%2)").arg(base, firstTexts.join(u',')));
            }
            EXPECT_EQ(rows(SelectStatementText(shown, caption, QString()).chopped(1)),
                      QStringList{firstTexts.join(u'|')});
            EXPECT_EQ(rows(SelectStatementText(aliased, caption, QStringLiteral("e")).chopped(1)),
                      QStringList{firstTexts.join(u'|')});
            // A query of one selected column takes its alias from the
            // column's name as shown, with an alias in use and without.
            for (int i = 0; i < shown.size(); ++i) {
                for (const QString &c : {shown.at(i), aliased.at(i)}) {
                    // For the column "x.y" the dot is inside the quotes and the alias must stay
                    // empty; for e."x.y" it must be e. Splitting at the wrong dot would put half a
                    // name behind the table and the select would fail.
                    const QString select = SelectStatementText({c}, caption, AliasOfColumnName(c, rules.QuoteDelim));
                    EXPECT_EQ(rows(select.chopped(1)), QStringList{firstTexts.at(i)}) << select.toStdString();
                }
            }
            if (!view) {
                // The builder's where line cannot run, so a condition that is true for the single
                // row takes its place. The ";" stays, because run cuts off the last character.
                const QString update =
                    UpdateStatementText(shown, caption).replace(QStringLiteral("where ...;"),
                                                                QStringLiteral("where 1 = 1;"));
                EXPECT_EQ(run(update, second), 1);
                // Read through the base name and with all columns, so that the check uses neither
                // the caption nor the column names the builder wrote.
                EXPECT_EQ(rows(QStringLiteral("select * from %1").arg(base)), QStringList{secondTexts.join(u'|')});
            }
        }
    }
    // The list's own order is no concern here, so the names are sorted before they are compared.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Mixed Name.x"), QStringLiteral("select"), QStringLiteral("v\"q")}));
}

// Tables whose names differ only in letter case, where the engine tells
// them apart: each shows its own columns and key, and its statements reach it.
TEST_P(BuilderStatements, TablesWhoseNamesDifferInCaseShowTheirOwnColumns)
{
    // The column names are left unquoted, so the engine may store them in another case; only the
    // table names are quoted.
    exec(QStringLiteral("create table %1%2 (lower_id int primary key, a int)").arg(engine->place(), quoted("emp")));
    try {
        exec(QStringLiteral("create table %1%2 (upper_id int primary key, b int, c int)")
                 .arg(engine->place(), quoted("EMP")));
    } catch (const EZDatabaseError &) {
        // An engine that takes both names for one table refuses the second create, and there is
        // nothing left to compare.
        GTEST_SKIP() << "The engine's table names are the same in any letter case.";
    }
    const TIdentifierRules rules = TIdentifierRules::FromDatabaseInfo(conn->databaseInfo());
    TSBObjectList objects;
    objects.LoadTables(*conn->metadata().getTables(engine->catalog(), engine->schema(), QString()), zolTables,
                       naming(rules));
    QStringList seen;
    for (int row = 0; row < objects.Count(); ++row) {
        const TSchemaObject *object = objects.At(row);
        // Ignoring case picks up both tables; which of the two a row stands for is decided from
        // its exact raw name further down.
        if (object->ObjNameRaw.compare(QLatin1String("emp"), Qt::CaseInsensitive) != 0)
            continue;
        seen.append(object->ObjNameRaw);
        TDBTableInfo table(object->Catalog, object->Schema, object->ObjNameRaw);
        table.LoadFromDB(*conn, toPrimaryKey);
        QStringList columns;
        // The key text is added to the name, so lower_id becomes "lower_idP1" and a plain column
        // stays as it is. One comparison then covers the names, their order and the key.
        for (int c = 0; c < table.ColCount(); ++c)
            columns.append(table.Column(c).Name + table.Column(c).GetPKOrdAsString());
        const bool upper = object->ObjNameRaw == QLatin1String("EMP");
        QStringList expected = upper ? QStringList{"upper_id", "b", "c"} : QStringList{"lower_id", "a"};
        // Turns each name into the case in which the engine keeps unquoted names, which is how the
        // metadata reports it.
        for (QString &c : expected)
            c = engine->stored(c);
        expected.first() += QStringLiteral("P1");
        EXPECT_EQ(columns, expected) << object->ObjNameRaw.toStdString();
        const QString caption = objects.Caption(row, naming(rules), false);
        // Each table must still be empty when its turn comes. If the insert for the first had gone
        // to the other one, the second round would count 1 here.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1").arg(caption)), QStringList{QStringLiteral("0")});
        // The last two characters are the "P1" added above. Only the key is given a value; the
        // other columns may stay null.
        EXPECT_EQ(run(InsertStatementText({rules.QuoteStoredName(columns.first().chopped(2), ccUnchanged)}, caption),
                      {QVariant(7)}),
                  1);
        // Looks for the 7 under the test's own quoting of the raw name, so the row is known to be
        // in this very table and not in its namesake.
        EXPECT_EQ(rows(QStringLiteral("select %1 from %2%3")
                           .arg(quoted(columns.first().chopped(2)), engine->place(), quoted(object->ObjNameRaw))),
                  QStringList{QStringLiteral("7")});
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("EMP"), QStringLiteral("emp")}));
}

// Every test of the class runs once for each engine the list returns, with the engine's name at
// the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, BuilderStatements, ::testing::ValuesIn(testEngines()),
                         [](const ::testing::TestParamInfo<TestEngineEntry> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
