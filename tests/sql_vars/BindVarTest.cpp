/*
 * Checks how a variable manager stores typed bind variables and moves their values into and out of
 * statement parameters. The first tests need no database: they declare, rename-match, replace and
 * delete variables, and convert type and direction names. Others build bare parameter lists and
 * pass them to ProcessParamsPreRun, which fills them before a statement runs, or to
 * ProcessParamsPostRun, which stores what came back. The SqliteVars tests take the same path
 * through a real database and add variables filled from result columns and result sets shared
 * between a variable and another holder.
 */
#include "sql/vars/VarMgr.h"

#include "db/ZConnTypes.h"
#include "db/access/ZConnection.h"
#include "db/access/ZField.h"
#include "db/access/ZParams.h"
#include "db/access/ZQuery.h"
#include "tests/sql_vars/VarsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using VarsTest::errorOf;

// A declaration upper-cases the type text but keeps the letter case of the name. The start value
// does not follow from the field type alone: int64 and varchar2 both map to ftUnknown, yet one
// starts at "0" and the other empty. A variable named cursor, in any letter case, becomes a
// REFCURSOR whatever type was asked for.
TEST(BindVars, DeclarationsGiveTypeFieldTypeAndStartValue)
{
    const struct
    {
        const char *name, *type;
        const char *key, *typeText;
        TFieldType fieldType;
        const char *value;
    } cases[] = {
        {"n", "number", "n", "NUMBER", ftFloat, "0.0"},
        {"f", "Float", "f", "FLOAT", ftFloat, "0.0"},
        {"i", "integer", "i", "INTEGER", ftLargeint, "0"},
        {"i", "int", "i", "INT", ftLargeint, "0"},
        {"i", "bigint", "i", "BIGINT", ftLargeint, "0"},
        {"i", "int64", "i", "INT64", ftUnknown, "0"},
        {"s", "varchar2", "s", "VARCHAR2", ftUnknown, ""},
        {"s", "string", "s", "STRING", ftWideString, ""},
        {"c", "clob", "c", "CLOB", ftWideMemo, ""},
        {"c", "text", "c", "TEXT", ftWideMemo, ""},
        {"d", "date", "d", "DATE", ftDate, ""},
        {"t", "timestamp", "t", "TIMESTAMP", ftTimeStamp, ""},
        {"r", "refcursor", "r", "REFCURSOR", ftCursor, ""},
        {"cursor", "number", "cursor", "REFCURSOR", ftCursor, ""},      // the name decides
        {"CurSor", "varchar2", "CurSor", "REFCURSOR", ftCursor, ""},
        {"  ::x ", "number", "x", "NUMBER", ftFloat, "0.0"},          // blanks and leading colons go
    };
    for (const auto &c : cases) {
        // A new manager for each row makes the declared variable the first one, so both the
        // returned index and the lookup are 0.
        TVarManager vars;
        EXPECT_EQ(vars.AddBindVar(QString::fromUtf8(c.name), QString::fromUtf8(c.type), ptInput), 0);
        const TBindObj *var = vars.GetBindVarObjectByIndex(0);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->FName, QString::fromUtf8(c.key)) << c.name;
        EXPECT_EQ(var->FType, QString::fromUtf8(c.typeText)) << c.name << " " << c.type;
        EXPECT_EQ(var->FDataType, c.fieldType) << c.type;
        EXPECT_EQ(var->FValue, QString::fromUtf8(c.value)) << c.type;
        EXPECT_EQ(var->FParamType, ptInput);
    }
}

TEST(BindVars, NamesIgnoreColonsBlanksAndCase)
{
    TVarManager vars;
    vars.AddBindVar(QStringLiteral("amount"), QStringLiteral("number"), ptInput);
    // Blanks and the colon are stripped and case is ignored, so this reaches the variable declared
    // as amount. The direction argument counts only when the call has to create the variable; here
    // ptOutput is ignored.
    vars.SetBindVarValue(QStringLiteral(" :AMOUNT"), QStringLiteral("12.5"), ptOutput);
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("Amount")), QStringLiteral("12.5"));
    EXPECT_EQ(vars.GetBindVarType(QStringLiteral(":amount")), QStringLiteral("NUMBER"));
    EXPECT_EQ(vars.GetBindVarObjectByName(QStringLiteral("amount"))->FParamType, ptInput);   // direction kept

    // An undeclared name is declared as a string with the given direction.
    vars.SetBindVarValue(QStringLiteral(":msg"), QStringLiteral("hi"), ptOutput);
    const TBindObj *msg = vars.GetBindVarObjectByName(QStringLiteral("MSG"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->FType, QStringLiteral("STRING"));
    EXPECT_EQ(msg->FDataType, ftWideString);
    EXPECT_EQ(msg->FParamType, ptOutput);

    // An unknown name gives the same empty text as a declared variable without a value. To tell
    // the two apart, look the object up by name and test for null.
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("nothing")), QString());
    EXPECT_EQ(vars.GetBindVarType(QStringLiteral("nothing")), QString());
    EXPECT_EQ(vars.GetBindVarObjectByName(QStringLiteral("nothing")), nullptr);
    // Two variables exist, at 0 and 1, so 2 is the first index out of range. Both ends give null
    // rather than an error.
    EXPECT_EQ(vars.GetBindVarObjectByIndex(2), nullptr);
    EXPECT_EQ(vars.GetBindVarObjectByIndex(-1), nullptr);
}

TEST(BindVars, RedeclaringReplacesAndDeletingRemoves)
{
    TVarManager vars;
    vars.AddBindVar(QStringLiteral("a"), QStringLiteral("varchar2"), ptInput);
    vars.AddBindVar(QStringLiteral("b"), QStringLiteral("varchar2"), ptInput);
    vars.SetBindVarValue(QStringLiteral("a"), QStringLiteral("old"), ptInput);
    // Declaring a name again drops the old entry and appends a new one. With a at 0 and b at 1,
    // the new a lands at 1 and b moves down to 0, so indexes taken earlier no longer hold. The old
    // value is lost too, and the start value of the new type takes its place.
    EXPECT_EQ(vars.AddBindVar(QStringLiteral(":A"), QStringLiteral("number"), ptInputOutput), 1);
    EXPECT_EQ(vars.BindVarList.Count(), 2);
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("a")), QStringLiteral("0.0"));
    EXPECT_EQ(vars.GetBindVarObjectByIndex(0)->FName, QStringLiteral("b"));   // declaration order

    EXPECT_TRUE(vars.DeleteBindVar(QStringLiteral(":b")));
    // Deleting a name that was never declared also returns true, so the result does not tell
    // whether anything was removed.
    EXPECT_TRUE(vars.DeleteBindVar(QStringLiteral("never")));
    EXPECT_EQ(vars.BindVarList.Count(), 1);
    vars.ClearAllBindVars();
    EXPECT_EQ(vars.BindVarList.Count(), 0);
}

TEST(BindVars, FieldTypeAndDirectionNames)
{
    // The order matters: each name stands at the integer value of its TFieldType, and the loop
    // below uses the position as the type.
    const char *const names[] = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time",
        "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle",
        "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint", "ADT", "Array", "Reference", "DataSet",
        "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar",
        "WideMemo", "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended", "Connection",
        "Params", "Stream", "TimeStampOffset", "Object", "Single"};
    // Ties the table to the loop bound, so adding a name without adjusting the loop stops the
    // build.
    static_assert(std::size(names) == 52);
    for (int i = 0; i < 52; ++i) {
        EXPECT_EQ(TBindObj::GetDataTypeAsString(i), QString::fromLatin1(names[i]));
        // Each name reads back as its own type, but for the aliases that win.
        const QString upper = QString::fromLatin1(names[i]).toUpper();
        // Three names do not survive the round trip. String is written for type 1, for example,
        // but STRING reads back as ftWideString, so a type saved as text and loaded again can come
        // back as its wider relative.
        const TFieldType back = TBindObj::GetDataTypeFromString(upper);
        if (upper == u"STRING")
            EXPECT_EQ(back, ftWideString);
        else if (upper == u"INTEGER")
            EXPECT_EQ(back, ftLargeint);
        else if (upper == u"MEMO")
            EXPECT_EQ(back, ftWideMemo);
        else
            EXPECT_EQ(back, TFieldType(i)) << names[i];
    }
    // Turning a number into a name raises an error outside 0 to 51. The opposite way is lenient: a
    // type text that is not known gives ftUnknown.
    EXPECT_EQ(errorOf([] { TBindObj::GetDataTypeAsString(52); }), QStringLiteral("Unknown Field Type."));
    EXPECT_EQ(errorOf([] { TBindObj::GetDataTypeAsString(-1); }), QStringLiteral("Unknown Field Type."));
    EXPECT_EQ(TBindObj::GetDataTypeFromString(QStringLiteral("PLSQLString")), ftWideMemo);
    EXPECT_EQ(TBindObj::GetDataTypeFromString(QStringLiteral("BigDecimal")), ftUnknown);

    const struct
    {
        const char *text;
        TParamType type;
    } directions[] = {{"unknown", ptUnknown}, {"NONE", ptUnknown},   {"in", ptInput},
                      {"Input", ptInput},     {"out", ptOutput},     {"OUTPUT", ptOutput},
                      {"inout", ptInputOutput}, {"InputOutput", ptInputOutput},
                      {"result", ptResult},   {"RES", ptResult}};
    for (const auto &d : directions)
        EXPECT_EQ(TBindObj::GetParamTypeFromString(QString::fromLatin1(d.text)), d.type) << d.text;
    // Unlike type names, a direction that is not recognised raises an error, so input from a user
    // has to be prepared for it.
    EXPECT_EQ(errorOf([] { TBindObj::GetParamTypeFromString(QStringLiteral("sideways")); }),
              QStringLiteral("Invalid Parameter Type"));

    TBindObj var;
    const char *const written[] = {"Unknown", "In", "Out", "InOut", "Result"};
    // Relies on the directions being consecutive from 0 in the order of the written names.
    for (int i = ptUnknown; i <= ptResult; ++i) {
        var.FParamType = TParamType(i);
        EXPECT_EQ(var.ParamTypeAsString(), QString::fromLatin1(written[i]));
        // Clears the direction first, so that the check after the setter cannot pass on the value
        // left from the line above.
        var.FParamType = ptUnknown;
        var.SetParamTypeAsString(QString::fromLatin1(written[i]));
        EXPECT_EQ(var.FParamType, TParamType(i));
    }
}

// A parameter list as a statement's would be after its markers were read.
TZParams makeParams(const QStringList &names)
{
    TZParams params;
    params.setNames(names);
    return params;
}

// Each variable stands for one rule of the copy: a number, the null text, empty text, an unknown
// direction, an empty date, an output and a quoted marker. The parameter named free has no
// variable at all.
TEST(BindVars, PreRunCopiesValuesIntoParameters)
{
    TVarManager vars;
    vars.AddBindVar(QStringLiteral("n"), QStringLiteral("number"), ptInput);
    vars.AddBindVar(QStringLiteral("s"), QStringLiteral("string"), ptInput);
    vars.AddBindVar(QStringLiteral("e"), QStringLiteral("string"), ptInputOutput);
    // An unknown direction does not keep the value back: this variable is bound below just like an
    // input.
    vars.AddBindVar(QStringLiteral("m"), QStringLiteral("clob"), ptUnknown);
    vars.AddBindVar(QStringLiteral("d"), QStringLiteral("date"), ptInput);
    vars.AddBindVar(QStringLiteral("o"), QStringLiteral("string"), ptOutput);
    vars.AddBindVar(QStringLiteral("q"), QStringLiteral("string"), ptInput);
    vars.SetBindVarValue(QStringLiteral("n"), QStringLiteral("2.5"), ptInput);
    vars.SetBindVarValue(QStringLiteral("s"), QStringLiteral("[NULL]"), ptInput);
    // The variable is already declared as an output and stays one, so this text must not reach its
    // parameter.
    vars.SetBindVarValue(QStringLiteral("o"), QStringLiteral("ignored"), ptInput);
    vars.SetBindVarValue(QStringLiteral("q"), QStringLiteral("quoted"), ptInput);

    // The checks below go by position in this list, from n at 0 to free at 7.
    TZParams params = makeParams({"n", "s", "e", "m", "d", "o", "\"q\"", "free"});
    // The date variable has no value, so the copy has to remove this one; otherwise a value from
    // an earlier run would be sent again.
    params[4].setValue(QStringLiteral("stale"));
    // Set beforehand to show that a parameter without a matching variable keeps what it had.
    params[7].setValue(7);
    vars.ProcessParamsPreRun(params, QStringLiteral("[null]"));

    EXPECT_EQ(params[0].dataType(), ftFloat);
    EXPECT_DOUBLE_EQ(params[0].value().toDouble(), 2.5);
    EXPECT_TRUE(params[1].isBound() && params[1].isNull());          // the null text, any letter case
    EXPECT_EQ(params[2].paramType(), ptInputOutput);
    EXPECT_TRUE(params[2].isBound() && !params[2].isNull());          // the empty text for text types
    EXPECT_EQ(params[2].value().toString(), QString());
    EXPECT_EQ(params[3].dataType(), ftWideMemo);
    EXPECT_TRUE(params[3].isBound() && !params[3].isNull());
    EXPECT_FALSE(params[4].isBound());                                // no value for other types
    EXPECT_EQ(params[5].paramType(), ptOutput);                       // out: direction and type only
    EXPECT_FALSE(params[5].isBound());
    EXPECT_EQ(params[6].value().toString(), QStringLiteral("quoted"));  // "q" names q
    EXPECT_EQ(params[7].value().toInt(), 7);                           // no variable: untouched
    EXPECT_EQ(params[7].paramType(), ptUnknown);

    // Without a null text the text is a value like any other.
    TZParams again = makeParams({"s"});
    // The variable still holds the raw text, because the null text is interpreted during the copy
    // and not when the value is stored.
    vars.ProcessParamsPreRun(again, QString());
    EXPECT_EQ(again[0].value().toString(), QStringLiteral("[NULL]"));
}

// Output, input-output and result parameters are stored; plain inputs and those of unknown
// direction are skipped. Nothing was declared beforehand, so each variable is created here with
// the direction of its parameter. The quotes around Res are removed but its letter case stays.
TEST(BindVars, PostRunStoresOutputsUnderTheirNames)
{
    TVarManager vars;
    TZParams params = makeParams({"in1", "out1", "io1", "\"Res\"", "unk"});
    const TParamType directions[] = {ptInput, ptOutput, ptInputOutput, ptResult, ptUnknown};
    for (int i = 0; i < params.count(); ++i) {
        params[i].setParamType(directions[i]);
        // The value carries the position, so v3 in the expected list can only have come from the
        // fourth parameter.
        params[i].setValue(QStringLiteral("v%1").arg(i));
    }
    vars.ProcessParamsPostRun(params, nullptr);
    QStringList stored;
    for (int i = 0; i < vars.BindVarList.Count(); ++i)
        stored.append(vars.BindVarList.Object(i)->FName + u'=' + vars.BindVarList.Object(i)->FValue + u'/' +
                      vars.BindVarList.Object(i)->ParamTypeAsString());
    EXPECT_EQ(stored, (QStringList{"out1=v1/Out", "io1=v2/InOut", "Res=v3/Result"}));
}

TEST(BindVars, PostRunOfAProcedureCallNamesVariablesByPosition)
{
    // The call :r := p(:a, 'lit', :b) with a result: driver positions 0 (the
    // result), 1..3 the arguments.
    TSProcInfo call;
    // The result takes position 0 and shifts the arguments by one: entry i of ParamVarList belongs
    // to parameter i + 1. So :a receives v1 from P1, the literal lines up with P2, and :b with P3.
    call.HasResult = true;
    // Colons are stripped at both ends, which leaves r.
    call.ResultVarName = QStringLiteral("::r:");
    call.ParamVarList = QStringList{":a:", "'lit'", ":b"};
    // With call information given, these driver names are not used for the variables; the names
    // come from the call by position.
    TZParams params = makeParams({"RESULT", "P1", "P2", "P3"});
    const TParamType directions[] = {ptResult, ptOutput, ptInputOutput, ptInput};
    for (int i = 0; i < params.count(); ++i) {
        params[i].setParamType(directions[i]);
        params[i].setValue(QStringLiteral("v%1").arg(i));
    }
    TVarManager vars;
    vars.ProcessParamsPostRun(params, &call);
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("r")), QStringLiteral("v0"));
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("a")), QStringLiteral("v1"));
    EXPECT_EQ(vars.GetBindVarObjectByName(QStringLiteral("b")), nullptr);   // an in argument
    EXPECT_EQ(vars.BindVarList.Count(), 2);                                   // 'lit' is no variable

    // Only colons means that no name is left, and the result is then stored under FunctionResult.
    call.ResultVarName = QStringLiteral("::");
    vars.ProcessParamsPostRun(params, &call);
    EXPECT_EQ(vars.GetBindVarValue(QStringLiteral("FunctionResult")), QStringLiteral("v0"));

    // Position 2 belongs to the literal, which has no variable, and the dataset type still raises
    // the error.
    params[2].setDataType(ftDataSet);
    EXPECT_EQ(errorOf([&] { vars.ProcessParamsPostRun(params, &call); }),
              QStringLiteral("Dataset results are not currently supported."));
}

// A real SQLite database in a private folder.
class SqliteVars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own gives each test an empty database, so the same table name can be
        // created again. SQLite makes the file when it is first needed.
        dir = OLTest::makeTempDir();
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(QDir(dir).filePath(QStringLiteral("vars.db")));
        // Protocol and database have to be set before this call, since they decide what is opened.
        conn->connect();
    }

    std::shared_ptr<TZQuery> query(const QString &sql)
    {
        auto q = std::make_shared<TZQuery>();
        // The query gets a plain pointer and does not own the connection. That works because the
        // queries are locals of the test body and are gone before the fixture destroys conn.
        q->setConnection(conn.get());
        q->setSQL(sql);
        return q;
    }

    QString dir;
    std::unique_ptr<TZConnection> conn;
};

TEST_F(SqliteVars, BindValuesReachTheDatabaseAndNullTextIsNull)
{
    conn->executeDirect(QStringLiteral("create table t (n real, s text, e text, d text, v text)"));
    TVarManager vars;
    // The five variables follow the markers of the insert. Both e and d end up without text, and
    // the declared type decides what that means: an empty string for e, NULL for d, even though
    // column d is declared as text.
    vars.AddBindVar(QStringLiteral("n"), QStringLiteral("number"), ptInput);
    vars.AddBindVar(QStringLiteral("s"), QStringLiteral("varchar2"), ptInput);
    vars.AddBindVar(QStringLiteral("e"), QStringLiteral("string"), ptInput);
    vars.AddBindVar(QStringLiteral("d"), QStringLiteral("number"), ptInput);
    vars.AddBindVar(QStringLiteral("v"), QStringLiteral("varchar2"), ptInput);   // no field type of its own
    vars.SetBindVarValue(QStringLiteral("v"), QStringLiteral("hello"), ptInput);
    vars.SetBindVarValue(QStringLiteral("n"), QStringLiteral("1.25"), ptInput);
    vars.SetBindVarValue(QStringLiteral("s"), QStringLiteral("(Null)"), ptInput);
    // Replaces the start value "0.0" that a number gets when declared; without this line the row
    // would hold zero.
    vars.SetBindVarValue(QStringLiteral("d"), QString(), ptInput);

    auto insert = query(QStringLiteral("insert into t values (:n, :s, :e, :d, :v)"));
    // Belongs between setting the SQL, which creates the parameters from its markers, and running
    // it. The null text differs from the stored (Null) only in case and still matches.
    vars.ProcessParamsPreRun(insert->params(), QStringLiteral("(null)"));
    insert->execSQL();

    // The database itself evaluates the null tests and returns 1 or 0. Reading the columns as text
    // would not do, since NULL and the empty string can look alike there.
    auto select = query(QStringLiteral("select n, s is null, e, e is null, d is null, v from t"));
    select->open();
    ASSERT_EQ(select->recordCount(), 1);
    EXPECT_DOUBLE_EQ(select->field(0).value().toDouble(), 1.25);
    EXPECT_EQ(select->field(1).value().toInt(), 1);
    EXPECT_EQ(select->field(2).asString(), QString());
    EXPECT_EQ(select->field(3).value().toInt(), 0);   // the empty text, not NULL
    EXPECT_EQ(select->field(4).value().toInt(), 1);   // a number without a value is NULL
    EXPECT_EQ(select->field(5).asString(), QStringLiteral("hello"));
}

TEST_F(SqliteVars, ColumnVariablesTakeTheLastHeldRow)
{
    conn->executeDirect(QStringLiteral("create table t (id integer, name text)"));
    // Both %1 markers are replaced by the one argument, giving rows from (1, 'name1') to (5,
    // 'name5').
    for (int i = 1; i <= 5; ++i)
        conn->executeDirect(QStringLiteral("insert into t values (%1, 'name%1')").arg(i));

    TVarManager vars;
    // Maps a result column to the variable that receives its value. Columns are matched without
    // regard to case, so Name finds name, and id and ID below share one entry; this is why four
    // calls leave three.
    vars.AddScriptColVar(QStringLiteral("Name"), QStringLiteral("last_name"));
    vars.AddScriptColVar(QStringLiteral("id"), QStringLiteral("x"));
    vars.AddScriptColVar(QStringLiteral("ID"), QStringLiteral("last_id"));   // renames the variable
    vars.AddScriptColVar(QStringLiteral("missing"), QStringLiteral("m"));
    EXPECT_EQ(vars.ColVarList.Count(), 3);

    auto q = query(QStringLiteral("select id, name from t order by id"));
    q->open();
    // The driver may hold more rows than asked for, so the test reads the real count instead of
    // assuming 3.
    q->fetchUpTo(3);
    const int held = q->recordCount();
    // If all five rows were held, the last held row would also be the last of the table and the
    // test could not tell the two apart.
    ASSERT_LT(held, 5);
    // Values come from the last row already held, without fetching the rest. With three rows held
    // the template gives 3/name3.
    vars.FillPrompVarsFromColumns(q.get());
    EXPECT_EQ(q->recordCount(), held);        // nothing more was fetched
    EXPECT_EQ(vars.GetTemplateString(QStringLiteral("&last_id/&last_name")),
              QStringLiteral("%1/name%1").arg(held));
    // x lost its column when ID was mapped again, and the column for m does not exist in the
    // result, so neither variable is defined. The cache is searched by upper-case name.
    EXPECT_EQ(vars.VarCacheList.IndexOf(QStringLiteral("X")), -1);
    EXPECT_EQ(vars.VarCacheList.IndexOf(QStringLiteral("M")), -1);

    // An empty result defines nothing.
    TVarManager empty;
    empty.AddScriptColVar(QStringLiteral("id"), QStringLiteral("v"));
    auto none = query(QStringLiteral("select id from t where id < 0"));
    none->open();
    empty.FillPrompVarsFromColumns(none.get());
    empty.FillPrompVarsFromColumns(nullptr);
    EXPECT_EQ(empty.VarCacheList.Count(), 0);
}

TEST_F(SqliteVars, AResultSetOutlivesItsVariableWhileAGridHoldsIt)
{
    conn->executeDirect(QStringLiteral("create table t (id integer)"));
    conn->executeDirect(QStringLiteral("insert into t values (1), (2)"));
    TVarManager vars;
    auto cursor = query(QStringLiteral("select id from t"));
    cursor->open();
    // Observes the dataset without keeping it alive, so expired() tells exactly when the last
    // owner let go.
    std::weak_ptr<TZAbstractRODataset> watch = cursor;

    // The manager keeps a share of its own, which is what lets the test drop cursor further down.
    vars.SetBindVarDataSet(QStringLiteral(":rc"), cursor);   // undeclared: a REFCURSOR, out
    const TBindObj *rc = vars.GetBindVarObjectByName(QStringLiteral("rc"));
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->FType, QStringLiteral("REFCURSOR"));
    EXPECT_EQ(rc->FParamType, ptOutput);
    EXPECT_TRUE(vars.IsDataSetInBindList(cursor.get()));
    EXPECT_EQ(vars.GetBindVarDataSet(QStringLiteral("RC")), cursor);

    // Takes a second share, standing in for a grid that displays the rows.
    std::shared_ptr<TZAbstractRODataset> grid = vars.GetBindVarDataSet(QStringLiteral("rc"));
    cursor.reset();
    // Re-declaring replaces the variable and releases the manager's share. The test's own share is
    // gone already, so grid alone keeps the dataset alive.
    vars.AddBindVar(QStringLiteral("rc"), QStringLiteral("refcursor"), ptOutput);   // re-declared
    EXPECT_FALSE(vars.IsDataSetInBindList(grid.get()));
    ASSERT_FALSE(watch.expired());
    grid->first();
    EXPECT_EQ(grid->field(0).value().toInt(), 1);

    // Puts the dataset back to show that clearing all variables also gives up just the manager's
    // share.
    vars.SetBindVarDataSet(QStringLiteral("rc"), grid);
    vars.ClearAllBindVars();
    EXPECT_FALSE(watch.expired());
    grid.reset();
    EXPECT_TRUE(watch.expired());   // the last holder frees it

    auto other = query(QStringLiteral("select 1"));
    vars.SetBindVarDataSet(QStringLiteral("x"), other);
    auto replacement = query(QStringLiteral("select 2"));
    std::weak_ptr<TZAbstractRODataset> first = other;
    // After this the variable is the sole owner, so replacing its dataset must free the earlier
    // one at once.
    other.reset();
    vars.SetBindVarDataSet(QStringLiteral("x"), replacement);   // the earlier one is released
    EXPECT_TRUE(first.expired());
    // Null counts as not held, even while the list has variables in it.
    EXPECT_FALSE(vars.IsDataSetInBindList(nullptr));
}

} // namespace
