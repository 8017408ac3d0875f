/*
 * Checks how margins convert between inches and millimetres, how page settings travel between a
 * store, the options object and the options dialog, and when the program-wide options come into
 * being. Settings go from the store through LoadPageSettings into text fields, from there into the
 * dialog and back, and reach the store again by a save. The default locale, FormatSettings, the
 * shared printer and the program-wide options outlive a single test, so tests that change them
 * reset them. A LocaleScope has to stand before the options objects, whose defaults depend on it.
 */
#include "core/settings/SQLiteStaticStorage.h"
#include "print/OlvarinPageOptions.h"
#include "print/PageOptionsFrm.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kBase = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
// The settings methods are given kBase and keep their values under this key below it, so the tests
// read and write here to see what a save or load did.
const QString kKey = kBase + QStringLiteral("\\PagePrintSettings");

// Works on a copy, so the program's own settings stay as they are. The thousand separator is
// swapped along with the decimal one, because the two must differ for a number to be read clearly.
TFormatSettings separator(QChar c)
{
    TFormatSettings s = FormatSettings();
    s.DecimalSeparator = c;
    s.ThousandSeparator = c == u',' ? u'.' : u',';
    return s;
}

// Sets the default locale (and with it the margins' unit) and the program's
// decimal separator for one test.
class LocaleScope
{
public:
    // FSettings is copied in the initializer list, before the body changes the global separators;
    // a copy taken later would hold the changed ones.
    LocaleScope(const char *name, QChar decimal) : FSettings(FormatSettings())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ThousandSeparator = decimal == u',' ? u'.' : u',';
    }
    // The locale goes back to C and not to the one found at the start, so scopes are used one
    // after the other and not nested.
    ~LocaleScope()
    {
        QLocale::setDefault(QLocale::c());
        FormatSettings() = FSettings;
    }

private:
    TFormatSettings FSettings;
};

// Puts the store in a new temporary directory, so a test starts without stored settings. The
// pointer is shared because the test goes on reading and writing the store while an options object
// uses it.
std::shared_ptr<TSQLiteStorage> freshStore()
{
    return std::make_shared<TSQLiteStorage>(OLTest::makeTempDir(), QStringLiteral("OlvarinSkarvel2"));
}

} // namespace

TEST(PageOptions, ConvertMarginBetweenUnits)
{
    struct Case
    {
        QChar Decimal;
        const char *Text;
        bool ToInches;
        const char *Expected;
    };
    // A bare number takes the target unit ("1.5" becomes 1.5 inches), and text without a leading
    // number becomes one inch, written as 1" or 25.4mm. Centimetres go through the same rule:
    // 2.54cm is 25.4mm, which is 1". The unit may be in capitals and follow a space, but a space
    // before the number makes it unreadable, hence the different results of the last two rows.
    const Case cases[] = {
        {u',', "1\"", false, "25,4mm"},
        {u',', "2cm", false, "20mm"},
        {u',', "25,4mm", false, "25,4mm"},
        {u',', "x", false, "25,4mm"},
        {u',', "", false, "25,4mm"},
        {u'.', "25.4mm", true, "1\""},
        {u'.', "2.54cm", true, "1\""},
        {u'.', "0.5\"", true, "0.5\""},
        {u'.', "1.5", true, "1.5\""},
        {u'.', "mm", true, "1\""},
        {u'.', "1\"", false, "25.4mm"},
        {u'.', " 2 CM ", false, "25.4mm"},   // no leading number
        {u'.', "2 CM", false, "20mm"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConvertMargin(QString::fromUtf8(c.Text), c.ToInches, separator(c.Decimal)), QString::fromUtf8(c.Expected))
            << c.Text << (c.ToInches ? " to inches" : " to mm");
}

TEST(PageOptions, DefaultsFollowTheLocalesUnit)
{
    {
        LocaleScope de("de_DE", u',');
        const TOlvarinPageOptions options(freshStore());
        EXPECT_FALSE(options.UseInches);
        EXPECT_EQ(options.FLeftMargin, u"25,4mm");
        // The text "25,4mm" has to be read with the same decimal comma it was written with: 25.4 /
        // 25.4 = 1 inch. The tolerance covers floating-point rounding.
        EXPECT_NEAR(options.LeftMarginInches(), 1.0, 1e-9);
    }
    {
        // The German scope has ended with its block, so its destructor cannot undo this one.
        LocaleScope us("en_US", u'.');
        const TOlvarinPageOptions options(freshStore());
        EXPECT_TRUE(options.UseInches);
        EXPECT_EQ(options.FBottomMargin, u"1\"");
        EXPECT_EQ(options.FFooterLeftText, u"{datetime}");
        EXPECT_EQ(options.FFooterRightText, u"Page {page} of {totalpages}");
        // Flags are held as the texts "1" and "0", not as bool.
        EXPECT_EQ(options.FShowTitle, u"1");
        EXPECT_EQ(options.FPlainPrinting, u"0");
    }
}

TEST(PageOptions, SaveWritesTheTableAndLoadReadsItBackInTheLocalesUnit)
{
    LocaleScope us("en_US", u'.');
    const auto store = freshStore();
    TOlvarinPageOptions options(store);
    options.FLeftMargin = QStringLiteral("0.5\"");
    options.FHeaderCenterText = QStringLiteral("{title}");
    options.FTitleText = QStringLiteral("never stored");
    options.FRecordLines = QStringLiteral("0");
    // The orientation is no field of the options: saving takes it from the shared printer and
    // loading sets it there.
    GetPrinterInfo().Printer().setPageOrientation(QPageLayout::Landscape);
    options.SavePageSettings(kBase);

    QStringList names;
    store->GetValueNames(kKey, names);
    names.sort();
    // The whole list is compared, so a value added to or dropped from the save fails here.
    // TitleText is missing on purpose, as the title belongs to one document and not to the
    // defaults. Both lists are sorted because the order in the store does not matter.
    QStringList expected = {"LeftMargin",     "RightMargin",      "TopMargin",       "BottomMargin",
                            "HeaderLeftText", "HeaderCenterText", "HeaderRightText", "FooterLeftText",
                            "FooterCenterText", "FooterRightText", "Orientation",    "PrintPlainSQL",
                            "LineNumbers",    "ShowTitle",        "HeaderLine",      "RecordLines",
                            "ColumnLines",    "LastColumnLine"};
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("Orientation"), {}), u"1");

    // Turned away from the saved value first, so that the Landscape found below can come only from
    // the load.
    GetPrinterInfo().Printer().setPageOrientation(QPageLayout::Portrait);
    TOlvarinPageOptions loaded(store);
    loaded.LoadPageSettings(kBase);
    EXPECT_EQ(loaded.FLeftMargin, u"0.5\"");
    EXPECT_EQ(loaded.FHeaderCenterText, u"{title}");
    EXPECT_EQ(loaded.FRecordLines, u"0");
    EXPECT_TRUE(loaded.FTitleText.isEmpty());
    EXPECT_EQ(GetPrinterInfo().Printer().pageLayout().orientation(), QPageLayout::Landscape);

    // A store filled in millimetres shows inches in an inch locale.
    store->WriteString(kKey, QStringLiteral("TopMargin"), QStringLiteral("25.4mm"));
    loaded.LoadPageSettings(kBase);
    EXPECT_EQ(loaded.FTopMargin, u"1\"");
    // The printer is shared by the whole process; left in landscape, it would carry over into
    // later tests.
    GetPrinterInfo().Printer().setPageOrientation(QPageLayout::Portrait);
}

TEST(PageOptions, OlderLayoutIsTakenOverOnceAndKept)
{
    LocaleScope de("de_DE", u',');
    const auto store = freshStore();
    // These two values have the names of the older layout, and no value of the current layout
    // exists yet, which is what makes the load take them over.
    store->WriteString(kKey, QStringLiteral("LeftEdit"), QStringLiteral("1\""));
    store->WriteString(kKey, QStringLiteral("FooterRightEdit"), QStringLiteral("{page}"));

    TOlvarinPageOptions options(store);
    options.LoadPageSettings(kBase);
    EXPECT_EQ(options.FLeftMargin, u"25,4mm");
    EXPECT_EQ(options.FFooterRightText, u"{page}");
    // The takeover copies the stored text unchanged, so the store holds 1" while the options show
    // 25,4mm. The old value also stays where it was.
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("LeftMargin"), {}), u"1\"");
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("FooterRightText"), {}), u"{page}");
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("LeftEdit"), {}), u"1\"");

    // Once the current layout exists the old values no longer count.
    store->WriteString(kKey, QStringLiteral("FooterRightEdit"), QStringLiteral("old"));
    // A new object, so that the result comes from the store and not from what the first one still
    // holds.
    TOlvarinPageOptions again(store);
    again.LoadPageSettings(kBase);
    EXPECT_EQ(again.FFooterRightText, u"{page}");
}

TEST(PageOptions, ProgramOptionsExistOnlyAfterTheFirstApply)
{
    // Options left over from another test in the same process would keep GetPageOptions from
    // throwing.
    FreePageOptions();
    EXPECT_THROW(GetPageOptions(), EPageOptionsNotFound);
    // EXPECT_THROW does not hand out the exception, so a second call catches it to read its
    // message. The check above already covers the case that nothing is thrown.
    try {
        GetPageOptions();
    } catch (const EPageOptionsNotFound &e) {
        EXPECT_EQ(e.message(), u"Page Options not found.");
    }
    LocaleScope us("en_US", u'.');
    const auto store = freshStore();
    store->WriteString(kKey, QStringLiteral("LeftMargin"), QStringLiteral("2\""));
    TOlvarinPrintingSystem printing;
    // The first call loads the stored 2" into the program-wide options and also gives them to the
    // printing system passed in; both are checked.
    ApplyPageOptions(store, kBase, {}, printing);
    EXPECT_EQ(GetPageOptions().FLeftMargin, u"2\"");
    EXPECT_EQ(printing.PageOptions.FLeftMargin, u"2\"");
    EXPECT_NEAR(printing.PageOptions.LeftMarginInches(), 2.0, 1e-9);

    // Later calls keep what the first one loaded.
    store->WriteString(kKey, QStringLiteral("LeftMargin"), QStringLiteral("3\""));
    TOlvarinPrintingSystem second;
    ApplyPageOptions(store, kBase, {}, second);
    EXPECT_EQ(GetPageOptions().FLeftMargin, u"2\"");
    FreePageOptions();
}

TEST(PageOptionsForm, MarginFieldsTakeOnlyMarginCharactersAndConvertWhenLeft)
{
    LocaleScope de("de_DE", u',');
    TPageOptionsForm form(false);
    EXPECT_EQ(form.MarginsGroup->title(), u"Margins (millimeters)");
    EXPECT_EQ(form.LeftEdit->text(), u"25,4mm");   // the metric preset

    form.show();
    form.activateWindow();
    // The conversion hangs on the field losing the focus, and a field gets the focus only in an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LeftEdit->clear();
    form.LeftEdit->setFocus();
    // The letters x and y are refused while the digit and the inch sign pass, so four keys leave
    // two characters.
    QTest::keyClicks(form.LeftEdit, QStringLiteral("1x\"y"));
    EXPECT_EQ(form.LeftEdit->text(), u"1\"");
    // Removes the inch sign and leaves the 1, so typing 2cm makes 12cm, which becomes 12 * 10 =
    // 120mm when the field is left.
    QTest::keyClick(form.LeftEdit, Qt::Key_Backspace);
    QTest::keyClicks(form.LeftEdit, QStringLiteral("2cm"));
    EXPECT_EQ(form.LeftEdit->text(), u"12cm");
    form.RightEdit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.LeftEdit->text(), u"120mm");

    TPageOptionsForm inches(true);
    EXPECT_EQ(inches.MarginsGroup->title(), u"Margins (inches)");
    EXPECT_TRUE(inches.LeftEdit->text().isEmpty());
}

TEST(PageOptionsForm, TagMenuReplacesTheSelectionAndClearsTheField)
{
    TPageOptionsForm form(true);
    form.HeaderLeftEdit->setText(QStringLiteral("Report: XX end"));
    // "Report: " has eight characters, so the selection from position 8 with length 2 covers just
    // XX.
    form.HeaderLeftEdit->setSelection(8, 2);
    form.SetTagMenuField(form.HeaderLeftEdit);
    const QList<QAction *> actions = form.TagMenu->actions();
    // The entries are reached by index below, so the test must stop here if their number differs.
    // The separator counts as an entry.
    ASSERT_EQ(actions.size(), 12);
    EXPECT_EQ(actions[3]->text(), u"Page {page} of {totalpages}");
    EXPECT_TRUE(actions[10]->isSeparator());
    actions[6]->trigger();   // {datetime}
    EXPECT_EQ(form.HeaderLeftEdit->text(), u"Report: {datetime} end");

    // The menu's actions stay the same and only their target changes, so the list taken above is
    // still good and the header field must keep its text.
    form.SetTagMenuField(form.FooterCenterEdit);
    form.FooterCenterEdit->setText(QStringLiteral("abc"));
    actions[11]->trigger();   // Clear field
    EXPECT_TRUE(form.FooterCenterEdit->text().isEmpty());
    EXPECT_EQ(form.HeaderLeftEdit->text(), u"Report: {datetime} end");
}

TEST(PageOptionsForm, OkTakesTheFieldsBackAndOnlySaveAsDefaultsStores)
{
    LocaleScope us("en_US", u'.');
    const auto store = freshStore();
    TOlvarinPageOptions options(store);
    options.FTitleText = QStringLiteral("Orders");

    // Has to be called before the dialog opens, because ShowPageOptionsModal does not return until
    // the dialog is closed. The button name and the edit are captured by value, since this
    // function has returned by the time they are used.
    auto answer = [](const char *button, auto &&edit) {
        OLTest::WhenModal([button, edit](QWidget *w) {
            auto *form = qobject_cast<TPageOptionsForm *>(w);
            ASSERT_NE(form, nullptr);
            edit(*form);
            form->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
    };

    answer("CancelButton", [](TPageOptionsForm &f) { f.FooterLeftEdit->setText(QStringLiteral("lost")); });
    EXPECT_FALSE(options.ShowPageOptionsModal(nullptr, kBase));
    EXPECT_EQ(options.FFooterLeftText, u"{datetime}");

    answer("OkButton", [](TPageOptionsForm &f) {
        EXPECT_EQ(f.TitleEdit->text(), u"Orders");
        f.FooterLeftEdit->setText(QStringLiteral("{date}"));
        f.ColumnLinesCheckBox->setChecked(false);
        // The open tab is remembered as well: index 1 goes into FCurrentPageIndex, and the next
        // dialog opens on that tab.
        f.PageControl->setCurrentIndex(1);
    });
    EXPECT_TRUE(options.ShowPageOptionsModal(nullptr, kBase));
    EXPECT_EQ(options.FFooterLeftText, u"{date}");
    EXPECT_EQ(options.FColumnLines, u"0");
    EXPECT_EQ(options.FCurrentPageIndex, 1);
    // OK changes the options object alone; the store does not even have the key yet.
    EXPECT_FALSE(store->KeyExists(kKey));

    answer("SaveDefaultsButton", [](TPageOptionsForm &f) {
        EXPECT_EQ(f.PageControl->currentIndex(), 1);
        f.HeaderRightEdit->setText(QStringLiteral("{account}"));
    });
    EXPECT_TRUE(options.ShowPageOptionsModal(nullptr, kBase));
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("HeaderRightText"), {}), u"{account}");
    // Saving writes all the settings, so the {date} accepted by the earlier OK is stored together
    // with the new header text.
    EXPECT_EQ(store->ReadString(kKey, QStringLiteral("FooterLeftText"), {}), u"{date}");
    EXPECT_FALSE(store->ValueExists(kKey, QStringLiteral("TitleText")));
}

TEST(PageOptionsForm, PrinterSettingsGoToTheSharedPrinter)
{
    QPrinter *seen = nullptr;
    auto saved = TPageOptionsForm::PrinterSetup();
    TPageOptionsForm::PrinterSetup() = [&seen](QPrinter &printer, QWidget *) { seen = &printer; };
    TPageOptionsForm form(true);
    form.PrinterSetupButton->click();
    // The hook is static and shared by all forms, so it is put back before the check. A pointer to
    // the local variable must not stay behind in it.
    TPageOptionsForm::PrinterSetup() = saved;
    EXPECT_EQ(seen, &GetPrinterInfo().Printer());
}
