/*
 * Tests the Qt file dialogs at three levels: the prepared dialog state, the full modal run through
 * a manager or SelectFolder, and the stored folder memory. State tests call Prepare and inspect
 * the widgets without showing the dialog. Modal tests first register a callback with WhenModal,
 * then start the blocking call, and the callback plays the user. Paths from the dialogs are
 * compared in canonical form, because a temporary directory may be reached through a symbolic
 * link.
 */
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/settings/RegistryStorage.h"
#include "core/gui/FileDialogs.h"
#include "core/gui/QtDialogService.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace {

// Creates an empty file, or empties an existing one, and returns the path so the call can be used
// inline. The file is closed when f goes out of scope.
QString touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

// Installs a Qt dialog service for the length of one test. The scope holds the address of the
// service, so service must stay declared before it: members are destroyed in reverse order, and
// the scope has to end first.
class QtFileDialogTest : public ::testing::Test
{
protected:
    // Puts back the current directory recorded when the fixture was built, so a change made during
    // a dialog run does not reach later tests.
    void TearDown() override { QDir::setCurrent(FSaved); }

    TQtDialogService service;
    TDialogServiceScope scope{&service};

private:
    QString FSaved = QDir::currentPath();
};

} // namespace

TEST(QtFileDialog, PrepareShowsOnlyTheChoicesAsked)
{
    TQtFileDialogState state(TFileDialogKind::Open);
    TFileDialogRequest r;
    r.FileTypes = {{"SQL Files", "*.sql; *.ddl"}, {"All Files", "*.*"}};
    // File types are counted from 1, so 2 selects "All Files". The encoding index counts from 0,
    // so 2 is the third entry, "UTF-8".
    r.FileTypeIndex = 2;
    r.EncodingList = {"Auto-Detect", "ANSI", "UTF-8"};
    r.EncodingIndex = 2;
    r.UseTabOptions = true;
    state.Prepare(r);
    QFileDialog *d = state.Dialog();
    EXPECT_EQ(d->nameFilters(), QStringList({"SQL Files (*.sql *.ddl)", "All Files (*.*)"}));
    EXPECT_EQ(d->selectedNameFilter(), "All Files (*.*)");
    // The dialog is never shown here, so isVisible() would be false in any case. isVisibleTo(d)
    // tells whether the box would appear together with the dialog.
    EXPECT_TRUE(state.EncodingCombo()->isVisibleTo(d));
    EXPECT_EQ(state.EncodingCombo()->currentText(), "UTF-8");
    EXPECT_TRUE(state.TabTypeCombo()->isVisibleTo(d));
    EXPECT_EQ(state.TabTypeCombo()->itemText(2), "Open into new private tab");

    r.EncodingList.clear();
    r.UseTabOptions = false;
    // The same state is prepared again, so Prepare must also hide what an earlier request made
    // visible.
    state.Prepare(r);
    EXPECT_FALSE(state.EncodingCombo()->isVisibleTo(d));
    EXPECT_FALSE(state.TabTypeCombo()->isVisibleTo(d));
}

TEST(QtFileDialog, NameFiltersNameEachPatternOnce)
{
    // Stored filter lists often name the pattern in the caption already.
    struct Case
    {
        QString Name, Masks, Expected;
    } cases[] = {
        {"SQL Files", "*.sql; *.ddl", "SQL Files (*.sql *.ddl)"},
        {"SQL Files (*.sql)", "*.sql", "SQL Files (*.sql)"},
        {"Comma Delimited (CSV) (*.csv)", "*.csv", "Comma Delimited (CSV) (*.csv)"},
        {"Comma Delimited (CSV)", "*.csv", "Comma Delimited (CSV) (*.csv)"},
        {"All Files (*.*)", "*.*", "All Files (*.*)"},
        {"Scripts (*.sql;*.ddl)", "*.sql;*.ddl", "Scripts (*.sql;*.ddl)"},
        {"Scripts (*.SQL)", "*.sql", "Scripts (*.SQL)"},
        // A caption naming other patterns than those that apply gets the real ones.
        {"Scripts (*.sql)", "*.sql;*.ddl", "Scripts (*.sql) (*.sql *.ddl)"},
    };
    // A caption stays as it is when it already ends with the patterns that apply, whatever their
    // case or separator. "(CSV)" holds no pattern, so "(*.csv)" is still appended.
    for (const Case &c : cases)
        EXPECT_EQ(QtNameFilters({{c.Name, c.Masks}}), QStringList{c.Expected}) << c.Name.toStdString();

    // The dialog shows them so and maps the chosen one back to its index.
    TQtFileDialogState state(TFileDialogKind::Save);
    TFileDialogRequest r;
    r.Kind = TFileDialogKind::Save;
    r.FileTypes = {{"Comma Delimited (CSV) (*.csv)", "*.csv"}, {"All Files (*.*)", "*.*"}};
    r.FileTypeIndex = 2;
    state.Prepare(r);
    EXPECT_EQ(state.Dialog()->nameFilters(), QStringList({"Comma Delimited (CSV) (*.csv)", "All Files (*.*)"}));
    // No user action took place, so the index comes from matching the selected filter text back to
    // the list. A caption that Prepare changed must still lead to its own entry.
    EXPECT_EQ(state.Result().FileTypeIndex, 2);
}

TEST_F(QtFileDialogTest, OpenManagerTakesTheFileAndTheChoicesOfTheDialog)
{
    const QString dir = OLTest::makeTempDir();
    const QString file = touch(dir + "/query.sql");
    TOpenFileDialogManager m;
    m.UseTabOptions = true;
    m.DefaultFolder = dir;
    m.FileTypeList = "SQL Files|*.sql|All Files|*.*";
    // Registered before Execute, because Execute does not return until the dialog is closed.
    OLTest::WhenModal([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir).canonicalPath());
        d->findChild<QComboBox *>("EncodingCombo")->setCurrentIndex(3);
        d->findChild<QComboBox *>("TabTypeCombo")->setCurrentIndex(2);
        d->selectFile(file);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    ASSERT_TRUE(m.Execute(nullptr, "{A1}"));
    EXPECT_EQ(QDir(m.FileName).canonicalPath(), QDir(file).canonicalPath());
    EXPECT_EQ(m.EncodingName(), "UTF-8 with BOM");
    EXPECT_EQ(m.TabTypeIndex(), 2);
    // The first type is reported although the test set no index.
    EXPECT_EQ(m.FileTypeIndex, 1);

    // Cancelled: nothing changes.
    OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    // A known name is set first, so that a write on cancel would show.
    m.FileName = "keep.sql";
    EXPECT_FALSE(m.Execute());
    EXPECT_EQ(m.FileName, "keep.sql");
}

TEST_F(QtFileDialogTest, SelectFolderRemembersTheFolderOfItsClientGuid)
{
    const QString dir = OLTest::makeTempDir();
    // The chosen folder differs from the start folder, so the second call can tell a remembered
    // choice from a remembered start.
    QDir().mkpath(dir + "/favorites");
    QString folder;
    QString accept;
    OLTest::WhenModal([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        // The label is read while the dialog is open, as the pointer must not be used after
        // SelectFolder returns.
        accept = d->labelText(QFileDialog::Accept);
        d->selectFile(dir + "/favorites");
        QMetaObject::invokeMethod(d, "accept");
    });
    ASSERT_TRUE(SelectFolder("Favorites Folder", dir, folder, "{F1}"));
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(dir + "/favorites").canonicalPath());
    EXPECT_EQ(accept, "Select");

    QString startedIn;
    OLTest::WhenModal([&](QWidget *w) {
        startedIn = qobject_cast<QFileDialog *>(w)->directory().canonicalPath();
    });
    QString again;
    // No start folder is passed, so the folder the dialog opens in has to come from what was
    // stored under "{F1}". The callback accepts nothing, the call returns false, and the output
    // folder stays empty.
    EXPECT_FALSE(SelectFolder("Favorites Folder", QString(), again, "{F1}"));
    EXPECT_EQ(startedIn, QDir(dir + "/favorites").canonicalPath());
    EXPECT_TRUE(again.isEmpty());
}

TEST(QtFileDialog, StorageFolderMemoryOutlastsItsStoreObject)
{
    const QString key = "\\Software\\Olvarin\\Skarvel2\\DialogFolders";
    {
        // The inner block destroys both the memory and its TRegStorage, so the read below goes
        // through new objects and can only succeed if the value reached the store.
        TStorageFolderMemory memory(std::make_shared<TRegStorage>(), key);
        memory.SetLastFolder("{F1}", "/data/exports");
    }
    TStorageFolderMemory memory(std::make_shared<TRegStorage>(), key);
    EXPECT_EQ(memory.LastFolder("{F1}"), "/data/exports");
    EXPECT_EQ(memory.LastFolder("{F2}"), "");
    // This test sets up no store of its own, so it removes the key it wrote.
    TRegStorage().DeleteKey(key);
}
