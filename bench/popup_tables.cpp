// The completion popup on a schema with many tables: the time from the
// request to a filled list (the table dictionary from the server, the quoted
// and sorted entries, the list view filled), one typed character narrowing
// the list, and Backspace widening it again; the process's peak memory.
//
//   bench_popup_tables [tables] [database file]
// Default: 50000 tables in a SQLite file under /tmp, made on the first run
// and reused afterwards (the same count means the same file).

#include "core/settings/SQLiteStaticStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/TypingPopupFrm.h"
#include "sql/editor/TypingPopupSessionSource.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Works only when nothing exists at the path: a file already there is used as it stands and the
// count is not compared with its tables.
void createTables(const QString &path, int count)
{
    if (QFileInfo::exists(path))
        return;
    std::printf("creating %d tables in %s ...\n", count, qPrintable(path));
    TZConnection c;
    c.setProtocol(QStringLiteral("sqlite"));
    c.setDatabase(path);
    c.connect();
    // One transaction spans all the statements; without it SQLite would commit, and by default
    // sync to disk, after each create table.
    c.executeDirect(QStringLiteral("begin"));
    // The remainder of i by 3 picks the prefix and i itself keeps the names unique: emp_0, dept_1,
    // pay_2, emp_3 and so on.
    for (int i = 0; i < count; ++i)
        c.executeDirect(QStringLiteral("create table %1_%2 (id int, name text, amount numeric)")
                            .arg(i % 3 == 0 ? QStringLiteral("emp") : (i % 3 == 1 ? QStringLiteral("dept") : QStringLiteral("pay")))
                            .arg(i));
    c.executeDirect(QStringLiteral("commit"));
}

// Nanoseconds divided by 1e6 keep the fraction of a millisecond, which short key presses need.
template <typename F>
double ms(F work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is constructed, since Qt picks its platform plugin there;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/olvarin_bench_popup_tables_%1.db").arg(count);
    createTables(path, count);

    // Declared before the storage and the manager, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir settings;
    qputenv("OLVARIN_HKCU", QDir(settings.path()).filePath(QStringLiteral("hkcu.db")).toUtf8());
    qputenv("OLVARIN_HKLM", QDir(settings.path()).filePath(QStringLiteral("hklm.db")).toUtf8());
    auto storage = std::make_shared<TSQLiteStorage>(settings.path(), QStringLiteral("OlvarinShared"));
    TZConnManager manager;
    manager.SetSharedStorage(storage, QStringLiteral("\\Software\\Olvarin\\Keyfold"));
    QString key;
    {
        // The list lives only in this block; the key is kept outside it because the login below
        // finds the new profile by it.
        TLoginListManager list(storage);
        list.Load();
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("Bench"));
        item->Protocol = QStringLiteral("SQLite");
        item->Database = path;
        key = list.AddLoginItem(std::move(item))->KeyName();
    }
    manager.Login(key);
    QCoreApplication::processEvents();
    if (!manager.Connected()) {
        std::fprintf(stderr, "could not log on to %s\n", qPrintable(path));
        return 1;
    }

    TSessionPopupSource source(&manager);
    TEditorControl editor;
    editor.SetText(QStringLiteral("select * from "));
    // The text is 14 characters long, so column 15 is the position just after the last space.
    editor.SetCaretXY(TBufferCoord{15, 1});
    TTypingPopupForm popup;
    popup.SetSource(&source);
    popup.EditorLineText = editor.LineText(1);
    popup.EditorCharIndex = 15;
    // Start and caret are equal, so the word being completed is empty and the list begins
    // unfiltered.
    popup.EditorStartIndex = 15;

    std::printf("completion popup, %d tables (SQLite), platform %s\n", count,
                qPrintable(QApplication::platformName()));
    // Each run prints its own line rather than an average, so a slower first run stays visible.
    for (int run = 1; run <= 3; ++run) {
        bool ok = false;
        const double setup = ms([&] { ok = popup.Setup(&editor, true); });
        popup.show();
        const int entries = int(popup.ShownEntries().size());
        QChar e(u'e'), m(u'm'), under(u'_'), one(u'1'), back(QChar(0x08));
        // Of 50000 tables, the 16667 named emp_ begin with this letter.
        const double first = ms([&] { popup.KeyPressHandler(e); });
        const int afterE = int(popup.ShownEntries().size());
        const double second = ms([&] { popup.KeyPressHandler(m); });
        // Takes back both letters, so the next step starts again from the empty word.
        const double widen = ms([&] {
            popup.KeyPressHandler(back);
            popup.KeyPressHandler(back);
        });
        // No table name starts with an underscore, so only a match inside the name can find one:
        // with 50000 tables, 11111 names contain _1.
        const double contains = ms([&] {
            popup.KeyPressHandler(under);
            popup.KeyPressHandler(one);
        });
        const int afterContains = int(popup.ShownEntries().size());
        popup.HidePopupForm();
        std::printf("run %d: request to list %8.1f ms (%d entries%s); 'e' %6.1f ms (%d left), 'm' %6.1f ms, "
                    "two Backspaces %6.1f ms, '_' and '1' %6.1f ms (%d, by contents)\n",
                    run, setup, entries, ok ? "" : ", FAILED", first, afterE, second, widen, contains, afterContains);
    }
    // The peak covers the whole process, including the creation of the tables when this run made
    // the file.
    std::printf("peak memory %.1f MB\n", BenchSupport::peakRssMB());
    manager.Logout(false);
    return 0;
}
