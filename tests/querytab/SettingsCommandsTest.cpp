/*
 * Checks the parsers for SET, SPOOL, TTITLE, COLUMN and CLEAR, which turn one statement into a
 * small result struct without carrying anything out. Most tests loop over a table of statements
 * and add the statement to the failure text. Much of what they pin down is the border between
 * words that are accepted, words that are passed over and words that raise an error, including how
 * far a keyword may be shortened. SPOOL also takes the directories it needs as arguments, so the
 * expected paths don't depend on where the tests run.
 */
#include "querytab/script/SettingsCommands.h"
#include "querytab/script/ScriptError.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Short forms are accepted only down to a certain length, which differs by option: DEF and
// SERVEROUT are known, but SCA, ECH, SERVER and BINDPROMP are not. An option that isn't recognised
// is no error but becomes soDatabase, so shortening a keyword further would take statements away
// from the database.
TEST(SetCommand, OptionsTheTabKnows)
{
    struct Case { const char16_t *statement; TSetOption option; bool on; int number; };
    // On and Number hold false and -1 where they don't apply. Number is also -1 when the word
    // isn't a number, as in "SET ARRAYSIZE many", so the caller must treat -1 as no usable value.
    // For soDatabase nothing is interpreted: "SET ECH ON" leaves On false.
    const Case cases[] = {
        {u"SET SCAN OFF", soScanForVars, false, -1},
        {u"SET DEF on", soScanForVars, true, -1},
        {u"set define OFF", soScanForVars, false, -1},
        {u"SET BINDPROMPT ON", soBindPrompting, true, -1},
        {u"SET BINDPROMP ON", soDatabase, false, -1},
        {u"SET ARRAYSIZE 50", soArraySize, false, 50},
        {u"SET ARRAYSIZE many", soArraySize, false, -1},
        {u"SET ECHO ON", soEcho, true, -1},
        {u"SET BIND OFF", soBinding, false, -1},
        {u"SET HEAD OFF", soHeading, false, -1},
        {u"SET FEED ON", soFeedback, true, -1},
        {u"SET EMBEDDED ON", soEmbedded, true, -1},
        {u"SET RECORDLIM 100", soRecordLimit, false, 100},
        {u"SET RECORDLIMIT abc", soRecordLimit, false, -1},
        {u"SET ERRORS OFF", soErrors, false, -1},
        {u"SET SERVEROUT ON", soServerOutput, true, -1},
        {u"SET NOSEP ON", soNoSeparators, true, -1},
        {u"SET TRANSPOSE ON", soTransposed, true, -1},
        // Options of the database's own go there.
        {u"SET SCA OFF", soDatabase, false, -1},
        {u"SET ROLE admin", soDatabase, false, -1},
        {u"SET search_path TO x", soDatabase, false, -1},
        {u"SET SERVER ON", soDatabase, false, -1},
        {u"SET ECH ON", soDatabase, false, -1},
    };
    for (const Case &c : cases) {
        const TSetCommand s = ParseSetCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(s.Option, c.option) << at;
        EXPECT_EQ(s.On, c.on) << at;
        EXPECT_EQ(s.Number, c.number) << at;
    }
    // A switch the tab knows must be followed by ON or OFF. Another word, or none at all, throws,
    // unlike a bad number, which is let through as -1.
    EXPECT_EQ(errorOf([] { ParseSetCommand(QStringLiteral("SET ECHO maybe")); }),
              QStringLiteral("Unhandled SET statement:"));
    EXPECT_EQ(errorOf([] { ParseSetCommand(QStringLiteral("SET HEADING")); }),
              QStringLiteral("Unhandled SET statement:"));
}

TEST(SetCommand, EncodingsByName)
{
    // The name comes back in upper case however it was typed, so later comparisons can rely on one
    // spelling.
    EXPECT_EQ(ParseSetCommand(QStringLiteral("SET ENCODING utf-8")).EncodingName, QStringLiteral("UTF-8"));
    EXPECT_EQ(ParseSetCommand(QStringLiteral("SET ENCODING ansi")).EncodingName, QStringLiteral("ANSI"));
    // A name with blanks is written in quotes.
    EXPECT_EQ(ParseSetCommand(QStringLiteral("SET ENCODING 'utf-8 with bom'")).EncodingName,
              QStringLiteral("UTF-8 WITH BOM"));
    // Double quotes serve as well as single ones.
    EXPECT_EQ(ParseSetCommand(QStringLiteral("SET ENCODING \"utf-16le\"")).Option, soEncoding);
    EXPECT_EQ(ParseSetCommand(QStringLiteral("SET ENCODING UTF-16LE")).EncodingName, QStringLiteral("UTF-16LE"));
    // The message names the encoding as the script wrote it.
    EXPECT_EQ(errorOf([] { ParseSetCommand(QStringLiteral("SET ENCODING foo")); }),
              QStringLiteral("Encoding foo not found."));
}

TEST(SpoolCommand, FileNamesAndModes)
{
    // Base for relative names when the default directory is empty; the rows with a default
    // directory never use it.
    const QString cwd = QStringLiteral("/home/me");
    struct Case { const char16_t *statement; const char16_t *defaultDir; bool close; const char16_t *file;
                  TSpoolMode mode; };
    // A name without an extension gets .lst, and one with an extension keeps it. Relative names
    // are joined to the directory with exactly one slash, whether or not it ends in one, and ".."
    // is left in the path unresolved. An absolute name ignores the directory. The words OFF, OUT
    // and TEXT close the spool and leave the file name empty, but only without quotes: 'off' is a
    // file, off.lst. The mode is smReplace unless a mode word or its short form follows.
    const Case cases[] = {
        {u"SPOOL report", u"/var/spool/me", false, u"/var/spool/me/report.lst", smReplace},
        {u"SPOOL report APPEND", u"/var/spool/me/", false, u"/var/spool/me/report.lst", smAppend},
        {u"SPOOL out.txt CRE", u"/var/spool/me", false, u"/var/spool/me/out.txt", smCreate},
        {u"SPOOL report REP", u"", false, u"/home/me/report.lst", smReplace},
        {u"SPOOL 'my out' APP", u"", false, u"/home/me/my out.lst", smAppend},
        {u"SPOOL /tmp/x.log", u"/var/spool/me", false, u"/tmp/x.log", smReplace},
        {u"SPOOL sub/x", u"/var/spool/me", false, u"/var/spool/me/sub/x.lst", smReplace},
        {u"SPOOL OFF", u"/var/spool/me", true, u"", smReplace},
        {u"spool Report", u"/var/spool/me", false, u"/var/spool/me/Report.lst", smReplace},
        {u"SPOOL out", u"/var/spool/me", true, u"", smReplace},
        {u"SPOOL OUT", u"/var/spool/me", true, u"", smReplace},
        {u"SPOOL text", u"/var/spool/me", true, u"", smReplace},
        // An unquoted name with "/", "." or "-" is one word, up to the end.
        {u"SPOOL /tmp/out/e2.lst;", u"/var/spool/me", false, u"/tmp/out/e2.lst", smReplace},
        {u"SPOOL /tmp/my-report.v2.txt APPEND;", u"", false, u"/tmp/my-report.v2.txt", smAppend},
        {u"SPOOL ../runs/a--b*c.log", u"/var/spool/me", false, u"/var/spool/me/../runs/a--b*c.log", smReplace},
        {u"SPOOL 'it''s.lst' -- note", u"", false, u"/home/me/it's.lst", smReplace},
        {u"SPOOL \"/tmp/a b\" /* c */ CREATE", u"", false, u"/tmp/a b.lst", smCreate},
        {u"SPOOL 'off'", u"", false, u"/home/me/off.lst", smReplace},
    };
    for (const Case &c : cases) {
        // Both directories are handed over on each call, the default first and the working
        // directory second; swapping them would still compile, since both are strings.
        const TSpoolCommand s = ParseSpoolCommand(QString::fromUtf16(c.statement), QString::fromUtf16(c.defaultDir), cwd);
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(s.Close, c.close) << at;
        EXPECT_EQ(s.FileName, QString::fromUtf16(c.file)) << at;
        EXPECT_EQ(s.Mode, c.mode) << at;
    }
}

// There are two kinds of failure. "Incomplete" means that no name was found, and quotes with
// nothing between them count as no name. "Badly formed" means that something is left over: a
// second word that isn't a mode, a word after the mode or after OFF, or text touching a closing
// quote as in 'a'b.lst. A quote that is never closed has a message of its own.
TEST(SpoolCommand, NameThatCannotBeTakenWholeIsAnError)
{
    // A name that would be cut short, or no name at all, never opens a file
    // of some other name (before, "SPOOL" alone opened a hidden ".lst").
    expectStatementErrors([](const QString &s) { ParseSpoolCommand(s, QString(), QStringLiteral("/home/me")); },
                          {
                              {u"SPOOL", u"Incomplete SPOOL command:"},
                              {u"SPOOL;", u"Incomplete SPOOL command:"},
                              {u"SPOOL -- nothing", u"Incomplete SPOOL command:"},
                              {u"SPOOL ''", u"Incomplete SPOOL command:"},
                              {u"SPOOL my report", u"Badly formed SPOOL command:"},
                              {u"SPOOL report maybe", u"Badly formed SPOOL command:"},
                              {u"SPOOL a.lst APPEND more", u"Badly formed SPOOL command:"},
                              {u"SPOOL it's.lst", u"Badly formed SPOOL command:"},
                              {u"SPOOL 'a'b.lst", u"Badly formed SPOOL command:"},
                              {u"SPOOL OFF now", u"Badly formed SPOOL command:"},
                              {u"SPOOL 'open", u"Unterminated single-quoted string"},
                          });
}

// OFF is told by an empty Alignment and not by an empty Title, because "TTITLE 'x' OFF" still
// returns x. In all other rows Alignment is one of the full words LEFT, CENTER or RIGHT, with LEFT
// used when none is given.
TEST(TTitleCommand, AlignmentAndTitle)
{
    struct Case { const char16_t *statement; const char16_t *title; const char16_t *alignment; };
    // FORMAT, COL and TAB each use up the word after them, so 999, 10 and 3 don't become the
    // title. In "SKIP 2 'x'" the 2 is passed over in the same way. ON and BOLD are passed over
    // alone.
    const Case cases[] = {
        {u"TTITLE 'Sales'", u"Sales", u"LEFT"},
        {u"TTITLE CENTER 'Monthly sales'", u"Monthly sales", u"CENTER"},
        {u"TTITLE CE Sales", u"Sales", u"CENTER"},
        {u"TTITLE R Sales", u"Sales", u"RIGHT"},
        {u"TTITLE LEFT a b", u"b", u"LEFT"},             // the last plain word wins
        {u"TTITLE OFF", u"", u""},
        {u"TTITLE 'x' OFF", u"x", u""},
        {u"TTITLE ON BOLD 'x'", u"x", u"LEFT"},
        {u"TTITLE FORMAT 999 COL 10 TAB 3 'x'", u"x", u"LEFT"},
        {u"TTITLE SKIP 2 'x'", u"x", u"LEFT"},
        {u"TTITLE SKIP title", u"title", u"LEFT"},       // SKIP passes over numbers only
        {u"TTITLE S Report", u"Report", u"LEFT"},
    };
    for (const Case &c : cases) {
        const TTTitleCommand t = ParseTTitleCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(t.Title, QString::fromUtf16(c.title)) << at;
        EXPECT_EQ(t.Alignment, QString::fromUtf16(c.alignment)) << at;
    }
}

// Words tells how many words of the statement a clause covers, its keyword included, and so where
// the next clause begins. A quoted text is one word: HEADING "Nice one" covers 2. If the count
// were wrong, the parser's next clause would start on a value or miss a keyword.
TEST(ColumnCommand, WordsEachClauseTakes)
{
    using C = TColumnClause;
    struct Case { const char16_t *statement; QList<TColumnClause> clauses; };
    // Quotes stay on HEADING and NULL values but are removed from FORMAT. A value clause at the
    // end of the statement still has Words 2, with an empty Value. For LOOKUP, Value holds the
    // text from the column name to the end of the statement, later clauses included, while Words
    // covers just its own part: 4 for keyword, table, key and value, 6 with SortByValue and
    // DIALOG. An incomplete LOOKUP covers only its keyword, 1.
    const Case cases[] = {
        {u"COLUMN x HEADING 'Nice'", {C{ccHeading, "'Nice'", 2}}},
        {u"COL x HEA \"Nice one\" JUS R", {C{ccHeading, "\"Nice one\"", 2}, C{ccJustify, "R", 2}}},
        {u"COL x FORMAT '999.99' ALIAS y", {C{ccFormat, "999.99", 2}, C{ccAlias, "y", 2}}},
        // NULL and NEW_VALUE take one word, their value, like every value clause.
        {u"COL x NULL '-' HEADING h", {C{ccNullText, "'-'", 2}, C{ccHeading, "h", 2}}},
        {u"COL x NEW_VALUE v HEADING h", {C{ccNewValue, "v", 2}, C{ccHeading, "h", 2}}},
        {u"COL x NEW_V v NUL n", {C{ccNewValue, "v", 2}, C{ccNullText, "n", 2}}},
        // ON, OFF and CLEAR take no word after them.
        {u"COL x OFF HEADING h", {C{ccOnOff, "OFF", 1}, C{ccHeading, "h", 2}}},
        {u"COL x ON", {C{ccOnOff, "ON", 1}}},
        {u"COL x CLEAR HEADING h", {C{ccClear, "", 1}, C{ccHeading, "h", 2}}},
        {u"COL x BLOBEDIT ON", {C{ccBlobEdit, "ON", 2}}},
        // Ignored clauses: ENTMAP, LIKE and OLD_VALUE with their word, others alone.
        {u"COL x ENTMAP ON LIKE y OLD_VALUE v HEADING h", {C{ccHeading, "h", 2}}},
        {u"COL x WRAPPED NOPRINT FOLD_AFTER HEADING h", {C{ccHeading, "h", 2}}},
        // LOOKUP takes table, key and value columns, and its option words.
        {u"COL id LOOKUP depts id name HEADING h",
         {C{ccLookup, "id LOOKUP depts id name HEADING h", 4}, C{ccHeading, "h", 2}}},
        {u"COL id LOOKUP depts id name SortByValue DIALOG HEADING h",
         {C{ccLookup, "id LOOKUP depts id name SortByValue DIALOG HEADING h", 6}, C{ccHeading, "h", 2}}},
        {u"COL id LOOKUP depts id", {C{ccLookup, "id LOOKUP depts id", 1}}},
        {u"COL x HEADING", {C{ccHeading, "", 2}}},
    };
    for (const Case &c : cases) {
        const TColumnCommand col = ParseColumnCommand(QString::fromUtf16(c.statement));
        const std::string at = QString::fromUtf16(c.statement).toStdString();
        EXPECT_EQ(col.Clauses.size(), c.clauses.size()) << at;
        // The size check above doesn't stop the test, so the loop runs to the shorter of the two
        // lists and never indexes past the end of either.
        for (qsizetype i = 0; i < std::min(col.Clauses.size(), c.clauses.size()); ++i) {
            EXPECT_EQ(col.Clauses[i].Kind, c.clauses[i].Kind) << at << " clause " << i;
            EXPECT_EQ(col.Clauses[i].Value, c.clauses[i].Value) << at << " clause " << i;
            EXPECT_EQ(col.Clauses[i].Words, c.clauses[i].Words) << at << " clause " << i;
        }
    }
    EXPECT_EQ(ParseColumnCommand(QStringLiteral("COLUMN sal HEADING s")).Name, QStringLiteral("sal"));
    // A missing column name is not an error here; it shows up as an empty Name, which the caller
    // has to check.
    EXPECT_TRUE(ParseColumnCommand(QStringLiteral("COLUMN")).Name.isEmpty());
}

// Several targets can be named in one statement and each sets its own flag. Words that match none,
// such as breaks or the too short CO, are passed over without an error, so a result with no flag
// set is possible and means there is nothing to clear.
TEST(ClearCommand, Targets)
{
    const TClearCommand all = ParseClearCommand(QStringLiteral("CLEAR COL SCR LOG DBO"));
    EXPECT_TRUE(all.Columns && all.Screen && all.Log && all.DbOutput);
    const TClearCommand some = ParseClearCommand(QStringLiteral("CL columns breaks"));
    EXPECT_TRUE(some.Columns);
    EXPECT_FALSE(some.Screen || some.Log || some.DbOutput);
    const TClearCommand none = ParseClearCommand(QStringLiteral("CLEAR CO"));
    EXPECT_FALSE(none.Columns || none.Screen || none.Log || none.DbOutput);
}

} // namespace
