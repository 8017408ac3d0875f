/*
 * Runs a result tab on a real SQLite file and checks what opening, editing, loading and saving a
 * single cell does. A test inserts rows, calls show to run a query and hand it to the grid, drives
 * the tab, then looks at the viewers, the recorded URLs or the table read back with serverRows.
 * Cells are addressed as column, row from 1, so column 2 is the text and column 3 the blob. SetUp
 * replaces the option handler, the application manager and the desktop opener for the whole
 * process, and TearDown must undo that. The grid borrows its query, so the dataset is detached
 * before the tab, query or connection goes.
 */
#include "querytab/TabFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/ShellExecute.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "grid/DataGrid.h"
#include "grid/TextEdFrm.h"
#include "grid/manager/GridManager.h"
#include "querytab/PicViewerFrm.h"
#include "querytab/TextViewerFrm.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <memory>
#include <vector>

namespace {

// Encodes a small picture in memory. Width and height differ, so the size check in the viewer test
// would also notice the two being swapped.
QByteArray pngBytes()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tab without a main window over a new SQLite file, with the program's
// options and application manager in throw-away settings stores, and the
// desktop's opener replaced. The grid's headers and the editor's cannot meet
// in one source: this one sees the grid's.
class TabCellDetail : public ::testing::Test
{
protected:
    // The option handler and the application manager go in before the connection and the first
    // tab, so that code run by them finds the throw-away settings.
    void SetUp() override
    {
        auto h = std::make_unique<TAppOptionHandler>(std::make_shared<TRegStorage>(),
                                                     QStringLiteral("\\Software\\OlvarinCellDetailTest"),
                                                     QStringLiteral("Options"));
        h->SetupOptions();
        // The setter hands back the handler it replaces, which is kept here until TearDown
        // restores it.
        FSavedOptions = SetAppOptionHandler(std::move(h));
        TAppRequiredParams p;
        p.FAppType = batOracle;
        p.FAppName = QStringLiteral("SkarvelCellTest");
        p.FRegKey = kAppKey;
        p.FTempFilePrefix = QStringLiteral("CellTest");
        FSavedApp = SetAppManager(std::make_unique<TOlvarinAppManager>(p));
        // Settings left under this key by a run that never reached TearDown would change the
        // defaults the tests start from.
        GetAppManager()->Storage()->DeleteKey(kAppKey);
        // The opener records the address and reports success, so nothing is launched. It captures
        // this fixture and must be removed before the fixture dies.
        SetDesktopOpener([this](const QUrl &Url) {
            Opened.append(Url);
            return true;
        });

        FDir = OLTest::makeTempDir();
        FConn = std::make_unique<TZConnection>();
        FConn->setProtocol(QStringLiteral("sqlite"));
        FConn->setDatabase(path(QStringLiteral("cells.db")));
        FConn->connect();
        // SQLite numbers an integer primary key by itself when it is not given: the first row
        // inserted into the empty table gets 1, the next 2. Ordering by id therefore makes grid
        // row n the nth insert.
        FConn->executeDirect(QStringLiteral("create table t(id integer primary key, s varchar(200), b blob)"));
    }

    // Takes things down from user to used: the grid lets go of its query, then the tab, the
    // queries and the connection are destroyed, and the process-wide objects are restored last.
    void TearDown() override
    {
        // A test may already have destroyed the tab itself, as the line end test does to see the
        // editor's choices stored.
        if (Tab)
            Tab->GridManager->SetDataSet(nullptr);
        Tab.reset();
        FQueries.clear();
        FConn.reset();
        SetDesktopOpener({});
        // The list of temporary files belongs to the fixture's own manager, so the files are
        // deleted before the saved manager is put back.
        for (const QString &file : GetAppManager()->TempFiles())
            QFile::remove(file);
        GetAppManager()->Storage()->DeleteKey(kAppKey);
        SetAppManager(std::move(FSavedApp));
        SetAppOptionHandler(std::move(FSavedOptions));
    }

    void setOption(const char *Name, const QString &Value)
    {
        GetAppOptionHandler()->SetOption(QLatin1String(Name), Value);
    }

    // Adds one row. A null QString or QByteArray is stored as SQL NULL, while an empty one that is
    // not null is stored as an empty value.
    void insert(const QString &Text, const QByteArray &Blob)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(FConn.get());
        q->setSQL(QStringLiteral("insert into t(s, b) values (:s, :b)"));
        q->params().paramByName(QStringLiteral("s")).setValue(Text.isNull() ? QVariant() : QVariant(Text));
        q->params().paramByName(QStringLiteral("b")).setValue(Blob.isNull() ? QVariant() : QVariant(Blob));
        q->execSQL();
    }

    // A new tab showing `Sql` (editable with EditMode).
    void show(const QString &Sql, bool EditMode = false)
    {
        // The previous tab may still show an earlier query, so its grid is detached before the
        // assignment below destroys it.
        if (Tab)
            Tab->GridManager->SetDataSet(nullptr);
        Tab = std::make_unique<TTabForm>(nullptr);
        Tab->resize(800, 600);
        Tab->TabInitialize();
        auto q = std::make_unique<TZQuery>();
        q->setConnection(FConn.get());
        q->setSQL(Sql);
        // The request has to be made before open, since it is part of how the query is run.
        if (EditMode)
            q->editRequested = true;
        q->open();
        q->fetchUpTo(-1);
        Tab->GridManager->SetDataSet(q.get());
        // Moving the unique_ptr into the list does not move the query itself, so the pointer the
        // grid was given stays valid.
        FQueries.push_back(std::move(q));
    }

    // Reads the first column with a query of its own, so the result is what reached the table and
    // not what the grid still holds. SQL NULL comes back as the word NULL.
    QStringList serverRows(const QString &Sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(FConn.get());
        q.setSQL(Sql);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows.append(q.field(0).isNull() ? QStringLiteral("NULL") : q.field(0).asString());
        return rows;
    }

    // Looks the viewer up among the tab's direct children by object name. The result is null as
    // long as the tab has made no such viewer, which the tests use to see which viewer was chosen.
    TTextViewForm *textViewer() const
    {
        return Tab->findChild<TTextViewForm *>(QStringLiteral("TextViewForm"), Qt::FindDirectChildrenOnly);
    }
    TPicViewForm *picViewer() const
    {
        return Tab->findChild<TPicViewForm *>(QStringLiteral("PicViewForm"), Qt::FindDirectChildrenOnly);
    }

    QString path(const QString &Name) const { return QDir(FDir).filePath(Name); }

    const QString kAppKey = QStringLiteral("\\Software\\OlvarinTest\\CellDetailTest");
    std::unique_ptr<TTabForm> Tab;
    // Filled by the opener set in SetUp, in the order of the calls; tests clear it between cases.
    QList<QUrl> Opened;
    std::unique_ptr<TZConnection> FConn;

private:
    QString FDir;
    // Holds the queries of earlier tabs as well until TearDown, because a grid only has a plain
    // pointer to its query.
    std::vector<std::unique_ptr<TZQuery>> FQueries;
    std::unique_ptr<TAppOptionHandler> FSavedOptions;
    std::unique_ptr<TOlvarinAppManager> FSavedApp;
};

// Rows 1 to 3 hold a real picture, plain text and a false picture in the same blob column, so the
// viewer must be chosen by the bytes and not by the column type.
TEST_F(TabCellDetail, BlobCellsGoToThePictureViewerOrTheTextViewer)
{
    const QByteArray png = pngBytes();
    insert(QStringLiteral("a"), png);
    insert(QStringLiteral("b"), QByteArray("hello blob"));
    insert(QStringLiteral("c"), QByteArray("\x89PNG\r\n\x1a\n not really a picture", 32));
    show(QStringLiteral("select id, s, b from t order by id"));

    Tab->ShowCellDetailAt(3, 1);
    TPicViewForm *pictures = picViewer();
    ASSERT_NE(pictures, nullptr);
    EXPECT_TRUE(pictures->isVisible());
    EXPECT_EQ(pictures->Picture().size(), QSize(3, 2));
    EXPECT_TRUE(pictures->LengthStatusPane->text().endsWith(QStringLiteral(" KB")))
        << pictures->LengthStatusPane->text().toStdString();
    // The caption includes measured times that differ from run to run, so only its fixed pieces
    // are compared.
    const QString caption = pictures->TextRzStatusPane->text();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Image Format: "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral(" Timings:  Stream Test: "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral(" Image Setup: "))) << caption.toStdString();
    // Showing a picture must not create the text viewer as a side effect.
    EXPECT_EQ(textViewer(), nullptr);

    Tab->ShowCellDetailAt(3, 2);
    TTextViewForm *text = textViewer();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->Data, QByteArray("hello blob"));
    EXPECT_TRUE(text->SourceIsBlob);
    EXPECT_EQ(text->ViewComboBox->currentText(), QStringLiteral("UTF8 View"));

    // A plain cell: its text as UTF-16, in the text view.
    Tab->ShowCellDetailAt(2, 2);
    // The letter b is the two bytes 62 00 in little-endian UTF-16. The length is given because a
    // plain C string would end at the zero byte.
    EXPECT_EQ(text->Data, QByteArray("b\0", 2));
    EXPECT_FALSE(text->SourceIsBlob);
    EXPECT_EQ(text->ViewComboBox->currentText(), QStringLiteral("Text View"));

    // A picture's signature on bytes that are none: the viewer is emptied
    // first and the user is told.
    try {
        Tab->ShowCellDetailAt(3, 3);
        ADD_FAILURE() << "a broken picture was shown";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Blob is not a displayable image."));
    }
    // The picture from row 1 was 3 by 2. Either no picture or one of another size proves that it
    // is not left on show after the error.
    EXPECT_TRUE(pictures->Picture().isNull() || pictures->Picture().size() != QSize(3, 2));
    EXPECT_TRUE(Opened.isEmpty());
}

// Row 1 has an address with blanks around it and a PDF blob; row 2 has an address in the middle of
// a sentence and a NULL blob.
TEST_F(TabCellDetail, DocumentsAndWebAddressesGoToTheDesktop)
{
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    insert(QStringLiteral("  http://example.com/x?a=1  "), pdf);
    insert(QStringLiteral("see http://example.com"), QByteArray());
    show(QStringLiteral("select id, s, b from t order by id"));

    struct Case
    {
        const char *name;
        bool showUrls, noLaunching, launchDocs;
        int col, row;
        QString opened;   // empty: nothing opened, the text viewer shows the cell
    };
    // An address opens only with ShowURLsInBrowser on and NoURLLaunching off, and only if the text
    // starts with it once the blanks are dropped. A document needs DgLaunchBlobDocs. In the other
    // cases the cell goes to the text viewer.
    const std::vector<Case> cases = {
        {"URL opens", true, false, false, 2, 1, QStringLiteral("http://example.com/x?a=1")},
        {"URL launching forbidden", true, true, false, 2, 1, {}},
        {"URLs not shown in the browser", false, false, false, 2, 1, {}},
        {"no URL at the start", true, false, false, 2, 2, {}},
        {"document without the option", false, false, false, 3, 1, {}},
        {"document launched", false, false, true, 3, 1, QStringLiteral("pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOption("ShowURLsInBrowser", c.showUrls ? QStringLiteral("1") : QStringLiteral("0"));
        setOption("NoURLLaunching", c.noLaunching ? QStringLiteral("1") : QStringLiteral("0"));
        setOption("DgLaunchBlobDocs", c.launchDocs ? QStringLiteral("1") : QStringLiteral("0"));
        Opened.clear();
        // The viewer is reused from case to case. Emptying it first means that data found in it
        // afterwards was put there by this case.
        if (TTextViewForm *viewer = textViewer())
            viewer->Data.clear();
        Tab->ShowCellDetailAt(c.col, c.row);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(Opened.isEmpty());
            ASSERT_NE(textViewer(), nullptr);
            EXPECT_FALSE(textViewer()->Data.isEmpty());
        } else if (c.opened == u"pdf") {
            // The word pdf is just a marker in the table, because the file name is generated. The
            // ending, the prefix from SetUp and the content are checked instead.
            ASSERT_EQ(Opened.size(), 1);
            const QString file = Opened.at(0).toLocalFile();
            EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf"))) << file.toStdString();
            EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("CellTest")));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), pdf);
            // The file must be registered exactly once, since TearDown deletes what this list
            // names.
            EXPECT_EQ(GetAppManager()->TempFiles().count(file), 1u);
            // Masking with the two read bits must leave nothing: the folder of the launched
            // document is not readable by group or others.
            EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                      QFile::Permissions());
        } else {
            ASSERT_EQ(Opened.size(), 1);
            EXPECT_EQ(Opened.at(0), QUrl(c.opened));
        }
    }
}

// Follows a text from the table through the editor and back, and compares both the line end the
// editor proposes and the characters finally stored.
TEST_F(TabCellDetail, TextEditorKeepsOrChangesTheLineEnds)
{
    // An empty chosen value means the user accepts the dialog without touching the line end.
    struct Case
    {
        const char *name;
        QString stored;
        QString preselected;
        QString chosen;
        QString written;
    };
    // In the first case the text has CR LF, so CRLF is proposed; choosing LF stores one and two
    // each followed by a bare LF. A text without line ends gives no hint, so the stored setting CR
    // is proposed.
    const std::vector<Case> cases = {
        {"CR LF to LF", QStringLiteral("one\r\ntwo\r\n"), QStringLiteral("CRLF"), QStringLiteral("LF"),
         QStringLiteral("one\ntwo\n")},
        {"CR kept", QStringLiteral("one\rtwo"), QStringLiteral("CR"), QString(), QStringLiteral("one\rtwo")},
        {"LF to CR LF", QStringLiteral("one\ntwo"), QStringLiteral("LF"), QStringLiteral("CRLF"),
         QStringLiteral("one\r\ntwo")},
        {"one line: the stored choice", QStringLiteral("one"), QStringLiteral("CR"), QString(),
         QStringLiteral("one")},
        // Accepted as shown: the cell keeps what it held.
        {"NULL kept", QString(), QStringLiteral("CR"), QString(), QStringLiteral("NULL")},
        {"mixed line ends kept", QStringLiteral("a\r\nb\nc"), QStringLiteral("CRLF"), QString(),
         QStringLiteral("a\r\nb\nc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied so that the grid and serverRows both see exactly one row.
        FConn->executeDirect(QStringLiteral("delete from t"));
        insert(c.stored, QByteArray());
        show(QStringLiteral("select id, s from t"), true);
        // After the last tab stored its editor's choices.
        GetAppManager()->WriteString(QStringLiteral("TextEditor"), QStringLiteral("EOLChar"), QStringLiteral("CR"));
        // The local wraps starts as true, so finding false later shows that the editor really took
        // this setting.
        GetAppManager()->WriteBool(QStringLiteral("TextEditor"), QStringLiteral("WordWrap"), false);
        ASSERT_NE(Tab->ResultsGrid->GridMode(), gmBrowse);
        Tab->ResultsGrid->GoToCell(2, 1, true);
        QString preselected;
        bool wraps = true;
        // Plays the user while the editor is open. It refers to locals of this pass, so it is
        // meant only for the ShowTextEditor call below.
        Tab->CellTextEditorHook = [&](TTextEditorForm &Editor) {
            // Read before SetEOLChar, or the case's own choice would be taken for the proposal.
            preselected = Editor.EOLChar();
            wraps = Editor.WordWrap();
            if (!c.chosen.isEmpty())
                Editor.SetEOLChar(c.chosen);
            return int(QDialog::Accepted);
        };
        Tab->ShowTextEditor();
        EXPECT_EQ(preselected, c.preselected);
        EXPECT_FALSE(wraps);
        ASSERT_NE(Tab->CellTextEditor(), nullptr);
        EXPECT_TRUE(Tab->CellTextEditor()->EditorText().isEmpty());
        // Passing false posts the row. Until then the change is only in the grid, so the table is
        // read after this.
        ASSERT_TRUE(Tab->ResultsGrid->EndEdit(false, ecUser));
        EXPECT_EQ(serverRows(QStringLiteral("select s from t")), QStringList{c.written});
    }
    // The editor outlives its dialog and still belongs to the last tab, so choices can be set on
    // it directly.
    Tab->CellTextEditor()->SetEOLChar(QStringLiteral("CRLF"));
    Tab->CellTextEditor()->SetWordWrap(false);
    // The tab that owns the editor stores its choices when it goes.
    Tab->GridManager->SetDataSet(nullptr);
    Tab.reset();
    EXPECT_EQ(GetAppManager()->ReadString(QStringLiteral("TextEditor"), QStringLiteral("EOLChar"), {}),
              QStringLiteral("CRLF"));
    // The default passed is true, so false can only come from what the tab stored.
    EXPECT_FALSE(GetAppManager()->ReadBool(QStringLiteral("TextEditor"), QStringLiteral("WordWrap"), true));
}

// Checks each state in which a load must be refused with its own message, then one load that
// succeeds.
TEST_F(TabCellDetail, LoadingAFileIntoABlobIsRefusedOutsideAnEditedBlobCell)
{
    insert(QStringLiteral("a"), QByteArray("old"));
    const QString file = path(QStringLiteral("new.bin"));
    {
        // The file is closed at the end of this block, so its bytes are on disk before the tab
        // reads them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("00FF10"));
    }
    // The prepare function brings the grid into the state under test, and refusal is the exact
    // message the exception must carry.
    struct Case
    {
        const char *name;
        bool editMode;
        std::function<void(TDataGrid &)> prepare;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"browse mode", false, [](TDataGrid &g) { g.GoToCell(3, 1, true); },
         QStringLiteral("Query must be run in edit mode before a file can be loaded into a blob.")},
        // A BLOB column has no in-place editor: the check comes first anyway.
        {"in-place editor open", true,
         [](TDataGrid &g) {
             g.GoToCell(2, 1, true);
             g.StartEdit(ecUser);
             g.SetEditorMode(true);
         },
         QStringLiteral("To load a file into a blob field select that field first.")},
        {"no row edited", true, [](TDataGrid &g) { g.GoToCell(3, 1, true); },
         QStringLiteral("Put the row into edit mode before loading a blob.")},
        {"not a blob", true,
         [](TDataGrid &g) {
             g.GoToCell(2, 1, true);
             g.StartEdit(ecUser);
         },
         QStringLiteral("Please select a blob field first.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tab for each case keeps selection and edit state from carrying over.
        show(QStringLiteral("select id, s, b from t"), c.editMode);
        // The in-place editor opens only in the focused grid.
        Tab->show();
        Tab->activateWindow();
        QApplication::setActiveWindow(Tab.get());
        Tab->ResultsGrid->setFocus();
        // Lets pending focus and activation events arrive before prepare tries to open the editor.
        QApplication::processEvents();
        c.prepare(*Tab->ResultsGrid);
        try {
            Tab->EditModeLoadBlobToField(file);
            ADD_FAILURE() << "not refused";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        // Closes the in-place editor first and then the row edit a case may have started, so the
        // tab is idle when the next show replaces it.
        Tab->ResultsGrid->SetEditorMode(false);
        if (Tab->ResultsGrid->RowEditing())
            Tab->ResultsGrid->EndEdit(true, ecUser);
    }

    // In an edited BLOB cell the file is asked for and goes in when the row is posted.
    show(QStringLiteral("select id, s, b from t"), true);
    // The row edit starts on the blob cell itself, which meets the conditions the cases above
    // broke one by one.
    Tab->ResultsGrid->GoToCell(3, 1, true);
    ASSERT_TRUE(Tab->ResultsGrid->StartEdit(ecUser));
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerOpenFile({file});
        // An empty name makes the tab ask for the file; the cases above passed one and needed no
        // dialog.
        Tab->EditModeLoadBlobToField(QString());
        ASSERT_EQ(dialogs.Asked().size(), 1);
        EXPECT_EQ(dialogs.Asked().at(0).File().DefaultExtension, QStringLiteral("jpg"));
        // A blob is loaded byte for byte, so the dialog offers no encodings.
        EXPECT_TRUE(dialogs.Asked().at(0).File().EncodingList.isEmpty());
    }
    ASSERT_TRUE(Tab->ResultsGrid->EndEdit(false, ecUser));
    // Comparing as hex keeps the leading zero byte visible, where reading the blob as text could
    // cut or change it.
    EXPECT_EQ(serverRows(QStringLiteral("select hex(b) from t")), QStringList{QStringLiteral("00FF10")});
}

// The query is not opened for editing here: saving a blob only reads it.
TEST_F(TabCellDetail, SavingABlobCellToAFile)
{
    insert(QStringLiteral("a"), QByteArray::fromHex("CAFE00"));
    show(QStringLiteral("select id, s, b from t"));
    {
        OLTest::ScriptedDialogs dialogs;
        // Column 2 is text, so the save is refused with a message box here, while a refused load
        // throws.
        dialogs.AnswerMessage(mrOk, QStringLiteral("Please select a blob field first."));
        Tab->ResultsGrid->GoToCell(2, 1, true);
        Tab->ExportBlobToFile(path(QStringLiteral("never.bin")));
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("never.bin"))));

    Tab->ResultsGrid->GoToCell(3, 1, true);
    const QString file = path(QStringLiteral("blob.bin"));
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(file);
        // With no name given, the target comes from the save dialog answered just above.
        Tab->ExportBlobToFile(QString());
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("CAFE00"));
}

} // namespace
