/*
 * Runs TVarManager through the steps a statement takes: a scan fills VarList with the references
 * that still need an answer, the answers are put in, and MakeAfterText writes the replaced text.
 * Constants, definitions and script arguments must be in place before the scan, because a name
 * already known gets no VarList entry. The remaining tests cover those sources one by one, along
 * with GetTemplateString, which replaces references without a scan or a prompt. Every test or
 * table row builds its own manager, so no definition leaks from one to the next.
 */
#include "sql/vars/VarMgr.h"

#include "core/text/ConvertUtils.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/sql_vars/VarsTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using VarsTest::errorOf;

// Uses FName, the spelling in the statement, rather than the upper-case list key, so a row can
// check spelling, order, repeats and the "&&" mark together.
QStringList varListNames(const TVarManager &vars)
{
    QStringList names;
    for (int i = 0; i < vars.VarList.Count(); ++i) {
        const TVarObj *var = vars.VarList.Object(i);
        names.append((var->FDouble ? QStringLiteral("&&") : QStringLiteral("&")) + var->FName);
    }
    return names;
}

// One statement through the tab's steps: scan, the prompts answered through
// the dialog service, replacement.
struct SubstCase
{
    const char *text;
    // Split at the first "=" only, so a value may itself contain that sign.
    QStringList defined;      // "name=value" defined before the run
    QStringList varList;      // VarList after the scan
    QStringList prompts;      // the input boxes shown, in order
    // Must not be longer than prompts, since the loop that queues the answers reads prompts at the
    // same index.
    QStringList answers;      // one per prompt
    const char *after;        // AfterText
    QStringList definedAfter; // "NAME=value" of VarCacheList afterwards
};

// Keys come out in upper case and in string order, not in order of definition: "10" sorts before
// "2". Expected lists have to be written that way.
QStringList cacheContents(const TVarManager &vars)
{
    QStringList out;
    for (int i = 0; i < vars.VarCacheList.Count(); ++i)
        out.append(vars.VarCacheList.Key(i) + u'=' + vars.VarCacheList.Object(i)->FValue);
    return out;
}

TEST(Substitution, StatementsPromptAndReplaceAsTheTabRunsThem)
{
    // A repeated "&x" gets two VarList entries but one input box, as answerPrompts asks once per
    // name. After "&&x" a later "&x" gets no entry, while "&x" followed by "&&x" keeps both, and
    // the answer is then defined because one of the two is double. One dot after a name ends it
    // and is swallowed: with the answer "out", "&abc.txt" gives "outtxt" and "&abc..txt" gives
    // "out.txt".
    const SubstCase cases[] = {
        {"select '&x' from t", {}, {"&x"}, {"x"}, {"42"}, "select '42' from t", {}},
        {"select &x from t -- &y", {}, {"&x"}, {"x"}, {"1"}, "select 1 from t -- &y", {}},
        {"select &x from t /* &y */", {}, {"&x"}, {"x"}, {"1"}, "select 1 from t /* &y */", {}},
        {"select &x, &x from t", {}, {"&x", "&x"}, {"x"}, {"7"}, "select 7, 7 from t", {}},
        {"select &&x, &&X from t", {}, {"&&x"}, {"x"}, {"7"}, "select 7, 7 from t", {"X=7"}},
        {"select &x, &&x from t", {}, {"&x", "&&x"}, {"x"}, {"5"}, "select 5, 5 from t", {"X=5"}},
        {"select &&x, &x from t", {}, {"&&x"}, {"x"}, {"5"}, "select 5, 5 from t", {"X=5"}},
        {"spool &abc.txt", {}, {"&abc"}, {"abc"}, {"out"}, "spool outtxt", {}},
        {"spool &abc..txt", {}, {"&abc"}, {"abc"}, {"out"}, "spool out.txt", {}},
        {"a & b && c", {}, {}, {}, {}, "a & b && c", {}},
        {"select \\&x from t", {}, {}, {}, {}, "select \\&x from t", {}},
        {"select &y, &x from t", {"y=10"}, {"&x"}, {"x"}, {"2"}, "select 10, 2 from t", {"Y=10"}},
        {"select &&y from t", {"Y=10"}, {}, {}, {}, "select 10 from t", {"Y=10"}},
        {"select &tab from &GTabCaption", {}, {"&tab"}, {"tab"}, {"t"}, "select t from Query 1", {}},
        {"select &a, &b, &a from t", {}, {"&a", "&b", "&a"}, {"a", "b"}, {"1", "2"}, "select 1, 2, 1 from t", {}},
    };
    for (const SubstCase &c : cases) {
        SCOPED_TRACE(c.text);
        TVarManager vars;
        // Has to come before the scan: the row with "&GTabCaption" expects the caption "Query 1"
        // in the result and no prompt for that name.
        vars.UpdateVarConsts(QStringLiteral("Query 1"), QString(), QString());
        for (const QString &pair : c.defined)
            vars.AddCacheVar(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        vars.MakeVarsFromScript(QString::fromUtf8(c.text));
        EXPECT_EQ(varListNames(vars), c.varList);

        // Created per row and before answerPrompts, which gets its input boxes answered from the
        // replies queued here.
        OLTest::ScriptedDialogs dialogs;
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            dialogs.AnswerInput(c.answers.at(i), c.prompts.at(i));
        // A failed ASSERT leaves the whole test, so later rows do not run. Replacement needs the
        // values that answerPrompts stores in the VarList entries.
        ASSERT_TRUE(VarsTest::answerPrompts(vars));
        EXPECT_EQ(dialogs.Asked().size(), c.prompts.size());

        vars.MakeAfterText();
        EXPECT_EQ(vars.AfterText, QString::fromUtf8(c.after));
        EXPECT_EQ(cacheContents(vars), c.definedAfter);
    }
}

TEST(Substitution, NeedsVarsFollowsTheReferencesFound)
{
    TVarManager vars;
    vars.MakeVarsFromScript(QStringLiteral("select 1"));
    EXPECT_FALSE(vars.NeedsVars);
    vars.AddCacheVar(QStringLiteral("x"), QStringLiteral("1"));
    // Scans again with the same manager, so the flag must follow the latest text and not stay at
    // the false of the first scan.
    vars.MakeVarsFromScript(QStringLiteral("select &x"));
    EXPECT_TRUE(vars.NeedsVars);            // a defined name still needs replacing
    EXPECT_TRUE(vars.VarList.IsEmpty());    // but prompts nothing
    EXPECT_EQ(vars.BeforeText, QStringLiteral("select &x"));
}

TEST(Substitution, AddScriptVarRefusesConstantsAndDefinedNames)
{
    TVarManager vars;
    vars.UpdateVarConsts(QStringLiteral("Q"), QString(), QString());
    vars.AddCacheVar(QStringLiteral("d"), QStringLiteral("1"));
    // Both refusals ignore letter case: "gymd" meets the constant GYMD and "D" meets the defined
    // "d".
    EXPECT_FALSE(vars.AddScriptVar(QStringLiteral("gymd"), false, 1));
    EXPECT_FALSE(vars.AddScriptVar(QStringLiteral("D"), false, 1));
    EXPECT_TRUE(vars.AddScriptVar(QStringLiteral("n"), true, 1));
    // True does not mean that an entry was added: "N" finds the double "n" already listed, and the
    // count stays at 1.
    EXPECT_TRUE(vars.AddScriptVar(QStringLiteral("N"), false, 5));   // "&&n" prompts once per statement
    EXPECT_EQ(vars.VarList.Count(), 1);
    EXPECT_EQ(vars.VarList.Key(0), QStringLiteral("N"));
}

TEST(Substitution, ABackslashedReferenceBecomesPlainAfterTheTabsReplacement)
{
    TVarManager vars;
    vars.MakeVarsFromScript(QStringLiteral("select 'A\\&B' from t"));
    EXPECT_TRUE(vars.VarList.IsEmpty());
    // The scan leaves the backslash in BeforeText, so the text still reads 'A\&B' until the
    // replacement below turns it into 'A&B'.
    QString statement = vars.BeforeText;
    statement.replace(QStringLiteral("\\&"), QStringLiteral("&"));   // what the tab does next
    EXPECT_EQ(statement, QStringLiteral("select 'A&B' from t"));
}

TEST(Substitution, CancellingThePromptStopsBeforeReplacement)
{
    TVarManager vars;
    vars.MakeVarsFromScript(QStringLiteral("select &x, &y"));
    OLTest::ScriptedDialogs dialogs;
    // answerPrompts returns false at the first cancelled box, so "y" is never asked.
    dialogs.CancelInput(QStringLiteral("x"));
    EXPECT_FALSE(VarsTest::answerPrompts(vars));
    EXPECT_EQ(vars.VarCacheList.Count(), 0);
}

TEST(Substitution, AReferenceNothingFillsRaises)
{
    TVarManager vars;
    // No scan comes first: GetTemplateString looks the name up itself and raises when neither a
    // constant nor a definition has it.
    EXPECT_EQ(errorOf([&] { vars.GetTemplateString(QStringLiteral("out_&nothing.csv")); }),
              QStringLiteral("Var parse error - Var not found."));
    vars.BeforeText = QStringLiteral("select &x");   // not scanned: VarList has no entry
    EXPECT_EQ(errorOf([&] { vars.MakeAfterText(); }), QStringLiteral("Var parse error - Var not found."));
    EXPECT_EQ(errorOf([&] { vars.MakeVarsFromScript(QStringLiteral("select 'x")); }),
              QStringLiteral("Unterminated single quote string literal."));
}

TEST(Substitution, ConstantsDescribeTheTabAndTheTime)
{
    TVarManager vars;
    // A fixed time makes the time constants comparable: 5 March 2024, 07:08:09 gives GYMD
    // "20240305" and GIsoTimeStamp "20240305T070809".
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    vars.UpdateVarConsts(QStringLiteral("Sales"), QStringLiteral("/home/u/sql/report.v2.sql"),
                         QStringLiteral("/home/u/work.ows"), now);
    const struct
    {
        const char *name;
        QString value;
    } expected[] = {
        {"GTabCaption", "Sales"},
        {"GTabFileNameFull", "/home/u/sql/report.v2.sql"},
        {"GTabFileName", "report.v2.sql"},
        {"GTabFileNameNoExt", "report.v2"},
        {"GTabFilePath", "/home/u/sql"},
        {"GWsFileNameFull", "/home/u/work.ows"},
        {"GWsFileName", "work.ows"},
        {"GWsFileNameNoExt", "work"},
        {"GWsFilePath", "/home/u"},
        {"GYMD", "20240305"},
        {"GIsoTimeStamp", "20240305T070809"},
        {"GTimeStamp", ExpandFileNameTemplate(QStringLiteral("%TS%"), now)},
    };
    // Ties the table to the full set of constants: one added to UpdateVarConsts needs a row here
    // as well.
    EXPECT_EQ(vars.ConstVarList.Count(), int(std::size(expected)));
    for (const auto &e : expected) {
        const TVarObj *var = vars.ConstVarList.Find(QString::fromLatin1(e.name));
        ASSERT_NE(var, nullptr) << e.name;
        EXPECT_EQ(var->FValue, e.value) << e.name;
        EXPECT_TRUE(var->FIsConst && var->FDouble) << e.name;
        // Templates see them too, in any letter case.
        EXPECT_EQ(vars.GetTemplateString(QStringLiteral("[&") + QString::fromLatin1(e.name).toLower() + u']'),
                  u'[' + e.value + u']')
            << e.name;
    }
    // Keeps the GTimeStamp row meaningful, as two empty strings would also compare equal.
    EXPECT_FALSE(ExpandFileNameTemplate(QStringLiteral("%TS%"), now).isEmpty());

    // An unsaved tab and no workspace: the file constants are empty; a second
    // call replaces the values.
    vars.UpdateVarConsts(QStringLiteral("Query 2"), QString(), QString(), now);
    EXPECT_EQ(vars.ConstVarList.Count(), int(std::size(expected)));
    // The three file constants are known but empty, so they vanish between the bars instead of
    // raising.
    EXPECT_EQ(vars.GetTemplateString(QStringLiteral("&GTabCaption|&GTabFileName|&GTabFilePath|&GWsFileNameFull")),
              QStringLiteral("Query 2|||"));
}

TEST(Substitution, FileNameConstantsSplitAtSlashesOnly)
{
    // The path ends before the last slash, except that a file in the root keeps "/". The extension
    // starts at the last dot, so ".hidden" has an empty name without extension. A colon or
    // backslash is an ordinary character of the name.
    const struct
    {
        const char *file;
        const char *name, *noExt, *path;
    } cases[] = {
        {"/r.sql", "r.sql", "r", "/"},
        {"r.sql", "r.sql", "r", ""},
        {"/d/a:b\\c.sql", "a:b\\c.sql", "a:b\\c", "/d"},
        {"/d/.hidden", ".hidden", "", "/d"},
        {"/d/noext", "noext", "noext", "/d"},
    };
    for (const auto &c : cases) {
        TVarManager vars;
        vars.UpdateVarConsts(QString(), QString::fromUtf8(c.file), QString());
        EXPECT_EQ(vars.GetTemplateString(QStringLiteral("&GTabFileName|&GTabFileNameNoExt|&GTabFilePath")),
                  QString::fromUtf8(c.name) + u'|' + QString::fromUtf8(c.noExt) + u'|' + QString::fromUtf8(c.path))
            << c.file;
    }
    TVarManager vars;
    // QChar(0) puts a real null character inside the path. The call raises and leaves no constants
    // at all, not even the caption.
    EXPECT_EQ(errorOf([&] { vars.UpdateVarConsts(QString(), QStringLiteral("/a") + QChar(0) + u'b', QString()); }),
              QStringLiteral("Invalid characters in path"));
    EXPECT_EQ(vars.ConstVarList.Count(), 0);
}

TEST(Substitution, TemplatesUseConstantsAndDefinedVariablesOnly)
{
    TVarManager vars;
    vars.UpdateVarConsts(QStringLiteral("T"), QString(), QString(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    vars.AddCacheVar(QStringLiteral("region"), QStringLiteral("north"));
    vars.MakeVarsFromScript(QStringLiteral("select &prompted"));
    // Even with a value filled in, a VarList entry is not seen by templates, which is what the
    // last check relies on.
    vars.VarList.Object(0)->FValue = QStringLiteral("p");
    // The dot after "region" is needed because an underscore can belong to a name; without it the
    // reference would be "region_". Of the two dots before "csv" the first is swallowed and the
    // second stays.
    EXPECT_EQ(vars.GetTemplateString(QStringLiteral("&region._&GYMD..csv")), QStringLiteral("north_20240102.csv"));
    EXPECT_EQ(errorOf([&] { vars.GetTemplateString(QStringLiteral("&prompted")); }),
              QStringLiteral("Var parse error - Var not found."));
}

TEST(Define, StatementsDefineOrRefuse)
{
    // Only the first "=" separates name and value. Enclosing double quotes are removed and doubled
    // ones inside become single, so four quotes in a row give one. A closing semicolon and
    // comments are not part of the value. Without "=" nothing is defined and nothing is raised.
    const struct
    {
        const char *statement;
        const char *name;    // null: nothing defined
        const char *value;
    } cases[] = {
        {"define x = 5", "x", "5"},
        {"DEFINE  x=5 ;", "x", "5"},
        {"def x = abc def", "x", "abc def"},
        {"define x = 'quoted'", "x", "'quoted'"},               // single quotes stay
        {"define x = \"a \"\"b\"\" c\"", "x", "a \"b\" c"},
        {"define x = \"\"", "x", ""},
        {"define x = \"\"\"\"", "x", "\""},
        {"define x = a\"\"b", "x", "a\"b"},
        {"define /* c */ x = 1 -- note", "x", "1"},
        {"define x", nullptr, nullptr},
        {"define", nullptr, nullptr},
        {"define x = a = b", "x", "a = b"},
    };
    for (const auto &c : cases) {
        TVarManager vars;
        EXPECT_EQ(errorOf([&] { vars.Define(QString::fromUtf8(c.statement)); }), QString()) << c.statement;
        if (!c.name) {
            EXPECT_EQ(vars.VarCacheList.Count(), 0) << c.statement;
            continue;
        }
        // Stops the test before Key(0) and Object(0) are read from an empty list.
        ASSERT_EQ(vars.VarCacheList.Count(), 1) << c.statement;
        EXPECT_EQ(vars.VarCacheList.Key(0), QString::fromUtf8(c.name).toUpper());
        // The key is upper case for lookup, while FName keeps the spelling of the statement.
        EXPECT_EQ(vars.VarCacheList.Object(0)->FName, QString::fromUtf8(c.name));
        EXPECT_EQ(vars.VarCacheList.Object(0)->FValue, QString::fromUtf8(c.value)) << c.statement;
    }

    TVarManager vars;
    // An "=" with no name before it raises, unlike a bare "define".
    EXPECT_EQ(errorOf([&] { vars.Define(QStringLiteral("define = 5")); }), QStringLiteral("Badly formed define statement."));
}

TEST(Define, AColonValueCopiesABindVariable)
{
    TVarManager vars;
    vars.AddBindVar(QStringLiteral("b"), QStringLiteral("varchar2"), ptInput);
    // The bind variable was added as "b" and is found here as ":b", so the leading colon is
    // optional.
    vars.SetBindVarValue(QStringLiteral(":b"), QStringLiteral("from bind"), ptInput);
    vars.Define(QStringLiteral("define x = :b"));
    vars.Define(QStringLiteral("define y = :missing"));
    vars.Define(QStringLiteral("define z = \":b\""));   // quoted: the text itself
    // An unknown bind variable defines "y" as an empty string, hence the two adjacent bars; had
    // "y" stayed undefined, the template would raise.
    EXPECT_EQ(vars.GetTemplateString(QStringLiteral("&x|&y|&z")), QStringLiteral("from bind||:b"));
}

TEST(Define, RedefiningReplacesAndUndefineRemovesOneName)
{
    TVarManager vars;
    vars.Define(QStringLiteral("define a = 1"));
    vars.Define(QStringLiteral("define A = 2"));
    vars.Define(QStringLiteral("define b = 3"));
    EXPECT_EQ(cacheContents(vars), (QStringList{"A=2", "B=3"}));
    vars.Undefine(QStringLiteral("undefine a b"));   // only the first name
    EXPECT_EQ(cacheContents(vars), (QStringList{"B=3"}));
    // An unknown name, or none at all, changes nothing and raises nothing.
    vars.Undefine(QStringLiteral("undefine nothing"));
    vars.Undefine(QStringLiteral("undefine"));
    vars.Undefine(QStringLiteral("undefine b;"));
    EXPECT_EQ(vars.VarCacheList.Count(), 0);
}

TEST(ScriptArguments, AreSplitAtBlanksWithQuotedRunsWhole)
{
    // Words are numbered from 1 and the numbers become the names. Only the first 14 are defined:
    // of the 16 words in the last row, 15 and 16 are dropped without an error.
    const struct
    {
        const char *line;
        QStringList defined;   // "NAME=value" in list order
    } cases[] = {
        {"/tmp/out.csv 2024-01-01", {"1=/tmp/out.csv", "2=2024-01-01"}},
        {"\"a b\" 'c d' e", {"1=a b", "2=c d", "3=e"}},
        {"\"\" second", {"2=second"}},                          // an empty word keeps its number
        {"\"say \"\"hi\"\"\"", {"1=say \"hi\""}},
        {"", {}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
         {"1=1", "10=10", "11=11", "12=12", "13=13", "14=14", "2=2", "3=3", "4=4", "5=5", "6=6", "7=7", "8=8",
          "9=9"}},
    };
    for (const auto &c : cases) {
        TVarManager vars;
        vars.ArgsDefine(QString::fromUtf8(c.line));
        EXPECT_EQ(cacheContents(vars), c.defined) << c.line;
    }
    TVarManager vars;
    EXPECT_FALSE(errorOf([&] { vars.ArgsDefine(QStringLiteral("\"open")); }).isEmpty());
}

TEST(ScriptArguments, AreGoneAfterTheScriptEnds)
{
    TVarManager vars;
    vars.AddCacheVar(QStringLiteral("keep"), QStringLiteral("k"));
    // ArgsUndefine removes number names whether or not ArgsDefine made them: "20" goes although it
    // was added by hand, while "21" and "keep" stay.
    vars.AddCacheVar(QStringLiteral("20"), QStringLiteral("old"));
    vars.AddCacheVar(QStringLiteral("21"), QStringLiteral("stays"));
    vars.ArgsDefine(QStringLiteral("a b"));
    vars.MakeVarsFromScript(QStringLiteral("select '&1', '&2'"));
    EXPECT_TRUE(vars.VarList.IsEmpty());
    vars.MakeAfterText();
    EXPECT_EQ(vars.AfterText, QStringLiteral("select 'a', 'b'"));

    vars.ArgsUndefine();
    EXPECT_EQ(cacheContents(vars), (QStringList{"21=stays", "KEEP=k"}));
    vars.MakeVarsFromScript(QStringLiteral("select '&1'"));
    EXPECT_EQ(varListNames(vars), QStringList{"&1"});   // prompts again
}

} // namespace
