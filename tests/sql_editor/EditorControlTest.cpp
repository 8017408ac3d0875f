/*
 * Drives a Scintilla-based editor widget through its own calls and simulated key presses, then
 * checks the resulting text, carets, styles, change marks and painted pixels. A coordinate is
 * {column, line}, both counted from 1, with the column in UTF-16 units; a character index counts
 * from 0. Each test builds its own editors, so tests share no editor state. Within a test the
 * steps build on each other: text, caret, selection and options left by one step are the starting
 * point of the next. Tests of key bindings call a setup helper first, and the painting tests read
 * pixels from a grab of the viewport.
 */
#include "sql/editor/EditorControl.h"

#include "sql/editor/SynEditHelper.h"
#include "sql/editor/SynHighlighterSQL.h"
#include "tests/sql_editor/EditorTestSupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Emoji = QString::fromUtf8("😀");  // two UTF-16 units, four bytes

} // namespace

TEST(EditorControl, PositionsCountUtf16UnitsWhateverTheBytes)
{
    TEditorControl ed;
    ed.SetText("a" + Emoji + QString::fromUtf8("b\r\nxé€z"));
    EXPECT_EQ(ed.LineCount(), 2);
    EXPECT_EQ(ed.LineText(1), "a" + Emoji + "b");
    EXPECT_EQ(ed.LineLength(1), 4);
    EXPECT_EQ(ed.LineLength(2), 4);
    EXPECT_EQ(ed.TextLength(), 10);

    // The b is at column 4 in units but would be at 6 in bytes. Reading the text right after the
    // caret proves that the column was turned into the right place, not just stored and handed
    // back.
    ed.SetCaretXY({4, 1});
    EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 1}));
    EXPECT_EQ(ed.TextRange({4, 1}, {5, 1}), "b");
    ed.SetCaretXY({4, 2});
    EXPECT_EQ(ed.TextRange(ed.CaretXY(), {5, 2}), "z");

    // Index and coordinate agree, the line end counting as in the text.
    EXPECT_EQ(ed.CharIndex({1, 2}), 6);
    // One past the last character is a valid position: column 5 of a four-unit line maps to index
    // 6 + 4 = 10, the text length.
    EXPECT_EQ(ed.CharIndex({5, 2}), 10);
    EXPECT_EQ(ed.CoordOfCharIndex(6), (TBufferCoord{1, 2}));
    EXPECT_EQ(ed.CoordOfCharIndex(1), (TBufferCoord{2, 1}));  // the emoji's start
    EXPECT_EQ(ed.CoordOfCharIndex(2), (TBufferCoord{4, 1}));  // inside it: after it
    EXPECT_EQ(ed.Text().mid(ed.CharIndex({2, 2}), 2), QString::fromUtf8("é€"));

    // A column between the halves of a pair moves after the pair.
    EXPECT_EQ(ed.ValidCoord({3, 1}), (TBufferCoord{4, 1}));
    EXPECT_EQ(ed.ValidCoord({99, 9}), (TBufferCoord{5, 2}));

    ed.SetSelection({2, 1}, {4, 1});
    EXPECT_EQ(ed.SelText(), Emoji);
    EXPECT_EQ(ed.BlockBegin(), (TBufferCoord{2, 1}));
    // The range covers é€, two units, and the new text has four. The returned coordinate is the
    // end of the inserted text, column 2 + 4 = 6.
    const TBufferCoord after = ed.ReplaceRange({2, 2}, {4, 2}, Emoji + Emoji);
    EXPECT_EQ(after, (TBufferCoord{6, 2}));
    EXPECT_EQ(ed.LineText(2), "x" + Emoji + Emoji + "z");

    // Words take astral letters whole.
    ed.SetText(QString::fromUtf8("x 𝒳ab y"));
    // The letter 𝒳 takes columns 3 and 4, so the query at column 4 falls between its halves. The
    // word still starts at 3 and ends at 7, after the b in column 6.
    EXPECT_EQ(ed.WordStart({4, 1}), (TBufferCoord{3, 1}));
    EXPECT_EQ(ed.WordEnd({4, 1}), (TBufferCoord{7, 1}));
}

TEST(EditorControl, LineEndsFollowTheLoadedText)
{
    TEditorControl ed;
    EXPECT_EQ(ed.LineBreak(), "\r\n");
    // The text mixes all three kinds of line break, once each. Loading settles on \n, the kind
    // that comes first, and rewrites the others to it, without marking the editor as modified.
    ed.LoadFromText("a\nb\r\nc\rd");
    EXPECT_EQ(ed.LineBreak(), "\n");
    EXPECT_EQ(ed.Text(), "a\nb\nc\nd");
    EXPECT_EQ(ed.LineCount(), 4);
    EXPECT_FALSE(ed.Modified());

    // Changing the line break converts the text already in the editor. SetText then keeps this
    // setting and converts its input to it, whereas LoadFromText takes the break from the text.
    ed.SetLineBreak("\r\n");
    EXPECT_EQ(ed.Text(), "a\r\nb\r\nc\r\nd");
    ed.SetText("x\ry");
    EXPECT_EQ(ed.Text(), "x\r\ny");
    EXPECT_TRUE(ed.Modified());

    ed.LoadFromText("p\rq");
    EXPECT_EQ(ed.LineBreak(), "\r");
    ed.LoadFromText("");
    EXPECT_EQ(ed.LineCount(), 1);
    EXPECT_EQ(ed.TextLength(), 0);
}

TEST(EditorControl, LexerStylesFromTheChangedLineOn)
{
    TEditorControl ed;
    AssignSQLHighlighter(ed);
    TSynOzSQLSyn *syn = ed.Highlighter();
    ed.SetText("select a\nfrom t\nwhere x = 'v'\n-- done");
    EXPECT_EQ(ed.AttributeAt({1, 1}), syn->KeyAttri());
    EXPECT_EQ(ed.AttributeAt({8, 1}), syn->IdentifierAttri());
    EXPECT_EQ(ed.AttributeAt({12, 3}), syn->StringAttri());
    EXPECT_EQ(ed.AttributeAt({4, 4}), syn->CommentAttri());

    // Opening a block comment in the middle restyles the lines after it...
    ed.ReplaceRange({7, 1}, {7, 1}, "/*");
    EXPECT_EQ(ed.AttributeAt({1, 2}), syn->CommentAttri());
    EXPECT_EQ(ed.AttributeAt({1, 3}), syn->CommentAttri());
    // ...and closing it gives the code back.
    ed.ReplaceRange({1, 3}, {1, 3}, "*/");
    EXPECT_EQ(ed.AttributeAt({1, 2}), syn->CommentAttri());
    EXPECT_EQ(ed.AttributeAt({3, 3}), syn->KeyAttri());

    // A q-string over lines, its closer removed and put back.
    ed.SetText("x q'[a\nb\nc]' select");
    EXPECT_EQ(ed.AttributeAt({1, 2}), syn->StringAttri());
    EXPECT_EQ(ed.AttributeAt({5, 3}), syn->KeyAttri());
    ed.ReplaceRange({2, 3}, {3, 3}, "");
    EXPECT_EQ(ed.AttributeAt({4, 3}), syn->StringAttri());
    ed.ReplaceRange({2, 3}, {2, 3}, "]");
    EXPECT_EQ(ed.AttributeAt({5, 3}), syn->KeyAttri());

    // Multi-byte text before a token keeps the styles in place.
    ed.SetText(QString::fromUtf8("'é😀' select"));
    // Before select there are 6 units but 9 bytes, as é takes two bytes and the emoji four.
    // Columns 7 and 12 are the first and last letter of the keyword, so a style lookup that is off
    // by the difference would fail.
    EXPECT_EQ(ed.AttributeAt({2, 1}), syn->StringAttri());
    EXPECT_EQ(ed.AttributeAt({5, 1}), syn->StringAttri());
    EXPECT_EQ(ed.AttributeAt({7, 1}), syn->KeyAttri());
    EXPECT_EQ(ed.AttributeAt({12, 1}), syn->KeyAttri());

    ed.SetHighlighter(nullptr);
    EXPECT_EQ(ed.AttributeAt({7, 1}), nullptr);
}

TEST(EditorControl, KeyTableRunsCommandsAndTyping)
{
    TEditorControl script;
    SetupScriptEditor(script);
    script.SetText("abc def");
    script.SetCaretXY({8, 1});
    // The same key is bound differently by the two setups: here it deletes one character, while in
    // the output editor below it deletes everything before the caret, so column 6 of "abc def"
    // leaves "ef".
    QTest::keyClick(&script, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(script.Text(), "abc de");

    TEditorControl output;
    SetupOutputEditor(output);
    output.SetText("abc def");
    output.SetCaretXY({6, 1});
    QTest::keyClick(&output, Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(output.Text(), "ef");

    // Typing goes in; an unbound control key does nothing.
    QTest::keyClicks(&output, "xy");
    EXPECT_EQ(output.Text(), "xyef");
    QTest::keyClick(&output, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(output.Text(), "xyef");
    EXPECT_FALSE(output.SelAvail());
    // Tab indents here; it does not move the focus on.
    output.SetText(QString());
    QTest::keyClick(&output, Qt::Key_Tab);
    // Only some text is asked for, so whether Tab enters a tab character or spaces stays open.
    EXPECT_FALSE(output.Text().isEmpty());
    output.SetText(QStringLiteral("xyef"));
    // The standard edit keys work where no window shortcut takes them.
    QTest::keyClick(&output, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(output.SelText(), "xyef");
    QTest::keyClicks(&output, "q");
    EXPECT_EQ(output.Text(), "q");
    // Typing over the selection removed four letters and added one; a single undo must take back
    // both.
    QTest::keyClick(&output, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(output.Text(), "xyef");

    // Bookmarks: set with Ctrl+Shift+digit (as the layout reports it), go with Ctrl+digit.
    script.SetText("one\ntwo\nthree");
    script.SetCaretXY({2, 2});
    // With Shift held, a layout may report the 1 key as an exclamation mark, so the binding has to
    // recognise that key code as digit 1.
    QTest::keyClick(&script, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
    TBufferCoord mark;
    ASSERT_TRUE(script.GetBookmark(1, &mark));
    EXPECT_EQ(mark, (TBufferCoord{2, 2}));
    // The caret leaves the marked line first, otherwise the jump could do nothing and still pass.
    script.SetCaretXY({1, 3});
    QTest::keyClick(&script, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(script.CaretXY(), (TBufferCoord{2, 2}));
    script.ExecuteCommand(ecSetMarker1);  // again on the same line: removed
    EXPECT_FALSE(script.GetBookmark(1, &mark));

    // Read-only: neither typing nor editing commands change the text.
    script.SetReadOnly(true);
    QTest::keyClicks(&script, "zz");
    QTest::keyClick(&script, Qt::Key_Delete);
    script.ExecuteCommand(ecUpperCase);
    // The text was set with \n and comes back with \r\n, because SetText applies the editor's own
    // line break.
    EXPECT_EQ(script.Text(), "one\r\ntwo\r\nthree");
}

TEST(EditorControl, CommandsTheControlLacks)
{
    TEditorControl ed;
    SetupScriptEditor(ed);
    // These letters have awkward case mappings: a full upper-casing turns ß into SS, which would
    // shift every later column and the selection's end, so it stays as it is. Both ı and i become
    // I, which is why the title case below gives "Ii" and the dotless letter is not restored.
    ed.SetText(QString::fromUtf8("straße ıi\nsecond line"));
    ed.SetSelection({1, 1}, {10, 1});
    ed.ExecuteCommand(ecUpperCase);
    EXPECT_EQ(ed.LineText(1), QString::fromUtf8("STRAßE II"));  // lengths never change
    EXPECT_EQ(ed.SelText(), QString::fromUtf8("STRAßE II"));
    ed.ExecuteCommand(ecTitleCase);
    EXPECT_EQ(ed.LineText(1), QString::fromUtf8("Straße Ii"));

    // Several carets: every selection changes.
    ed.SetSelections({{{1, 2}, {7, 2}}, {{8, 2}, {12, 2}}});
    ed.ExecuteCommand(ecUpperCase);
    EXPECT_EQ(ed.LineText(2), "SECOND LINE");
    EXPECT_EQ(ed.SelectionCount(), 2);

    // The selection touches two lines, and each gets a caret after its last character: 9 + 1 = 10
    // and 11 + 1 = 12.
    ed.SetSelection({3, 1}, {3, 2});
    ed.ExecuteCommand(ecCaretsAtLineEnds);
    const QList<TEditorSelection> sels = ed.Selections();
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(sels.size(), 2);
    EXPECT_EQ(sels[0].Caret, (TBufferCoord{10, 1}));
    EXPECT_EQ(sels[1].Caret, (TBufferCoord{12, 2}));
    ed.ExecuteCommand(ecCancelSelections);
    EXPECT_EQ(ed.SelectionCount(), 1);

    ed.SetText("abc def ghi");
    ed.SetCaretXY({5, 1});
    ed.ExecuteCommand(ecDeleteEOL);
    EXPECT_EQ(ed.Text(), "abc ");
    ed.SetText("abc def ghi");
    ed.SetCaretXY({5, 1});
    ed.ExecuteCommand(ecDeleteBOL);
    EXPECT_EQ(ed.Text(), "def ghi");
}

TEST(EditorControl, ChangeTrackerFollowsEditsAndSaving)
{
    TEditorControl ed;
    SetupScriptEditor(ed);
    ed.LoadFromText("a\nb\nc\nd\ne");
    EXPECT_EQ(ed.LineChange(2), lcNone);
    ed.ReplaceRange({1, 2}, {1, 2}, "x");
    ed.ReplaceRange({1, 4}, {1, 4}, "y");
    EXPECT_EQ(ed.LineChange(1), lcNone);
    EXPECT_EQ(ed.LineChange(2), lcModified);
    EXPECT_EQ(ed.LineChange(4), lcModified);
    ed.MarkChangesSaved();
    EXPECT_EQ(ed.LineChange(2), lcSaved);

    ed.SetCaretXY({1, 1});
    ed.ExecuteCommand(ecNextChange);
    EXPECT_EQ(ed.CaretXY().Line, 2);
    ed.ExecuteCommand(ecNextChange);
    EXPECT_EQ(ed.CaretXY().Line, 4);
    ed.ExecuteCommand(ecPrevChange);
    EXPECT_EQ(ed.CaretXY().Line, 2);
}

TEST(EditorControl, EnhancedHomeAndEndToggleBetweenTextAndLineEnds)
{
    TEditorControl ed;
    ed.SetText(QStringLiteral("    select x\t  \r\nfoo"));
    struct Case
    {
        const char *name;
        TSynEditorOptions options;
        int from;
        TSynEditorCommand command;
        int to;
    };
    const TSynEditorOptions both = TSynEditorOptions(eoEnhanceHomeKey) | eoEnhanceEndKey;
    // The first line has four blanks, text in columns 5 to 12, then a tab and two blanks up to
    // column 15. The possible stops are therefore 1 and 5 for Home, 13 and 16 for End.
    const Case cases[] = {
        {"plain Home", {}, 10, ecLineStart, 1},
        {"plain End", {}, 6, ecLineEnd, 16},
        {"Home to the first non-blank", both, 10, ecLineStart, 5},
        {"Home again to the line start", both, 5, ecLineStart, 1},
        {"Home from the start to the text", both, 1, ecLineStart, 5},
        {"End after the last non-blank", both, 6, ecLineEnd, 13},
        {"End again to the line end", both, 13, ecLineEnd, 16},
        {"End from the line end to the text", both, 16, ecLineEnd, 13},
    };
    for (const Case &c : cases) {
        ed.SetOptions(c.options);
        // Every case places the caret itself, so the rows, including the "again" ones, do not
        // depend on their order.
        ed.SetCaretXY({c.from, 1});
        ed.ExecuteCommand(c.command);
        EXPECT_EQ(ed.CaretXY(), (TBufferCoord{c.to, 1})) << c.name;
    }

    // The selecting forms keep the anchor.
    ed.SetOptions(both);
    ed.SetCaretXY({7, 1});
    ed.ExecuteCommand(ecSelLineEnd);
    EXPECT_EQ(ed.SelText(), QStringLiteral("lect x"));
    ed.ExecuteCommand(ecSelLineEnd);
    EXPECT_EQ(ed.SelText(), QStringLiteral("lect x\t  "));
    // Placing the caret drops the selection and sets a new anchor at column 7; Home then selects
    // back to column 5.
    ed.SetCaretXY({7, 1});
    ed.ExecuteCommand(ecSelLineStart);
    EXPECT_EQ(ed.SelText(), QStringLiteral("se"));

    // A line of blanks only: End goes to its end.
    ed.SetText(QStringLiteral("   "));
    ed.SetCaretXY({2, 1});
    ed.ExecuteCommand(ecLineEnd);
    EXPECT_EQ(ed.CaretXY(), (TBufferCoord{4, 1}));
}

// Changed lines are marked in the change band only: with the band hidden the
// text of a changed line keeps the editor's background.
TEST(EditorControl, HiddenChangeBandLeavesTheTextBackgroundAlone)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "band shown" : "band hidden");
        TEditorControl ed;
        SetupScriptEditor(ed);
        // Scintilla colours the background of the whole line for a marker that no margin displays,
        // so hiding the band alone could tint the text area.
        ed.SetGutterBandVisible(gbChanges, shown);
        ed.resize(400, 200);
        ed.LoadFromText("a\nb");
        ed.ReplaceRange({1, 1}, {1, 1}, "x");
        // Without a change mark on the line the pixel check would pass while proving nothing.
        ASSERT_EQ(ed.LineChange(1), lcModified);
        const QImage image = ed.viewport()->grab().toImage();
        // Half a text height down is the middle of the first line. Near the right edge the two
        // letters are far away, so the pixel there shows plain background.
        const int y = int(ed.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0ul)) / 2;
        EXPECT_EQ(image.pixelColor(image.width() - 20, y), ed.paper()) << image.pixelColor(image.width() - 20, y).name().toStdString();
    }
}

// Selected text stays readable, with the editor focused or not: a
// translucent selection tints the text's own colours, an opaque one paints
// it in the selection's text colour.
TEST(EditorControl, SelectedTextStaysReadable)
{
    for (const int opacity : {115, 255}) {
        SCOPED_TRACE(opacity);
        TEditorControl ed;
        SetupScriptEditor(ed);
        ed.SetSelectionOpacity(opacity);
        ed.resize(400, 100);
        ed.SetText(QStringLiteral("WWWWWWWWWW"));
        ed.SetSelection({1, 1}, {11, 1});
        const QImage image = ed.viewport()->grab().toImage();
        const int height = int(ed.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0ul));
        // Scintilla positions count bytes from 0. The ten letters are ASCII, one byte each, so
        // positions 0 and 10 enclose exactly the selected text.
        const int left = int(ed.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, 0l));
        const int right = int(ed.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, 10l));
        // The darkest and lightest pixels of the selected text differ clearly.
        int darkest = 255;
        // Starting each extreme at the opposite end of the 0 to 255 grey range lets the first
        // pixel set both.
        int lightest = 0;
        for (int x = left; x < right; ++x) {
            for (int y = 0; y < height; ++y) {
                const int v = qGray(image.pixel(x, y));
                darkest = std::min(darkest, v);
                lightest = std::max(lightest, v);
            }
        }
        // If the letters were painted in nearly the selection's own colour, the two extremes would
        // lie close together.
        EXPECT_GT(lightest - darkest, 80) << darkest << " " << lightest;
    }
}

TEST(EditorControl, HorizontalScrollBarOnlyForALineWiderThanTheView)
{
    TEditorControl ed;
    SetupScriptEditor(ed);
    ed.resize(400, 200);
    ed.show();
    // A child widget of a window that is not shown reports itself as not visible, so the checks
    // for a hidden bar mean something only once the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ed.horizontalScrollBar()->isVisible()) << "empty";

    ed.SetText(QStringLiteral("select 1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ed.horizontalScrollBar()->isVisible()) << "short line";

    // The range follows the lines painted.
    ed.SetText(QStringLiteral("select ") + QString(200, u'x'));
    // The line's width becomes known by painting it, so a paint is forced first; the bar may
    // appear a little later, hence the wait of up to two seconds.
    ed.viewport()->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed.horizontalScrollBar()->isVisible(); }, 2000)) << "long line";

    // The output editor keeps both bars, needed or not.
    TEditorControl output;
    SetupOutputEditor(output);
    output.resize(400, 200);
    output.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&output));
    // One letter fits easily in both directions, so bars that are visible here are not there
    // because of the text's size.
    output.SetText(QStringLiteral("x"));
    output.viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(output.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(output.verticalScrollBar()->isVisible());
}
