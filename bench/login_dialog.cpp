// The login dialog at size: making and first showing it over many stored
// profiles (settings read, list sorted, columns fitted), one search for a
// text only the last row holds, a filter chosen from its menu, a header
// sort, and closing (settings written). With "--screenshot <file.png>" it
// instead shows the dialog over a few profiles and saves a picture of it
// (run under a display, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
//
//   bench_login_dialog [profiles]                  (default 10000)
//   bench_login_dialog --screenshot <file.png>
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/ScriptedDialogService.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "db/gui/LoginListModel.h"
#include "db/gui/LoginTreeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

// fill writes below this key and the connection manager is given the same one; if the two
// differed, the list would not see the stored profiles.
const QString kCommonKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");

// The clock is read in here, after the caller has built the note, so work done for the note (such
// as a row count) is part of the time. 8500000 ns prints as 8.5 ms.
void report(const char *label, const QElapsedTimer &clock, const QString &note = QString())
{
    std::printf("%-34s %9.1f ms   %s\n", label, clock.nsecsElapsed() / 1e6, qPrintable(note));
    std::fflush(stdout);
}

// Writes each profile as text straight into the store, bypassing the list manager, so that reading
// the profiles back is left to the list and can be timed apart.
void fill(IOLStorage &store, int count)
{
    // The fixed seed gives the same draws on each run, so timings of different runs are over the
    // same profiles. Adding, removing or reordering a draw changes the data after it.
    std::mt19937 rng(20261217);
    const char *protocols[] = {"PostgreSQL", "MySQL", "Oracle", "SQLite", "ODBC", "Firebird"};
    const char *categories[] = {"PRODUCTION", "TEST", "DEV", "", "ARCHIVE"};
    const char *colors[] = {"Default", "Default", "Light Blue", "Light Red", "Light Green"};
    TLoginItem item;
    for (int i = 0; i < count; ++i) {
        // One item serves for all rows, and Comment is set for only about a third of them; without
        // Clear an earlier row's remark would stay in the next.
        item.Clear();
        // The index at the end keeps the names distinct even when protocol and number repeat. The
        // protocol in the name is a separate draw from the Protocol field below, so the two often
        // differ.
        item.SetKeyName(QStringLiteral("%1 %2 %3").arg(QLatin1String(protocols[rng() % 6])).arg(rng() % 100000).arg(i));
        item.Protocol = QLatin1String(protocols[rng() % 6]);
        item.Username = QStringLiteral("user%1").arg(rng() % 500);
        item.SetPassword(QStringLiteral("secret%1").arg(rng()));
        item.Database = QStringLiteral("//host%1.example:5432/db%2").arg(rng() % 50).arg(rng() % 200);
        item.Category = QLatin1String(categories[rng() % 5]);
        item.SetBGColor(QLatin1String(colors[rng() % 5]));
        if (rng() % 3 == 0)
            item.Comment = QStringLiteral("remark %1").arg(rng() % 1000);
        item.Favorite = rng() % 20 == 0 ? 1 : 0;
        // Replaces any remark drawn above, so the search must pass all the other rows before it
        // finds this text.
        if (i == count - 1)
            item.Comment = QStringLiteral("the-only-needle");
        store.WriteString(kCommonKey + QStringLiteral("\\List"), item.KeyName(), item.AsString());
    }
}

// Goes through the list manager instead of the store. Each item is handed over by unique_ptr and
// must not be touched after the move.
void fillFew(TLoginListManager &list)
{
    struct Row { const char *name, *protocol, *user, *database, *category, *color; int pin; };
    // The ampersands in the last row matter for the picture: Qt takes a single "&" in menu and
    // label text as a shortcut mark.
    const Row rows[] = {
        {"Sales (production)", "PostgreSQL", "sales_app", "//db1.example:5432/sales", "PRODUCTION", "Light Red", 1},
        {"Sales (test)", "PostgreSQL", "sales_app", "//dbtest.example:5432/sales", "TEST", "Light Green", 0},
        {"Warehouse", "MySQL", "wh_reader", "//wh.example:3306/stock", "PRODUCTION", "Default", 0},
        {"Local notes", "SQLite", "", "/home/ann/notes.db", "", "Light Blue", 1},
        {"Reporting R&D", "ODBC", "report", "DSN=reporting", "R&D", "Default", 0},
    };
    for (const Row &r : rows) {
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QString::fromUtf8(r.name));
        item->Protocol = QString::fromLatin1(r.protocol);
        item->Username = QString::fromLatin1(r.user);
        item->Database = QString::fromLatin1(r.database);
        item->Category = QString::fromLatin1(r.category);
        item->SetBGColor(QString::fromLatin1(r.color));
        item->Favorite = r.pin;
        list.AddLoginItem(std::move(item));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so it is destroyed last: the folder with its settings files is removed only
    // after the objects using them are gone.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/olbench-XXXXXX"));
    // These paths have to be set before the application and the managers are made, or settings
    // could already have been looked up elsewhere.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.path()));
    qputenv("OLVARIN_HKCU", QFile::encodeName(temp.path() + QStringLiteral("/hkcu.db")));
    qputenv("OLVARIN_HKLM", QFile::encodeName(temp.path() + QStringLiteral("/hklm.db")));
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Requiring a third argument guarantees that argv[2] exists where the picture is saved.
    const bool screenshot = argc > 2 && qstrcmp(argv[1], "--screenshot") == 0;
    const int count = !screenshot && argc > 1 ? std::atoi(argv[1]) : 10000;

    ReplaceCLManager(std::make_unique<TOLCLManager>(QString(), temp.path() + QStringLiteral("/Skarvel2")));
    TAppRequiredParams params;
    params.FAppType = batOracle;
    params.FAppName = QStringLiteral("Skarvel2");
    params.FAppDisplayName = QStringLiteral("Skarvel2");
    params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
    params.FCommonRegKey = kCommonKey;
    TOlvarinAppManager app(params);
    // Falls back to the application's own storage when there is no common one; fill and the
    // manager then still share one store.
    IOLStoragePtr common = app.CommonStorage() ? app.CommonStorage() : app.Storage();
    TScriptedDialogService dialogs;
    // The service is a local object held by plain pointer, so both ways out of main reset it to
    // null before the object dies.
    SetDialogService(&dialogs);

    TZConnManager manager;
    manager.SetSharedStorage(common, kCommonKey);

    if (screenshot) {
        fillFew(manager.LoginListManager());
        TKeyfoldFormEx form(nullptr, app, nullptr, manager.LoginListManager(), manager);
        form.setWindowTitle(form.windowTitle() + QStringLiteral(" - Skarvel2"));
        form.ProtocolComboBox->addItems(manager.ProtocolMap().Keys());
        form.show();
        SelectIndex(form.LoginListTree, 1, true, true);
        form.Password->setText(QStringLiteral("secret"));
        // The delay lets the event loop lay out and paint the dialog before it is grabbed.
        // Rejecting it closes the last window, which ends exec below.
        QTimer::singleShot(600, &form, [&] {
            form.grab().save(QString::fromLocal8Bit(argv[2]));
            form.reject();
        });
        application.exec();
        std::printf("saved %s\n", argv[2]);
        SetDialogService(nullptr);
        return 0;
    }

    std::printf("%d profiles\n", count);
    QElapsedTimer clock;
    clock.start();
    fill(*common, count);
    report("store the profiles", clock);

    clock.restart();
    // Must come after fill: the list is first asked for here, with the profiles already stored.
    TLoginListManager &list = manager.LoginListManager();
    report("list Load", clock, QStringLiteral("%1 profiles").arg(list.ItemCount()));

    clock.restart();
    auto form = std::make_unique<TKeyfoldFormEx>(nullptr, app, nullptr, list, manager);
    form->ProtocolComboBox->addItems(manager.ProtocolMap().Keys());
    report("make the dialog", clock);
    clock.restart();
    form->show();
    // show alone leaves layout and paint events queued; handling them here brings them into the
    // measured time.
    QCoreApplication::processEvents();
    report("first show (settings, sort, fit)", clock);

    // Set before the total starts, so whatever the edit does on a text change is not counted as
    // searching.
    form->FindEdit->setText(QStringLiteral("the-only-needle"));
    QElapsedTimer total;
    total.start();
    const int searches = 20;
    // Each pair ends with the position forgotten, so every pass starts alike. The total is divided
    // by the passes, not the calls: 500 ms over 20 passes gives 25 ms.
    for (int i = 0; i < searches; ++i) {
        form->FindNext();   // found (last row), then past the end: forgotten
        form->FindNext();
    }
    // A pair of searches walks every row once: to the hit, then past the end.
    std::printf("%-34s %9.2f ms   %s\n", "one search pass over every row", total.nsecsElapsed() / 1e6 / searches,
                qPrintable(QStringLiteral("found at row %1 of %2")
                               .arg(GetSelectedIndex(form->LoginListTree))
                               .arg(form->Model()->rowCount())));

    clock.restart();
    // Has to run before the category menu is read below, since the loop looks for an action
    // already in it.
    form->FillFilterMenus();
    report("fill the four filter menus", clock);
    clock.restart();
    QMenu *categories = form->FilterMenu(viCategory);
    for (QAction *a : categories->actions()) {
        if (a->text() == u"TEST") {
            // Emits the menu's signal as a user's choice would, so the connected handler does the
            // filtering. With no TEST entry nothing is emitted and the row count stays whole.
            categories->triggered(a);
            break;
        }
    }
    QCoreApplication::processEvents();
    report("filter by a category", clock, QStringLiteral("%1 shown").arg(form->Model()->rowCount()));
    clock.restart();
    // Brings all rows back, so that the sort and the column fit below are timed over the full
    // list.
    form->ClearFilter();
    QCoreApplication::processEvents();
    report("clear the filter", clock);
    clock.restart();
    form->HeaderClicked(viDatabase);
    QCoreApplication::processEvents();
    report("sort by a header click", clock);
    clock.restart();
    form->AutosizeColumns(-1);
    report("autosize all columns", clock);
    clock.restart();
    form->reject();
    report("close (settings written)", clock);
    // Destroyed by hand after the last report, so its teardown is not timed and it is gone before
    // the dialog service is reset.
    form.reset();
    SetDialogService(nullptr);
    return 0;
}
