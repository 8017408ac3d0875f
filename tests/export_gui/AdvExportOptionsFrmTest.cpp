/*
 * Drives the advanced export form through its controls and checks what it shows, what it accepts
 * on OK and what it hands back. A typical test loads options or picks a format, queues the answers
 * for the dialogs it expects, calls OKButtonClick() and then reads the form. Answers must be
 * queued before the click, because the dialogs open during it. The test of stored defaults also
 * installs a program-wide option handler on a temporary store and removes it again at its end.
 */
#include "core/io/EncodingMngr.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "export/ExportOptionHandler.h"
#include "export/gui/AdvExportOptionsFrm.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using F = TExportOptions;

// Key and section are joined with a backslash where a test reads the value names straight from the
// store.
const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kSection = QStringLiteral("Export Options");

// The program's export option handler on a fresh store, for one test.
class HandlerScope
{
public:
    HandlerScope()
    {
        // A new temporary folder for each scope keeps values stored by one test out of the next.
        FStore = std::make_shared<TSQLiteStorage>(OLTest::makeTempDir(), QStringLiteral("OlvarinSkarvel2"));
        auto handler = std::make_unique<TExportOptionHandler>(FStore, kRegKey, kSection);
        handler->SetupOptions();
        // The plain pointer is taken before ownership moves to the program-wide handler. It is
        // usable only while that handler stays installed.
        FHandler = handler.get();
        SetExportOptionHandler(std::move(handler));
    }
    // Takes the handler out again, so later tests do not work on this test's store.
    ~HandlerScope() { SetExportOptionHandler(nullptr); }

    TExportOptionHandler &handler() { return *FHandler; }
    IOLStoragePtr store() { return FStore; }

    // Asks for each name in the defaults list, including options that have no stored value. Two
    // such maps can therefore be compared whole, which also reveals a change to an option that
    // should have been left alone.
    QMap<QString, QString> values() const
    {
        QMap<QString, QString> map;
        for (const auto &[name, value] : ExportOptionDefaults())
            map[name] = FHandler->GetOption(name);
        return map;
    }

private:
    IOLStoragePtr FStore;
    TExportOptionHandler *FHandler = nullptr;
};

// Searches at any depth for the exact caption. It gives the first match, or null when there is
// none.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &caption)
{
    const auto items = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

TEST(AdvancedExport, FormatChoiceShowsItsPageCaptionsAndBoxes)
{
    // No options are loaded, so the checks that follow describe a freshly built form.
    TExportOptionsForm form;
    EXPECT_EQ(form.windowTitle(), u"Advanced Export");
    EXPECT_EQ(form.ExportFileEncoding, TEncoding::ANSI());
    EXPECT_EQ(form.XMLRowSetNameEdit->text(), u"DATA");
    EXPECT_EQ(form.DataToExport(), 0);

    struct Case
    {
        F::TExportFormat Format;
        int Page;
        const char *Name;
        bool ForceBox;
        bool Headers;
    };
    // Excel, Calc and Excel File share page 4. Only the titles and the box for cell-by-cell export
    // tell them apart, so the page index alone would not prove the right choice.
    const Case cases[] = {
        {F::efCSV, 0, "CSV", false, true},
        {F::efDelimited, 1, "Custom Delimited", false, true},
        {F::efHTML, 2, "HTML", false, true},
        {F::efXML, 3, "XML", false, true},
        {F::efExcel, 4, "Excel", true, true},
        {F::efCalc, 4, "Calc", false, true},
        {F::efDirectExcel, 4, "Excel File", false, true},
        {F::efInsertStmts, 5, "Insert Statements", false, false},
    };
    for (const Case &c : cases) {
        // The same form goes through all cases, so each starts from the state the last one left:
        // the box that Excel shows must be hidden again for Calc.
        form.SetExportFormat(c.Format);
        const QString name = QString::fromLatin1(c.Name);
        EXPECT_EQ(form.OptionPages->currentIndex(), c.Page) << c.Name;
        EXPECT_EQ(form.FormatGroupBox->title(), name + QStringLiteral(" Options"));
        EXPECT_EQ(form.SaveAsDefaultCheckBox->text(), QStringLiteral("Save options as default for %1 export").arg(name));
        // The form is never shown, and isVisible() would be false for all its controls. isHidden()
        // tells whether the control itself was hidden.
        EXPECT_EQ(!form.ExcelForceCellByCellCheckBox->isHidden(), c.ForceBox) << c.Name;
        EXPECT_EQ(!form.IncludeHeadersCheckBox->isHidden(), c.Headers) << c.Name;
        EXPECT_EQ(form.TopicsTreeView->currentItem()->text(0), ExportFormatInfo(c.Format).TreeName);
    }

    // A group node stands for its first format, and its leaf is selected.
    form.TopicsTreeView->setCurrentItem(findNode(form.TopicsTreeView, QStringLiteral("Spreadsheet Formats:")));
    EXPECT_EQ(form.ExportFormat(), F::efExcel);
    EXPECT_EQ(form.TopicsTreeView->currentItem()->text(0), u"Excel");
    // Here the choice goes the other way, from the tree to the format and the title.
    form.TopicsTreeView->setCurrentItem(findNode(form.TopicsTreeView, QStringLiteral("XML")));
    EXPECT_EQ(form.ExportFormat(), F::efXML);
    EXPECT_EQ(form.FormatGroupBox->title(), u"XML Options");
}

TEST(AdvancedExport, OkRefusesMissingNamesAndStaysOpen)
{
    OLTest::ScriptedDialogs dialogs;
    TExportOptionsForm form;
    F options;
    options.CurrentExportFormat = F::efHTML;
    // Grid alignment is off, so the vertical alignment alone has to bring up the demand for a
    // class name.
    options.HTMLUseGridAlignment = false;
    options.HTMLVerticalAlignment = hvaoMiddle;
    options.HTMLTableClassName.clear();
    form.LoadOptions(options);
    dialogs.AnswerMessage(mrOk, QStringLiteral("A Table Class Name must be specified when either Use Grid Alignment "
                                               "is checked or a Vertical Alignment is specified."));
    EXPECT_FALSE(form.OKButtonClick());
    // The result is still 0 because a refused OK does not finish the dialog.
    EXPECT_EQ(form.result(), 0);

    // The class name is still missing, but the message now concerns the table name: the check
    // follows the current format.
    form.SetExportFormat(F::efInsertStmts);
    dialogs.AnswerMessage(mrOk, QStringLiteral("A Table Name must be specified when exporting to Insert Statements."));
    EXPECT_FALSE(form.OKButtonClick());

    // Typed keys other than letters, digits, "-" and "_" never reach the class name.
    form.show();
    // Of the ten characters typed next, the blank, the dot and the exclamation mark are dropped,
    // which leaves "abc-d_1".
    form.HTMLTableClassNameEdit->setFocus();
    QTest::keyClicks(form.HTMLTableClassNameEdit, QStringLiteral("a b.c-d_1!"));
    EXPECT_EQ(form.HTMLTableClassNameEdit->text(), u"abc-d_1");
}

TEST(AdvancedExport, OkReadsEachControlTheWayItsFormatMeansIt)
{
    OLTest::ScriptedDialogs dialogs;
    TExportOptionsForm form;
    F options;
    options.CurrentExportFormat = F::efDelimited;
    options.AlwaysQualifyFields = false;
    form.LoadOptions(options);
    // The first entry is a fixed delimiter, so the edit for a custom one stays hidden until entry
    // 4 is chosen.
    EXPECT_EQ(form.FieldDelimiterComboBox->currentIndex(), 0);
    EXPECT_TRUE(form.FieldDelimiterEdit->isHidden());

    // The delimited page's box carries its click over to the CSV page's box.
    form.DelimAlwaysQualifyCheckBox->click();
    EXPECT_TRUE(form.CSVAlwaysQualifyCheckBox->isChecked());
    form.FieldDelimiterComboBox->setCurrentIndex(4);   // Other, left empty
    EXPECT_FALSE(form.FieldDelimiterEdit->isHidden());
    // Entry 2 is the line feed among the record delimiters and the single quote among the
    // qualifiers, as the checks after OK show. The cleared start cell comes back as "A1".
    form.RecordDelimiterComboBox->setCurrentIndex(2);
    form.FieldQualifierComboBox->setCurrentIndex(2);
    form.ExcelStartCellEdit->clear();
    // This format is written to a file, so OK asks for a name and needs this answer.
    dialogs.AnswerSaveFile(OLTest::makeTempDir() + QStringLiteral("/out.txt"));
    EXPECT_TRUE(form.OKButtonClick());
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_TRUE(form.AlwaysQualifyFields());
    EXPECT_EQ(form.FieldDelimiter(), u"");
    EXPECT_EQ(form.RecordDelimiter(), u"\n");
    EXPECT_EQ(form.FieldQualifier(), u"'");
    EXPECT_EQ(form.ExcelStartCell(), u"A1");

    // Always-qualify belongs to the CSV and delimited formats alone.
    TExportOptionsForm csv;
    csv.LoadOptions(options);
    // The two boxes are set differently on purpose: the result is true only if the CSV format goes
    // by its own box.
    csv.CSVAlwaysQualifyCheckBox->setChecked(true);
    csv.DelimAlwaysQualifyCheckBox->setChecked(false);
    csv.SetExportFormat(F::efCSV);
    dialogs.AnswerSaveFile(OLTest::makeTempDir() + QStringLiteral("/out.csv"));
    EXPECT_TRUE(csv.OKButtonClick());
    EXPECT_TRUE(csv.AlwaysQualifyFields());

    TExportOptionsForm live;
    live.LoadOptions(options);
    // The box is ticked, yet the value must read false afterwards, as it depends on the format as
    // well as on the box.
    live.CSVAlwaysQualifyCheckBox->setChecked(true);
    live.SetExportFormat(F::efExcel);
    EXPECT_TRUE(live.OKButtonClick());   // no file is asked for a running spreadsheet
    EXPECT_FALSE(live.AlwaysQualifyFields());

    // The qualifier setter knows three texts; anything else is the double quote.
    live.SetFieldQualifier(QStringLiteral("x"));
    EXPECT_EQ(live.FieldQualifierComboBox->currentIndex(), 1);
    // A delimiter outside the fixed entries selects entry 4, and its text goes into the edit.
    live.SetFieldDelimiter(QStringLiteral("|"));
    EXPECT_EQ(live.FieldDelimiterComboBox->currentIndex(), 4);
    EXPECT_EQ(live.FieldDelimiterEdit->text(), u"|");
}

TEST(AdvancedExport, SelectionChoiceNeedsASelection)
{
    TExportOptionsForm form;
    // The values are 0 for all rows, 1 for the current selection and 2 for a specific range.
    form.SetDataToExport(1);
    EXPECT_EQ(form.DataToExport(), 1);
    // Taking the choice away while it is selected must move the form back to 0, or it would export
    // a selection that does not exist.
    form.EnableExportSelectionOption(false);
    EXPECT_FALSE(form.CurrentSelectionRadioButton->isEnabled());
    EXPECT_EQ(form.DataToExport(), 0);
    EXPECT_TRUE(form.AllRadioButton->isChecked());

    F options;
    // The choice is still disabled from above, so a loaded 1 turns into 0 as well.
    options.DataToExport = 1;
    form.LoadOptions(options);
    EXPECT_EQ(form.DataToExport(), 0);

    // The specific range: its edits show only for that choice; the maxima
    // bound both edits of an axis, and a larger stored value is not taken.
    form.SetSpecificRangeMaxRows(1200);
    form.SetSpecificRangeMaxColumns(7);
    // Setting the maximum also moves the end of the range to it, so the untouched range reaches
    // the last row.
    EXPECT_EQ(form.EndRowEdit->value(), 1200);
    EXPECT_EQ(form.StartRowEdit->maximum(), 1200);
    EXPECT_TRUE(form.StartRowEdit->isHidden());
    options.DataToExport = 2;
    options.SpecificRangeStartRow = 10;
    // 5000 lies above the maximum of 1200, so the end row reads 1200 after loading, while the
    // start row of 10 fits and is taken.
    options.SpecificRangeEndRow = 5000;
    options.SpecificRangeStartColumn = 2;
    form.LoadOptions(options);
    EXPECT_FALSE(form.StartRowEdit->isHidden());
    EXPECT_TRUE(form.StartRowEdit->isEnabled());
    EXPECT_EQ(form.SpecificRangeStartRow(), 10);
    EXPECT_EQ(form.SpecificRangeEndRow(), 1200);
    EXPECT_EQ(form.SpecificRangeStartColumn(), 2);
    EXPECT_EQ(form.SpecificRangeEndColumn(), 7);
    // The edit shows the number with the locale's grouping, such as "1,200" in US English, so the
    // expected text is built with the same locale.
    EXPECT_EQ(form.EndRowEdit->text(), QLocale().toString(1200));
}

TEST(AdvancedExport, FilePromptOffersTheEncodingButForWorkbookFiles)
{
    OLTest::ScriptedDialogs dialogs;
    const QString dir = OLTest::makeTempDir();
    TExportOptionsForm form;
    // This encoding is UTF-16LE, which the prompt must offer preselected at index 3 of its list.
    form.ExportFileEncoding = TEncoding::Unicode();
    form.SetExportFormat(F::efXML);

    // Cancelling the file prompt cancels OK too: the form stays open and no file name is kept.
    dialogs.CancelFile(TFileDialogKind::Save);
    EXPECT_FALSE(form.OKButtonClick());
    EXPECT_EQ(form.result(), 0);
    // An assertion that ends the test, because the next line reads the last entry and an empty
    // list has none.
    ASSERT_EQ(dialogs.Asked().size(), 1);
    const TFileDialogRequest &asked = dialogs.Asked().last().File();
    EXPECT_TRUE(asked.FileName.isEmpty());
    EXPECT_EQ(asked.FileTypes, (QList<QPair<QString, QString>>{{"XML (*.xml)", "*.xml"}}));
    EXPECT_EQ(asked.DefaultExtension, u"xml");
    EXPECT_EQ(asked.EncodingList, (QStringList{"ANSI", "UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE"}));
    EXPECT_EQ(asked.EncodingIndex, 3);
    EXPECT_TRUE(form.ExportFilename.isEmpty());

    // The answer picks encoding 1, "UTF-8". The list has a separate entry for UTF-8 with BOM, so
    // the form must end up with the encoding without one.
    dialogs.AnswerSaveFile(dir + QStringLiteral("/rows.xml"), 1, 1);
    EXPECT_TRUE(form.OKButtonClick());
    EXPECT_EQ(form.ExportFilename, dir + QStringLiteral("/rows.xml"));
    EXPECT_EQ(form.ExportFileEncoding, TEncoding::UTF8NoBOM());

    // A request's own prompt: no encoding choice for a workbook file, and the
    // filter patterns trimmed.
    F request;
    request.CurrentExportFormat = F::efDirectExcel;
    request.RequestedEncoding = TEncoding::Unicode();
    dialogs.AnswerSaveFile(dir + QStringLiteral("/book.xlsx"));
    EXPECT_TRUE(request.PromptUserForFilename());
    EXPECT_TRUE(dialogs.Asked().last().File().EncodingList.isEmpty());
    EXPECT_EQ(request.Filename, dir + QStringLiteral("/book.xlsx"));
    // No encoding was offered, so the one set in the request before the prompt must survive it.
    EXPECT_EQ(request.RequestedEncoding, TEncoding::Unicode());

    request.CurrentExportFormat = F::efInsertStmts;
    dialogs.CancelFile(TFileDialogKind::Save);
    EXPECT_FALSE(request.PromptUserForFilename());
    EXPECT_EQ(dialogs.Asked().last().File().FileTypes,
              (QList<QPair<QString, QString>>{{"Insert Statements (*.sql)", "*.sql"}}));
    // A cancelled prompt leaves the earlier name in place, although it belongs to another format.
    EXPECT_EQ(request.Filename, dir + QStringLiteral("/book.xlsx"));
}

TEST(AdvancedExport, StoredDefaultsAreTheFormatsKeysAndNeverTheTableName)
{
    OLTest::ScriptedDialogs dialogs;
    // Created before the form so that the form finds the handler, and destroyed after it.
    HandlerScope handler;
    const QMap<QString, QString> before = handler.values();

    TExportOptionsForm form;
    F options;   // the constructor's values differ from the stored defaults
    options.CurrentExportFormat = F::efInsertStmts;
    options.InsertTableName = QStringLiteral("orders");
    options.InsertUppercaseKeywords = true;
    options.IncludeColumnHeaders = false;
    // The delimiter and the class name belong to other formats. They are set so that the
    // comparison fails if OK stores more than the current format's keys.
    options.FieldDelimiter = QStringLiteral(";");
    options.HTMLTableClassName = QStringLiteral("grid");
    form.LoadOptions(options);
    form.SaveAsDefaultCheckBox->setChecked(true);
    dialogs.AnswerSaveFile(OLTest::makeTempDir() + QStringLiteral("/rows.sql"));
    ASSERT_TRUE(form.OKButtonClick());

    // Starts from the values before OK and changes only the three keys that the Insert format
    // stores.
    QMap<QString, QString> expected = before;
    expected["IncludeColumnHeaders"] = "0";
    expected["InsertUppercaseKeywords"] = "1";
    expected["InsertUseDefaultForNull"] = "0";
    EXPECT_EQ(handler.values(), expected);
    QStringList stored;
    // Reads the store past the handler. InsertUseDefaultForNull is expected as "0" above but has
    // no entry here, so it reads as its default. The names are sorted because the comparison
    // depends on their order.
    handler.store()->GetValueNames(kRegKey + u'\\' + kSection, stored);
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"IncludeColumnHeaders", "InsertUppercaseKeywords"}));

    // The tab keeps its request: the table name comes back with it.
    F kept;
    form.SaveOptions(kept);
    EXPECT_EQ(kept.InsertTableName, u"orders");
    TExportOptionsForm again;
    again.LoadOptions(kept);
    EXPECT_EQ(again.InsertTableNameEdit->text(), u"orders");

    // A live spreadsheet stores its page's keys without asking for a file.
    TExportOptionsForm calc;
    F sheet;
    sheet.CurrentExportFormat = F::efCalc;
    // The enumeration value is stored as its number, so the handler returns "2" for it.
    sheet.SpreadIncludeSQL = isBelowData;
    sheet.SpreadWorksheetName = QStringLiteral("Rows");
    calc.LoadOptions(sheet);
    calc.SaveAsDefaultCheckBox->setChecked(true);
    ASSERT_TRUE(calc.OKButtonClick());
    EXPECT_EQ(handler.handler().GetOption("SpreadsheetIncludeSQL"), u"2");
    EXPECT_EQ(handler.handler().GetOption("SpreadsheetWorksheetName"), u"Rows");
    // The delimiter is not among the spreadsheet's keys and must still have its value from before
    // the first OK.
    EXPECT_EQ(handler.handler().GetOption("FieldDelimiter"), before["FieldDelimiter"]);
}

TEST(AdvancedExport, SaveOptionsKeepsTheRequestsOwnFields)
{
    TExportOptionsForm form;
    F options;
    options.CurrentExportFormat = F::efHTML;
    options.HTMLPageTitle = QStringLiteral("Orders");
    options.HTMLVerticalAlignment = hvaoBottom;
    // A spreadsheet setting in an HTML request: it must come back too, so SaveOptions() cannot
    // limit itself to the current format's page.
    options.SpreadIncludeSQL = isNextSheet;
    form.LoadOptions(options);

    F out;
    // These three fields are filled beforehand with values that the loaded options do not have, so
    // an overwrite by SaveOptions() would show. The name keeps its csv ending even though the
    // format becomes HTML.
    out.Filename = QStringLiteral("/keep/me.csv");
    out.RequestedEncoding = TEncoding::BigEndianUnicode();
    out.SpreadCloseApplication = true;
    form.SaveOptions(out);
    EXPECT_EQ(out.CurrentExportFormat, F::efHTML);
    EXPECT_EQ(out.HTMLPageTitle, u"Orders");
    EXPECT_EQ(out.HTMLVerticalAlignment, hvaoBottom);
    EXPECT_EQ(out.SpreadIncludeSQL, isNextSheet);
    EXPECT_EQ(out.Filename, u"/keep/me.csv");
    EXPECT_EQ(out.RequestedEncoding, TEncoding::BigEndianUnicode());
    EXPECT_TRUE(out.SpreadCloseApplication);
}
