#include "core/gui/MessageForm.h"
#include "core/gui/QtDialogService.h"
#include "grid/ComboHistory.h"
#include "grid/FindInGridFrm.h"
#include "grid/HelpPopupFrm.h"
#include "grid/PromptDialogs.h"
#include "grid/TextEdFrm.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/InstalledFonts.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// ---- Prompt dialog

TEST(PromptDialogs, ABoxOverAFormPastTheRightEdgeIsPulledIntoTheWorkArea)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget form;
    form.setGeometry(area.right() - 100, area.top() + 100, 1000, 300);
    form.show();
    const QRect frame = form.frameGeometry();
    const QPoint p = CenteredFormPosition(400, 200, &form);
    EXPECT_EQ(p.x() + 400, area.x() + area.width()) << "right edge meets the work area's edge";
    EXPECT_EQ(p.y(), frame.top() + (frame.height() - 200) / 2) << "vertically still centred";

    SetMainForm(nullptr);
    const QPoint noForm = CenteredFormPosition(400, 200, nullptr);
    const QRect monitor = screen->geometry();
    EXPECT_EQ(noForm, QPoint(monitor.x() + (monitor.width() - 400) / 2, monitor.y() + (monitor.height() - 200) / 2));
}

TEST(PromptDialogs, GoesThroughTheDialogServiceWithItsOwner)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrNo, "Paste 3 rows?");
    QWidget owner;
    EXPECT_EQ(ShowPromptDialog("Paste 3 rows?", mtConfirmation, mbYes | mbNo, mbNo, &owner), mrNo);
    ASSERT_EQ(dialogs.Asked().size(), 1);
    const TMessageDialogRequest &r = dialogs.Asked()[0].Message();
    EXPECT_EQ(r.Owner, &owner);
    EXPECT_EQ(r.DlgType, mtConfirmation);
    EXPECT_EQ(r.DefaultButton, mbNo);
    EXPECT_TRUE(r.OwnerIsPopupParent);
}

TEST(PromptDialogs, WithoutAnyFormTheBoxIsCentredOnThePrimaryWorkArea)
{
    TQtDialogService service;
    TDialogServiceScope scope(&service);
    SetMainForm(nullptr);
    QRect frame;
    OLTest::WhenModal([&](QWidget *w) {
        frame = w->frameGeometry();
        EXPECT_EQ(w->parentWidget(), nullptr);
    });
    ShowPromptDialog("Cannot paste into a read-only column.", mtWarning, mbOK, mbOK);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(frame.isValid());
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
}

// ---- History lists

TEST(ComboHistory, NewestFirstCaseInsensitiveDuplicatesMoveUpAndTheOldestDrops)
{
    QStringList h;
    for (int i = 1; i <= 21; ++i)
        AddToHistory(h, QStringLiteral("text %1").arg(i), 20);
    ASSERT_EQ(h.size(), 20);
    EXPECT_EQ(h.first(), "text 21");
    EXPECT_EQ(h.last(), "text 2");
    AddToHistory(h, "TEXT 10", 20);
    EXPECT_EQ(h.size(), 20);
    EXPECT_EQ(h.first(), "TEXT 10");
    EXPECT_EQ(h.count(QStringLiteral("text 10")), 0);
    AddToHistory(h, "", 20);
    EXPECT_EQ(h.first(), "TEXT 10") << "an empty text is not remembered";
}

// ---- Text editor

namespace {

class TRecordingFormStates : public IFormStateKeeper
{
public:
    QStringList Calls;
    void LoadFormState(QWidget *form) override { Calls << "load " + form->objectName(); }
    void SaveFormState(QWidget *form) override { Calls << "save " + form->objectName(); }
};

} // namespace

TEST(TextEditorForm, DesignDefaults)
{
    TTextEditorForm form;
    EXPECT_EQ(form.windowTitle(), "Text Editor");
    EXPECT_EQ(ComboItems(form.EOLComboBox()), QStringList({"CR", "LF", "CRLF"}));
    EXPECT_EQ(form.EOLChar(), "LF");
    EXPECT_TRUE(form.WordWrap());
    // The face really shown is fixed-pitch, whichever faces are installed.
    const QString shown = OLTest::ShownFamily(form.SynEdit1()->font());
    EXPECT_TRUE(OLTest::FixedPitchWhereInstalled(shown)) << shown.toStdString();
    form.SetEOLChar("crlf");
    EXPECT_EQ(form.EOLChar(), "CRLF");
    form.SetEOLChar("NEL");
    EXPECT_EQ(form.EOLChar(), "CRLF");
}

TEST(TextEditorForm, KeysInTheEditor)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int result;   // -1: still open
        QString text;
    } cases[] = {
        {"Shift+Enter: OK, no new line", Qt::Key_Return, Qt::ShiftModifier, QDialog::Accepted, "ab"},
        {"Ctrl+Enter: OK", Qt::Key_Enter, Qt::ControlModifier, QDialog::Accepted, "ab"},
        {"Escape: Cancel", Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected, "ab"},
        {"Enter: a new line", Qt::Key_Return, Qt::NoModifier, -1, "a\nb"},
        {"Ctrl+Tab: a tab", Qt::Key_Tab, Qt::ControlModifier, -1, "a\tb"},
    };
    for (const Case &c : cases) {
        TTextEditorForm form;
        form.SetEditorText("ab");
        form.show();
        QTextCursor cursor = form.SynEdit1()->textCursor();
        cursor.setPosition(1);
        form.SynEdit1()->setTextCursor(cursor);
        form.setResult(-1);
        QTest::keyClick(form.SynEdit1(), c.key, c.mods);
        EXPECT_EQ(form.result(), c.result) << c.name;
        EXPECT_EQ(form.EditorText(), c.text) << c.name;
        EXPECT_EQ(form.isVisible(), c.result == -1) << c.name;
    }
}

TEST(TextEditorForm, WordWrapSwitchesTheHorizontalScrollBar)
{
    TTextEditorForm form;
    EXPECT_EQ(form.SynEdit1()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.SynEdit1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    form.WrapEditorCheckBox()->click();
    EXPECT_EQ(form.SynEdit1()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form.SynEdit1()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(TextEditorForm, PlacementIsRestoredOnCreationAndStoredOnDestruction)
{
    TRecordingFormStates states;
    {
        TTextEditorForm form(nullptr, &states);
        EXPECT_EQ(states.Calls, QStringList({"load TextEditorForm"}));
    }
    EXPECT_EQ(states.Calls, QStringList({"load TextEditorForm", "save TextEditorForm"}));
}

// ---- Find in results

TEST(FindInGridForm, ButtonsReadTheOptionsAndCallTheHandler)
{
    TFindInGridForm form;
    QList<std::tuple<QString, bool, bool, bool, int>> calls;
    form.SetFindNextHandler([&](TFindInGridForm *sender) {
        EXPECT_EQ(sender, &form);
        calls.append({sender->TextToFind(), sender->StartFromTop(), sender->MatchCase(),
                      sender->MatchWholeCellOnly(), int(sender->SearchMethod())});
    });
    EXPECT_TRUE(form.SearchMethodButton(figSearchByColumns)->isChecked());
    EXPECT_TRUE(form.FindNextButton()->isDefault());

    form.FindTextComboBox()->setEditText("Smith");
    form.MatchCaseCheckBox()->setChecked(true);
    form.SearchMethodButton(figSearchByRows)->setChecked(true);
    form.FindFirstButton()->click();
    form.MatchWholeCellCheckBox()->setChecked(true);
    form.SearchMethodButton(figSearchCurrentColOnly)->setChecked(true);
    form.FindNextButton()->click();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], std::make_tuple(QString("Smith"), true, true, false, int(figSearchByRows)));
    EXPECT_EQ(calls[1], std::make_tuple(QString("Smith"), false, true, true, int(figSearchCurrentColOnly)));
    EXPECT_EQ(ComboItems(form.FindTextComboBox()), QStringList({"Smith"}));
    EXPECT_EQ(form.FindTextComboBox()->currentText(), "Smith");
}

TEST(FindInGridForm, TwentyOneSearchesKeepTwentyEntriesNewestFirst)
{
    TFindInGridForm form;
    for (int i = 1; i <= 21; ++i) {
        form.FindTextComboBox()->setEditText(QStringLiteral("name %1").arg(i));
        form.FindNext();
    }
    const QStringList items = ComboItems(form.FindTextComboBox());
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items.first(), "name 21");
    EXPECT_EQ(items.last(), "name 2");
    form.FindTextComboBox()->setEditText("NAME 5");
    form.FindNext();
    EXPECT_EQ(ComboItems(form.FindTextComboBox()).mid(0, 2), QStringList({"NAME 5", "name 21"}));
    EXPECT_EQ(ComboItems(form.FindTextComboBox()).size(), 20);
    EXPECT_EQ(form.FindTextComboBox()->currentText(), "NAME 5");
}

TEST(FindInGridForm, EnterInTheComboFindsNextAndShiftOrCtrlEnterFindsFirst)
{
    TFindInGridForm form;
    QList<bool> fromTop;
    form.SetFindNextHandler([&](TFindInGridForm *sender) { fromTop.append(sender->StartFromTop()); });
    form.show();
    form.FindTextComboBox()->setEditText("x");
    QTest::keyClick(form.FindTextComboBox(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(form.FindTextComboBox(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(form.FindTextComboBox(), Qt::Key_Return);
    EXPECT_EQ(fromTop, QList<bool>({true, true, false}));
    EXPECT_EQ(form.FindTextComboBox()->currentText(), "x");
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.FindTextComboBox(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// ---- Help popup

TEST(HelpPopupForm, SizesToTheTextAndHidesOnAClick)
{
    QWidget owner;
    THelpPopupForm popup(&owner);
    const QString text = "First line of help\nA second, longer line of help\nThird";
    popup.SetText(text);
    const QFontMetrics fm(popup.HelpTextLabel()->font());
    EXPECT_EQ(popup.height(), 3 * fm.lineSpacing() + 20);
    // Fractional advances are rounded up, so the text never wraps.
    const int widest = int(std::ceil(QFontMetricsF(popup.HelpTextLabel()->font())
                                         .horizontalAdvance("A second, longer line of help")));
    EXPECT_EQ(popup.width(), widest + 20);
    EXPECT_EQ(popup.Text(), text);
    EXPECT_TRUE(popup.isWindow());

    popup.SetText("Only & one line");
    EXPECT_EQ(popup.height(), fm.lineSpacing() + 20);
    EXPECT_EQ(popup.HelpTextLabel()->text(), "Only & one line");

    for (QWidget *target : {static_cast<QWidget *>(&popup), static_cast<QWidget *>(popup.HelpTextLabel())}) {
        popup.show();
        ASSERT_TRUE(popup.isVisible());
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_FALSE(popup.isVisible());
    }
}
