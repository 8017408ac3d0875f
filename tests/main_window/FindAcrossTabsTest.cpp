// Find and replace routed across the window's tabs, and the multi-line
// replace.

#include "MainWindowFixture.h"

#include "app/MultiLineReplace.h"
#include "app/MultiRepFrm.h"
#include "core/format/FormatSettings.h"
#include "sql/editor/FindReplace.h"
#include "tests/core_gui/ModalHelper.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace OLTest;

namespace {

QString resultsLine(TFind &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Results:")))
            return label->text();
    return QString();
}

// A window with one tab per text, the first one current.
std::unique_ptr<TMainForm> windowWithTabs(const std::function<std::unique_ptr<TMainForm>()> &make,
                                          const QStringList &texts)
{
    auto form = make();
    for (const QString &text : texts) {
        TTabForm *tab = form->CreateTab();
        // The file's own line ends (LF here) become the editor's.
        tab->ScriptText->LoadFromText(text);
        tab->ScriptText->SetCaretXY(TBufferCoord{1, 1});
    }
    form->SelectTab(0);
    return form;
}

} // namespace

// Across tabs, a text that is nowhere: every tab is searched once (the
// read-only start tab included), the start tab stays current, "Not found.".
// Upwards the tabs are visited backwards, each from its end.
TEST_F(MainWindowTest, FindAcrossTabsVisitsEveryTabOnce)
{
    auto form = windowWithTabs([this] { return makeWindow(); },
                               {QStringLiteral("select 1;"), QStringLiteral("größe\ngröße x"), QStringLiteral("z")});
    tab(*form, 0)->ScriptText->SetReadOnly(true);
    TFind &find = *form->FindDialog();
    find.ShowFind(QStringLiteral("nowhere"));
    find.SetUserChoices({frucDown, frucAcrossTabs});
    QList<int> visited;
    const QMetaObject::Connection watch =
        QObject::connect(form->MainPageControl, &QTabWidget::currentChanged, [&](int i) { visited.append(i); });
    find.FindNextClick();
    EXPECT_EQ(visited, (QList<int>{1, 2, 0}));
    EXPECT_EQ(resultsLine(find), QStringLiteral("Results: Not found."));

    // Up from the third tab: the second tab is searched from its end, so its
    // last "größe" is the hit.
    visited.clear();
    form->SelectTab(2);
    visited.clear();
    find.SetSearchText(QStringLiteral("größe"));
    find.SetUserChoices({frucUp, frucAcrossTabs});
    find.FindNextClick();
    EXPECT_EQ(visited, QList<int>{1});
    TEditorControl *editor = tab(*form, 1)->ScriptText;
    EXPECT_EQ(editor->SelText(), QStringLiteral("größe"));
    EXPECT_EQ(editor->BlockBegin(), (TBufferCoord{1, 2}));
    EXPECT_EQ(resultsLine(find), QStringLiteral("Results: Found."));
    QObject::disconnect(watch);
}

// Replace all across three tabs with 2, 0 and 1,500 hits: the total with the
// program's thousands separator; a read-only tab is left alone.
TEST_F(MainWindowTest, ReplaceAllAcrossTabsAddsTheCounts)
{
    QString many;
    for (int i = 0; i < 1500; ++i)
        many += QStringLiteral("aa;\n");
    auto form = windowWithTabs([this] { return makeWindow(); },
                               {QStringLiteral("aa aa"), QStringLiteral("bb"), many, QStringLiteral("aa")});
    tab(*form, 3)->ScriptText->SetReadOnly(true);
    const QChar separator = FormatSettings().ThousandSeparator;
    FormatSettings().ThousandSeparator = u'.';
    TFind &find = *form->FindDialog();
    find.ShowReplace(QStringLiteral("aa"));
    find.SetReplaceText(QStringLiteral("c"));
    find.SetUserChoices({frucDown, frucWrap, frucAcrossTabs});
    find.ReplaceAllClick();
    FormatSettings().ThousandSeparator = separator;
    EXPECT_EQ(resultsLine(find), QStringLiteral("Results: Total Replacements: 1.502"));
    EXPECT_EQ(tab(*form, 0)->ScriptText->Text(), QStringLiteral("c c"));
    EXPECT_EQ(tab(*form, 3)->ScriptText->Text(), QStringLiteral("aa"));
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
}

// Replace goes on to the next tab when the current one has no more hits.
TEST_F(MainWindowTest, ReplaceAcrossTabsMovesOn)
{
    auto form = windowWithTabs([this] { return makeWindow(); }, {QStringLiteral("one"), QStringLiteral("two x")});
    TFind &find = *form->FindDialog();
    find.ShowReplace(QStringLiteral("x"));
    find.SetReplaceText(QStringLiteral("y"));
    find.SetUserChoices({frucDown, frucAcrossTabs});
    find.ReplaceClick();
    EXPECT_EQ(form->MainPageControl->currentIndex(), 1);
    EXPECT_EQ(tab(*form, 1)->ScriptText->SelText(), QStringLiteral("x"));
    find.ReplaceClick();
    EXPECT_EQ(tab(*form, 1)->ScriptText->Text(), QStringLiteral("two y"));
}

// F3: with a search text it finds the next hit in the current editor without
// the dialog; on a busy tab it refuses with the tab's message. Ctrl+F
// proposes the word at the caret.
TEST_F(MainWindowTest, FindNextAndFindFromTheEditor)
{
    auto form = windowWithTabs([this] { return makeWindow(); }, {QStringLiteral("abc x abc")});
    form->EditFind();
    TFind &find = *form->FindDialog();
    EXPECT_EQ(find.SearchText(), QStringLiteral("abc"));
    find.hide();
    form->EditFindNext();
    TEditorControl *editor = current(*form)->ScriptText;
    EXPECT_EQ(editor->BlockBegin(), (TBufferCoord{1, 1}));
    form->EditFindNext();
    EXPECT_EQ(editor->BlockBegin(), (TBufferCoord{7, 1}));

    current(*form)->BusyFlag = true;
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("The Tab is busy running a statement."));
    form->Guarded([&] { form->EditFindNext(); });
    current(*form)->BusyFlag = false;
}

// The text work of the multi-line replace, as a table.
TEST(MultiLineReplace, ReplacesInTheEditorsLineEnds)
{
    struct Case
    {
        const char *name;
        QString text;
        bool selection;
        QString find;
        QString with;
        bool caseSensitive;
        QString lineBreak;
        QString expected;
        int count;
    };
    const Case cases[] = {
        {"find ending in a break matches the last line", QStringLiteral("a\nb\nc"), false,
         QStringLiteral("b\nc\n"), QStringLiteral("X\n"), false, QStringLiteral("\n"), QStringLiteral("a\nX"), 1},
        {"no match changes nothing", QStringLiteral("a\nb"), false, QStringLiteral("q\n"), QStringLiteral("z"),
         false, QStringLiteral("\n"), QStringLiteral("a\nb"), 0},
        {"a text ending in a break keeps it", QStringLiteral("a\nb\n"), false, QStringLiteral("a\nb"),
         QStringLiteral("Ü"), false, QStringLiteral("\n"), QStringLiteral("Ü\n"), 1},
        {"memo breaks take the editor's", QStringLiteral("Straße\r\nEnde"), false, QStringLiteral("straße\nende"),
         QStringLiteral("x\ny"), false, QStringLiteral("\r\n"), QStringLiteral("x\r\ny"), 1},
        {"case sensitive", QStringLiteral("AB ab"), true, QStringLiteral("ab"), QStringLiteral("-"), true,
         QStringLiteral("\n"), QStringLiteral("AB -"), 1},
        {"case insensitive", QStringLiteral("AB ab"), true, QStringLiteral("ab"), QStringLiteral("-"), false,
         QStringLiteral("\n"), QStringLiteral("- -"), 2},
        {"empty find text", QStringLiteral("abc"), false, QString(), QStringLiteral("-"), false,
         QStringLiteral("\n"), QStringLiteral("abc"), 0},
    };
    for (const Case &c : cases) {
        TMultiLineReplaceInput in;
        in.Text = c.text;
        in.OnlySelection = c.selection;
        in.FindText = c.find;
        in.ReplaceWith = c.with;
        in.CaseSensitive = c.caseSensitive;
        in.LineBreak = c.lineBreak;
        const TMultiLineReplaceResult out = MultiLineReplace(in);
        EXPECT_EQ(out.Text, c.expected) << c.name;
        EXPECT_EQ(out.Count, c.count) << c.name;
    }
}

// The command: with a selection only the selection changes and the new
// block is selected; without one the whole text changes and the caret goes
// to the top. Cancel keeps the remembered texts; a read-only editor opens
// nothing.
TEST_F(MainWindowTest, MultiLineReplaceOnTheCurrentEditor)
{
    auto form = windowWithTabs([this] { return makeWindow(); }, {QStringLiteral("x\nfoo\nbar\nfoo\nbar")});
    TEditorControl *editor = current(*form)->ScriptText;
    editor->SetSelection(TBufferCoord{1, 2}, TBufferCoord{4, 3});
    WhenModal([](QWidget *w) {
        auto *d = dynamic_cast<TMultiRepForm *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Multiline Replace"));
        EXPECT_TRUE(d->OnlySelectionCheckbox->isChecked());
        d->Memo1->setPlainText(QStringLiteral("FOO\nbar"));
        d->Memo2->setPlainText(QStringLiteral("één"));
        d->Button1->click();
    });
    form->EditMultilineReplace();
    EXPECT_EQ(editor->Text(), QStringLiteral("x\néén\nfoo\nbar"));
    EXPECT_EQ(editor->SelText(), QStringLiteral("één"));

    editor->SetCaretXY(TBufferCoord{2, 4});
    WhenModal([](QWidget *w) {
        auto *d = dynamic_cast<TMultiRepForm *>(w);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->OnlySelectionCheckbox->isChecked());
        EXPECT_EQ(d->Memo1->toPlainText(), QStringLiteral("FOO\nbar"));
        d->Memo1->setPlainText(QStringLiteral("foo\nbar\n"));
        d->Memo2->setPlainText(QStringLiteral("end\n"));
        d->CaseSensitiveCheckBox->setChecked(true);
        d->Button1->click();
    });
    form->EditMultilineReplace();
    EXPECT_EQ(editor->Text(), QStringLiteral("x\néén\nend"));
    EXPECT_EQ(editor->CaretXY(), (TBufferCoord{1, 1}));
    editor->undo();
    EXPECT_EQ(editor->Text(), QStringLiteral("x\néén\nfoo\nbar"));

    WhenModal([](QWidget *w) {
        auto *d = dynamic_cast<TMultiRepForm *>(w);
        ASSERT_TRUE(d);
        d->Memo1->setPlainText(QStringLiteral("other"));
        d->Button2->click();
    });
    form->EditMultilineReplace();
    EXPECT_EQ(form->MultiFindText, QStringLiteral("foo\nbar\n"));
    EXPECT_EQ(editor->Text(), QStringLiteral("x\néén\nfoo\nbar"));

    editor->SetReadOnly(true);
    form->EditMultilineReplace();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
