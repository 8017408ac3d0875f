/*
 * Drives a SQL highlighter over lines of text and compares the tokens it yields with tables of
 * expected ones. scan() resets the range once and then feeds the lines in order, so an open string
 * or comment runs on into the next line as it would in an editor. The table test covers token
 * kinds by dialect; the others look at the integer range left at a line's end, at word lists
 * changed at run time, and at attributes with their signals and copying. The dialect is chosen
 * before scanning, because the same characters split differently under another one.
 */
#include "sql/editor/SynHighlighterSQL.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A token reduced to the two things the tests compare. Its column is not kept, so a match proves
// the text, kind and order of tokens but not where on the line they stood.
struct Tok
{
    QString text;
    TtkTokenKind kind;
    bool operator==(const Tok &o) const { return text == o.text && kind == o.kind; }
};

// GoogleTest finds this operator through the argument's namespace and prints tokens with it when a
// comparison fails. The kind comes out as its integer value, which has to be looked up in the
// enum.
std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    return os << '"' << t.text.toStdString() << "\":" << int(t.kind);
}

// Scans the lines as an editor does, carrying the range from line to line;
// blanks are left out of the result.
std::vector<Tok> scan(TSynOzSQLSyn &syn, const QStringList &lines, int *finalRange = nullptr)
{
    std::vector<Tok> out;
    // Drops whatever state the previous scan ended in, so one highlighter can be scanned
    // repeatedly even after an unclosed string.
    syn.ResetRange();
    for (const QString &line : lines) {
        syn.SetLine(line);
        // SetLine leaves the scanner ahead of the first token, so the loop calls Next before it
        // reads anything.
        while (!syn.GetEol()) {
            syn.Next();
            // A token without length means Next made no progress, and the loop might then never
            // reach the end of the line. ADD_FAILURE is used because the fatal assertions need a
            // function that returns void.
            if (syn.GetTokenLen() == 0) {
                ADD_FAILURE() << "empty token in " << line.toStdString();
                return out;
            }
            if (syn.GetTokenID() != tkSpace)
                out.push_back({syn.GetToken(), syn.GetTokenID()});
        }
    }
    // Read after the last line is used up, so this is the state the following line would start in.
    if (finalRange)
        *finalRange = syn.GetRange();
    return out;
}

// One row of the table. The expected tokens of all lines form a single sequence without line
// marks, so a string or comment that crosses a line end appears as one token per line.
struct Case
{
    const char *name;
    TSQLDialect dialect;
    QStringList lines;
    std::vector<Tok> expected;
};

} // namespace

// In the first row q'[ can be closed only by ]' together: the second line holds a ] and a quote
// apart from each other, so it stays string to its end, and code resumes after c]'. Likewise
// q'(a]' b)' runs on past ]' to )'. A q' with nothing after it on the line has no opener to match,
// so it falls back to an identifier and a plain string.
TEST(SynHighlighterSQL, TokenKindsPerDialect)
{
    const Case cases[] = {
        {"q-string over three lines resumes code after its closer", sqlOracle,
         {"select q'[a", "b ] ' x", "c]' from dual"},
         {{"select", tkKey}, {"q'[a", tkQString}, {"b ] ' x", tkQString}, {"c]'", tkQString},
          {"from", tkKey}, {"dual", tkIdentifier}}},
        {"q-string closer must match its opener", sqlOracle,
         {"q'(a]' b)' x"},
         {{"q'(a]' b)'", tkQString}, {"x", tkIdentifier}}},
        {"q and quote at line end is an identifier then a string", sqlOracle,
         {"q'"},
         {{"q", tkIdentifier}, {"'", tkString}}},
        {"rem makes the rest of the line a comment", sqlOracle,
         {"select rem from t", "remarks x"},
         {{"select", tkKey}, {"rem from t", tkComment}, {"remarks", tkIdentifier},
          {"x", tkIdentifier}}},
        {"bind variable and database link", sqlOracle,
         {":emp_no @dblink"},
         {{":emp_no", tkVariable}, {"@", tkSymbol}, {"dblink", tkIdentifier}}},
        {"numbers", sqlOracle,
         {"2024-01-01 1..5 3.5"},
         {{"2024-01-01", tkNumber}, {"1", tkNumber}, {".", tkSymbol}, {".", tkSymbol},
          {"5", tkNumber}, {"3.5", tkNumber}}},
        {"a line comment right after a number", sqlOracle,
         {"1--x", "7"},
         {{"1", tkNumber}, {"--x", tkComment}, {"7", tkNumber}}},
        {"slashes", sqlOracle,
         {"a // b /= c"},
         {{"a", tkIdentifier}, {"/", tkSymbol}, {"/", tkSymbol}, {"b", tkIdentifier},
          {"/=", tkSymbol}, {"c", tkIdentifier}}},
        {"comparison symbols", sqlOracle,
         {"<> <= << <<= => >> != || :="},
         {{"<", tkSymbol}, {">", tkSymbol}, {"<=", tkSymbol}, {"<<", tkSymbol},
          {"<<=", tkSymbol}, {"=>", tkSymbol}, {">>", tkSymbol}, {"!=", tkSymbol},
          {"||", tkSymbol}, {":", tkVariable}, {"=", tkSymbol}}},
        {"unterminated string carries over lines", sqlOracle,
         {"x 'abc", "select", "d' y"},
         {{"x", tkIdentifier}, {"'abc", tkString}, {"select", tkString}, {"d'", tkString},
          {"y", tkIdentifier}}},
        {"block comment over lines, edited in the middle", sqlOracle,
         {"a /* b", "select */ c /*/ d", "e */"},
         {{"a", tkIdentifier}, {"/* b", tkComment}, {"select */", tkComment}, {"c", tkIdentifier},
          {"/*/ d", tkComment}, {"e */", tkComment}}},
        {"quoted names carry over lines", sqlOracle,
         {"\"my", "name\".x"},
         {{"\"my", tkDelimitedIdentifier}, {"name\"", tkDelimitedIdentifier}, {".", tkSymbol},
          {"x", tkIdentifier}}},
        {"keyword kinds of the Oracle lists", sqlOracle,
         {"NUMBER others dbms_output NVL begin set Select"},
         {{"NUMBER", tkDatatype}, {"others", tkException}, {"dbms_output", tkDefaultPackage},
          {"NVL", tkFunction}, {"begin", tkPLSQL}, {"set", tkSQLPlus}, {"Select", tkKey}}},
        {"first list to claim a word keeps it", sqlOracle,
         {"archive"},  // in both the SQL*Plus and the reserved-word lists
         {{"archive", tkSQLPlus}}},
        {"Oracle name characters and two hyphens", sqlOracle,
         {"a#b$c x--y"},
         {{"a#b$c", tkIdentifier}, {"x", tkIdentifier}, {"--y", tkComment}}},
        {"non-ASCII and astral letters are identifier characters", sqlOracle,
         {QString::fromUtf8("größe 𝒳y 😀")},
         {{QString::fromUtf8("größe"), tkIdentifier}, {QString::fromUtf8("𝒳y"), tkIdentifier},
          {QString::fromUtf8("😀"), tkUnknown}}},
        {"MySQL comments and quoting", sqlMySQL,
         {"# c", "-- c", "--x", "`a``b` 'it\\'s' /*! cond */"},
         {{"# c", tkComment}, {"-- c", tkComment}, {"-", tkSymbol}, {"-", tkSymbol},
          {"x", tkIdentifier}, {"`a``b`", tkDelimitedIdentifier}, {"'it\\'s'", tkString},
          {"/*! cond */", tkConditionalComment}}},
        {"SQL Server names and variables", sqlMSSQL7,
         {"[a]]b] @x @@rowcount :y"},
         {{"[a]]b]", tkDelimitedIdentifier}, {"@x", tkVariable}, {"@@rowcount", tkIdentifier},
          {":", tkSymbol}, {"y", tkIdentifier}}},
        {"hyphen inside a standard name", sqlStandard,
         {"a-b a--b"},
         {{"a-b", tkIdentifier}, {"a", tkIdentifier}, {"--b", tkComment}}},
        {"Nexus line comment", sqlNexus,
         {"a // b"},
         {{"a", tkIdentifier}, {"// b", tkComment}}},
        {"q-strings only in Oracle", sqlPostgres,
         {"q'[x]'"},
         {{"q", tkIdentifier}, {"'[x]'", tkString}}},
    };
    for (const Case &c : cases) {
        // Adds the row's name to a failure message, since the line number alone is the same for
        // all rows.
        SCOPED_TRACE(c.name);
        // A new highlighter per row keeps the range and dialect of one row out of the next.
        TSynOzSQLSyn syn;
        syn.SetSQLDialect(c.dialect);
        EXPECT_EQ(scan(syn, c.lines), c.expected);
    }
}

// The range packs two things into one integer: the state in the low 16 bits and, for a q-string,
// the awaited closing character in the high 16. After q'{ the closer is }, code 0x7D, so the high
// part is 0x7D.
TEST(SynHighlighterSQL, RangeIntegerCarriesTheQStringCloser)
{
    TSynOzSQLSyn syn;
    syn.SetSQLDialect(sqlOracle);
    int range = 0;
    scan(syn, {"x q'{abc"}, &range);
    EXPECT_EQ(range & 0xFFFF, rsQString);
    EXPECT_EQ(range >> 16, int(u'}'));

    // A fresh scan from the stored state alone continues the string.
    TSynOzSQLSyn other;
    other.SetSQLDialect(sqlOracle);
    other.SetRange(range);
    // The )' here must not end the string, because the restored closer is }. The token therefore
    // runs up to and including }'.
    other.SetLine("a)' b}' c");
    other.Next();
    EXPECT_EQ(other.GetToken(), "a)' b}'");
    EXPECT_EQ(other.GetTokenID(), tkQString);
    // The whole integer is compared, so a closer left behind in the high bits would show up here.
    EXPECT_EQ(other.GetRange(), rsUnknown);

    // These states need no closer, so the range equals the bare state value.
    scan(syn, {"/* open"}, &range);
    EXPECT_EQ(range, rsComment);
    scan(syn, {"'open"}, &range);
    EXPECT_EQ(range, rsString);
    scan(syn, {"\"open"}, &range);
    EXPECT_EQ(range, rsDString);
    syn.SetSQLDialect(sqlMySQL);
    scan(syn, {"/*! open"}, &range);
    EXPECT_EQ(range, rsConditionalComment);
}

TEST(SynHighlighterSQL, AddedWordsRebuildTheDictionary)
{
    TSynOzSQLSyn syn;
    syn.SetSQLDialect(sqlOracle);
    // Created after the dialect is set, so that a signal from that call could not be counted.
    QSignalSpy changed(&syn, &TSynOzSQLSyn::Changed);
    ASSERT_TRUE(syn.IsKeyword("nvl"));

    // The lists are table names, words shown as functions, and words to ignore. Replacing all
    // three gives one Changed signal, and NVL and nvl collapse into the first spelling because
    // case does not count.
    syn.SetAddedWords({}, {"mytab"}, {"NVL", "nvl"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syn.WordsToIgnore(), QStringList{"NVL"});
    EXPECT_FALSE(syn.IsKeyword("nvl"));
    EXPECT_EQ(scan(syn, {"nvl(MyTab)"}),
              (std::vector<Tok>{{"nvl", tkIdentifier}, {"(", tkSymbol}, {"MyTab", tkFunction},
                                {")", tkSymbol}}));
    // The function kind stays distinct in the token but is drawn with the keyword attribute.
    EXPECT_EQ(syn.AttributeOfKind(tkFunction), syn.KeyAttri());

    // Words to ignore keep only dialect words out; table names are not filtered.
    syn.SetAddedWords({"emp"}, {}, {"emp", "select"});
    EXPECT_EQ(syn.KeywordKind(u"EMP"), tkTableName);
    EXPECT_EQ(syn.KeywordKind(u"select"), tkIdentifier);
    EXPECT_FALSE(syn.IsKeyword("emp"));  // table names are not keywords
    EXPECT_FALSE(syn.IsKeyword("rem"));  // nor are comment words
    EXPECT_FALSE(syn.IsKeyword("spool"));

    // Added words outlive a change of dialect: the new dictionary has no dialect words, yet emp is
    // still a table name.
    syn.SetSQLDialect(sqlStandard);  // no lists there
    EXPECT_FALSE(syn.IsKeyword("nvl"));
    EXPECT_EQ(syn.KeywordKind(u"emp"), tkTableName);
}

TEST(SynHighlighterSQL, AttributesAndNames)
{
    TSynOzSQLSyn syn;
    EXPECT_EQ(syn.KeyAttri()->Name(), "ReservedWord");
    EXPECT_EQ(syn.KeyAttri()->FriendlyName(), "Reserved Word");
    EXPECT_EQ(syn.KeyAttri()->Style(), TFontStyles(fsBold));
    EXPECT_EQ(syn.CommentAttri()->Style(), TFontStyles(fsItalic));
    EXPECT_EQ(syn.SQLPlusAttri()->FriendlyName(), "SQL*Plus Command");
    EXPECT_EQ(syn.GetDefaultAttribute(0), syn.CommentAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(1), syn.IdentifierAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(2), syn.KeyAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(3), syn.StringAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(4), syn.SpaceAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(5), syn.SymbolAttri());
    // An index past the six defaults gives null, so callers have to check the result before using
    // it.
    EXPECT_EQ(syn.GetDefaultAttribute(6), nullptr);
    EXPECT_EQ(syn.AttributeOfKind(tkNull), nullptr);
    EXPECT_EQ(syn.AttributeOfKind(tkQString), syn.StringAttri());
    EXPECT_EQ(TSynOzSQLSyn::GetFriendlyLanguageName(), "Olvarin SQL");
    EXPECT_EQ(TSynOzSQLSyn::GetLanguageName(), "OlvarinSQL");
    EXPECT_EQ(syn.DefaultFilter(), "SQL Files (*.sql)|*.sql");

    // The highlighter passes on a change made directly to one of its attributes, as a single
    // signal.
    QSignalSpy attrs(&syn, &TSynOzSQLSyn::AttributesChanged);
    syn.KeyAttri()->SetForeground(clRed);
    EXPECT_EQ(attrs.count(), 1);

    TSynOzSQLSyn copy;
    copy.Assign(syn);
    EXPECT_EQ(copy.KeyAttri()->Foreground(), clRed);
    EXPECT_EQ(copy.SQLDialect(), syn.SQLDialect());

    syn.SetSQLDialect(sqlOracle);
    EXPECT_TRUE(syn.SampleSource().startsWith("PROMPT Oracle sample source"));
    // Each abbreviation is listed as a word of its own and matched whole, which is why remarks in
    // the token table stays an identifier.
    EXPECT_EQ(syn.GetKeyWords(tkComment), "REM,REMA,REMAR,REMARK");
    // The words are joined by commas, so 644 commas stand for 645 words.
    EXPECT_EQ(syn.GetKeyWords(tkKey).count(u',') + 1, 645);
}
