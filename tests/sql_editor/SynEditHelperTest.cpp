/*
 * Tests the free functions that work on a TEditorControl: moving the caret, commenting lines,
 * changing case, matching brackets, marking word occurrences, arithmetic on positions, and loading
 * and saving. The tests build an editor, call a function and read the result back from the
 * editor's text, caret, selection or indicators. Coordinates are {Char, Line}, column first, and
 * count from 1. The last two tests go through real files in a temporary directory, where a failed
 * save has to leave the old contents behind. The highlighter is shared between editors, so the
 * test that changes its keywords puts them back.
 */
#include "sql/editor/SynEditHelper.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/text/SplitUtils.h"
#include "sql/editor/SynHighlighterSQL.h"
#include "tests/sql_editor/EditorTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// The highlighter is what tells comments and strings apart from code, so tests that depend on this
// use ScriptEditor instead of a bare TEditorControl.
struct ScriptEditor
{
    TEditorControl ed;
    ScriptEditor(const QString &text)
    {
        SetupScriptEditor(ed);
        AssignSQLHighlighter(ed);
        ed.LoadFromText(text);
    }
};

QByteArray readFile(const QString &name)
{
    QFile f(name);
    // An empty file gives an empty array, so a missing one returns a marker text to keep the two
    // apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SynEditHelper, GotoLineFromText)
{
    struct Case
    {
        const char *text;
        TBufferCoord expected;
    } cases[] = {
        {"25", {3, 25}},      // line 25, column kept
        {"7,25", {7, 25}},    // column, then line
        {" 7 , 25 ", {7, 25}},
        {"abc", {3, 10}},     // not a number: the current line
        {"x,25", {3, 25}},
        {"7,x", {7, 10}},
        {"999", {3, 30}},     // clamped into the text
        {"3,-1", {3, 10}},    // a negative part means "current"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptEditor s(QString("0123456789\n").repeated(29) + "0123456789");
        s.ed.SetCaretXY({3, 10});
        GotoLineFromText(s.ed, c.text);
        EXPECT_EQ(s.ed.CaretXY(), c.expected);
    }
}

TEST(SynEditHelper, CommentAndUncommentWholeLines)
{
    ScriptEditor s("l1\nl2\nline3\nl4\nl5\nl6\nl7");
    s.ed.SetSelection({3, 3}, {1, 6});
    CommentSelectedLines(s.ed, "--");
    EXPECT_EQ(s.ed.Text(), "l1\nl2\n--line3\n--l4\n--l5\nl6\nl7");
    EXPECT_EQ(s.ed.BlockBegin(), (TBufferCoord{1, 3}));
    EXPECT_EQ(s.ed.BlockEnd(), (TBufferCoord{1, 6}));
    UncommentSelectedLines(s.ed, "--");
    EXPECT_EQ(s.ed.Text(), "l1\nl2\nline3\nl4\nl5\nl6\nl7");

    // Ending inside a line includes it; the selection covers the lines.
    s.ed.SetSelection({2, 6}, {2, 7});
    CommentSelectedLines(s.ed, "--");
    EXPECT_EQ(s.ed.Text(), "l1\nl2\nline3\nl4\nl5\n--l6\n--l7");
    // --l7 has four characters, so column 5 is the end of the line.
    EXPECT_EQ(s.ed.BlockEnd(), (TBufferCoord{5, 7}));
    s.ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(s.ed.Text(), "l1\nl2\nline3\nl4\nl5\nl6\nl7");  // one undo step

    // Only a prefix in column 1 goes.
    ScriptEditor u("  --x\n--y\n---z");
    // One prefix goes per call, so ---z keeps its third hyphen.
    u.ed.SetSelection({1, 1}, {3, 3});
    UncommentSelectedLines(u.ed, "--");
    EXPECT_EQ(u.ed.Text(), "  --x\ny\n-z");

    // A caret alone comments its line.
    u.ed.SetCaretXY({2, 2});
    CommentSelectedLines(u.ed, "--");
    EXPECT_EQ(u.ed.LineText(2), "--y");
}

TEST(SynEditHelper, CycleSelectionCase)
{
    ScriptEditor s("x select y");
    s.ed.SetCaretXY({5, 1});  // no selection: the word at the caret
    // The cycle is lower, title, upper and lower again, chosen each time from the present case of
    // the text.
    const char *expected[] = {"x Select y", "x SELECT y", "x select y"};
    for (const char *text : expected) {
        CycleSelectionCase(s.ed);
        EXPECT_EQ(s.ed.Text(), text);
    }
    s.ed.SetSelection({1, 1}, {11, 1});
    CycleSelectionCase(s.ed);
    EXPECT_EQ(s.ed.Text(), "X Select Y");
    CycleSelectionCase(s.ed);  // mixed: upper
    EXPECT_EQ(s.ed.Text(), "X SELECT Y");

    // Without letters there is no case to step through.
    ScriptEditor digits("12 + 3");
    digits.ed.SetSelection({1, 1}, {7, 1});
    CycleSelectionCase(digits.ed);
    EXPECT_EQ(digits.ed.Text(), "12 + 3");

    // Several carets, one without selection: nothing.
    ScriptEditor multi("abc abc");
    // The second selection is empty, and that is enough to leave the first one unchanged too.
    multi.ed.SetSelections({{{1, 1}, {4, 1}}, {{6, 1}, {6, 1}}});
    CycleSelectionCase(multi.ed);
    EXPECT_EQ(multi.ed.Text(), "abc abc");
}

TEST(SynEditHelper, BracketMatching)
{
    // The search has to skip brackets in quotes and comments. In (')' ")" x) the ones at 3 and 7
    // are quoted, so the partner of 1 is 11.
    struct Case
    {
        const char *name;
        QString text;
        TBufferCoord bracket;
        int expected;  // 1-based index of the partner, 0 none, -1 no bracket
    } cases[] = {
        {"simple", "f(a, (b))", {2, 1}, 9},
        {"backwards", "f(a, (b))", {9, 1}, 2},
        {"string and name skipped", "(')' \")\" x)", {1, 1}, 11},
        {"block comment skipped", "( /* ) */ )", {1, 1}, 11},
        {"line comment after the bracket ignored", "(a -- (\n)", {1, 1}, 9},
        {"hyphens inside a string do not end the line", "( '--' )", {1, 1}, 8},
        {"backwards over an earlier line's comment", "(\nx -- )\n)", {1, 3}, 1},
        {"no partner", "(a\nb", {1, 1}, 0},
        {"angle brackets are not matched", "<a>", {1, 1}, -1},
        {"not a bracket", "abc", {2, 1}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEditor s(c.text);
        // CharIndex counts from 0 and FindMatchingBracketPos from 1: {2, 1} gives index 1 and
        // position 2.
        const int pos = s.ed.CharIndex(c.bracket) + 1;
        EXPECT_EQ(FindMatchingBracketPos(s.ed, pos, 100), c.expected);
    }

    ScriptEditor s("select (a) from t where x = ')'");
    QSignalSpy beeps(&s.ed, &TEditorControl::Beeped);
    s.ed.SetCaretXY({11, 1});  // just after ")"
    HighlightMatchingBrackets(s.ed, 100);
    const QList<TEditorSelection> matched = s.ed.IndicatorRanges(eiMatchedBracket);
    // The bracket before the caret is at column 10 and its partner at 8; the ranges come back in
    // text order.
    ASSERT_EQ(matched.size(), 2);
    EXPECT_EQ(matched[0].Anchor, (TBufferCoord{8, 1}));
    EXPECT_EQ(matched[1].Anchor, (TBufferCoord{10, 1}));
    EXPECT_EQ(beeps.count(), 0);

    s.ed.SetCaretXY({31, 1});  // just after the ")" inside the string
    HighlightMatchingBrackets(s.ed, 100);
    // For a bracket inside a string the editor beeps, the earlier marks go and nothing is marked
    // as unmatched.
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_TRUE(s.ed.IndicatorRanges(eiMatchedBracket).isEmpty());
    EXPECT_TRUE(s.ed.IndicatorRanges(eiUnmatchedBracket).isEmpty());

    // A limit already passed leaves the bracket unmatched.
    s.ed.SetCaretXY({8, 1});
    HighlightMatchingBrackets(s.ed, -1);
    const QList<TEditorSelection> unmatched = s.ed.IndicatorRanges(eiUnmatchedBracket);
    ASSERT_EQ(unmatched.size(), 1);
    EXPECT_EQ(unmatched[0].Anchor, (TBufferCoord{8, 1}));

    ScriptEditor angle("a < b");
    // The caret is just after the angle bracket, which this function does not match, so it must
    // not be marked as lacking a partner.
    angle.ed.SetCaretXY({4, 1});
    HighlightMatchingBrackets(angle.ed, 100);
    EXPECT_TRUE(angle.ed.IndicatorRanges(eiUnmatchedBracket).isEmpty());
}

TEST(SynEditHelper, GotoAndSelectToMatchingBracket)
{
    ScriptEditor s("f(a, [b <c>])");
    s.ed.SetCaretXY({2, 1});
    // The columns are ( 2, [ 6, < 9, > 11, ] 12 and ) 13. The caret lands in front of the partner.
    GotoMatchingBracket(s.ed);
    EXPECT_EQ(s.ed.CaretXY(), (TBufferCoord{13, 1}));
    s.ed.SetCaretXY({9, 1});
    GotoMatchingBracket(s.ed);  // "<>" too
    EXPECT_EQ(s.ed.CaretXY(), (TBufferCoord{11, 1}));

    // The caret is between < and >, yet the selection takes the square brackets: unlike
    // GotoMatchingBracket, this function passes over angle brackets.
    s.ed.SetCaretXY({10, 1});
    SelectToMatchingBracket(s.ed);
    EXPECT_EQ(s.ed.SelText(), "[b <c>]");
    // The caret ends in front of the opening bracket, and from this selection the next call widens
    // to the pair around it.
    EXPECT_EQ(s.ed.CaretXY(), (TBufferCoord{6, 1}));
    SelectToMatchingBracket(s.ed);  // again: the enclosing pair
    EXPECT_EQ(s.ed.SelText(), "(a, [b <c>])");

    ScriptEditor none("abc");
    none.ed.SetCaretXY({2, 1});
    SelectToMatchingBracket(none.ed);
    EXPECT_FALSE(none.ed.SelAvail());
}

TEST(SynEditHelper, WordOccurrences)
{
    ScriptEditor s("abc x abcd abc ABC");
    s.ed.SetSelection({1, 1}, {4, 1});
    // Columns 12 and 16 match: the selected word itself is left out, abcd is not the whole word,
    // and ABC counts because case is ignored.
    const QList<TEditorSelection> hits = GetWordOccurrenceIndicators(s.ed, 1);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].Anchor, (TBufferCoord{12, 1}));
    EXPECT_EQ(hits[0].Caret, (TBufferCoord{15, 1}));
    EXPECT_EQ(hits[1].Anchor, (TBufferCoord{16, 1}));

    s.ed.SetSelection({1, 1}, {6, 1});  // "abc x" has a blank
    EXPECT_TRUE(GetWordOccurrenceIndicators(s.ed, 1).isEmpty());
    s.ed.SetCaretXY({2, 1});
    EXPECT_TRUE(GetWordOccurrenceIndicators(s.ed, 1).isEmpty());

    s.ed.SetSelection({1, 1}, {4, 1});
    // While an update is open the search returns nothing, even with a valid word selected.
    s.ed.BeginUpdate();
    EXPECT_TRUE(GetWordOccurrenceIndicators(s.ed, 1).isEmpty());
    s.ed.EndUpdate();
    HighlightWordOccurrences(s.ed, 1, 1);
    EXPECT_EQ(s.ed.IndicatorRanges(eiWordOccurrence).size(), 2);

    // Positions count from 1. The ab at 4 and at 9 are parts of longer words and drop out.
    EXPECT_EQ(FindAllInText("ab", "ab abx xab ab", faoWholeWord), (QList<int>{1, 12}));
    EXPECT_EQ(FindAllInText("AB", "ab abx", {}), (QList<int>{1, 4}));
    EXPECT_EQ(FindAllInText("AB", "ab abx", faoMatchCase), QList<int>{});
    // Searching backwards lists the last match first, and matches do not overlap: 3 and 1, without
    // 2.
    EXPECT_EQ(FindAllInText("aa", "aaaa", faoBackwards), (QList<int>{3, 1}));

    EXPECT_TRUE(IsSingleWordText("abc_1"));
    EXPECT_TRUE(IsSingleWordText(QString::fromUtf8("größe")));
    EXPECT_FALSE(IsSingleWordText("a b"));
    // A no-break space rules out a single word just as a plain blank does.
    EXPECT_FALSE(IsSingleWordText(QString("a") + QChar(0xA0)));
    EXPECT_FALSE(IsSingleWordText("+-"));
    EXPECT_FALSE(IsSingleWordText(QString::fromUtf8("a😀")));
}

TEST(SynEditHelper, GutterModes)
{
    TEditorControl ed;
    SetupScriptEditor(ed);
    // The last flag is for the change band. Alone it comes without a margin and is drawn on the
    // editor's colour; with marks and line numbers the margin appears.
    SetEditorGutter(ed, false, false, true);
    EXPECT_TRUE(ed.GutterVisible());
    EXPECT_GT(ed.GutterBandWidth(gbChanges), 0);
    EXPECT_EQ(ed.GutterBandWidth(gbLineNumbers), 0);
    EXPECT_EQ(ed.GutterBandWidth(gbMarks), 0);
    EXPECT_EQ(ed.GutterBandWidth(gbMargin), 0);
    EXPECT_TRUE(ed.ChangeBandOnEditorColor());

    SetEditorGutter(ed, true, true, false);
    EXPECT_GT(ed.GutterBandWidth(gbMarks), 0);
    EXPECT_GT(ed.GutterBandWidth(gbLineNumbers), 0);
    EXPECT_EQ(ed.GutterBandWidth(gbChanges), 0);
    EXPECT_GT(ed.GutterBandWidth(gbMargin), 0);
    EXPECT_FALSE(ed.ChangeBandOnEditorColor());

    SetEditorGutter(ed, false, false, false);
    EXPECT_FALSE(ed.GutterVisible());
    for (TGutterBand band : {gbMarks, gbLineNumbers, gbChanges, gbMargin})
        EXPECT_EQ(ed.GutterBandWidth(band), 0);
}

TEST(SynEditHelper, PositionArithmetic)
{
    // Line breaks count two in the arithmetic whatever the editor keeps.
    for (const char *lineBreak : {"\r\n", "\n"}) {
        // The comparison goes through QString because two char pointers would compare by address.
        SCOPED_TRACE(lineBreak == QString("\n") ? "LF" : "CRLF");
        TEditorControl ed;
        ed.SetLineBreak(lineBreak);
        // The lines hold 4, 2, 0 and 1 units: the emoji is a surrogate pair and counts as two.
        ed.SetText(QString::fromUtf8("ab😀\nxé\n\nz"));

        TBufferCoord pos{1, 1};
        EXPECT_TRUE(AdvanceBufferCoord(ed, pos, 4));
        EXPECT_EQ(pos, (TBufferCoord{5, 1}));
        EXPECT_TRUE(AdvanceBufferCoord(ed, pos, 2));
        EXPECT_EQ(pos, (TBufferCoord{1, 2}));
        // Two characters, a break of two, the empty line and another break of two make 6.
        EXPECT_TRUE(AdvanceBufferCoord(ed, pos, 6));
        EXPECT_EQ(pos, (TBufferCoord{1, 4}));
        // One character is left, so the walk returns false and stops at the end of the text.
        EXPECT_FALSE(AdvanceBufferCoord(ed, pos, 5));
        EXPECT_EQ(pos, EditorEndCoord(ed));
        EXPECT_TRUE(RetreatBufferCoord(ed, pos, 3));
        EXPECT_EQ(pos, (TBufferCoord{1, 3}));
        EXPECT_TRUE(RetreatBufferCoord(ed, pos, 3));
        EXPECT_EQ(pos, (TBufferCoord{2, 2}));
        EXPECT_TRUE(RetreatBufferCoord(ed, pos, 2));  // into the line break: its line's end
        EXPECT_EQ(pos, (TBufferCoord{5, 1}));
        EXPECT_TRUE(AdvanceBufferCoord(ed, pos, 1));  // from inside it: the next line
        EXPECT_EQ(pos, (TBufferCoord{1, 2}));
        EXPECT_FALSE(RetreatBufferCoord(ed, pos, 100));
        EXPECT_EQ(pos, EditorStartCoord());

        EXPECT_EQ(EditorCharIndexToRowCol(ed, 6), (TBufferCoord{1, 2}));
        EXPECT_EQ(EditorCharIndexToRowCol(ed, 8), (TBufferCoord{3, 2}));
        EXPECT_EQ(EditorCharIndexToRowCol(ed, 9), (TBufferCoord{3, 2}));  // the LF
        EXPECT_EQ(EditorCharIndexToRowCol(ed, 99), (TBufferCoord{2, 4}));
        EXPECT_EQ(EditorCharIndexToRowCol(ed, 12), (TBufferCoord{1, 4}));

        const int breakLength = QString(lineBreak).size();
        // The length uses the editor's real line break instead: 13 with CRLF, 10 with LF.
        EXPECT_EQ(GetEditorTextLength(ed), 4 + 2 + 1 + 3 * breakLength);

        // A position on the pair's first half gives that half alone. Past the end of a line, or on
        // a line that does not exist, the result is a null QChar.
        EXPECT_EQ(CharAtBufferCoord(ed, {3, 1}), QString::fromUtf8("😀").at(0));
        EXPECT_EQ(CharAtBufferCoord(ed, {2, 2}), QChar(0xE9));
        EXPECT_EQ(CharAtBufferCoord(ed, {3, 2}), QChar());
        EXPECT_EQ(CharAtBufferCoord(ed, {1, 9}), QChar());
        EXPECT_EQ(EditorEndCoord(ed), (TBufferCoord{2, 4}));
    }
    TEditorControl empty;
    EXPECT_EQ(GetEditorTextLength(empty), 0);
    EXPECT_EQ(EditorEndCoord(empty), (TBufferCoord{1, 1}));

    TEditorControl ed;
    ed.SetText("abc\n\nxyz");
    ed.SetCaretXY({2, 1});
    EXPECT_EQ(GetCharNearCaret(ed, 0), u'b');
    EXPECT_EQ(GetCharNearCaret(ed, -1), u'a');
    EXPECT_EQ(GetCharNearCaret(ed, 5), u'c');  // outside: the line's last
    ed.SetCaretXY({1, 2});
    EXPECT_EQ(GetCharNearCaret(ed, 0), QChar());
    MoveCaretToLastLine(ed);
    EXPECT_EQ(ed.CaretXY(), (TBufferCoord{1, 3}));
    EXPECT_EQ(GetCaretLineText(ed), "xyz");
    ed.SetCaretXY({3, 3});
    SelectWordAtCaret(ed);
    EXPECT_EQ(ed.SelText(), "xyz");
    EXPECT_TRUE(EditorHasSelection(ed));
    EXPECT_EQ(GetEditorWordAtCursor(ed), "xyz");
}

TEST(SynEditHelper, ViewStateAndSelectionsRoundTrip)
{
    ScriptEditor s(QString("line of text\n").repeated(300));
    s.ed.resize(400, 200);
    s.ed.SetSelection({3, 150}, {5, 152});
    s.ed.SetTopLine(140);
    const TEditorViewState state = GetEditorViewState(s.ed);
    EXPECT_EQ(state.TopLine, 140);
    EXPECT_EQ(state.Caret, (TBufferCoord{5, 152}));

    // Caret and top line are moved away first, so the values checked below must come from the
    // saved state.
    s.ed.SetCaretXY({1, 1});
    s.ed.SetTopLine(1);
    SetEditorViewState(s.ed, state);
    EXPECT_EQ(s.ed.BlockBegin(), (TBufferCoord{3, 150}));
    EXPECT_EQ(s.ed.BlockEnd(), (TBufferCoord{5, 152}));
    EXPECT_EQ(s.ed.CaretXY(), (TBufferCoord{5, 152}));
    EXPECT_EQ(s.ed.TopLine(), 140);

    const QList<TEditorSelection> sels = {{{1, 2}, {3, 2}}, {{1, 5}, {4, 5}}};
    RestoreEditorSelections(s.ed, sels);
    EXPECT_EQ(SaveEditorSelections(s.ed), sels);
}

TEST(SynEditHelper, AddedKeywordsReachTheSharedHighlighter)
{
    ScriptEditor s("select nvl(x) from MyTab");
    // One highlighter object serves the editors, so keywords set here would stay for later tests;
    // the empty list further down resets them.
    TSynOzSQLSyn *syn = GetSharedSQLHighlighter();
    EXPECT_EQ(syn->SQLDialect(), sqlOracle);
    EXPECT_EQ(s.ed.AttributeAt({8, 1}), syn->KeyAttri());
    EXPECT_EQ(s.ed.AttributeAt({20, 1}), syn->IdentifierAttri());

    // A leading minus takes a word out of the known keywords, while a plain entry is added.
    // Matching ignores case, so mytab colours MyTab, and the editor follows without its text being
    // loaded again.
    SetHighlighterAddedKeywords({"-nvl", "mytab"});
    EXPECT_EQ(s.ed.AttributeAt({8, 1}), syn->IdentifierAttri());
    EXPECT_EQ(s.ed.AttributeAt({20, 1}), syn->KeyAttri());
    EXPECT_EQ(syn->FunctionNames(), QStringList{"mytab"});
    EXPECT_EQ(syn->WordsToIgnore(), QStringList{"nvl"});

    EXPECT_TRUE(IsInCommentOrString(s.ed, {1, 1}) == false);
    SetHighlighterAddedKeywords({});
    EXPECT_EQ(s.ed.AttributeAt({8, 1}), syn->KeyAttri());

    s.ed.SetText("x -- c\n'str'");
    EXPECT_TRUE(IsInCommentOrString(s.ed, {4, 1}));
    EXPECT_TRUE(IsInCommentOrString(s.ed, {2, 2}));
    EXPECT_FALSE(IsInCommentOrString(s.ed, {1, 1}));
    // With no highlighter attached nothing is known to be a comment, even text that looks like
    // one.
    TEditorControl plain;
    plain.SetText("-- c");
    EXPECT_FALSE(IsInCommentOrString(plain, {2, 1}));
}

TEST(SynEditHelper, LoadAndResetEditors)
{
    TEditorControl ed;
    ed.SetText("old");
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("é\nx").toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The encoding passed has no mark of its own, yet the one in the bytes is still recognized.
    LoadEditorFromStream(ed, buffer, TEncoding::UTF8NoBOM());
    EXPECT_EQ(ed.Text(), QString::fromUtf8("é\nx"));  // mark skipped, line end kept
    EXPECT_EQ(ed.LineBreak(), "\n");
    EXPECT_FALSE(ed.Modified());
    EXPECT_FALSE(ed.isUndoAvailable());

    // The length is given because the NUL bytes would end a C string early. The literal is split
    // after \xFE since the a would be read as another hex digit.
    QByteArray utf16 = QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10);
    QBuffer b16(&utf16);
    b16.open(QIODevice::ReadOnly);
    // With no encoding given, the byte order mark decides.
    LoadEditorFromStream(ed, b16, nullptr);
    EXPECT_EQ(ed.Text(), "a\r\nb");

    ed.SetLineBreak("\n");
    ed.SetReadOnly(true);
    // Resetting empties even a read-only editor and brings CRLF back; the flag decides whether
    // read-only is lifted.
    ResetEditor(ed, false);
    EXPECT_EQ(ed.Text(), "");
    EXPECT_EQ(ed.LineBreak(), "\r\n");
    EXPECT_TRUE(ed.ReadOnly());
    ResetEditor(ed, true);
    EXPECT_FALSE(ed.ReadOnly());
}

TEST(SynEditHelper, SavingKeepsTheOldFileWhenWritingFails)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("script.sql");
    TEditorControl ed;
    ed.LoadFromText(QString::fromUtf8("select 'é'\nfrom dual"));
    ed.ReplaceRange({1, 2}, {1, 2}, "  ");

    SaveEditorToFile(ed, name, TEncoding::UTF8());
    EXPECT_EQ(readFile(name), QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("select 'é'\n  from dual").toUtf8());
    EXPECT_EQ(ed.LineChange(2), lcSaved);

    SaveEditorToFile(ed, name, TEncoding::UTF8NoBOM());
    const QByteArray good = readFile(name);
    EXPECT_EQ(good, QString::fromUtf8("select 'é'\n  from dual").toUtf8());

    // Text that ANSI cannot hold: an error, and the file stays.
    ed.SetText(QString::fromUtf8("select '😀'"));
    EXPECT_THROW(SaveEditorToFile(ed, name, TEncoding::ANSI()), EEncodingError);
    EXPECT_EQ(readFile(name), good);

    // The disk fills up half way: the old file stays as it was.
    ed.SetText(QString("x").repeated(200000));
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The soft limit alone drops, to well under the 200000 bytes to write. The hard limit stays,
    // because an unprivileged process could not raise it again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        SaveEditorToFile(ed, name, TEncoding::UTF8NoBOM());
        // ADD_FAILURE notes the failure and goes on, so the limit below is restored on this path
        // too.
        ADD_FAILURE() << "a failed write was taken for success";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("script.sql"));
        EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << "says why: " << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(readFile(name), good);
    // No half-written temporary file may remain beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"script.sql"});

    // A folder that does not exist.
    EXPECT_THROW(SaveEditorToFile(ed, dir.filePath("no/such.sql"), nullptr), EFCreateError);
}

TEST(SynEditHelper, NulsAndMarksInTheTextSurviveLoadingAndSaving)
{
    // A NUL inside a file is text like any other: the lines after it are
    // neither cut off on loading nor lost by saving. So is a U+FEFF that
    // begins the text or a line after the file's own mark.
    struct Case
    {
        const char *name;
        const TEncoding *encoding;
        QByteArray bytes;
    };
    // Sizes are passed where the bytes hold a NUL. The last case has none, and there the mark
    // comes twice: the first belongs to the file, the second is text.
    const Case cases[] = {
        {"UTF-8", TEncoding::UTF8NoBOM(), QByteArray("ab\0cd\r\nef\0", 10)},
        {"UTF-8 with BOM", TEncoding::UTF8(), QByteArray("\xEF\xBB\xBF" "a\0\nb", 7)},
        {"UTF-16LE", TEncoding::Unicode(), QByteArray("\xFF\xFE" "a\0\0\0\r\0\n\0b\0", 12)},
        {"ANSI", TEncoding::ANSI(), QByteArray("\0\xE9\r\0", 4)},
        {"UTF-8 with BOM, marks in the text", TEncoding::UTF8(),
         QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer takes a pointer to a non-const array, so it works on a copy, and c.bytes stays
        // for the comparison.
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TEditorControl ed;
        LoadEditorFromStream(ed, buffer, c.encoding);
        // The expected text is decoded directly from the bytes behind the encoding's own mark,
        // which is 3 bytes long for UTF-8 with BOM.
        const int mark = int(c.encoding->preamble().size());
        const QString expected = c.encoding->decode(QByteArrayView(c.bytes).sliced(mark));
        EXPECT_EQ(ed.Text(), expected);
        // LF and CR each end a line, and a CRLF pair is counted by both, so it is taken off once:
        // a single CRLF gives 1 + 1 - 1 + 1 = 2 lines.
        EXPECT_EQ(ed.LineCount(), int(expected.count(u'\n') + expected.count(u'\r')
                                      - expected.count(QStringLiteral("\r\n")) + 1));
        EXPECT_EQ(ed.LineText(ed.LineCount()), SplitLines(expected).constLast());
        // The first character may be a NUL or U+FEFF and must still be readable as a range of its
        // own.
        EXPECT_EQ(ed.TextRange({1, 1}, {2, 1}), expected.left(1));

        const QString name = dir.filePath("nul.sql");
        SaveEditorToFile(ed, name, c.encoding);
        // The round trip is exact to the byte, mark and line breaks included.
        EXPECT_EQ(readFile(name), c.bytes);
    }

    TEditorControl ed;
    const QString text = QStringLiteral("x") + QChar(0) + QStringLiteral("y\r\nz");
    ed.SetText(text);
    EXPECT_EQ(ed.Text(), text);
    EXPECT_EQ(ed.LineText(2), "z");

    // Whole-text rewrites (case change, multi-line replace) go through the
    // selection.
    ed.selectAll();
    ed.SetSelText(text.toUpper());
    EXPECT_EQ(ed.Text(), text.toUpper());
    EXPECT_EQ(ed.CaretXY(), (TBufferCoord{2, 2}));
    ed.undo();
    EXPECT_EQ(ed.Text(), text) << "one undo step";
}
