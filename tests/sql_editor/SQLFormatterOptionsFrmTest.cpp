/*
 * Tests the SQL formatter's options form, on its own and through the modal command that opens it.
 * SetFormFromOptions fills the controls from an options object, SetOptionsFromForm reads them
 * back, and a change by the user lays out the sample memo again. The tests compare that memo with
 * what laidOut gets from the formatter itself for the same statement and options, so no expected
 * layout is written out here. The command test follows one shared options object through Cancel,
 * OK and Save as Defaults and looks at what reaches the storage.
 */
#include "sql/editor/SQLFormatterOptionsFrm.h"

#include "core/settings/RegistryStorage.h"
#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QString Key = QStringLiteral("\\Software\\OlvarinTest\\SQLFormatterOptions");

// What the sample memo should show for a statement under `options`.
QString laidOut(const QString &statement, TSQLFormatterOptions &options)
{
    TOSQLFormatter formatter;
    // The formatter is given a pointer to the caller's options, so it must not outlive them; here
    // it ends with the function.
    formatter.Options = &options;
    QString out;
    EXPECT_TRUE(formatter.FormatSQLStatement(statement, out, true));
    // toPlainText separates lines with a bare LF, so the formatter's CRLF has to go before the two
    // can be compared.
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class SQLFormatterOptionsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store->DeleteKey(Key);
        form.SetFormFromOptions(shared);
        // isVisible is false for a child of a window that is not shown, so without this call the
        // checks for hidden controls would prove nothing.
        form.show();
    }
    QString sample() const { return form.SQLFormatSampleMemo->toPlainText(); }
    QString input() const { return form.InputSQLMemo->toPlainText(); }

    // Members are built in this order: the options take the store in their constructor, so it has
    // to come before them.
    IOLStoragePtr store = std::make_shared<TRegStorage>();
    TSQLFormatterOptions shared{store, Key};
    TSQLFormatterOptionsForm form;
};

TEST_F(SQLFormatterOptionsFormTest, OpensWithTheSelectSampleLaidOutWithTheCurrentOptions)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("SQLFormatter Options"));
    EXPECT_EQ(input(), TSQLFormatterOptionsForm::SelectSample());
    EXPECT_EQ(sample(), laidOut(TSQLFormatterOptionsForm::SelectSample(), shared));
    EXPECT_FALSE(form.InputSQLMemo->isVisible());
    EXPECT_FALSE(form.DefaultsButton->isVisible());
    // The entries follow the enum, which lets the tests pass ccLower and ccUpper as list indexes.
    EXPECT_EQ(form.KeywordCaseChange->count(), 3);
    EXPECT_EQ(form.KeywordCaseChange->itemText(1), QStringLiteral("Uppercase"));
}

// Each control changes the sample as its option changes the layout; an INSERT
// box switches to the INSERT sample and any other box back.
TEST_F(SQLFormatterOptionsFormTest, TheSampleFollowsEveryOption)
{
    struct Step
    {
        std::function<void()> act;
        bool insertSample;
    };
    // The steps build on each other, so their order matters. A click toggles a box, which is why
    // some appear twice: the second click on InsertItemsSeparateLines, for instance, undoes the
    // first before the next step runs.
    const QList<Step> steps = {
        {[&] { form.KeywordCaseChange->setCurrentIndex(ccLower); }, false},
        {[&] { form.OtherCaseChange->setCurrentIndex(ccUpper); }, false},
        {[&] { form.ListItemsOnSeparateLines->click(); }, false},
        {[&] { form.InsertStatementPrefixCommas->click(); }, true},
        {[&] { form.InsertItemsSeparateLines->click(); }, true},
        {[&] { form.InsertItemsSeparateLines->click(); }, true},
        {[&] { form.InsertStartItemsOnNewLine->click(); }, true},
        {[&] { form.ListItemsOnSeparateLines->click(); }, false},
        {[&] { form.SelectStatementPrefixCommas->click(); }, false},
        {[&] { form.StartListItemsOnNewLine->click(); }, false},
        {[&] { form.AndOrPositionAtBeginning->click(); }, false},
        {[&] { form.StartListItemsOnNewLine->click(); }, false},
        {[&] { form.SingleLineWhenOneItem->click(); }, false},
        {[&] {
             form.ListItemsOnSeparateLines->click();
             form.WrapLength->setText(QStringLiteral("30"));
             // Setting the text from code moves no focus, so the event that makes the form take
             // the new length is sent by hand.
             QFocusEvent out(QEvent::FocusOut);
             QApplication::sendEvent(form.WrapLength, &out);
         },
         false},
        {[&] { form.WrapListItems->click(); }, false},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const QString before = sample();
        steps[i].act();
        EXPECT_EQ(input(), steps[i].insertSample ? TSQLFormatterOptionsForm::InsertSample()
                                                 : TSQLFormatterOptionsForm::SelectSample());
        // The expected text comes from the controls as they stand now, read into fresh options,
        // and from whichever sample the step left in the input memo.
        TSQLFormatterOptions now;
        form.SetOptionsFromForm(now);
        const QString expected = laidOut(input(), now);
        EXPECT_EQ(sample(), expected);
        // Every step here changes the layout of the sample it shows.
        EXPECT_NE(sample(), before);
    }
}

TEST_F(SQLFormatterOptionsFormTest, FillingTheControlsLaysOutNothing)
{
    int changes = 0;
    // Counts rewrites of the sample, which would show up if filling a control were taken for a
    // change by the user.
    QObject::connect(form.SQLFormatSampleMemo, &QPlainTextEdit::textChanged, [&changes] { ++changes; });
    TSQLFormatterOptions other;
    other.KeywordCaseChange = ccUpper;
    other.ListItemsOnSeparateLines = false;
    other.InsertItemsSeparateLines = false;
    other.AndOrPositionAtBeginning = true;
    other.WrapLength = 40;
    form.SetFormFromOptions(other);
    // Five options were set and the sample was not touched, so it keeps its earlier layout until
    // the next change by the user.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(input(), TSQLFormatterOptionsForm::SelectSample());
    EXPECT_EQ(form.KeywordCaseChange->currentIndex(), int(ccUpper));
    EXPECT_EQ(form.WrapLength->text(), QStringLiteral("40"));
    // The flag is down again: the next click lays out.
    form.AndOrPositionAtBeginning->click();
    EXPECT_GT(changes, 0);
}

TEST_F(SQLFormatterOptionsFormTest, AWrapLengthThatIsNoNumberBecomes80)
{
    for (const QString &text : {QStringLiteral("abc"), QString()}) {
        form.WrapLength->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(form.WrapLength, &out);
        EXPECT_EQ(form.WrapLength->text(), QStringLiteral("80"));
    }
    // A number comes through the same event unchanged.
    form.WrapLength->setText(QStringLiteral("120"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form.WrapLength, &out);
    EXPECT_EQ(form.WrapLength->text(), QStringLiteral("120"));
}

TEST_F(SQLFormatterOptionsFormTest, AnUnboundKindOfControlIsReportedAndTheOthersStillBound)
{
    // A spin box is a kind of control the form does not bind. It is placed in GeneralGroup so that
    // the form meets it among its own controls.
    auto *spin = new QSpinBox(form.GeneralGroup);
    spin->setObjectName(QStringLiteral("IndentSize"));
    spin->setProperty("Tag", 2);
    OLTest::ScriptedDialogs dialogs;
    // One message comes from filling the form and one from reading it back. The answers are queued
    // first because a message box would otherwise block the test.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Skipping component IndentSize"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("Skipping component IndentSize"));
    TSQLFormatterOptions options;
    options.AndOrPositionAtBeginning = true;
    form.SetFormFromOptions(options);
    EXPECT_TRUE(form.AndOrPositionAtBeginning->isChecked());
    TSQLFormatterOptions back;
    form.SetOptionsFromForm(back);
    EXPECT_TRUE(back.AndOrPositionAtBeginning);
    delete spin;
}

TEST_F(SQLFormatterOptionsFormTest, TheHiddenDefaultsButtonRestoresTheDefaults)
{
    form.KeywordCaseChange->setCurrentIndex(ccLower);
    form.ListItemsOnSeparateLines->click();
    // click() works on a hidden button as long as it is enabled.
    form.DefaultsButton->click();
    TSQLFormatterOptions now;
    form.SetOptionsFromForm(now);
    TSQLFormatterOptions defaults;
    // Going by name over OptionNames covers options added later without a change here.
    for (const QString &name : defaults.OptionNames())
        EXPECT_EQ(now.GetString(name), defaults.GetString(name)) << name.toStdString();
    EXPECT_EQ(sample(), laidOut(input(), defaults));
}

// The main window's command: Cancel changes nothing, OK changes the shared
// options without storing them, Save as Defaults changes and stores them;
// IndentSize, which no control carries, keeps its value throughout.
TEST(SQLFormatterOptionsCommandTest, OkCancelAndSaveAsDefaults)
{
    IOLStoragePtr store = std::make_shared<TRegStorage>();
    store->DeleteKey(Key);
    TSQLFormatterOptions shared(store, Key);
    shared.IndentSize = 4;

    auto tickAndPress = [](const char *button) {
        // The action is registered before the dialog opens, since ShowSQLFormatterOptions returns
        // only once the dialog is closed. It keeps the pointer to the button's name, which must
        // live that long; the literals passed below do.
        OLTest::WhenModal([button](QWidget *w) {
            auto *form = qobject_cast<TSQLFormatterOptionsForm *>(w);
            ASSERT_TRUE(form);
            // This is a toggle, so the outcome depends on the shared value the dialog opened with:
            // off to on for ok, on to off for save.
            form->AndOrPositionAtBeginning->click();
            form->KeywordCaseChange->setCurrentIndex(ccUpper);
            QPushButton *b = QByteArray(button) == "ok"       ? form->OkButton
                             : QByteArray(button) == "cancel" ? form->CancelButton
                                                              : form->SaveDefaultsButton;
            b->click();
        });
    };

    tickAndPress("cancel");
    EXPECT_EQ(ShowSQLFormatterOptions(shared), mrCancel);
    EXPECT_FALSE(shared.AndOrPositionAtBeginning);
    EXPECT_EQ(shared.KeywordCaseChange, ccUnchanged);

    tickAndPress("ok");
    EXPECT_EQ(ShowSQLFormatterOptions(shared), mrOk);
    EXPECT_TRUE(shared.AndOrPositionAtBeginning);
    EXPECT_EQ(shared.KeywordCaseChange, ccUpper);
    // Writing back must leave options without a control alone; copying a fresh options object over
    // the shared one could lose the 4.
    EXPECT_EQ(shared.IndentSize, 4);
    EXPECT_FALSE(store->ValueExists(Key, QStringLiteral("SQLFormatterAndOrPositionAtBeginning")));

    // The dialog opens with the shared values; the click turns the box off.
    tickAndPress("save");
    EXPECT_EQ(ShowSQLFormatterOptions(shared), mrYes);
    EXPECT_FALSE(shared.AndOrPositionAtBeginning);
    EXPECT_EQ(shared.IndentSize, 4);
    EXPECT_EQ(store->ReadString(Key, QStringLiteral("KeywordCaseChange"), QString()), QStringLiteral("1"));
    EXPECT_EQ(store->ReadString(Key, QStringLiteral("IndentSize"), QString()), QStringLiteral("4"));
    // The option is back at its initial value, false, and has no entry in the store, while the two
    // changed ones above do.
    EXPECT_FALSE(store->ValueExists(Key, QStringLiteral("SQLFormatterAndOrPositionAtBeginning")));

    // Escape is Cancel.
    OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(ShowSQLFormatterOptions(shared), mrCancel);
}

} // namespace
