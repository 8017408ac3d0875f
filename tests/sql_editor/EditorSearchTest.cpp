#include "sql/editor/EditorSearch.h"

#include "platform/Exception.h"
#include "sql/editor/EditorSearchEngine.h"
#include "sql/editor/SynEditHelper.h"
#include "tests/sql_editor/EditorTestSupport.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class FakeFindDialog : public IFindResultsView
{
public:
    bool ShowsResults() const override { return true; }
    void SetResultsText(const QString &Text) override { results.append(Text); }
    bool CancelRequested() const override
    {
        // A slow start stands for a long run, so that progress is reported.
        if (slowAsks > 0) {
            --slowAsks;
            QThread::msleep(300);
        }
        return cancelAfter >= 0 && ++asked > cancelAfter;
    }
    void SetRunning(bool Running) override { running.append(Running); }

    QStringList results;
    QList<bool> running;
    int cancelAfter = -1;
    mutable int asked = 0;
    mutable int slowAsks = 0;
};

struct Editor
{
    TEditorControl ed;
    explicit Editor(const QString &text) { ed.LoadFromText(text); }
};

const TFindUserChoices Down{frucDown};
const TFindUserChoices Up{frucUp};

} // namespace

TEST(FindReplaceTypes, ChoicesAsTextAndDirection)
{
    const TFindUserChoices saved{frucMatchCase, frucWrap, frucDown};
    EXPECT_EQ(FindUserChoicesToString(saved), "frucDown,frucWrap,frucMatchCase");
    EXPECT_EQ(FindUserChoicesToString({}), "");
    const TFindUserChoices loaded = StringToFindUserChoices("frucUp,frucRegEx,nonsense,,frucup");
    EXPECT_EQ(loaded, (TFindUserChoices{frucUp, frucRegEx}));
    EXPECT_EQ(StringToFindUserChoices(FindUserChoicesToString(saved)), saved);
    EXPECT_TRUE(TFindUserChoices{}.IsForward());
    EXPECT_FALSE(TFindUserChoices{frucUp}.IsForward());
    EXPECT_TRUE((TFindUserChoices{frucUp, frucDown}.IsForward()));
    EXPECT_EQ((TFindUserChoices{frucReplaceAllAction}.bits()), 1u << 9);
}

TEST(EditorSearch, UnescapeAndSplitSearchText)
{
    EXPECT_EQ(UnescapeSearchText(R"(a\nb\tc\\d\x\)"), "a\nb\tc\\d\\x\\");
    EXPECT_EQ(UnescapeSearchText(R"(\r\n)"), "\r\n");
    EXPECT_EQ(SplitSearchLines(""), QStringList{});
    EXPECT_EQ(SplitSearchLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitSearchLines("a\n"), (QStringList{"a", ""}));
    EXPECT_EQ(SplitSearchLines("\nb"), (QStringList{"", "b"}));
}

TEST(EditorSearch, SearchInBothDirections)
{
    struct Case
    {
        const char *name;
        QString search;
        TFindUserChoices choices;
        TBufferCoord from;
        TBufferCoord begin;  // of the hit; (0,0): none
        TBufferCoord end;
    } cases[] = {
        {"plain forward", "abc", Down, {1, 1}, {5, 1}, {8, 1}},
        {"plain forward from inside", "abc", Down, {6, 1}, {1, 2}, {4, 2}},
        {"plain backwards", "abc", Up, {3, 2}, {5, 1}, {8, 1}},
        {"backwards takes a hit that ends at the caret", "abc", Up, {4, 2}, {1, 2}, {4, 2}},
        {"case ignored", "ABC", Down, {1, 1}, {5, 1}, {8, 1}},
        {"case matched", "ABC", Down + frucMatchCase, {1, 1}, {9, 2}, {12, 2}},
        {"case matched backwards", "abc", Up + frucMatchCase, {12, 2}, {1, 2}, {4, 2}},
        {"whole word", "abc", Down + frucWholeWordOnly, {1, 1}, {1, 2}, {4, 2}},
        {"whole word backwards", "abc", Up + frucWholeWordOnly, {3, 2}, {0, 0}, {0, 0}},
        {"regex forward", "a.c", Down + frucRegEx, {1, 1}, {5, 1}, {8, 1}},
        {"regex backwards", "[a-z]bc", Up + frucRegEx + frucMatchCase, {12, 2}, {1, 2}, {4, 2}},
        {"regex whole word", "ab\\w", Down + frucRegEx + frucWholeWordOnly, {1, 1}, {1, 2}, {4, 2}},
        {"none", "zzz", Down, {1, 1}, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("xyz abcd\nabc xyz ABC");
        e.ed.SetCaretXY(c.from);
        const bool found = SearchInEditor(e.ed, c.search, c.choices);
        EXPECT_EQ(found, c.begin.Line != 0);
        if (found) {
            EXPECT_EQ(e.ed.BlockBegin(), c.begin);
            EXPECT_EQ(e.ed.BlockEnd(), c.end);
            EXPECT_EQ(e.ed.CaretXY(), c.choices.IsForward() ? c.end : c.begin);
        }
    }
    Editor e("x");
    EXPECT_THROW(SearchInEditor(e.ed, "(", Down + frucRegEx), ESearchPatternError);
}

TEST(EditorSearch, MultiLineSearchText)
{
    Editor e("select a from\nt where x\nselect b FROM\nT where y\nfrom");
    // The first line must end an editor line, the next begin one.
    ASSERT_TRUE(SearchInEditor(e.ed, "from\nt", Down));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{10, 1}));
    EXPECT_EQ(e.ed.BlockEnd(), (TBufferCoord{2, 2}));
    ASSERT_TRUE(SearchInEditor(e.ed, "from\nt", Down));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{10, 3}));
    EXPECT_FALSE(SearchInEditor(e.ed, "from\nt", Down));

    // Letter case counts when asked.
    e.ed.SetCaretXY({1, 1});
    ASSERT_TRUE(SearchInEditor(e.ed, "FROM\nT", Down + frucMatchCase));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{10, 3}));

    // A text beginning with a line break finds lines that begin with its second line.
    e.ed.SetCaretXY({1, 1});
    ASSERT_TRUE(SearchInEditor(e.ed, "\nT where", Down + frucMatchCase));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{14, 3}));
    EXPECT_EQ(e.ed.BlockEnd(), (TBufferCoord{8, 4}));

    // Backwards.
    e.ed.SetCaretXY({5, 5});
    ASSERT_TRUE(SearchInEditor(e.ed, "from\nt", Up));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{10, 3}));
}

TEST(EditorSearch, FindWithMessagesAndWrap)
{
    Editor e("abc\nx\nabc");
    FakeFindDialog dialog;
    e.ed.SetCaretXY({2, 3});
    EXPECT_TRUE(FindInEditor(e.ed, &dialog, "abc", Down + frucWrap));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{1, 1}));
    EXPECT_TRUE(FindInEditor(e.ed, &dialog, "abc", Down + frucWrap));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{1, 3}));
    EXPECT_EQ(dialog.results, (QStringList{"Wrapped and found.", "Found."}));

    // The typed "\n" finds a text over two lines.
    e.ed.SetCaretXY({1, 1});
    EXPECT_TRUE(FindInEditor(e.ed, &dialog, R"(abc\nx)", Down));
    EXPECT_EQ(e.ed.SelText(), "abc\nx");
    // With a regular expression and no line feed the backslashes stay syntax.
    e.ed.SetCaretXY({1, 1});
    EXPECT_TRUE(FindInEditor(e.ed, &dialog, R"(\w\w\w)", Down + frucRegEx));
    EXPECT_EQ(e.ed.SelText(), "abc");

    // Not found: the selection comes back; without a results line a message box says so.
    e.ed.SetSelection({1, 2}, {2, 2});
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, "Not found.");
        EXPECT_FALSE(FindInEditor(e.ed, nullptr, "zzz", Down + frucWrap));
    }
    EXPECT_EQ(e.ed.SelText(), "x");
}

TEST(EditorSearch, ReplaceTheCurrentHit)
{
    Editor e("one two one");
    FakeFindDialog dialog;
    e.ed.SetSelection({1, 1}, {4, 1});
    EXPECT_TRUE(ReplaceInEditor(e.ed, &dialog, "one", R"(1\t)", Down));
    EXPECT_EQ(e.ed.Text(), "1\t two one");
    EXPECT_EQ(e.ed.SelText(), "one");  // the next hit

    // A regular expression must match the whole selection; the replacement expands.
    Editor r("ab12 ab34");
    r.ed.SetSelection({1, 1}, {5, 1});
    ReplaceInEditor(r.ed, &dialog, R"(ab(\d+))", "<$1>", Down + frucRegEx);
    EXPECT_EQ(r.ed.Text(), "<12> ab34");
    r.ed.SetSelection({6, 1}, {8, 1});  // "ab3" holds a hit of "b" but is not one
    ReplaceInEditor(r.ed, &dialog, "b", "X", Down + frucRegEx);
    EXPECT_EQ(r.ed.Text(), "<12> ab34");

    // The selection is judged in its line: a lookbehind sees what precedes it,
    // and a whole-word search refuses part of a word.
    Editor ctx("xab yab abc");
    ctx.ed.SetSelection({6, 1}, {8, 1});  // "ab" after "y"
    ReplaceInEditor(ctx.ed, &dialog, "(?<=x)ab", "Z", Down + frucRegEx);
    EXPECT_EQ(ctx.ed.Text(), "xab yab abc");
    ctx.ed.SetSelection({2, 1}, {4, 1});  // "ab" after "x"
    ReplaceInEditor(ctx.ed, &dialog, "(?<=x)ab", "Z", Down + frucRegEx);
    EXPECT_EQ(ctx.ed.Text(), "xZ yab abc");
    ctx.ed.SetSelection({8, 1}, {10, 1});  // "ab" of "abc"
    ReplaceInEditor(ctx.ed, &dialog, "ab", "Z", Down + frucRegEx + frucWholeWordOnly);
    EXPECT_EQ(ctx.ed.Text(), "xZ yab abc");

    r.ed.SetReadOnly(true);
    r.ed.SetSelection({1, 1}, {5, 1});
    EXPECT_TRUE(ReplaceInEditor(r.ed, &dialog, "<12>", "x", Down));
    EXPECT_EQ(r.ed.Text(), "<12> ab34");
}

TEST(EditorSearch, ReplaceAll)
{
    FakeFindDialog dialog;
    Editor e("a x a\na a\nx");
    e.ed.SetCaretXY({2, 1});
    EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, "a", "bb", Down), 3);
    EXPECT_EQ(e.ed.Text(), "a x bb\nbb bb\nx");
    EXPECT_TRUE(dialog.results.last().startsWith("Replaced to end: 3 items in "));
    EXPECT_EQ(dialog.running, (QList<bool>{true, false}));
    e.ed.ExecuteCommand(ecUndo);  // one undo step
    EXPECT_EQ(e.ed.Text(), "a x a\na a\nx");

    e.ed.SetCaretXY({2, 2});
    EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, "a", "c", Down + frucWrap), 4);
    EXPECT_TRUE(dialog.results.last().startsWith("Replaced all: 4 items in "));

    Editor up("a a a");
    up.ed.SetCaretXY({4, 1});
    EXPECT_EQ(ReplaceAllInEditor(up.ed, &dialog, "a", "bb", Up), 2);
    EXPECT_EQ(up.ed.Text(), "bb bb a");
    EXPECT_TRUE(dialog.results.last().startsWith("Replaced to beginning: 2 items"));

    // Patterns that match empty text advance and end.
    Editor empty("ab\ncd");
    EXPECT_EQ(ReplaceAllInEditor(empty.ed, &dialog, "^", "> ", Down + frucRegEx + frucWrap), 2);
    EXPECT_EQ(empty.ed.Text(), "> ab\n> cd");
    EXPECT_EQ(ReplaceAllInEditor(empty.ed, &dialog, "x*", "-", Down + frucRegEx + frucWrap), 0);
    EXPECT_EQ(ReplaceAllInEditor(empty.ed, &dialog, "$", ";", Down + frucRegEx + frucWrap), 2);
    EXPECT_EQ(empty.ed.Text(), "> ab;\n> cd;");

    // Regular-expression replacements expand per hit.
    Editor rx("k1=v1, k2=v2");
    EXPECT_EQ(ReplaceAllInEditor(rx.ed, &dialog, R"((\w+)=(\w+))", "$2=$1", Down + frucRegEx + frucWrap), 2);
    EXPECT_EQ(rx.ed.Text(), "v1=k1, v2=k2");

    // A cancel keeps what was replaced, as one undo step.
    Editor big(QString("a\n").repeated(50));
    FakeFindDialog cancelling;
    cancelling.cancelAfter = 10;
    EXPECT_EQ(ReplaceAllInEditor(big.ed, &cancelling, "a", "b", Down + frucWrap), 10);
    EXPECT_EQ(cancelling.results.last(), "Canceled after 10 replacements.");
    big.ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(big.ed.Text(), QString("a\n").repeated(50));
}

TEST(EditorSearch, FindWithCtrlHeldStartsAtTheTop)
{
    Editor e("abc\nabc\nabc");
    FakeFindDialog dialog;
    e.ed.SetCaretXY({1, 2});
    // Ctrl goes down as the window system reports it (as during a Ctrl-click).
    QWindow window;
    window.show();
    QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
    const bool found = FindInEditor(e.ed, &dialog, "abc", Down + frucWrap);
    QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(found);
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{1, 1}));
    EXPECT_EQ(dialog.results.last(), "Found.");

    // Without Ctrl the search goes on from the caret.
    e.ed.SetCaretXY({1, 2});
    EXPECT_TRUE(FindInEditor(e.ed, &dialog, "abc", Down + frucWrap));
    EXPECT_EQ(e.ed.BlockBegin(), (TBufferCoord{1, 2}));
}

TEST(EditorSearch, ReplaceAllReportsProgressAndMarksTheChangedLines)
{
    Editor e("a\nx\na\na");
    FakeFindDialog dialog;
    dialog.slowAsks = 2;
    int textChanges = 0;
    QObject::connect(&e.ed, &TEditorControl::TextChanged, [&] { ++textChanges; });
    EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, "a", "b", Down + frucWrap), 3);
    EXPECT_EQ(e.ed.Text(), "b\nx\nb\nb");
    ASSERT_GE(dialog.results.size(), 2);
    EXPECT_TRUE(dialog.results.contains("Working ... Replaced: 1 [Esc] to cancel.")) << dialog.results.join('|').toStdString();
    EXPECT_TRUE(dialog.results.last().startsWith("Replaced all: 3 items in "));
    // The change bar and the text-changed signal follow the run as one change.
    EXPECT_EQ(textChanges, 1);
    EXPECT_EQ(e.ed.LineChange(1), lcModified);
    EXPECT_EQ(e.ed.LineChange(2), lcNone);
    EXPECT_EQ(e.ed.LineChange(4), lcModified);

    // Its undo is one step and one change as well.
    e.ed.MarkChangesSaved();
    e.ed.ExecuteCommand(ecUndo);
    EXPECT_EQ(e.ed.Text(), "a\nx\na\na");
    EXPECT_EQ(textChanges, 2);
    EXPECT_EQ(e.ed.LineChange(1), lcModified);
    e.ed.ExecuteCommand(ecRedo);
    EXPECT_EQ(e.ed.Text(), "b\nx\nb\nb");
    EXPECT_EQ(textChanges, 3);
}

TEST(EditorSearch, ReplaceAllWithPatternsThatMatchEmptyText)
{
    // Empty hits replace nothing and the run goes on past them; it always ends.
    struct Case
    {
        const char *pattern;
        const char *text;
        int count;
        const char *after;
    } cases[] = {
        {"x*", "axb\nxx", 2, "a-b\n-"},
        {"\\b", "ab cd", 0, "ab cd"},
        {"(?=b)", "abab", 0, "abab"},
        {"b?", "abba", 2, "a--a"},
        {"^", "ab\n\ncd", 3, "> ab\n> \n> cd"},
    };
    FakeFindDialog dialog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        Editor e(c.text);
        const char *replacement = QString(c.pattern) == "^" ? "> " : "-";
        EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, c.pattern, replacement, Down + frucRegEx + frucWrap),
                  c.count);
        EXPECT_EQ(e.ed.Text(), c.after);
    }
}

TEST(EditorSearch, ReplaceAllNeverSearchesItsOwnReplacements)
{
    FakeFindDialog dialog;
    // The replacement holds the search text, and a lookbehind would see it.
    Editor e("xaa\naaa");
    EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, "(?<=x)a", "x", Down + frucRegEx + frucWrap), 1);
    EXPECT_EQ(e.ed.Text(), "xxa\naaa");
    EXPECT_EQ(ReplaceAllInEditor(e.ed, &dialog, "a", "aa", Down + frucWrap), 4);
    EXPECT_EQ(e.ed.Text(), "xxaa\naaaaaa");
    // A replacement with a line break goes on with the line after it.
    Editor lines("a;b;\nc;");
    EXPECT_EQ(ReplaceAllInEditor(lines.ed, &dialog, ";", R"(;\n)", Down + frucWrap), 3);
    EXPECT_EQ(lines.ed.Text(), "a;\nb;\n\nc;\n");
    // Backwards from the middle: the hits before the caret, caret at the last one.
    Editor up("a a\na a");
    up.ed.SetCaretXY({2, 2});
    EXPECT_EQ(ReplaceAllInEditor(up.ed, &dialog, "a", "b", Up), 3);
    EXPECT_EQ(up.ed.Text(), "b b\nb a");
    EXPECT_EQ(up.ed.CaretXY(), (TBufferCoord{1, 1}));
    // A multi-line search text replaces hit by hit.
    Editor multi("from\nt x from\nt");
    EXPECT_EQ(ReplaceAllInEditor(multi.ed, &dialog, R"(from\nt)", "F", Down + frucWrap), 2);
    EXPECT_EQ(multi.ed.Text(), "F x F");
}
