// Makes sure a stored connection profile for an embedded SQLite database
// exists, so that the development start script can log the main program on
// without a dialog. Usage: skarvel_run_profile <key> [<database file>]
// (default database: the user's data folder + "/Olvarin/Skarvel2/<key>.db").
// Prints the database file; an existing profile is left as it is.
#include "app/App.h"
#include "core/app/AppManager.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "platform/ShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: skarvel_run_profile <key> [<database file>]\n", stderr);
        return 2;
    }
    const QString key = args.at(1);
    try {
        SetAppManager(std::make_unique<TOlvarinAppManager>(SkarvelAppParams()));
        TZConnManager conn;
        TLoginListManager &list = conn.LoginListManager();
        QString database;
        if (const TLoginItem *found = list.GetLoginItem(key)) {
            database = found->Database;
        } else {
            database = args.size() > 2 ? QFileInfo(args.at(2)).absoluteFilePath()
                                       : ShellFolders::localAppData() + QStringLiteral("/Olvarin/Skarvel2/") + key
                                             + QStringLiteral(".db");
            QDir().mkpath(QFileInfo(database).path());
            auto item = std::make_unique<TLoginItem>();
            item->SetKeyName(key);
            item->Protocol = QStringLiteral("SQLite");
            item->Database = database;
            list.AddLoginItem(std::move(item));
        }
        std::fputs(qPrintable(database + u'\n'), stdout);
        SetAppManager(nullptr);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "skarvel_run_profile: %s\n", e.what());
        return 1;
    }
}
