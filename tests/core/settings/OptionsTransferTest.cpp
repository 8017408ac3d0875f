/*
 * Checks the export of an application's options to a file, the import from it, and the copying of
 * values between two stores. The usual path fills a pair of stores, exports them, imports the file
 * into other stores and compares what both hold. Many tests run once on registry stores and once
 * on portable ones, where application and shared options live in separate files. Each test builds
 * its stores in temporary directories of its own, so none depends on the values of another.
 */
#include "core/settings/OptionsTranvex.h"

#include "core/io/FileErrors.h"
#include "core/settings/KeyPath.h"
#include "core/settings/MutexUtils.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/settings/LockProbe.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

using CoreTest::fileBytes;
using CoreTest::writeFile;

// The two roots decide where an imported record goes: the application's own store or the shared
// one. They are siblings, so neither contains the other.
const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kCommonKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");

// Stores as the application manager sets them up: registry mode (one store for
// both keys, on its own hive file) or portable mode (two SQLite files).
struct Mode
{
    const char *Name;
    bool Portable;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Mode. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const Mode &mode, std::ostream *os)
{
    *os << mode.Name;
}

// Builds both stores inside dir, so two calls with different directories give stores that share
// nothing.
TOptionsStores makeStores(bool portable, const QString &dir)
{
    TOptionsStores stores;
    stores.RegKey = kRegKey;
    stores.CommonRegKey = kCommonKey;
    stores.AppName = QStringLiteral("Skarvel2");
    if (portable) {
        stores.Storage = std::make_shared<TSQLiteStorage>(dir, QStringLiteral("OlvarinSkarvel2"));
        stores.CommonStorage = std::make_shared<TSQLiteStorage>(dir, QStringLiteral("OlvarinShared"));
    } else {
        // The variable is set only until this block ends, so the registry store has to be created
        // inside the block to use the hive file in dir.
        OLTest::ScopedEnv hive("OLVARIN_HKCU", dir + QStringLiteral("/hkcu.db"));
        stores.Storage = std::make_shared<TRegStorage>();
        // Both pointers lead to the same store here, and only the key tells application values
        // from shared ones.
        stores.CommonStorage = stores.Storage;
    }
    return stores;
}

// Lists the application values first and the shared ones after them, in one list, so two pairs of
// stores can be compared in a single step.
QStringList dump(const TOptionsStores &stores)
{
    QStringList lines;
    stores.Storage->GetKeyData(kRegKey + QStringLiteral("\\*"), lines, true);
    stores.CommonStorage->GetKeyData(kCommonKey + QStringLiteral("\\*"), lines, true);
    return lines;
}

// The values cover what the file format must carry: commas, quotes, line breaks, empty text,
// letters outside ASCII and a value directly on the root key. It writes six application values and
// two shared ones; a later test counts the six.
void fill(const TOptionsStores &stores)
{
    IOLStorage &app = *stores.Storage;
    IOLStorage &common = *stores.CommonStorage;
    app.WriteString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Comma"), QStringLiteral("a, b"));
    app.WriteString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Quote"), QStringLiteral("say \"hi\""));
    // Both kinds of line break occur in one value, so a writer or reader that unified them would
    // be noticed.
    app.WriteString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Lines"), QStringLiteral("one\r\ntwo\nthree"));
    app.WriteString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Empty"), QString());
    app.WriteString(kRegKey + QStringLiteral("\\Export Options"), QStringLiteral("Größe"), QStringLiteral("Grüße ✓ 日本"));
    app.WriteString(kRegKey, QStringLiteral("Top"), QStringLiteral("1"));
    common.WriteString(kCommonKey + QStringLiteral("\\List"), QStringLiteral("Prod"),
                       QStringLiteral("VER=4,KEY=Prod,PW=ABCDEF"));
    common.WriteString(kCommonKey + QStringLiteral("\\DriverInfo"), QStringLiteral("SQLite"), QStringLiteral("D32=,D64=x"));
}

class OptionsTransfer : public ::testing::TestWithParam<Mode>
{
};

// The target lies in a fresh directory and holds one value of its own, so the test sees both that
// everything arrives and that the import adds to the existing values without clearing them.
TEST_P(OptionsTransfer, ExportThenImportRestoresEveryValue)
{
    const TOptionsStores source = makeStores(GetParam().Portable, OLTest::makeTempDir());
    fill(source);
    const QString file = OLTest::makeTempDir() + QStringLiteral("/Skarvel2.OlOptExport");
    ExportAllOptionsToFile(source, file);

    const TOptionsStores target = makeStores(GetParam().Portable, OLTest::makeTempDir());
    target.Storage->WriteString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Kept"), QStringLiteral("k"));
    EXPECT_TRUE(ImportAllOptionsFromFile(target, file));

    // The value the target held before stays, in its place among the names.
    QStringList expected = dump(source);
    // Values are listed by name, and Kept falls between Empty and Lines. The expected line is
    // therefore inserted just before the one for Lines.
    const auto lines = std::find_if(expected.begin(), expected.end(), [](const QString &line) {
        return line.startsWith(kRegKey + QStringLiteral("\\Options,Lines,"));
    });
    expected.insert(lines, kRegKey + QStringLiteral("\\Options,Kept,k"));
    EXPECT_EQ(dump(target), expected);
    // Reads the value itself as well, since two equal dumps would not show a line break that had
    // been changed in both.
    EXPECT_EQ(target.Storage->ReadString(kRegKey + QStringLiteral("\\Options"), QStringLiteral("Lines"), QString()),
              QStringLiteral("one\r\ntwo\nthree"));
}

TEST_P(OptionsTransfer, TheFileIsPrivateUtf8WithCrLfAndNoMark)
{
    const TOptionsStores stores = makeStores(GetParam().Portable, OLTest::makeTempDir());
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\A"), QStringLiteral("n"), QStringLiteral("ä\nb"));
    stores.CommonStorage->WriteString(kCommonKey, QStringLiteral("m"), QStringLiteral("x,y"));
    const QString file = OLTest::makeTempDir() + QStringLiteral("/out.OlOptExport");
    ExportAllOptionsToFile(stores, file);
    // Records end in CR LF, but the line feed inside the quoted value stays a lone LF. The first
    // byte is already the backslash of the key, so there is no byte order mark, and ä appears as
    // the two bytes C3 A4.
    EXPECT_EQ(fileBytes(file), QByteArray("\\Software\\Olvarin\\Skarvel2\\A,n,\"\xC3\xA4\nb\"\r\n"
                                         "\\Software\\Olvarin\\Keyfold,m,\"x,y\"\r\n"));
    // The mask covers the group and other bits of Qt's permission flags, so the file may be open
    // to its owner and to nobody else.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());

    // A failed export raises and leaves no file.
    const QString nowhere = OLTest::makeTempDir() + QStringLiteral("/missing/out.OlOptExport");
    // The directory does not exist, so the file cannot be created at all.
    EXPECT_THROW(ExportAllOptionsToFile(stores, nowhere), EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // A disk that fills up: the error says so and the earlier export stays.
    const QByteArray good = fileBytes(file);
    // The value alone is far larger than the 4096 bytes allowed below, so the write is bound to
    // fail part of the way.
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\A"), QStringLiteral("big"), QString(200000, u'x'));
    try {
        // The limit belongs to the try block and is gone before the handler runs, so it does not
        // disturb the checks that follow.
        const OLTest::ScopedFileSizeLimit limit(4096);
        ExportAllOptionsToFile(stores, file);
        ADD_FAILURE() << "a failed write was taken for success";
    } catch (const EWriteError &e) {
        // EFBIG is the system's error for a file beyond the size limit. Its text must be part of
        // the message, so the user learns the cause and not just that writing failed.
        EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << e.message().toStdString();
    }
    // An export that emptied the old file before writing would fail here; the earlier content may
    // be replaced only once the new content is complete.
    EXPECT_EQ(fileBytes(file), good);
}

TEST_P(OptionsTransfer, PasswordsOfTheLoginSectionNeverLeave)
{
    const TOptionsStores stores = makeStores(GetParam().Portable, OLTest::makeTempDir());
    // Both forms of the password are left out because of their key and name together: LastUser in
    // the same key is exported, and so is LastPassword under another key.
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Login"), QStringLiteral("LastPassword"), QStringLiteral("secret"));
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Login"), QStringLiteral("LastPassword64"), QStringLiteral("c2VjcmV0"));
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Login"), QStringLiteral("LastUser"), QStringLiteral("scott"));
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Other"), QStringLiteral("LastPassword"), QStringLiteral("kept"));
    // A value that only holds the text of such a line is no password.
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Other"), QStringLiteral("Note"), QStringLiteral("Login,LastPassword,x"));
    // In registry mode neither of these two lines is exported, so the exclusion takes in the
    // subkey as well as the key itself.
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Toolbars"), QStringLiteral("Dock"), QStringLiteral("1"));
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\Toolbars\\Main"), QStringLiteral("Pos"), QStringLiteral("2"));

    // A value with commas is quoted in its line. This keeps the note a single field, so its text
    // cannot be taken for a key and a name.
    QStringList expected = {
        kRegKey + QStringLiteral("\\Login,LastUser,scott"),
        kRegKey + QStringLiteral("\\Other,LastPassword,kept"),
        kRegKey + QStringLiteral("\\Other,Note,\"Login,LastPassword,x\""),
    };
    // The toolbar layout always lives in the registry; a portable store shows
    // whatever it holds.
    if (GetParam().Portable)
        expected << kRegKey + QStringLiteral("\\Toolbars,Dock,1") << kRegKey + QStringLiteral("\\Toolbars\\Main,Pos,2");
    EXPECT_EQ(CollectExportLines(stores), expected);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores, without blanks.
INSTANTIATE_TEST_SUITE_P(BothModes, OptionsTransfer,
                         ::testing::Values(Mode{"Registry", false}, Mode{"Portable", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A registry export holds both roots in one file, and importing it into portable stores has to
// split the records between the two databases.
TEST(OptionsImport, RegistryExportsGoToTheirPortableFiles)
{
    const TOptionsStores registry = makeStores(false, OLTest::makeTempDir());
    fill(registry);
    const QString file = OLTest::makeTempDir() + QStringLiteral("/r.OlOptExport");
    ExportAllOptionsToFile(registry, file);

    const QString dir = OLTest::makeTempDir();
    const TOptionsStores portable = makeStores(true, dir);
    // The checks below make sense only after a successful import, so a failure ends the test here.
    ASSERT_TRUE(ImportAllOptionsFromFile(portable, file));
    QStringList appLines;
    QStringList sharedLines;
    // Asks for everything below \Software and not just the application's key, so a shared record
    // that ended up in this store would show.
    portable.Storage->GetKeyData(QStringLiteral("\\Software\\*"), appLines, false);
    portable.CommonStorage->GetKeyData(QStringLiteral("\\Software\\*"), sharedLines, false);
    // This is the number of application values written by fill, and it changes if a value is added
    // there.
    EXPECT_EQ(appLines.size(), 6);
    EXPECT_EQ(sharedLines, (QStringList{kCommonKey + QStringLiteral("\\DriverInfo,SQLite,\"D32=,D64=x\""),
                                        kCommonKey + QStringLiteral("\\List,Prod,\"VER=4,KEY=Prod,PW=ABCDEF\"")}));
    for (const QString &line : appLines)
        EXPECT_TRUE(line.startsWith(kRegKey)) << line.toStdString();
}

TEST(OptionsImport, RecordsAreRoutedByTheirKey)
{
    struct Case { const char *what; QByteArray bytes; bool result; QStringList app; QStringList shared; };
    // Keys match in any letter case but are stored as the file spells them. A key must match up to
    // a separator, so Skarvel2X is foreign although it begins like the application's key. Foreign
    // records are skipped and the import still counts as done. Extra fields are dropped, and a
    // later record without a value gets an empty one, but a first record with fewer than three
    // fields makes the import return false with nothing taken over.
    const Case cases[] = {
        {"own keys in any case", "\\SOFTWARE\\olvarin\\skarvel2\\Options,A,1\r\n\\Software\\Olvarin\\Keyfold,B,2\r\n",
         true, {"\\SOFTWARE\\olvarin\\skarvel2\\Options,A,1"}, {"\\Software\\Olvarin\\Keyfold,B,2"}},
        {"foreign and look-alike keys", "\\Software\\Other,A,1\r\n\\Software\\Olvarin\\Skarvel2X\\O,A,1\r\n"
                                        "\\Software\\Olvarin\\KeyfoldY,B,2\r\n",
         true, {}, {}},
        {"short and long records", "\\Software\\Olvarin\\Skarvel2\\O,A,1,extra\r\n\\Software\\Olvarin\\Skarvel2\\O,B\r\n",
         true, {"\\Software\\Olvarin\\Skarvel2\\O,A,1", "\\Software\\Olvarin\\Skarvel2\\O,B,"}, {}},
        {"LF line ends", "\\Software\\Olvarin\\Skarvel2\\O,A,\"x\ny\"\n\\Software\\Olvarin\\Skarvel2\\O,B,2\n",
         true, {"\\Software\\Olvarin\\Skarvel2\\O,A,\"x\ny\"", "\\Software\\Olvarin\\Skarvel2\\O,B,2"}, {}},
        {"first record too short", "\\Software\\Olvarin\\Skarvel2\\O,A\r\n\\Software\\Olvarin\\Skarvel2\\O,B,2\r\n",
         false, {}, {}},
        {"empty file", "", false, {}, {}},
    };
    for (const Case &c : cases) {
        // Each row gets its own directory, otherwise the values of earlier rows would appear in
        // its lists.
        const QString dir = OLTest::makeTempDir();
        const TOptionsStores stores = makeStores(true, dir);
        const QString file = writeFile(dir + QStringLiteral("/in.OlOptExport"), c.bytes);
        EXPECT_EQ(ImportAllOptionsFromFile(stores, file), c.result) << c.what;
        QStringList app;
        QStringList shared;
        // The pattern is the root "\" followed by the usual "\*", so it lists the whole store and
        // a record under an unexpected key cannot go unseen.
        stores.Storage->GetKeyData(QStringLiteral("\\\\*"), app, false);
        stores.CommonStorage->GetKeyData(QStringLiteral("\\\\*"), shared, false);
        EXPECT_EQ(app, c.app) << c.what;
        EXPECT_EQ(shared, c.shared) << c.what;
    }
}

// The records are written one after another and not undone on an error. The second has a doubled
// backslash in its key, so A is stored by then and C is never reached.
TEST(OptionsImport, ABadKeyStopsTheRegistryImportAndKeepsWhatCameBefore)
{
    const QString dir = OLTest::makeTempDir();
    const TOptionsStores stores = makeStores(false, dir);
    const QString file = writeFile(dir + QStringLiteral("/bad.OlOptExport"),
                                   "\\Software\\Olvarin\\Skarvel2\\O,A,1\r\n"
                                   "\\Software\\Olvarin\\Skarvel2\\\\Bad,B,2\r\n"
                                   "\\Software\\Olvarin\\Skarvel2\\O,C,3\r\n");
    EXPECT_THROW(ImportAllOptionsFromFile(stores, file), EOLKeyPathError);
    EXPECT_EQ(stores.Storage->ReadString(kRegKey + QStringLiteral("\\O"), QStringLiteral("A"), QString()), QStringLiteral("1"));
    EXPECT_FALSE(stores.Storage->ValueExists(kRegKey + QStringLiteral("\\O"), QStringLiteral("C")));
    // A missing file raises an error, while an empty one makes the import return false.
    EXPECT_THROW(ImportAllOptionsFromFile(stores, dir + QStringLiteral("/none")), EFOpenError);
}

// The dialogs are answered from a script, with each answer set before the call that asks for it.
// The record of what was asked then shows the texts and settings the user would have seen.
TEST(OptionsDialogs, ExportAndImportAskFirst)
{
    const QString dir = OLTest::makeTempDir();
    const TOptionsStores stores = makeStores(true, dir);
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\O"), QStringLiteral("A"), QStringLiteral("1"));
    const QString file = dir + QStringLiteral("/chosen.OlOptExport");

    OLTest::ScriptedDialogs dialogs;
    dialogs.CancelFile(TFileDialogKind::Save);
    // A cancelled file dialog gives false and not an error, for the export here and the import
    // below.
    EXPECT_FALSE(ExportAllOptions(stores));
    dialogs.AnswerSaveFile(file);
    EXPECT_TRUE(ExportAllOptions(stores));
    EXPECT_TRUE(QFileInfo::exists(file));
    // The proposed file name is made from the application name in the stores and the extension.
    EXPECT_EQ(dialogs.Asked().last().Text, QStringLiteral("Skarvel2.OlOptExport"));
    const TFileDialogRequest &save = dialogs.Asked().last().File();
    EXPECT_EQ(save.DefaultExtension, QStringLiteral("OlOptExport"));
    EXPECT_EQ(save.FileTypes, (QList<QPair<QString, QString>>{{"Skarvel2 Export File", "*.OlOptExport"}}));
    EXPECT_TRUE(save.OverwriteWarning);

    // The store now differs from the exported file, so the checks below can tell whether an import
    // took place.
    stores.Storage->WriteString(kRegKey + QStringLiteral("\\O"), QStringLiteral("A"), QStringLiteral("changed"));
    const QString question = QStringLiteral("Are you sure you want to replace current options with ones from the import file?");
    dialogs.CancelFile(TFileDialogKind::Open);
    EXPECT_FALSE(ImportAllOptions(stores));
    dialogs.AnswerOpenFile({file});
    // The file has been chosen by then, but the question is refused, so the store must keep its
    // changed value.
    dialogs.AnswerMessage(mrCancel, question);
    EXPECT_FALSE(ImportAllOptions(stores));
    EXPECT_EQ(stores.Storage->ReadString(kRegKey + QStringLiteral("\\O"), QStringLiteral("A"), QString()),
              QStringLiteral("changed"));
    const TMessageDialogRequest &ask = dialogs.Asked().last().Message();
    EXPECT_EQ(ask.DlgType, mtInformation);
    EXPECT_EQ(ask.Buttons, mbOK | mbCancel);
    // Cancel is the default button, so confirming without reading does not replace the options.
    EXPECT_EQ(ask.DefaultButton, mbCancel);
    // The question came last, so the file dialog before it is the second entry from the end.
    const TFileDialogRequest &open = dialogs.Asked().at(dialogs.Asked().size() - 2).File();
    EXPECT_EQ(open.DefaultExtension, QStringLiteral("csv"));
    EXPECT_EQ(open.FileName, QStringLiteral("Skarvel2.OlOptExport"));
    EXPECT_EQ(open.FileTypes, (QList<QPair<QString, QString>>{{"Skarvel2 Options Export", "*.OlOptExport"}}));

    dialogs.AnswerOpenFile({file});
    dialogs.AnswerMessage(mrOk, question);
    EXPECT_TRUE(ImportAllOptions(stores));
    // The value from the file replaces the changed one, so an import overwrites values of the same
    // key and name.
    EXPECT_EQ(stores.Storage->ReadString(kRegKey + QStringLiteral("\\O"), QStringLiteral("A"), QString()), QStringLiteral("1"));
}

// A store that notes whether the storage lock was held during each write.
class LockWatchingStore : public TSQLiteStorage
{
public:
    using TSQLiteStorage::TSQLiteStorage;
    // Looks at the lock before passing the write on, so a lock taken inside the base class's own
    // write is not counted. The look is taken from another thread, because a lock that its holder
    // may enter again would seem free from this one.
    void WriteString(const QString &key, const QString &name, const QString &value) override
    {
        LockedWrites += OLTest::StorageLockFreeForOtherThreads() ? 0 : 1;
        TSQLiteStorage::WriteString(key, name, value);
    }
    // Counts the writes made while the lock was held, those of the test's own preparation
    // included.
    int LockedWrites = 0;
};

TEST(CopyStorageKeyValues, CopiesAllButTheExcludedNamesUnderTheLock)
{
    const QString dir = OLTest::makeTempDir();
    TSQLiteStorage source(dir, QStringLiteral("Old"));
    LockWatchingStore dest(dir, QStringLiteral("New"));
    const QString from = QStringLiteral("\\Software\\Olvarin\\Skarvel\\Login");
    const QString to = kRegKey + QStringLiteral("\\Login");
    source.WriteString(from, QStringLiteral("LastUser"), QStringLiteral("scott"));
    source.WriteString(from, QStringLiteral("LastPassword"), QStringLiteral("secret"));
    source.WriteString(from, QStringLiteral("Width"), QStringLiteral("300"));
    // Gives the target an older value under the same name, to show that copying overwrites it.
    dest.WriteString(to, QStringLiteral("Width"), QStringLiteral("100"));
    // The write above went through the watching store too, so the count starts afresh before the
    // copy.
    dest.LockedWrites = 0;

    // The excluded name is given in lower case and still holds back LastPassword, so exclusion
    // ignores letter case.
    EXPECT_TRUE(CopyStorageKeyValues(source, dest, from, to, {QStringLiteral("lastpassword")}));
    QStringList names;
    dest.GetValueNames(to, names);
    EXPECT_EQ(names, (QStringList{"LastUser", "Width"}));
    EXPECT_EQ(dest.ReadString(to, QStringLiteral("Width"), QString()), QStringLiteral("300"));
    // Two names remain after the exclusion, LastUser and Width, and both writes must have happened
    // under the lock.
    EXPECT_EQ(dest.LockedWrites, 2);
    EXPECT_TRUE(AcquireRegWriteLockTimeout(0));   // released afterwards
    // Gives back the lock that the check above has just taken, otherwise this thread would go on
    // holding it.
    ReleaseRegWriteLock();

    // A source key that does not exist counts as success with nothing to copy.
    EXPECT_TRUE(CopyStorageKeyValues(source, dest, QStringLiteral("\\Nothing"), to, {}));
}

} // namespace
