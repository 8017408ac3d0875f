/*
 * Feeds script statements as text to the parsers for ACCEPT, CONNECT, EXEC/CALL, VARIABLE/PRINT,
 * WHENEVER, FETCH, PAUSE and PROMPT, and compares what they return. The larger tests keep a local
 * table of statements with their expected fields and loop over it, streaming the statement into
 * each check so that a failing row can be told from the others. Failures are checked in two ways:
 * errorOf compares the message, and scriptErrorTypeOf the severity of the thrown EScriptError. The
 * tests share no state and can run in any order.
 */
#include "querytab/script/SessionCommands.h"
#include "querytab/script/ScriptError.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include "db/ZConnTypes.h"

#include <gtest/gtest.h>

namespace {

// Runs f and gives back the error type carried by the EScriptError it throws. Only that exception
// class is caught here; another one leaves this function and is reported by the test framework
// instead.
TScriptErrorType scriptErrorTypeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EScriptError &e) {
        return e.errorType();
    }
    // Reached only when f returned normally. ADD_FAILURE marks the test as failed but does not
    // stop it, so a value must still be returned. seWarning also differs from the seError that the
    // callers expect, so their own comparison fails as well.
    ADD_FAILURE() << "no EScriptError";
    return seWarning;
}

TEST(AcceptCommand, ClausesInAnyOrder)
{
    // The literals are UTF-16 and end in a zero unit, which is where QString::fromUtf16 stops when
    // it gets no length. A statement in this table therefore can't contain a zero character.
    struct Case { const char16_t *statement; const char16_t *name; const char16_t *prompt; const char16_t *value;
                  bool hide; bool noPrompt; };
    // Prompt and default keep their quotes, as in 'Enter x:' and 'a b', so code that uses them has
    // to remove the quotes itself. An unquoted prompt runs over several words until DEFAULT or
    // HIDE starts another clause: "PROMPT Enter the x DEFAULT 'a b'" gives "Enter the x". The
    // short forms ACC, DEF and NOPR count as the full words. A "--" comment ends at the line
    // break, so the DEFAULT on the next line is still read.
    const Case cases[] = {
        {u"ACCEPT x", u"x", u"", u"", false, false},
        {u"ACCEPT x DEFAULT 5 PROMPT 'Enter x:' HIDE", u"x", u"'Enter x:'", u"5", true, false},
        {u"ACCEPT x HIDE PROMPT Enter the x DEFAULT 'a b'", u"x", u"Enter the x", u"'a b'", true, false},
        {u"ACC x PROMPT \"Which one?\" DEF 7", u"x", u"\"Which one?\"", u"7", false, false},
        {u"ACCEPT x DEFAULT 3 NOPR", u"x", u"", u"3", false, true},
        // NOPROMPT ends the default value but not the prompt text.
        {u"ACCEPT x PROMPT Go on NOPROMPT", u"x", u"Go on NOPROMPT", u"", false, true},
        {u"ACCEPT x /* c */ PROMPT 'p' -- more\n DEFAULT d", u"x", u"'p'", u"d", false, false},
        // The name itself is never a clause.
        {u"ACCEPT hide PROMPT 'p'", u"hide", u"'p'", u"", false, false},
    };
    for (const Case &c : cases) {
        const TAcceptCommand a = ParseAcceptCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(a.Name, QString::fromUtf16(c.name)) << at;
        EXPECT_EQ(a.PromptText, QString::fromUtf16(c.prompt)) << at;
        EXPECT_EQ(a.DefaultValue, QString::fromUtf16(c.value)) << at;
        EXPECT_EQ(a.Hide, c.hide) << at;
        EXPECT_EQ(a.NoPrompt, c.noPrompt) << at;
    }
    EXPECT_EQ(errorOf([] { ParseAcceptCommand(QStringLiteral("ACCEPT")); }), QStringLiteral("Incomplete Accept command:"));
    // The x stands inside a comment, so the statement has no variable name and fails just as a
    // bare ACCEPT does.
    EXPECT_EQ(scriptErrorTypeOf([] { ParseAcceptCommand(QStringLiteral("ACCEPT -- x")); }), seError);
    EXPECT_EQ(AcceptCanceledText(), QStringLiteral("User canceled Accept command:"));
}

// Unlike ACCEPT, this parser strips both kinds of quotes, and blanks inside them stay part of the
// value. Neither part is required: a bare CONN gives two empty strings and no error, so the caller
// has to handle an empty key.
TEST(ConnectCommand, KeyAndPasswordWithoutQuotes)
{
    const TConnectCommand c = ParseConnectCommand(QStringLiteral("CONNECT \"My Server\" 'pw x' /* no */"));
    EXPECT_EQ(c.LoginKey, QStringLiteral("My Server"));
    EXPECT_EQ(c.Password, QStringLiteral("pw x"));
    const TConnectCommand bare = ParseConnectCommand(QStringLiteral("CONN"));
    EXPECT_TRUE(bare.LoginKey.isEmpty());
    EXPECT_TRUE(bare.Password.isEmpty());
}

TEST(ExecCommand, NameResultVariableAndArguments)
{
    struct Case { const char16_t *statement; const char16_t *name; const char16_t *result; QStringList params; };
    // An argument that is one whole literal loses its quotes and its doubled quotes become single,
    // so 'it''s' gives it's and ' x ' keeps its blanks. With a name in front, as in x => '=', the
    // text stays as written. An empty place between two commas counts as an argument, while p()
    // gives no arguments at all. The result variable loses its colon, but the argument :x keeps
    // it.
    const Case cases[] = {
        {u"EXEC :r = pkg.p(1, 'a,b', :x)", u"pkg.p", u"r", {"1", "a,b", ":x"}},
        {u"CALL p", u"p", u"", {}},
        {u"EXECUTE p()", u"p", u"", {}},
        // An "=" inside the arguments belongs to them.
        {u"EXEC p('a=b', 'c')", u"p", u"", {"a=b", "c"}},
        {u"EXEC p(x => '=', y)", u"p", u"", {"x => '='", "y"}},
        {u"EXEC \"odd=name\"(1)", u"\"odd=name\"", u"", {"1"}},
        {u"EXEC r = p( ' x ' ,  , 'it''s')", u"p", u"r", {" x ", "", "it's"}},
        {u"EXEC /* c */ p(1) -- tail", u"p", u"", {"1"}},
    };
    for (const Case &c : cases) {
        TSProcInfo info;
        // Set to true beforehand so that the check below proves the parser resets it. It ends up
        // false even for "EXEC :r = ...", where the variable is found in ResultVarName instead.
        info.HasResult = true;
        ParseExecCommand(QString::fromUtf16(c.statement), false, info);
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(info.ProcName, QString::fromUtf16(c.name)) << at;
        EXPECT_EQ(info.ResultVarName, QString::fromUtf16(c.result)) << at;
        EXPECT_EQ(info.ParamVarList, c.params) << at;
        // There is one value slot for each argument, the empty ones included, so both lists can be
        // walked with one index.
        EXPECT_EQ(info.ParamVarValues.size(), c.params.size()) << at;
        EXPECT_FALSE(info.HasResult) << at;
        EXPECT_FALSE(info.ReturnsDataSet) << at;
    }
    TSProcInfo rows;
    ParseExecCommand(QStringLiteral("EXECR p(1)"), true, rows);
    // ReturnsDataSet follows the flag passed in by the caller; the loop above passes false and
    // gets false.
    EXPECT_TRUE(rows.ReturnsDataSet);
    // What comes before or after the name doesn't replace it: a result variable with nothing
    // behind the "=", or an argument list alone, is still an error.
    for (const char *statement : {"EXEC", "EXEC :r =", "CALL (1, 2)"}) {
        TSProcInfo info;
        EXPECT_EQ(errorOf([&] { ParseExecCommand(QString::fromUtf8(statement), false, info); }),
                  QStringLiteral("Stored procedure name not found in EXEC/CALL statement."))
            << statement;
    }
}

TEST(VariableCommand, DeclarationsAssignmentsAndListings)
{
    struct Case { const char16_t *statement; TVariableAction action; TParamType direction; const char16_t *name;
                  const char16_t *type; const char16_t *value; };
    // The words before the first "=" decide the action. A name alone shows the variable, a name
    // with a type declares it, and an "=" adds or sets a value, so "n NUMBER = 5" is
    // vaDeclareAndSet and "n = 'x'" is vaSetValue. A leading IN, OUT, INOUT or RES is taken as the
    // direction and not as the name; without one the direction is ptInput. Values lose their
    // quotes, but names and types keep the case they were typed in.
    const Case cases[] = {
        {u"VARIABLE n NUMBER = 5", vaDeclareAndSet, ptInput, u"n", u"NUMBER", u"5"},
        {u"VARIABLE n = 'x'", vaSetValue, ptInput, u"n", u"", u"x"},
        {u"VAR n='a = b'", vaSetValue, ptInput, u"n", u"", u"a = b"},
        {u"VARIABLE OUT r VARCHAR2", vaDeclare, ptOutput, u"r", u"VARCHAR2", u""},
        {u"variable inout r number = 1", vaDeclareAndSet, ptInputOutput, u"r", u"number", u"1"},
        {u"VARIABLE RES f NUMBER", vaDeclare, ptResult, u"f", u"NUMBER", u""},
        {u"VARIABLE IN x", vaShowOne, ptInput, u"x", u"", u""},
        {u"VARIABLE CLEARALL", vaClearAll, ptInput, u"CLEARALL", u"", u""},
        {u"var clearall", vaClearAll, ptInput, u"clearall", u"", u""},
        {u"PRINT :n", vaShowOne, ptInput, u"n", u"", u""},
        {u"PRINT", vaShowAll, ptInput, u"", u"", u""},
        {u"VARIABLE -- nothing", vaShowAll, ptInput, u"", u"", u""},
        {u"VARIABLE INPUT", vaShowOne, ptInput, u"INPUT", u"", u""},   // no blank after IN: a name
    };
    for (const Case &c : cases) {
        const TVariableCommand v = ParseVariableCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(v.Action, c.action) << at;
        EXPECT_EQ(v.Direction, c.direction) << at;
        EXPECT_EQ(v.Name, QString::fromUtf16(c.name)) << at;
        EXPECT_EQ(v.TypeName, QString::fromUtf16(c.type)) << at;
        EXPECT_EQ(v.Value, QString::fromUtf16(c.value)) << at;
    }
    // Three words before the "=" are too many unless the first is a direction: "inout r number =
    // 1" passes above, "a b c = d" does not. An "=" without a name in front fails too.
    for (const char *statement : {"VARIABLE a b c = d", "VARIABLE = 5", "VARIABLE a b c", "PRINT a b c d"}) {
        EXPECT_EQ(errorOf([&] { ParseVariableCommand(QString::fromUtf8(statement)); }),
                  QStringLiteral("Badly formed var statement."))
            << statement;
    }
}

TEST(VariableCommand, TextViewLines)
{
    // Not read again, but it lives until the end of the test and so covers both BindVarTimeLine
    // calls, whose expected text has the month first and a twelve-hour clock.
    UsFormatSettings us;
    EXPECT_EQ(BindVarTimeLine(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9))),
              QStringLiteral("-- 12/31/2026 11:05:09 pm"));
    // Hour 0 is written as 12 am, and month, day and hour are padded to two digits.
    EXPECT_EQ(BindVarTimeLine(QDateTime(QDate(2026, 1, 2), QTime(0, 7, 0))),
              QStringLiteral("-- 01/02/2026 12:07:00 am"));
    // The type name is put in upper case here, since the parser hands it on as typed. The list
    // form below differs only in the colon after the name.
    EXPECT_EQ(BindVarLine(QStringLiteral("n"), QStringLiteral("number"), QStringLiteral("5")),
              QStringLiteral("n NUMBER = 5"));
    EXPECT_EQ(BindVarListLine(QStringLiteral("n"), QStringLiteral("number"), QStringLiteral("5")),
              QStringLiteral("n: NUMBER = 5"));
    EXPECT_EQ(BindVarNotDeclaredText(QStringLiteral("q")), QStringLiteral("Bind var \"q\" has not been declared."));
    EXPECT_EQ(NoBindVarsDeclaredText(), QStringLiteral("No bind variables have been declared."));
}

TEST(WheneverCommand, SqlErrorContinueOrExit)
{
    EXPECT_EQ(ParseWheneverCommand(QStringLiteral("WHENEVER SQLERROR CONTINUE")), waContinue);
    // Words after the third are not checked, so "none" here and SQL.SQLCODE below change nothing.
    EXPECT_EQ(ParseWheneverCommand(QStringLiteral("whenever sqlerror continue none")), waContinue);
    EXPECT_EQ(ParseWheneverCommand(QStringLiteral("WHENEVER SQLERROR EXIT")), waExit);
    EXPECT_EQ(ParseWheneverCommand(QStringLiteral("WHENEVER SQLERROR EXIT SQL.SQLCODE")), waExit);
    // A condition other than SQLERROR is no error. It gives waNone, which callers must tell apart
    // from waContinue.
    EXPECT_EQ(ParseWheneverCommand(QStringLiteral("WHENEVER OSERROR CONTINUE")), waNone);
    EXPECT_EQ(errorOf([] { ParseWheneverCommand(QStringLiteral("WHENEVER SQLERROR")); }),
              QStringLiteral("WHENEVER statement should have at least three parts:"));
    EXPECT_EQ(scriptErrorTypeOf([] { ParseWheneverCommand(QStringLiteral("WHENEVER")); }), seError);
}

TEST(FetchCommand, WhatToFetch)
{
    struct Case { const char16_t *statement; TFetchKind kind; int count; bool only; };
    // Count is -1 for ALL and 0 where no number applies, so Kind has to be looked at before Count
    // is used. An unknown word such as "more" gives fkNothing and does not throw.
    const Case cases[] = {
        {u"FETCH ALL", fkAll, -1, false},
        {u"FETCH all only", fkAll, -1, true},
        {u"FETCH 500", fkCount, 500, false},
        {u"FETCH 20 ONLY", fkCount, 20, true},
        {u"FETCH NEXTRS", fkNextResultSet, 0, false},
        {u"fetch nextds", fkNextResultSet, 0, false},
        {u"FETCH more", fkNothing, 0, false},
    };
    for (const Case &c : cases) {
        const TFetchCommand f = ParseFetchCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(f.Kind, c.kind) << at;
        EXPECT_EQ(f.Count, c.count) << at;
        EXPECT_EQ(f.Only, c.only) << at;
    }
    EXPECT_EQ(errorOf([] { ParseFetchCommand(QStringLiteral("FETCH")); }), QStringLiteral("Incomplete fetch command:"));
    // A trailing blank doesn't count as a word, so this is as incomplete as FETCH alone.
    EXPECT_EQ(scriptErrorTypeOf([] { ParseFetchCommand(QStringLiteral("FETCH ")); }), seError);
}

// Both functions cut at the first white space, which may be a line break. Without any, the whole
// statement comes back, so PAUSE yields its own keyword. PromptText removes one closing semicolon
// and no more: "a;;" becomes "a;".
TEST(PromptCommands, TextAfterTheFirstBlank)
{
    EXPECT_EQ(PauseText(QStringLiteral("PAUSE  Press OK to go on ")), QStringLiteral("Press OK to go on"));
    EXPECT_EQ(PauseText(QStringLiteral("PAUSE")), QStringLiteral("PAUSE"));
    EXPECT_EQ(PromptText(QStringLiteral("PROMPT Loading rows;")), QStringLiteral("Loading rows"));
    EXPECT_EQ(PromptText(QStringLiteral("PROMPT a;;")), QStringLiteral("a;"));
    EXPECT_EQ(PromptText(QStringLiteral("PROMPT\nnext line")), QStringLiteral("next line"));
    EXPECT_EQ(PromptText(QStringLiteral("PROMPT;")), QStringLiteral("PROMPT"));
    EXPECT_EQ(UserCanceledScriptText(), QStringLiteral("User canceled script."));
}

} // namespace
