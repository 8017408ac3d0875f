// The fixture, the engines' facts and the table of what each engine cannot
// do, shared by the files of cases run on every engine.

#pragma once

#include "tests/support/TestEngines.h"

#include "db/access/ZReadOnlyQuery.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>

namespace conformance {

// The reason `engine` cannot do the case or value `name`, or nullptr when it
// can. A reason that begins "Known fault" is a fault of the driver still to mend.
const char *cannot(const char *engine, const std::string &name);

using ::cellText;

// The routines the procedure cases make, each empty where the engine has no
// such thing (the capability table says why), and the column types of the
// kinds only some engines have.
struct RoutineFacts
{
    // bump(step integer, in-out total decimal(18, 6), out note varchar(20)):
    // total becomes total + step, note 'added ' and step.
    QString inOut = {};
    // twice(x decimal(18, 6)), a function of x * 2 (a macro on DuckDB).
    QString function = {};
    // twice(x, y decimal(18, 6)) of (x + y) * 2 beside the function twice(x):
    // an overload, or a procedure with the output r where names of functions
    // and procedures are apart.
    QString overload = {};
    // series(n integer), a routine whose result is the rows i = 1 .. n (a
    // table macro on DuckDB), and a statement that reads them for n = %1.
    QString series = {};
    QString readSeries = {};
    // two_results(lim integer, in-out acc integer, out total integer): the
    // rows x <= lim of the table r (x), then a row 'second' (s); acc becomes
    // acc * 10 and total the sum of x.
    QString twoResults = {};
    // A procedure %1 of the input %2 and the output %3 (names quoted as
    // given) that sets %3 to %2 * 10.
    QString quoted = {};
    // Column types of booleans, UUIDs and intervals.
    QString boolean = {};
    QString uuid = {};
    QString interval = {};
};

// What each engine says for the same faults, and a statement that runs long
// enough to be stopped. A code of 0: the engine gives none.
struct EngineFacts
{
    QString longStatement;
    QString noColumnState;
    int noColumnCode;
    QString cancelState;
    int cancelCode;
    QString readOnlyState;
    int readOnlyCode;
    // The session's number, and a statement of another session that ends it (%1).
    QString sessionId = {};
    QString endSession = {};
    // Makes a procedure add_mul of two integer inputs a and b whose outputs
    // total and product are a + b and a * b; empty where the engine has none.
    QString procedure = {};
    // What a select of constants needs after them.
    QString fromDual = {};
    // The data set property that has the server send rows as they are read
    // instead of the whole result at once; empty where the driver has none.
    QString streaming = {};
    // The routines and kinds of the procedure and parameter cases.
    RoutineFacts routines = {};
};

const EngineFacts &facts(const std::string &engine);

// What each engine's metadata answers for the objects the metadata cases
// make, and where its system objects are.
struct MetadataFacts
{
    // The columns of table m, as "name DATA_TYPE TYPE_NAME COLUMN_SIZE
    // DECIMAL_DIGITS IS_NULLABLE" in lower case, and their defaults as given.
    QStringList columns;
    QStringList defaults;
    // A system table or view (made by `systemPrepare`), where it lives, and
    // its TABLE_TYPE.
    QStringList systemPrepare;
    QString systemCatalog, systemSchema, systemTable, systemType;
    QString productName;
    QString quote;
    // Names that differ only in case name different tables.
    bool mixedCaseNamesDiffer;
    // The foreign keys fk_a (on delete cascade) and fk_b (on delete set null)
    // of table child, as "column table name DELETE_RULE UPDATE_RULE", sorted.
    QStringList importedKeys;
};

const MetadataFacts &metadataFacts(const std::string &engine);

// Every file of cases adds its own TEST_P(Conformance, …); the engines are
// instantiated once, in ConformanceTest.cpp.
class Conformance : public TestEngineCase
{
protected:
    // The first column of every row of `sql`, as cellText gives it.
    QStringList column(const QString &sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.open();
        QStringList values;
        for (; !q.eof(); q.next())
            values.append(cellText(q.field(0).cell()));
        return values;
    }

    // The kind and the cellText of the first value `sql` gives.
    std::pair<TZCellKind, QString> firstValue(const QString &sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.open();
        if (q.eof()) {
            ADD_FAILURE() << "no row: " << sql.toStdString();
            return {TZCellKind::Null, QString()};
        }
        const TZCell cell = q.field(0).cell();
        return {cell.kind(), cellText(cell)};
    }
};

} // namespace conformance
