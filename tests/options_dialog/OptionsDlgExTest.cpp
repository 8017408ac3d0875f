#include "app/options/OptionsDlgEx.h"

#include "app/options/ColorComboBox.h"
#include "app/options/FontButtonEdit.h"
#include "app/options/RadioGroup.h"
#include "app/options/WordListEditorFrm.h"
#include "core/gui/FontAdapter.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/InstalledFonts.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QAction>

// Failing comparisons print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString Key = QStringLiteral("\\Software\\OlvarinTest\\Skarvel2");
const QString Section = QStringLiteral("Options");

class OptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store->DeleteKey(Key);
        options = makeHandler();
        dialog.OptionHandler = options.get();
    }

    std::unique_ptr<TAppOptionHandler> makeHandler()
    {
        auto h = std::make_unique<TAppOptionHandler>(store, Key, Section);
        h->SetupOptions();
        return h;
    }

    template <class T> T *control(const char *name)
    {
        T *c = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }

    void leave(QWidget *w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }

    QString stored(const QString &name) const
    {
        return store->ReadString(Key + u'\\' + Section, name, QStringLiteral("<none>"));
    }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
    std::unique_ptr<TAppOptionHandler> options;
    TOptionsDlgEx dialog;
};

TEST_F(OptionsDialogTest, PagesAndTopics)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog.TopicTexts(),
              QStringList({"General", "Editor", "Syntax Highlighting", "DataGrid", "SQLBuilder", "Menus",
                           "File Filters", "Advanced Options"}));
    EXPECT_EQ(dialog.CurrentPageName(), QStringLiteral("General"));
    EXPECT_EQ(dialog.OkButton->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(dialog.SaveDefaultsButton->text(), QStringLiteral("Ok && &Save as Defaults"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("&Cancel"));
}

// Each row: the option's stored text, what the control shows, and the text
// written back when nothing was touched.
TEST_F(OptionsDialogTest, EveryControlClassRoundTrips)
{
    struct Case
    {
        const char *option;
        QString value;
        std::function<QString(TOptionsDlgEx &)> shown;
        QString written;
    };
    auto comboText = [](const char *name) {
        return [name](TOptionsDlgEx &d) {
            auto *c = d.findChild<QComboBox *>(QLatin1String(name));
            return QString::number(c->currentIndex()) + u' ' + c->currentText();
        };
    };
    const QList<Case> cases = {
        {"AutoSize", "2", comboText("AutoSize"), "2"},
        {"DisconnectTransactionAction", "COMMIT", comboText("DisconnectTransactionAction"), "Commit"},
        {"TableCasePastes", "Lowercase", comboText("TableCasePastes"), "Lowercase"},
        {"ColumnInfo", "Columns Only", comboText("ColumnInfo"), "Columns Only"},
        {"KeepAlive", "1",
         [](TOptionsDlgEx &d) { return QString::number(d.findChild<QCheckBox *>("KeepAlive")->isChecked()); }, "1"},
        {"UseSpaces", "0",
         [](TOptionsDlgEx &d) { return QString::number(d.findChild<QCheckBox *>("UseSpaces")->isChecked()); }, "0"},
        {"FileFilterList", "\"A Files (*.a)|*.a\",\"B (*.b)|*.b\"",
         [](TOptionsDlgEx &d) { return d.findChild<QPlainTextEdit *>("FileFilterList")->toPlainText(); },
         "\"A Files (*.a)|*.a\",\"B (*.b)|*.b\""},
        {"ReadOnlyFileHandling", "1",
         [](TOptionsDlgEx &d) { return QString::number(d.findChild<TRadioGroup *>("ReadOnlyFileHandling")->ItemIndex()); },
         "1"},
        {"TabSize", "4", [](TOptionsDlgEx &d) { return QString::number(d.findChild<QSpinBox *>("TabSize")->value()); },
         "4"},
        {"SHKeyWordColor", "clRed",
         [](TOptionsDlgEx &d) { return d.findChild<TColorComboBox *>("SHKeyWordColor")->currentText(); }, "clRed"},
        {"SHStringColor", "$00112233",
         [](TOptionsDlgEx &d) { return d.findChild<TColorComboBox *>("SHStringColor")->currentText(); },
         "$00112233"},
        {"EditorFont2", "\"Courier New\",12,[fsItalic],clBlack,1",
         [](TOptionsDlgEx &d) { return d.findChild<TRzFontButtonEdit *>("EditorFont2")->text(); },
         "\"Courier New\",12,[fsItalic],clBlack,1"},
        {"NullText", "<null>", [](TOptionsDlgEx &d) { return d.findChild<QLineEdit *>("NullText")->text(); },
         "<null>"},
        {"VersionCheckURL", "https://example.org/v",
         [](TOptionsDlgEx &d) { return d.findChild<QLineEdit *>("VersionCheckURL")->text(); },
         "https://example.org/v"},
    };
    const QStringList shownExpected = {
        "2 Autosize Data and Titles", "1 Commit", "1 Lowercase", "0 Columns Only", "1", "0",
        "A Files (*.a)|*.a\nB (*.b)|*.b", "1", "4", "Red", "$00112233",
        "12 pt. " + InstalledFamily(QStringLiteral("Courier New"), QFontDatabase::FixedFont), "<null>",
        "https://example.org/v"};
    for (const Case &c : cases)
        options->SetOption(QLatin1String(c.option), c.value);
    dialog.SetInterfaceFromOptionList();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].option);
        EXPECT_EQ(cases[i].shown(dialog), shownExpected[i]);
        // The written form of a combo follows the option's text at the time:
        // digits stay digits.
        const bool digits = !cases[i].value.isEmpty()
                            && std::all_of(cases[i].value.begin(), cases[i].value.end(), [](QChar c) { return c.isDigit(); });
        options->SetOption(QLatin1String(cases[i].option), digits ? QStringLiteral("9") : QStringLiteral("changed"));
    }
    dialog.SetOptionListFromInterface();
    for (const Case &c : cases)
        EXPECT_EQ(options->GetOption(QLatin1String(c.option)), c.written) << c.option;
}

// Colour lists name the colours as a person reads them, with a swatch, and
// store the constants; a font that is not installed shows the face used.
TEST_F(OptionsDialogTest, ColoursAndFontsShowWhatTheUserSees)
{
    options->SetOption(QStringLiteral("SHCommentColor"), QStringLiteral("clMaroon"));
    options->SetOption(QStringLiteral("EditorFont2"), QStringLiteral("\"No Such Mono Face\",11,[],clWindowText,0"));
    options->SetOption(QStringLiteral("SpreadFont2"), QStringLiteral("\"No Such Sans Face\",9,[],clWindowText,0"));
    dialog.SetInterfaceFromOptionList();

    auto *box = control<TColorComboBox>("SHCommentColor");
    EXPECT_EQ(box->currentText(), QStringLiteral("Maroon"));
    QStringList names;
    for (int i = 0; i < box->count(); ++i) {
        names.append(box->itemText(i));
        EXPECT_FALSE(box->itemIcon(i).isNull()) << box->itemText(i).toStdString();
    }
    for (const char *name : {"Maroon", "Money green", "Cream", "Sky blue", "Medium gray", "Window text"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    for (const QString &name : std::as_const(names))
        EXPECT_FALSE(name.startsWith(QLatin1String("cl"))) << name.toStdString();

    // Chosen by typing, as a user picks from a list.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Money"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Money green"));
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("SHCommentColor")), QStringLiteral("clMoneyGreen"));

    // The faces really used: installed ones, fixed-pitch for the editor.
    struct Shown
    {
        const char *control;
        const char *size;
        bool fixedPitch;
    } shown[] = {{"EditorFont2", "11 pt. ", true}, {"SpreadFont2", "9 pt. ", false}};
    for (const Shown &s : shown) {
        const QString text = control<TRzFontButtonEdit>(s.control)->text();
        ASSERT_TRUE(text.startsWith(QLatin1String(s.size))) << text.toStdString();
        const QString family = text.mid(int(strlen(s.size)));
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
        if (s.fixedPitch) {
            EXPECT_TRUE(OLTest::FixedPitchWhereInstalled(family)) << family.toStdString();
        }
    }
    // Untouched, the stored names stay.
    EXPECT_EQ(options->GetOption(QStringLiteral("EditorFont2")),
              QStringLiteral("\"No Such Mono Face\",11,[],clWindowText,0"));
    EXPECT_EQ(options->GetOption(QStringLiteral("SpreadFont2")),
              QStringLiteral("\"No Such Sans Face\",9,[],clWindowText,0"));
}

// A digits-only text decides the combo's written form when it is written back.
TEST_F(OptionsDialogTest, AComboWritesAnIndexOnlyWhenItsOptionHeldOne)
{
    options->SetOption(QStringLiteral("TabStyle"), QStringLiteral("0"));
    dialog.SetInterfaceFromOptionList();
    auto *style = control<QComboBox>("TabStyle");
    EXPECT_EQ(style->currentText(), QStringLiteral("Notched Right Side"));
    style->setCurrentIndex(2);
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("TabStyle")), QStringLiteral("2"));

    options->SetOption(QStringLiteral("TabStyle"), QStringLiteral("no such style"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(style->currentIndex(), -1);
    style->setCurrentIndex(0);
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("TabStyle")), QStringLiteral("Notched Right Side"));
}

// Option names match without regard to case: the controls DatagridRetainData
// and AutoSave edit "DataGridRetainData" and "Autosave".
TEST_F(OptionsDialogTest, ControlNamesMatchOptionsWhateverTheirCase)
{
    options->SetOption(QStringLiteral("DataGridRetainData"), QStringLiteral("1"));
    options->SetOption(QStringLiteral("Autosave"), QStringLiteral("1"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_TRUE(control<QCheckBox>("DatagridRetainData")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("AutoSave")->isChecked());
    control<QCheckBox>("AutoSave")->setChecked(false);
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("Autosave")), QStringLiteral("0"));
}

// One bad stored number must not keep the dialog from opening: the spin box
// shows the option's default, and the other controls are filled.
TEST_F(OptionsDialogTest, ASpinValueThatIsNoNumberShowsTheDefault)
{
    options->SetOption(QStringLiteral("TabSize"), QStringLiteral("four"));
    options->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("$10"));
    options->SetOption(QStringLiteral("KeepAlive"), QStringLiteral("1"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(control<QSpinBox>("TabSize")->value(), 2);
    EXPECT_EQ(control<QSpinBox>("MaxMRUFiles")->value(), 20);
    EXPECT_TRUE(control<QCheckBox>("KeepAlive")->isChecked());
}

TEST_F(OptionsDialogTest, AControlOfAnUnknownClassIsReportedAndSkipped)
{
    auto *slider = new QSlider(control<QCheckBox>("KeepAlive")->parentWidget());
    slider->setObjectName(QStringLiteral("KeepAliveSlider"));
    slider->setProperty("Tag", 1);
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Skipping component KeepAliveSlider Type: QSlider"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("Skipping component KeepAliveSlider Type: QSlider"));
    options->SetOption(QStringLiteral("KeepAlive"), QStringLiteral("1"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_TRUE(control<QCheckBox>("KeepAlive")->isChecked());
    dialog.SetOptionListFromInterface();
    delete slider;
}

TEST_F(OptionsDialogTest, ReopensOnTheLastConfirmedPageOrOnTheBuilderPage)
{
    dialog.SetInterfaceFromOptionList();
    ASSERT_TRUE(dialog.ShowPage(QStringLiteral("FileFilters")));
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->CurrentPageName, QStringLiteral("FileFilters"));

    TOptionsDlgEx again;
    again.OptionHandler = options.get();
    again.SetInterfaceFromOptionList();
    EXPECT_EQ(again.CurrentPageName(), QStringLiteral("FileFilters"));
    EXPECT_EQ(again.TopicTree->currentItem()->text(0), QStringLiteral("File Filters"));

    options->CurrentPageName = QStringLiteral("SQLBuilder");
    TOptionsDlgEx builder;
    builder.OptionHandler = options.get();
    builder.SetInterfaceFromOptionList();
    EXPECT_EQ(builder.TopicTree->currentItem()->text(0), QStringLiteral("SQLBuilder"));
}

TEST_F(OptionsDialogTest, EnablingFollowsTheBoxes)
{
    options->SetOption(QStringLiteral("UseSpaces"), QStringLiteral("0"));
    options->SetOption(QStringLiteral("UseSyntaxHighlighting"), QStringLiteral("0"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_FALSE(control<QCheckBox>("ScanOnOpen")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("CommentStyle")->isEnabled());
    EXPECT_FALSE(control<TColorComboBox>("DarkStringsColor")->isEnabled());
    EXPECT_TRUE(control<TColorComboBox>("BraceFGColor")->isEnabled());
    control<QCheckBox>("UseSpaces")->click();
    control<QCheckBox>("UseSyntaxHighlighting")->click();
    control<QCheckBox>("BraceHighlighting")->click();
    EXPECT_TRUE(control<QCheckBox>("ScanOnOpen")->isEnabled());
    EXPECT_TRUE(control<QComboBox>("CommentStyle")->isEnabled());
    EXPECT_TRUE(control<TColorComboBox>("DarkStringsColor")->isEnabled());
    EXPECT_FALSE(control<TColorComboBox>("BraceFGColor")->isEnabled());
}

TEST_F(OptionsDialogTest, SyntaxSamplesTakeTheEditorFontTheColourAndTheStyle)
{
    options->SetOption(QStringLiteral("EditorFont2"), QStringLiteral("\"Courier New\",11,[],clWindowText,0"));
    options->SetOption(QStringLiteral("SHKeyWordColor"), QStringLiteral("clRed"));
    options->SetOption(QStringLiteral("KeyWordStyle"), QStringLiteral("Bold Italic"));
    options->SetOption(QStringLiteral("CommentStyle"), QStringLiteral(""));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(dialog.KeywordSample->font().pointSize(), 11);
    EXPECT_TRUE(dialog.KeywordSample->font().bold());
    EXPECT_TRUE(dialog.DarkKeywordSample->font().italic());
    EXPECT_EQ(dialog.KeywordSample->palette().color(QPalette::WindowText), QColor(Qt::red));
    // An empty style list is set to its first entry, "Normal".
    EXPECT_EQ(control<QComboBox>("CommentStyle")->currentText(), QStringLiteral("Normal"));
    EXPECT_FALSE(dialog.CommentSample->font().italic());
    control<TColorComboBox>("SHKeyWordColor")->SetSelectedColor(clBlue);
    EXPECT_EQ(dialog.KeywordSample->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(OptionsDialogTest, DateAndTimeSamples)
{
    options->SetOption(QStringLiteral("DefaultDataDateFormat"), QStringLiteral("yyyy-mm-dd"));
    options->SetOption(QStringLiteral("DefaultDataTimeFormat"), QStringLiteral("hh:mm:ss.zzz"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(dialog.GridDateSample->text(), QStringLiteral("1967-03-15"));
    // "mm" after an hour letter is the minutes.
    EXPECT_EQ(dialog.GridTimeSample->text(), QStringLiteral("14:11:59.123"));

    auto *date = control<QLineEdit>("DefaultDataDateFormat");
    date->setText(QStringLiteral("\""));
    leave(date);
    EXPECT_EQ(dialog.GridDateSample->text(), QStringLiteral("Invalid date format"));
}

// OK stays open on a format that fails, with the focus in its field.
TEST_F(OptionsDialogTest, AnInvalidFormatKeepsTheDialogOpenOnItsField)
{
    dialog.SetInterfaceFromOptionList();
    dialog.show();
    auto *time = control<QLineEdit>("DefaultDataTimeFormat");
    time->setText(QStringLiteral("\""));
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Invalid time format"));
        dialog.OkButton->click();
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.CurrentPageName(), QStringLiteral("DataGrid"));
    EXPECT_EQ(dialog.focusWidget(), time);

    time->setText(QStringLiteral("hh:nn"));
    dialog.OkButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(OptionsDialogTest, FieldsAreCleanedWhenLeftAndOnOk)
{
    dialog.SetInterfaceFromOptionList();
    struct Case
    {
        const char *field;
        QString typed;
        QString left;
    };
    const Case cases[] = {
        {"WorkspaceExtension", ".kwf", "KWF"},
        {"FilterFileExtension", ".sql,", "SQL"},
        {"FavoritesFilters", "*.sql; *.txt", "SQL,TXT"},
        {"TypingPopupDelay", "soon", "250"},
        {"AutoSaveDir", "  /tmp/saves ", "/tmp/saves/"},
        {"DefaultScriptDir", "", ""},
    };
    for (const Case &c : cases) {
        auto *edit = control<QLineEdit>(c.field);
        edit->setText(c.typed);
        leave(edit);
        EXPECT_EQ(edit->text(), c.left) << c.field;
    }
    // Typed and confirmed without leaving the field.
    control<QLineEdit>("WorkspaceExtension")->setText(QStringLiteral("..wsp"));
    dialog.accept();
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("WorkspaceExtension")), QStringLiteral("WSP"));
}

TEST_F(OptionsDialogTest, FolderButtonsPickThroughTheDialogService)
{
    dialog.SetInterfaceFromOptionList();
    auto *edit = control<QLineEdit>("FavoritesRoot");
    edit->setText(QStringLiteral("/start"));
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerFolder(QStringLiteral(" /home/fav "));
    dialogs.CancelFolder();
    edit->actions().last()->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("/home/fav/"));
    edit->actions().last()->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("/home/fav/"));
    ASSERT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked()[0].Folder().Title, QStringLiteral("Select Directory"));
    EXPECT_EQ(dialogs.Asked()[0].Folder().StartFolder, QStringLiteral("/start"));
}

TEST_F(OptionsDialogTest, FilterButtons)
{
    dialog.SetInterfaceFromOptionList();
    auto *list = control<QPlainTextEdit>("FileFilterList");
    list->setPlainText(QStringLiteral("Only text|"));
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("There is an error with the filter settings.  Please correct or "
                                                   "click \"Restore Defaults\"."));
        dialog.TestButton->click();
    }
    dialog.RestoreDefaultsButton->click();
    EXPECT_EQ(list->toPlainText(),
              QStringLiteral("SQL Files (*.sql)|*.sql\nText Files (*.txt)|*.txt\nAll Files (*.*)|*.*"));
    EXPECT_EQ(control<QSpinBox>("FilterDefaultSpinner")->value(), 1);
    EXPECT_EQ(control<QLineEdit>("FilterFileExtension")->text(), QStringLiteral("SQL"));
    control<QSpinBox>("FilterDefaultSpinner")->setValue(2);
    OLTest::ScriptedDialogs dialogs;
    dialogs.CancelFile(TFileDialogKind::Open);
    dialog.TestButton->click();
    ASSERT_EQ(dialogs.Asked().size(), 1);
    const TFileDialogRequest &r = dialogs.Asked()[0].File();
    ASSERT_EQ(r.FileTypes.size(), 3);
    EXPECT_EQ(r.FileTypes[1], qMakePair(QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")));
    EXPECT_EQ(r.FileTypeIndex, 2);
    EXPECT_EQ(r.DefaultExtension, QStringLiteral("SQL"));
}

TEST_F(OptionsDialogTest, ResetFillsTheBuilderKeywordsWithTheirDefault)
{
    options->SetOption(QStringLiteral("SQLBuilderMemo"), QStringLiteral("ONLY"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(control<QPlainTextEdit>("SQLBuilderMemo")->toPlainText(), QStringLiteral("ONLY"));
    dialog.ResetButton->click();
    const QStringList lines = control<QPlainTextEdit>("SQLBuilderMemo")->toPlainText().split(u'\n');
    EXPECT_EQ(lines.first(), QStringLiteral("SELECT"));
    EXPECT_TRUE(lines.contains(QStringLiteral("ORDER BY")));
}

TEST(WordList, ALoneMinusIsDroppedAndEverythingElseKeptAsTyped)
{
    EXPECT_EQ(WordListFromLines({"NVL2", "-", "", "-DECODE", " spaced ", "-\r", "LAST"}),
              QStringList({"NVL2", "-DECODE", " spaced ", "LAST"}));
}

TEST_F(OptionsDialogTest, EditKeywordsGoesBackIntoAddedKeywords)
{
    options->SetOption(QStringLiteral("AddedKeywords"), QStringLiteral("FOO,-BAR"));
    dialog.SetInterfaceFromOptionList();
    EXPECT_EQ(dialog.KeywordList(), QStringList({"FOO", "-BAR"}));
    OLTest::WhenModal([](QWidget *w) {
        auto *editor = qobject_cast<TWordListEditorForm *>(w);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("List Editor"));
        EXPECT_EQ(editor->WordListLabel->text(), QStringLiteral("Keywords List (prefix with - to remove words.)"));
        EXPECT_TRUE(editor->CommentLabel->isHidden());
        EXPECT_EQ(editor->WordListMemo->toPlainText(), QStringLiteral("FOO\n-BAR"));
        editor->WordListMemo->setPlainText(QStringLiteral("FOO\n-\n-BAR\nBAZ\n"));
        editor->OkButton->click();
    });
    dialog.EditKeywordsButton->click();
    EXPECT_EQ(dialog.KeywordList(), QStringList({"FOO", "-BAR", "BAZ"}));
    // Cancel keeps the list.
    OLTest::WhenModal([](QWidget *w) {
        auto *editor = qobject_cast<TWordListEditorForm *>(w);
        editor->WordListMemo->setPlainText(QStringLiteral("GONE"));
        editor->CancelButton->click();
    });
    dialog.EditKeywordsButton->click();
    dialog.SetOptionListFromInterface();
    EXPECT_EQ(options->GetOption(QStringLiteral("AddedKeywords")), QStringLiteral("FOO,-BAR,BAZ"));
}

// Save as Defaults writes every option: changed ones are stored, and a stored
// value equal to its default is deleted.
TEST_F(OptionsDialogTest, SaveAsDefaultsWritesEveryOptionAndDeletesDefaults)
{
    store->WriteString(Key + u'\\' + Section, QStringLiteral("TabSize"), QStringLiteral("2"));
    dialog.SetInterfaceFromOptionList();
    dialog.show();
    control<QSpinBox>("StartupTabs")->setValue(3);
    control<QComboBox>("TabStyle")->setCurrentIndex(2);
    dialog.SaveDefaultsButton->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(stored(QStringLiteral("StartupTabs")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("TabStyle")), QStringLiteral("Slanted sides"));
    EXPECT_EQ(stored(QStringLiteral("TabSize")), QStringLiteral("<none>"));
}

// "Restore All Defaults" asks first (No is the default answer); Yes resets
// every option at once, fills the controls again and marks the options it
// changed, so applying them after OK reaches the window. Cancel does not undo it.
TEST_F(OptionsDialogTest, RestoreAllDefaults)
{
    options->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("5"));
    options->SetOption(QStringLiteral("NullText"), QStringLiteral("(null)"));
    options->SaveToStorage(false);
    dialog.SetInterfaceFromOptionList();
    options->ClearAllModifiedFlags();
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, QStringLiteral("Really reset all options to original settings?"));
        dialog.RestoreAllDefaultsButton->click();
        EXPECT_EQ(dialogs.Asked()[0].Message().DefaultButton, mbNo);
        EXPECT_EQ(dialogs.Asked()[0].Message().Buttons, mbYes | mbNo);
    }
    EXPECT_EQ(control<QSpinBox>("MaxMRUFiles")->value(), 5);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("Really reset"));
        dialog.RestoreAllDefaultsButton->click();
    }
    EXPECT_EQ(control<QSpinBox>("MaxMRUFiles")->value(), 20);
    EXPECT_EQ(control<QLineEdit>("NullText")->text(), QString());
    EXPECT_EQ(options->GetOption(QStringLiteral("MaxMRUFiles")), QStringLiteral("20"));
    EXPECT_TRUE(options->GetOptionModifiedFlag(QStringLiteral("MaxMRUFiles")));
    EXPECT_FALSE(options->GetOptionModifiedFlag(QStringLiteral("FavoritesRoot")));
    dialog.reject();
    EXPECT_EQ(stored(QStringLiteral("MaxMRUFiles")), QStringLiteral("<none>"));
}

// A face that is not installed shows as the face that stands in for it.
QString shownFace(const char *face)
{
    return InstalledFamily(QLatin1String(face), QFontDatabase::GeneralFont);
}

TEST(FontEdit, TextFormAndShownText)
{
    TRzFontButtonEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("10 pt. ") + shownFace("Arial"));
    EXPECT_TRUE(edit.isReadOnly());
    const QString courier = QStringLiteral("\"Courier New\",10,[fsBold],clBlack,1");
    edit.SetSelectedFontString(courier);
    EXPECT_EQ(edit.text(), QStringLiteral("10 pt. ") + shownFace("Courier New"));
    EXPECT_EQ(edit.SelectedFontString(), courier);
    EXPECT_EQ(edit.SelectedFont().Charset, 1);

    edit.SetSelectedFontString(QStringLiteral("Arial,9,\"[fsBold,fsItalic]\",clRed,0"));
    EXPECT_EQ(edit.SelectedFontString(), QStringLiteral("Arial,9,\"[fsBold,fsItalic]\",clRed,0"));
    edit.SetSelectedFontString(QStringLiteral("Arial,9,fsBold,clRed,0"));
    EXPECT_EQ(edit.SelectedFont().Style, TFontStyles(fsBold));
    edit.SetSelectedFontString(QStringLiteral("Arial,9,\"[fsBold,fsShadow]\",clRed,0"));
    EXPECT_EQ(edit.SelectedFont().Style, TFontStyles(fsBold));

    // A bad field stops the reading: the face is taken, the text stays.
    edit.SetSelectedFontString(QStringLiteral("Verdana,big,[],clRed,0"));
    EXPECT_EQ(edit.SelectedFont().Name, QStringLiteral("Verdana"));
    EXPECT_EQ(edit.SelectedFont().Size, 9);
    EXPECT_EQ(edit.text(), QStringLiteral("9 pt. ") + shownFace("Arial"));
}

TEST(FontEdit, TheButtonChoosesThroughTheDialogService)
{
    TRzFontButtonEdit edit;
    edit.SetSelectedFontString(QStringLiteral("Arial,10,[],clRed,2"));
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerFont(QStringLiteral("\"DejaVu Sans Mono\",14,[fsItalic],clRed,2"));
    dialogs.CancelFont();
    edit.ButtonAction()->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("14 pt. DejaVu Sans Mono"));
    EXPECT_EQ(edit.SelectedFontString(), QStringLiteral("\"DejaVu Sans Mono\",14,[fsItalic],clRed,2"));
    edit.ButtonAction()->trigger();
    EXPECT_EQ(edit.text(), QStringLiteral("14 pt. DejaVu Sans Mono"));
    // The dialog starts at the face really shown.
    EXPECT_EQ(dialogs.Asked()[0].Font().FontText, FontDescToText({shownFace("Arial"), 10, 0, clRed, 2}));
}

// The main window's command: the modified flags are cleared when it opens;
// OK writes the controls into the options (in memory only), Cancel nothing.
TEST_F(OptionsDialogTest, TheCommandCopiesBackOnOkOnly)
{
    options->SetOption(QStringLiteral("NullText"), QStringLiteral("x"));
    auto change = [](bool ok) {
        OLTest::WhenModal([ok](QWidget *w) {
            auto *d = qobject_cast<TOptionsDlgEx *>(w);
            ASSERT_TRUE(d);
            d->findChild<QLineEdit *>(QStringLiteral("NullText"))->setText(QStringLiteral("(none)"));
            (ok ? d->OkButton : d->CancelButton)->click();
        });
    };
    change(false);
    EXPECT_FALSE(ShowOptionsDialog(*options));
    EXPECT_EQ(options->GetOption(QStringLiteral("NullText")), QStringLiteral("x"));
    EXPECT_FALSE(options->GetOptionModifiedFlag(QStringLiteral("NullText")));
    change(true);
    EXPECT_TRUE(ShowOptionsDialog(*options));
    EXPECT_EQ(options->GetOption(QStringLiteral("NullText")), QStringLiteral("(none)"));
    EXPECT_TRUE(options->GetOptionModifiedFlag(QStringLiteral("NullText")));
    EXPECT_FALSE(options->GetOptionModifiedFlag(QStringLiteral("TabSize")));
    EXPECT_EQ(stored(QStringLiteral("NullText")), QStringLiteral("<none>"));
}

// As a new user would: change a list, a font and a filter, save them as
// defaults, start again and find them kept.
TEST_F(OptionsDialogTest, SavedDefaultsSurviveARestart)
{
    OLTest::WhenModal([](QWidget *w) {
        auto *d = qobject_cast<TOptionsDlgEx *>(w);
        ASSERT_TRUE(d);
        d->findChild<QComboBox *>(QStringLiteral("AutoSize"))->setCurrentIndex(3);
        d->findChild<TRzFontButtonEdit *>(QStringLiteral("SpreadFont2"))
            ->SetSelectedFontString(QStringLiteral("\"DejaVu Sans\",12,[],clWindowText,0"));
        auto *filters = d->findChild<QLineEdit *>(QStringLiteral("FavoritesFilters"));
        filters->setText(QStringLiteral("*.sql; *.ddl"));
        d->SaveDefaultsButton->click();
    });
    EXPECT_TRUE(ShowOptionsDialog(*options));
    auto restarted = makeHandler();
    EXPECT_EQ(restarted->GetOption(QStringLiteral("AutoSize")), QStringLiteral("3"));
    EXPECT_EQ(restarted->GetOption(QStringLiteral("SpreadFont2")), QStringLiteral("\"DejaVu Sans\",12,[],clWindowText,0"));
    EXPECT_EQ(restarted->GetOption(QStringLiteral("FavoritesFilters")), QStringLiteral("SQL,DDL"));
    TOptionsDlgEx reopened;
    reopened.OptionHandler = restarted.get();
    reopened.SetInterfaceFromOptionList();
    EXPECT_EQ(reopened.findChild<QComboBox *>(QStringLiteral("AutoSize"))->currentText(),
              QStringLiteral("Autosize Titles Only"));
    EXPECT_EQ(reopened.findChild<TRzFontButtonEdit *>(QStringLiteral("SpreadFont2"))->text(),
              QStringLiteral("12 pt. DejaVu Sans"));
}

} // namespace
