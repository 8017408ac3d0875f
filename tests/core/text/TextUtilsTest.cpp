/*
 * Checks the text helpers against tables of inputs and expected results. A table's loop runs one
 * or more helpers on each row and streams text from the row into the failure message. Pointer
 * helpers take a begin and end pair. The position helpers SubStrAtPos and PosIgnoreCase count from
 * 1, with 0 meaning not found, while ExtractQuotedStr takes and moves a zero-based position. The
 * tests share no state, so their order does not matter.
 */
#include "core/text/TextUtils.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(TextUtils, PointerAndPositionTests)
{
    // The field at is a zero-based index. The pointer calls use it as b + c.at, and the position
    // calls get c.at + 1 because they count from 1. For "x rem" index 2 becomes position 3, and
    // both forms must give the same answer.
    struct Case { QString text; qsizetype at; QString prefix; bool exact; bool ignoreCase; };
    const Case cases[] = {
        {"REM note", 0, "REM", true, true},
        {"rem note", 0, "REM", false, true},
        {"x rem", 2, "REM", false, true},
        {"RE", 0, "REM", false, false},                   // the text ends first
        {"abc", 0, "", true, true},
        {"", 0, "", true, true},
        {u"\u00E9t\u00E9"_s, 0, u"\u00C9T"_s, false, false},   // only ASCII letters fold
        {"[x]", 0, "{X", false, false},                   // '[' and '{' differ by 32 too
    };
    for (const Case &c : cases) {
        const QChar *b = c.text.constData();
        // The end pointer is what bounds the comparison. In the "RE" row it stops a match of "REM"
        // after two characters.
        const QChar *e = b + c.text.size();
        EXPECT_EQ(StartsWithPChar(b + c.at, e, c.prefix), c.exact) << c.text.toStdString();
        EXPECT_EQ(StartsWithPCharIgnoreCase(b + c.at, e, c.prefix), c.ignoreCase) << c.text.toStdString();
        EXPECT_EQ(SubStrAtPos(c.text, c.prefix, c.at + 1), c.exact) << c.text.toStdString();
        EXPECT_EQ(SubStrAtPosIgnoreCase(c.text, c.prefix, c.at + 1), c.ignoreCase) << c.text.toStdString();
    }
    // Positions outside 1 to the text length never match a non-empty part: 0 lies before "abc", 4
    // lies after it, and 3 is its last character.
    EXPECT_FALSE(SubStrAtPos(u"abc", u"a", 0));
    EXPECT_FALSE(SubStrAtPos(u"abc", u"c", 4));
    EXPECT_TRUE(SubStrAtPos(u"abc", u"c", 3));
    // A null pair counts as empty text, so a non-empty prefix gives false without reading through
    // the pointer.
    EXPECT_FALSE(StartsWithPChar(nullptr, nullptr, u"a"));

    const QString hay = QStringLiteral("select * from dual");
    const QChar *b = hay.constData();
    const QChar *e = b + hay.size();
    // The result points into the searched buffer. In "select * from dual" the word "from" starts
    // at index 9, so a search begun at index 10 has already passed its first letter and finds
    // nothing.
    EXPECT_EQ(StrPosPChar(b, e, u"from"), b + 9);
    EXPECT_EQ(StrPosPChar(b + 10, e, u"from"), nullptr);
    // An empty search text is not found here, although an empty prefix does match in
    // StartsWithPChar.
    EXPECT_EQ(StrPosPChar(b, e, u""), nullptr);
    EXPECT_EQ(StrPosPChar(e, e, u"x"), nullptr);
}

TEST(TextUtils, PosIgnoreCase)
{
    // The position found is counted from the start of the text and not from the offset. In "Files
    // (*.SQL)|*.SQL" the first ".SQL" is at 9, so a search from offset 10 skips it and returns 16.
    struct Case { QString sub; QString text; qsizetype offset; qsizetype pos; };
    const Case cases[] = {
        {".SQL", "Files (*.sql)|*.sql", 1, 9},
        {".sql", "Files (*.SQL)|*.SQL", 10, 16},
        {"x", "abc", 1, 0},
        {"", "abc", 1, 0},
        {"abc", "ab", 1, 0},
        {"b", "abc", 0, 2},                               // an offset below 1 searches from the start
        {u"STRASSE"_s, u"stra\u00DFe"_s, 1, 0},            // no "ß" to "SS": lengths never change
        {u"\u00DF"_s, u"STRA\u00DFE"_s, 1, 5},
        {u"\u00C9T\u00C9"_s, u"l'\u00E9t\u00E9"_s, 1, 3},  // non-ASCII letters are upper-cased too
        {"I", u"\u0131"_s, 1, 1},                          // dotless i upper-cases to I
    };
    for (const Case &c : cases)
        EXPECT_EQ(PosIgnoreCase(c.sub, c.text, c.offset), c.pos) << c.sub.toStdString() << " in "
                                                                 << c.text.toStdString();
}

TEST(TextUtils, QuotesAndEnds)
{
    // Text behind the closing quote is dropped, so "ab" followed by cd gives ab. A doubled quote
    // inside stands for one quote character. A lone quote becomes empty, while an opening quote
    // with text but no closing one leaves the input as it was.
    struct Case { QString text; QChar quote; QString unquoted; };
    const Case cases[] = {
        {"\"a\"\"b\"", u'"', "a\"b"},
        {"\"\"", u'"', ""},
        {"\"abc", u'"', "\"abc"},                          // never closed: unchanged
        {"\"ab\"cd", u'"', "ab"},
        {"abc", u'"', "abc"},
        {"", u'"', ""},
        {"\"", u'"', ""},
        {"''x", u'\'', "''x"},                             // empty quoted part with a tail
        {"'it''s'", u'\'', "it's"},
        {"\"x\"", u'\'', "\"x\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnquoteText(c.text, c.quote), c.unquoted) << c.text.toStdString();

    // StripQuotes takes no quote character and accepts either kind, but both ends must carry the
    // same one. The row with quotes around ab"cd shows that decoding ends at the first closing
    // quote, even when the last character is a quote too.
    struct Strip { QString text; QString stripped; };
    const Strip strips[] = {
        {"'a''b'", "a'b"}, {"\"a\"\"b\"", "a\"b"}, {"'a\"", "'a\""}, {"\"ab\"cd\"", "ab"}, {"plain", "plain"},
    };
    for (const Strip &s : strips)
        EXPECT_EQ(StripQuotes(s.text), s.stripped) << s.text.toStdString();

    // A text of one quote character counts as having it at both ends: stripping gives an empty
    // text and wrapping adds nothing. With the character at one end only, stripping removes that
    // one, but wrapping adds a full pair and so leaves two at the start.
    struct Ends { QString text; QChar ch; QString stripped; QString wrapped; };
    const Ends ends[] = {
        {"\"", u'"', "", "\""},
        {"x", u'"', "x", "\"x\""},
        {"\"abc\"", u'"', "abc", "\"abc\""},
        {"\"abc", u'"', "abc", "\"\"abc\""},
        {"", u'"', "", "\"\""},
    };
    for (const Ends &c : ends) {
        EXPECT_EQ(StripCharAtEnds(c.text, c.ch), c.stripped) << c.text.toStdString();
        EXPECT_EQ(WrapInChar(c.text, c.ch), c.wrapped) << c.text.toStdString();
    }

    // The position must stand on the opening quote, here index 2 of x='a''b' y. The doubled quote
    // at 4 and 5 does not end the string, the quote at 7 does, and the position moves just behind
    // it to 8.
    qsizetype pos = 2;
    bool closed = false;
    EXPECT_EQ(ExtractQuotedStr(u"x='a''b' y", pos, u'\'', &closed), "a'b");
    EXPECT_TRUE(closed);
    EXPECT_EQ(pos, 8);
}

TEST(TextUtils, TrimAndFill)
{
    const TCharSet set(u" ;,");
    // The columns differ in how far they reach: trimming stops at the first character outside the
    // set, so the blank in "a b" survives, while removal takes it as well. U+0120 has the low byte
    // of a blank (0x20), so a set test cut down to one byte would wrongly trim it.
    struct Case { QString text; QString left; QString right; QString both; QString removed; };
    const Case cases[] = {
        {" ;a b; ", "a b; ", " ;a b", "a b", "ab"},
        {"", "", "", "", ""},
        {";;", "", "", "", ""},
        {u"\u0120a"_s, u"\u0120a"_s, u"\u0120a"_s, u"\u0120a"_s, u"\u0120a"_s},   // above 255: never a member
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TrimChars(c.text, set, tsLeft), c.left) << c.text.toStdString();
        EXPECT_EQ(TrimLeftChars(c.text, set), c.left) << c.text.toStdString();
        EXPECT_EQ(TrimChars(c.text, set, tsRight), c.right) << c.text.toStdString();
        EXPECT_EQ(TrimChars(c.text, set, tsBoth), c.both) << c.text.toStdString();
        EXPECT_EQ(RemoveChars(c.text, set), c.removed) << c.text.toStdString();
    }

    // Blanks and line breaks behind the semicolon go with it, but just one semicolon is removed,
    // so "a;;" keeps one. What stands before it stays, as the blank in "a ; " shows.
    struct Semi { QString text; QString trimmed; };
    const Semi semis[] = {
        {"select 1; \r\n", "select 1"}, {"a;;", "a;"}, {"a ; ", "a "}, {"a", "a"}, {";", ""}, {"", ""},
    };
    for (const Semi &s : semis)
        EXPECT_EQ(TrimRightSemicolon(s.text), s.trimmed) << s.text.toStdString();

    // The width is a minimum: a text already longer is returned whole and never cut.
    EXPECT_EQ(PadLeft("7", 3, u'0'), "007");
    EXPECT_EQ(PadLeft("1234", 3, u'0'), "1234");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcde", 4), "abcde");
}

TEST(TextUtils, WrapLongText)
{
    const QString crlf = QStringLiteral("\r\n");
    const TCharSet breaks(u" \t-");
    // The limit decides where a cut is looked for and is no hard maximum. A text without break
    // characters stays whole, and "  bbbb" keeps its 6 columns at a limit of 5. In the login
    // message the blank after "specified" is column 66 and "while" would end in column 71, so the
    // cut falls after column 66.
    struct Case { const char *name; QString text; int max; QString wrapped; };
    const Case cases[] = {
        {"short text", "ORA-01017: invalid username", 70, "ORA-01017: invalid username"},
        {"no break characters is never cut", QString(100, u'x'), 70, QString(100, u'x')},
        {"cut after the last blank",
         "aaaa bbbb cccc", 10, "aaaa bbbb \r\ncccc"},
        {"a hyphen stays at the end of its line",
         "abc-defgh ij", 6, "abc-\r\ndefgh \r\nij"},
        {"an existing break starts a line",
         "ab\r\ncd ef gh", 6, "ab\r\ncd ef \r\ngh"},
        {"a run of blanks after a cut opens the next line",
         "aaaa   bbbb", 5, "aaaa \r\n  bbbb"},
        {"no break before the last character",
         "aaaa b", 5, "aaaa b"},
        {"login message at 70 columns",
         "ORA-12154: TNS:could not resolve the connect identifier specified while connecting to the "
         "database server",
         70,
         "ORA-12154: TNS:could not resolve the connect identifier specified \r\n"
         "while connecting to the database server"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WrapLongText(c.text, crlf, breaks, c.max), c.wrapped) << c.name;

    // A break text already in the text is matched without regard to ASCII case
    // from its exact first character, and kept as written.
    EXPECT_EQ(WrapLongText("aabRcc dd eee", "br", breaks, 7), "aabRcc dd breee");
}

TEST(TextUtils, Classification)
{
    struct Case { QString text; bool latin1; bool hex; bool digits; };
    const Case cases[] = {
        {"", true, false, false},
        {"0123", true, true, true},
        {"00fF", true, true, false},
        {"0x1F", true, false, false},
        {u"caf\u00E9"_s, true, false, false},
        {u"\u20AC"_s, false, false, false},                // in Windows-1252, yet not Latin-1
        {u"\u0085"_s, true, false, false},
        {u"\uFF11"_s, false, false, false},                // a full-width digit is no digit
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsLatin1Text(c.text), c.latin1) << c.text.toStdString();
        // The second argument is the answer for an empty text: false here, true in the single
        // check after the loop.
        EXPECT_EQ(IsHexText(c.text, false), c.hex) << c.text.toStdString();
        EXPECT_EQ(IsDigitsOnly(c.text), c.digits) << c.text.toStdString();
    }
    EXPECT_TRUE(IsHexText(u"", true));

    // The kinds are 0 for no letters, 1 for mixed, 2 for lower and 3 for upper case. With an
    // expected kind, the scan ends at the first letter that breaks it: "Select" expected as 2 ends
    // at S with only upper case seen, giving 3, while "selecT" has seen both by then and gives 1.
    struct Kind { QString text; int expected; int kind; };
    const Kind kinds[] = {
        {"", 0, 0}, {"123 _", 0, 0}, {"Select", 0, 1}, {"select", 0, 2}, {"SELECT 1", 0, 3},
        {"selecT", 2, 1}, {"Select", 2, 3},              // expecting lower: stops at the first upper
        {"SELECt", 3, 1}, {"sELECT", 3, 2},
        {u"\u00E9T\u00C9"_s, 0, 3},                        // only ASCII letters count
    };
    for (const Kind &k : kinds)
        EXPECT_EQ(LetterCaseKind(k.text, k.expected), k.kind) << k.text.toStdString() << " " << k.expected;

    // Letters, blanks and quoted parts are passed over, and a null QChar means nothing was found.
    // In dd"'"/mm the apostrophe sits inside double quotes and must not open a quoted part of its
    // own, or the slash would be hidden.
    struct Punct { QString format; QChar first; };
    const Punct puncts[] = {
        {"dd/mm/yyyy", u'/'}, {"hh:nn:ss", u':'}, {"d.m.yyyy", u'.'}, {"yyyy-mm-dd", u'-'},
        {"'de' d 'de' mmmm", QChar()}, {"\"h:\"hh'.'nn", QChar()}, {"dd\"'\"/mm", u'/'},
        {"yyyymmdd", QChar()}, {"", QChar()}, {"h \u00B7 nn", u'\u00B7'},
    };
    for (const Punct &p : puncts)
        EXPECT_EQ(FirstUnquotedPunctuation(p.format), p.first) << p.format.toStdString();
}

} // namespace
