/*
 * Checks the manager that copies SQL from an editor to the clipboard as string literals of a
 * programming language and pastes such literals back as SQL, together with its options dialog. The
 * round-trip tests initialise the manager from a registry key of their own, make a style current,
 * copy, empty the editor and paste. Others call the text functions directly, to choose scan rules
 * or delimiters themselves. Stored values have to be written before the manager is initialised,
 * because it reads them once. The dialog tests change controls and then look at the manager and
 * the store.
 */
#include "sql/editor/LangCopyOptionHand.h"

#include "core/app/AppManager.h"
#include "core/settings/RegistryStorage.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/LangCopyFrm.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString Key = QStringLiteral("\\Software\\OlvarinTest\\LangCopyTest");
const QString Section = QStringLiteral("LangCopy");
// The manager joins key and section with a backslash to get this path. Tests write and check
// stored values through it, so it has to change together with Key and Section.
const QString StoreKey = Key + QStringLiteral("\\LangCopy");

const QStringList AllStyles = {"Delphi",           "VB/ASP",  "Javascript/C", "PHP Single Quote",
                               "PHP Double Quote", "Custom1", "Custom2"};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

class LangCopyTest : public ::testing::Test
{
protected:
    // The key is deleted first because a run that broke off may have left values that Initialize
    // would read. The line break is fixed because the expected editor texts are written with "\n".
    void SetUp() override
    {
        store->DeleteKey(Key);
        editor.resize(400, 200);
        editor.SetLineBreak("\n");
    }
    void TearDown() override { store->DeleteKey(Key); }

    // Kept out of SetUp so that a test can put values into the store first, and so that the
    // uninitialised manager can be tested too.
    TLangCopyManager &initialized()
    {
        manager.Initialize(store, Key, Section);
        return manager;
    }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
    TLangCopyManager manager;
    TEditorControl editor;
};

// Copy of the whole editor text in every style, then paste of the clipboard
// into an empty editor: the program text each style makes, and the SQL lines
// back without their trailing blanks.
TEST_F(LangCopyTest, CopyThenPasteRoundTripsInEveryStyle)
{
    // A backslash before a double quote, single quotes, trailing blanks, an
    // empty line and a line that starts with a quote.
    const QString sql = QStringLiteral("SELECT 'it''s' AS \"A b\",   \n"
                                       "  'C:\\dir\\\"x\"' AS p\n"
                                       "\n"
                                       "'q' FROM t");
    // Differs from sql in two places: the three blanks after the comma are gone, and the last line
    // ends with a line break, which paste adds.
    const QString back = QStringLiteral("SELECT 'it''s' AS \"A b\",\n"
                                        "  'C:\\dir\\\"x\"' AS p\n"
                                        "\n"
                                        "'q' FROM t\n");
    struct Case
    {
        QString style;
        QString copied;
    };
    // Copy trims the end of a line, then puts one blank before the closing delimiter of every line
    // but the last, so that words stay apart in the joined string; an empty line becomes a literal
    // of one blank. Doubling styles touch only their own delimiter: Delphi makes ''it''''s'' of
    // 'it''s' and leaves \" alone. Backslash styles escape the backslash too, so \"x" becomes
    // \\\"x\" between double quotes, but \\"x" between single ones.
    const QList<Case> cases = {
        {"Delphi", "'SELECT ''it''''s'' AS \"A b\", ' +\n"
                   "'  ''C:\\dir\\\"x\"'' AS p ' +\n"
                   "' ' +\n"
                   "'''q'' FROM t'\n"},
        {"VB/ASP", "\"SELECT 'it''s' AS \"\"A b\"\", \" &_\n"
                   "\"  'C:\\dir\\\"\"x\"\"' AS p \" &_\n"
                   "\" \" &_\n"
                   "\"'q' FROM t\"\n"},
        {"Javascript/C", "\"SELECT 'it''s' AS \\\"A b\\\", \" +\n"
                         "\"  'C:\\\\dir\\\\\\\"x\\\"' AS p \" +\n"
                         "\" \" +\n"
                         "\"'q' FROM t\"\n"},
        {"PHP Single Quote", "'SELECT \\'it\\'\\'s\\' AS \"A b\", ' .\n"
                             "'  \\'C:\\\\dir\\\\\"x\"\\' AS p ' .\n"
                             "' ' .\n"
                             "'\\'q\\' FROM t'\n"},
        {"PHP Double Quote", "\"SELECT 'it''s' AS \\\"A b\\\", \" .\n"
                             "\"  'C:\\\\dir\\\\\\\"x\\\"' AS p \" .\n"
                             "\" \" .\n"
                             "\"'q' FROM t\"\n"},
        {"Custom1", "\"SELECT 'it''s' AS \\\"A b\\\", \" .\n"
                    "\"  'C:\\\\dir\\\\\\\"x\\\"' AS p \" .\n"
                    "\" \" .\n"
                    "\"'q' FROM t\"\n"},
        {"Custom2", "\"SELECT 'it''s' AS \\\"A b\\\", \" .\n"
                    "\"  'C:\\\\dir\\\\\\\"x\\\"' AS p \" .\n"
                    "\" \" .\n"
                    "\"'q' FROM t\"\n"},
    };
    ASSERT_EQ(cases.size(), AllStyles.size());
    initialized();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style.toStdString());
        manager.SetCurrentLangName(c.style);
        // CurrentLangOpt() falls back to PHP Double Quote for a name it does not know, so without
        // this check a misspelt style would be tested as that one.
        ASSERT_EQ(manager.CurrentLangOpt().LangName, c.style);
        editor.SetText(sql);
        manager.LanguageCopy(editor);
        EXPECT_EQ(clipboardText(), c.copied);

        editor.Clear();
        manager.LanguagePaste(editor);
        EXPECT_EQ(editor.Text(), back);
    }
}

// A language that joins double-quoted strings with "." reads "$" in them as
// the start of a variable: there it is escaped, and nowhere else.
TEST_F(LangCopyTest, DollarSignsStayTextInStringsThatExpandVariables)
{
    const QString sql = QStringLiteral("select $$a$$, ${b}, \\$c, $1 from t");
    struct Case
    {
        QString style;
        QString copied;
    };
    // Custom1 starts with the same double quote and "." as PHP Double Quote, so it escapes "$"
    // too; Javascript/C has the same delimiter but joins with "+" and leaves it. In \$c the
    // backslash is doubled and the dollar gets one of its own, which makes \\\$c; the
    // single-quoted style doubles the backslash only.
    const QList<Case> cases = {
        {"PHP Double Quote", "\"select \\$\\$a\\$\\$, \\${b}, \\\\\\$c, \\$1 from t\"\n"},
        {"Custom1", "\"select \\$\\$a\\$\\$, \\${b}, \\\\\\$c, \\$1 from t\"\n"},
        {"PHP Single Quote", "'select $$a$$, ${b}, \\\\$c, $1 from t'\n"},
        {"Javascript/C", "\"select $$a$$, ${b}, \\\\$c, $1 from t\"\n"},
    };
    initialized();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style.toStdString());
        manager.SetCurrentLangName(c.style);
        editor.SetText(sql);
        manager.LanguageCopy(editor);
        EXPECT_EQ(clipboardText(), c.copied);
        editor.Clear();
        manager.LanguagePaste(editor);
        EXPECT_EQ(editor.Text(), sql + u'\n');
    }
}

// The copied lines become one string joined by blanks: a "--" comment with
// lines after it goes as a block comment, or it would take them in (a
// DELETE losing its WHERE). Pasted back, the statement means the same.
TEST_F(LangCopyTest, LineCommentsThatLinesFollowCannotSwallowThem)
{
    struct Case
    {
        const char *sql;
        const char *pasted;   // the lines pasted back
    };
    const Case cases[] = {
        {"delete from t -- old rows\nwhere id = 1", "delete from t /* old rows*/\nwhere id = 1\n"},
        {"-- first\nselect 1 --\nfrom t -- last", "/* first*/\nselect 1 /**/\nfrom t -- last\n"},
        {"select 1 -- a */ b /* c\nfrom t", "select 1 /* a * / b / * c*/\nfrom t\n"},
        // Not comments: inside literals, quoted names and block comments.
        {"select '--x', \"a--b\", $$--$$ /* -- */\nfrom t", "select '--x', \"a--b\", $$--$$ /* -- */\nfrom t\n"},
        {"select 'it''s -- x\n-- still text'\nfrom t", "select 'it''s -- x\n-- still text'\nfrom t\n"},
        {"select 'open -- x\nfrom t", "select 'open -- x\nfrom t\n"},
        // A routine's dollar-quoted body is SQL too.
        {"create function f() returns void as $$\ndelete from t -- old\nwhere id = 1;\n$$ language sql",
         "create function f() returns void as $$\ndelete from t /* old*/\nwhere id = 1;\n$$ language sql\n"},
    };
    initialized();
    manager.SetCurrentLangName(QStringLiteral("Javascript/C"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        editor.SetText(QString::fromUtf8(c.sql));
        manager.LanguageCopy(editor);
        editor.Clear();
        manager.LanguagePaste(editor);
        EXPECT_EQ(editor.Text().toStdString(), c.pasted);
    }
}

// The same under each engine's reading of literals and comments: a "#" or
// "--" comment that standard rules miss or misplace, one inside a routine's
// dollar-quoted body, and text no engine takes as a comment.
TEST_F(LangCopyTest, LineCommentsAreClosedAsTheEngineReadsThem)
{
    const TSqlScanOptions standard{}, mySql = scMySqlSyntax, postgreSql = scPostgreSqlSyntax;
    struct Case
    {
        TSqlScanOptions rules;
        const char *sql;
        const char *pasted;
    };
    const Case cases[] = {
        {mySql, "delete from t # old\nwhere id = 1", "delete from t /* old*/\nwhere id = 1\n"},
        {mySql, "update t set n = 'O\\'Brien' -- fix\nwhere id = 1",
         "update t set n = 'O\\'Brien' /* fix*/\nwhere id = 1\n"},
        {mySql, "select \"a\\\" -- b\" -- c\nfrom t", "select \"a\\\" -- b\" /* c*/\nfrom t\n"},
        {mySql, "select `a -- b` --\tc\nfrom t", "select `a -- b` /*\tc*/\nfrom t\n"},
        {mySql, "select 1--2, 3 -- x\nfrom t", "select 1--2, 3 /* x*/\nfrom t\n"},
        // Where a line starts, "--" needs no blank; in the joined string none does.
        {mySql, "select 1\n--x\nfrom t\n--y", "select 1\n/*x*/\nfrom t\n/*y*/\n"},
        // A comment text that would turn the block comment into versioned
        // code or a hint gets a blank in front.
        {mySql, "select 1 #!50000 x\nfrom t #+ y\nwhere 1", "select 1 /* !50000 x*/\nfrom t /* + y*/\nwhere 1\n"},
        // Versioned code is statement text, its comments comments.
        {mySql, "select /*!50000 1 -- x\n*/ from t -- y\nwhere 1",
         "select /*!50000 1 /* x*/\n*/ from t /* y*/\nwhere 1\n"},
        {mySql, "select $$ -- x\n$$ from t", "select $$ /* x*/\n$$ from t\n"},
        {postgreSql, "update t set n = E'O\\'Brien' -- fix\nwhere id = 1",
         "update t set n = E'O\\'Brien' /* fix*/\nwhere id = 1\n"},
        {postgreSql, "select 1 /* a /* b */ -- c */ -- d\nfrom t", "select 1 /* a /* b */ -- c */ /* d*/\nfrom t\n"},
        {standard, "select 1 /* a /* b */ -- c */ -- d\nfrom t", "select 1 /* a /* b */ /* c * / -- d*/\nfrom t\n"},
        // A slash that ends the comment's text cannot open a nested comment.
        {postgreSql, "select 1 -- a/\nfrom t", "select 1 /* a/ */\nfrom t\n"},
        // Dollar-quoted bodies, within one another too.
        {standard, "do $body$ begin -- $$\n delete from t -- x\n where id = 1; end $body$",
         "do $body$ begin /* $$*/\n delete from t /* x*/\n where id = 1; end $body$\n"},
        {postgreSql, "select $a$ $b$ -- x\n$b$ -- y\n$a$ -- z\nfrom t",
         "select $a$ $b$ /* x*/\n$b$ /* y*/\n$a$ /* z*/\nfrom t\n"},
        {standard, "select 'O\\'Brien' -- fix\nwhere id = 1", "select 'O\\'Brien' -- fix\nwhere id = 1\n"},
    };
    initialized();
    manager.SetCurrentLangName(QStringLiteral("PHP Double Quote"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Works on plain strings, without editor or clipboard. Only the copy is given the rules:
        // paste takes the literals apart and leaves the block comments as they are. The chosen
        // style escapes "$", so the dollar-quoted cases also check that this is undone.
        const QString copied = manager.CopyText(QString::fromUtf8(c.sql), c.rules);
        EXPECT_EQ(manager.PasteText(copied).toStdString(), c.pasted);
    }
}

// A line of quote characters only pastes back whole in every style.
TEST_F(LangCopyTest, LinesOfQuotesOnlyPasteBackWhole)
{
    // Just one delimiter may come off at each end. In Delphi the text '' is copied as six quotes,
    // of which the middle four are the doubled text; stripping every outer quote would leave
    // nothing to paste.
    const QStringList sqls = {"'", "''", "'''", "\"", "\"\"", "'\"'", "x\n''", "''\n\"\""};
    initialized();
    for (const QString &style : AllStyles) {
        manager.SetCurrentLangName(style);
        for (const QString &sql : sqls) {
            SCOPED_TRACE((style + " | " + sql).toStdString());
            editor.SetText(sql);
            manager.LanguageCopy(editor);
            editor.Clear();
            manager.LanguagePaste(editor);
            EXPECT_EQ(editor.Text(), sql + u'\n');
        }
    }
}

TEST_F(LangCopyTest, CopyTakesTheSelectionAndPasteReplacesIt)
{
    initialized();
    manager.SetCurrentLangName("Delphi");
    editor.SetText("select 1\nWHERE a = 'x'\nfrom t");
    editor.SetSelection({1, 2}, {14, 2});
    manager.LanguageCopy(editor);
    EXPECT_EQ(clipboardText(), "'WHERE a = ''x'''\n");

    // Program text pasted over a selection replaces it; a line that never was
    // a literal comes through trimmed.
    QGuiApplication::clipboard()->setText("   'a := ''b'' ' +\r\n  'c'  \r\n");
    editor.SetSelection({1, 2}, {14, 2});
    manager.LanguagePaste(editor);
    // The first line loses its indent, the " +", the outer quotes and the blank before the closing
    // one, and '' becomes '. The break pasted after "c" is added to the one that already ended the
    // selected line, hence the empty line.
    EXPECT_EQ(editor.Text(), "select 1\na := 'b'\nc\n\nfrom t");
}

TEST_F(LangCopyTest, PasteIntoAReadOnlyEditorChangesNothing)
{
    initialized();
    editor.SetText("keep me");
    editor.SetReadOnly(true);
    // This literal would paste as SELECT 1, so an unchanged text shows that the paste was refused
    // and not that there was nothing to paste.
    QGuiApplication::clipboard()->setText("\"SELECT 1\"\n");
    manager.LanguagePaste(editor);
    EXPECT_EQ(editor.Text(), "keep me");
}

// A custom delimiter of several characters is escaped and taken off whole,
// and an empty delimiter wraps and escapes nothing but backslashes.
TEST_F(LangCopyTest, CustomDelimitersOfAnyLengthRoundTrip)
{
    const QStringList lines = {"a = '<<x>>'", "b\\c"};
    struct Case
    {
        TLangOptions options;
        QStringList copied;
    };
    // With backslash escaping the whole delimiter gets a single backslash, "\<<", and not one for
    // each character; with doubling it appears twice, "<<<<". The second line is the last and gets
    // neither blank nor continuation. The empty delimiter still leaves the added blank at the end
    // of the first line.
    const QList<Case> cases = {
        {{"Custom1", "<<", " ~", lceCStyle}, {"<<a = '\\<<x>>' << ~", "<<b\\\\c<<"}},
        {{"Custom1", "<<", " ~", lceDouble}, {"<<a = '<<<<x>>' << ~", "<<b\\c<<"}},
        {{"Custom2", "", "", lceCStyle}, {"a = '<<x>>' ", "b\\\\c"}},
        {{"Custom2", "'", " +", lceNone}, {"'a = '<<x>>' ' +", "'b\\c'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.options.StringDelim + "|" + EscapingName(c.options.Escaping)).toStdString());
        const QStringList copied = LangCopyWrapLines(lines, c.options);
        EXPECT_EQ(copied, c.copied);
        if (c.options.Escaping == lceNone || c.options.StringDelim.isEmpty())
            continue;   // nothing marks the end of such a literal
        QStringList pasted;
        for (const QString &line : copied)
            pasted.append(LangCopyUnwrapLine(line, c.options));
        EXPECT_EQ(pasted, lines);
    }
}

TEST_F(LangCopyTest, EveryOperationBeforeInitialisationRaises)
{
    // One loop expects the same error from each call. ShowOptionWindow has to raise before it
    // opens its window, since nothing is queued here that would close a modal dialog.
    const std::vector<std::function<void()>> calls = {
        [&] { manager.CurrentLangOpt(); },
        [&] { manager.LanguageCopy(editor); },
        [&] { manager.LanguagePaste(editor); },
        [&] { manager.ShowOptionWindow(nullptr); },
    };
    QGuiApplication::clipboard()->setText("unchanged");
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i]();
            ADD_FAILURE() << "no error";
        } catch (const ELangCopyError &e) {
            EXPECT_EQ(e.message(), "LangCopy manager not initialized.");
        }
    }
    // Shows that LanguageCopy raised before it wrote to the clipboard, which still holds the
    // marker set above.
    EXPECT_EQ(clipboardText(), "unchanged");
}

TEST_F(LangCopyTest, StylesAfterInitialisationWithAnEmptyStore)
{
    initialized();
    EXPECT_EQ(manager.RegKey(), StoreKey);
    QStringList names;
    for (const TLangOptions &lang : manager.LangList())
        names.append(lang.LangName);
    EXPECT_EQ(names, AllStyles);
    EXPECT_EQ(manager.CurrentLangOpt().LangName, "PHP Double Quote");
    struct Expect
    {
        const char *name;
        const char *delim;
        const char *continuation;
        TEscaping escaping;
    };
    const Expect expected[] = {
        {"Delphi", "'", " +", lceDouble},       {"VB/ASP", "\"", " &_", lceDouble},
        {"Javascript/C", "\"", " +", lceCStyle}, {"PHP Single Quote", "'", " .", lceCStyle},
        {"PHP Double Quote", "\"", " .", lceCStyle}, {"Custom1", "\"", " .", lceCStyle},
        {"Custom2", "\"", " .", lceCStyle},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.name);
        const TLangOptions *lang = manager.FindLang(e.name);
        ASSERT_TRUE(lang);
        EXPECT_EQ(lang->StringDelim, e.delim);
        EXPECT_EQ(lang->LineContinuation, e.continuation);
        EXPECT_EQ(lang->Escaping, e.escaping);
    }

    // A second call reads nothing again.
    store->WriteString(StoreKey, "LangName", "Delphi");
    manager.Initialize(store, Key, Section);
    EXPECT_EQ(manager.CurrentLangName(), "PHP Double Quote");
}

TEST_F(LangCopyTest, StoredValuesAreReadOnlyForCustomStylesAndUnknownNamesFallBack)
{
    // These have to be in the store before initialized() reads it. "Triple Delimiter" names no
    // escaping, so Custom2 keeps its default, and the Delphi entry has no effect because that
    // style is fixed.
    store->WriteString(StoreKey, "LangName", "Cobol");
    store->WriteString(StoreKey, "Custom1StringDelim", "'");
    store->WriteString(StoreKey, "Custom1LineContinuation", " &");
    store->WriteString(StoreKey, "Custom1Escaping", "Double Delimiter");
    store->WriteString(StoreKey, "Custom2Escaping", "Triple Delimiter");
    store->WriteString(StoreKey, "DelphiStringDelim", "#");
    initialized();

    // The order of these three checks matters. The name stays as stored until CurrentLangOpt()
    // looks it up; only that call, finding no such style, replaces "Cobol" with "PHP Double
    // Quote".
    EXPECT_EQ(manager.CurrentLangName(), "Cobol");
    EXPECT_EQ(manager.CurrentLangOpt().LangName, "PHP Double Quote");
    EXPECT_EQ(manager.CurrentLangName(), "PHP Double Quote");
    const TLangOptions *custom1 = manager.FindLang("Custom1");
    EXPECT_EQ(custom1->StringDelim, "'");
    EXPECT_EQ(custom1->LineContinuation, " &");
    EXPECT_EQ(custom1->Escaping, lceDouble);
    EXPECT_EQ(manager.FindLang("Custom2")->Escaping, lceCStyle);
    EXPECT_EQ(manager.FindLang("Delphi")->StringDelim, "'");
}

TEST_F(LangCopyTest, ProgramManagerIsInitialisedOnceFromTheApplicationStore)
{
    // The application manager is replaced first, because GetLangCopyManager() takes its storage
    // and key from there; FRegKey set to Key is what leads to StoreKey. Both setters return the
    // previous object, which is kept here and put back at the end.
    TAppRequiredParams params;
    params.FAppType = batOracle;
    params.FAppName = QStringLiteral("Skarvel2");
    params.FRegKey = Key;
    auto previousApp = SetAppManager(std::make_unique<TOlvarinAppManager>(params));
    auto previous = SetLangCopyManager(nullptr);
    GetAppManager()->Storage()->WriteString(StoreKey, "LangName", "VB/ASP");

    TLangCopyManager *m = GetLangCopyManager();
    ASSERT_TRUE(m->Initialized());
    EXPECT_EQ(m->RegKey(), StoreKey);
    EXPECT_EQ(m->CurrentLangName(), "VB/ASP");
    m->SetCurrentLangName("Delphi");
    EXPECT_EQ(GetLangCopyManager(), m);
    EXPECT_EQ(m->CurrentLangName(), "Delphi");

    // A manager the start-up set is initialised on its first use.
    auto own = std::make_unique<TLangCopyManager>();
    // Taken before the move, which leaves own empty. Setting the new manager replaces the one m
    // points to, and the returned previous one is dropped, so m must not be used from here on.
    TLangCopyManager *raw = own.get();
    SetLangCopyManager(std::move(own));
    EXPECT_EQ(GetLangCopyManager(), raw);
    EXPECT_TRUE(raw->Initialized());

    SetLangCopyManager(std::move(previous));
    SetAppManager(std::move(previousApp));
}

// ---------------------------------------------------------------- the options dialog

class LangCopyFormTest : public LangCopyTest
{
};

TEST_F(LangCopyFormTest, OnlyCustomStylesAreEditableAndTheSampleFollowsTheControls)
{
    initialized();
    TLangCopyForm form;
    form.SetLangList(&manager.LangList());
    form.SelectLanguage("Delphi");
    EXPECT_EQ(form.windowTitle(), "Language Copy/Paste Options");
    EXPECT_EQ(form.StringDelimEdit->text(), "'");
    EXPECT_EQ(form.LineContinuationEdit->text(), " +");
    EXPECT_EQ(form.EscapingCombo->currentText(), "Double Delimiter");
    EXPECT_FALSE(form.StringDelimEdit->isEnabled());
    EXPECT_FALSE(form.LineContinuationEdit->isEnabled());
    EXPECT_FALSE(form.EscapingCombo->isEnabled());
    // The sample ends without a line break, unlike text copied to the clipboard. Each single quote
    // of 'Data''s Literal' is doubled, and the double quotes stay as they are.
    EXPECT_EQ(form.SampleMemo->toPlainText(), "'SELECT ' +\n"
                                              "'  ORDER_ID AS \"Order Id\", ' +\n"
                                              "'  ''Data''''s Literal'' AS \"Column 2\" ' +\n"
                                              "'FROM SOME_TABLE'");
    EXPECT_TRUE(form.SampleMemo->toolTip().startsWith("Original:\nSELECT \n  ORDER_ID"));

    form.LanguageCombo->setCurrentText("Custom2");
    EXPECT_TRUE(form.StringDelimEdit->isEnabled());
    EXPECT_TRUE(form.LineContinuationEdit->isEnabled());
    EXPECT_TRUE(form.EscapingCombo->isEnabled());
    form.StringDelimEdit->setText("`");
    form.LineContinuationEdit->setText(" ..");
    form.EscapingCombo->setCurrentText("None");
    EXPECT_EQ(form.SampleMemo->toPlainText(), "`SELECT ` ..\n"
                                              "`  ORDER_ID AS \"Order Id\", ` ..\n"
                                              "`  'Data''s Literal' AS \"Column 2\" ` ..\n"
                                              "`FROM SOME_TABLE`");
    EXPECT_EQ(form.StringDelimEdit->maxLength(), 3);
    EXPECT_EQ(form.LineContinuationEdit->maxLength(), 20);
    // The dialog changes no style by itself.
    EXPECT_EQ(manager.FindLang("Custom2")->StringDelim, "\"");
}

TEST_F(LangCopyFormTest, OkStoresTheCustomStyleAndMakesItCurrent)
{
    initialized();
    // Queued before ShowOptionWindow, which does not return until the dialog closes. The function
    // has to end with a click on a button, or the test would wait for ever.
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TLangCopyForm *>(w);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->LanguageCombo->currentText(), "PHP Double Quote");
        form->LanguageCombo->setCurrentText("Custom2");
        form->StringDelimEdit->setText("'");
        form->LineContinuationEdit->setText(" &");
        form->EscapingCombo->setCurrentText("Double Delimiter");
        form->OkButton->click();
    });
    manager.ShowOptionWindow(nullptr);

    // Values are stored under the style's name followed by the value's, such as
    // "Custom2StringDelim". Only the chosen custom style is written, as the missing Custom1 entry
    // shows.
    EXPECT_EQ(store->ReadString(StoreKey, "LangName", ""), "Custom2");
    EXPECT_EQ(store->ReadString(StoreKey, "Custom2StringDelim", ""), "'");
    EXPECT_EQ(store->ReadString(StoreKey, "Custom2LineContinuation", ""), " &");
    EXPECT_EQ(store->ReadString(StoreKey, "Custom2Escaping", ""), "Double Delimiter");
    EXPECT_FALSE(store->ValueExists(StoreKey, "Custom1StringDelim"));
    EXPECT_EQ(manager.CurrentLangOpt().LangName, "Custom2");
    EXPECT_EQ(manager.CurrentLangOpt().Escaping, lceDouble);

    // A fresh manager reads the same style back.
    TLangCopyManager again;
    // It has to be a separate object, because the first manager would not read the store a second
    // time.
    again.Initialize(store, Key, Section);
    EXPECT_EQ(again.CurrentLangOpt().LineContinuation, " &");

    // A fixed style chosen with OK stores its name only.
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TLangCopyForm *>(w);
        form->LanguageCombo->setCurrentText("VB/ASP");
        form->OkButton->click();
    });
    manager.ShowOptionWindow(nullptr);
    EXPECT_EQ(store->ReadString(StoreKey, "LangName", ""), "VB/ASP");
    EXPECT_EQ(store->ReadString(StoreKey, "Custom2StringDelim", ""), "'");
}

TEST_F(LangCopyFormTest, CancelChangesAndStoresNothing)
{
    initialized();
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TLangCopyForm *>(w);
        form->LanguageCombo->setCurrentText("Custom1");
        form->StringDelimEdit->setText("#");
        form->CancelButton->click();
    });
    manager.ShowOptionWindow(nullptr);
    // SetUp deleted the key, so its absence shows that neither Initialize nor the cancelled dialog
    // wrote anything.
    EXPECT_FALSE(store->KeyExists(StoreKey));
    EXPECT_EQ(manager.CurrentLangOpt().LangName, "PHP Double Quote");
    EXPECT_EQ(manager.FindLang("Custom1")->StringDelim, "\"");
}

} // namespace
