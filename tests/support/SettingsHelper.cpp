// A second process for the tests of shared settings: it holds named mutexes
// and writes settings while the test process does the same.
//
//   lock <name> <timeoutMs>   prints "locked" or "timeout", then obeys stdin
//                             lines: "release" (prints "released"),
//                             "sleep <ms>", "quit" (ends without releasing)
//   regwrite <key> <count>    writes <count> values to the current-user hive
//   sqlitewrite <dir> <base> <key> <count>
//                             writes <count> values to a settings file
//   pairadd <key> <name> <pairKey> <pairValue>
//                             adds a pair to a synchronised pair list
//   tableset <key> <name> <tableKey> <tableValue>
//                             sets a value of a synchronised string table
// (the last two on the current-user hive)
//   log <folder> <base> <count>
//                             starts the main log there, prints "logging",
//                             writes <count> lines "helper <i>" and ends
//
// It inherits the test's environment, so it uses the same private hives and
// runtime folder. Exit code 0 on success.
#include "core/log/Logger.h"
#include "core/settings/PairList.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "core/settings/StringTable.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int lockCommand(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    NamedMutex mutex(args.at(0));
    if (!mutex.lock(args.at(1).toInt())) {
        say("timeout");
        return 1;
    }
    say("locked");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            mutex.unlock();
            say("released");
        } else if (line.rfind("sleep ", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(line.substr(6))));
        } else if (line == "quit") {
            return 0;
        }
    }
    return 0;
}

int regWriteCommand(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    Registry hive(Registry::Hive::CurrentUser);
    const int count = args.at(1).toInt();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (!hive.writeString(args.at(0), QStringLiteral("V%1").arg(i), QString::number(i)))
            ++failures;
    }
    if (failures)
        std::cerr << failures << " writes failed: " << hive.lastError().toStdString() << "\n";
    return failures ? 1 : 0;
}

int sqliteWriteCommand(const QStringList &args)
{
    if (args.size() < 4)
        return 2;
    try {
        TSQLiteStorage store(args.at(0), args.at(1));
        if (!store.IsOpen())
            return 1;
        const int count = args.at(3).toInt();
        for (int i = 0; i < count; ++i)
            store.WriteString(args.at(2), QStringLiteral("V%1").arg(i), QString::number(i));
    } catch (const Exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

int pairAddCommand(const QStringList &args)
{
    if (args.size() < 4)
        return 2;
    TOLPairList list(std::make_shared<TRegStorage>());
    if (!list.Load(args.at(0), args.at(1), TOLStorageOption::stsoSynched))
        return 1;
    return list.AddPair(args.at(2), args.at(3)) ? 0 : 1;
}

int tableSetCommand(const QStringList &args)
{
    if (args.size() < 4)
        return 2;
    TOLStringTable table(std::make_shared<TRegStorage>());
    table.RegPath = args.at(0);
    table.RegValueName = args.at(1);
    table.StorageOption = TStringTableStorageOption::stsoSynched;
    return table.SetValue(args.at(2), args.at(3)) == TOLSTAction::staNone ? 1 : 0;
}

int logCommand(const QStringList &args)
{
    if (args.size() < 3)
        return 2;
    StartLogging(args.at(0), args.at(1), QStringLiteral(".txt"));
    if (!IsLogging())
        return 1;
    say("logging");
    const int count = args.at(2).toInt();
    for (int i = 0; i < count; ++i)
        Log(QStringLiteral("helper %1").arg(i));
    FinalizeLogging();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString command = args.takeFirst();
    if (command == QLatin1String("lock"))
        return lockCommand(args);
    if (command == QLatin1String("regwrite"))
        return regWriteCommand(args);
    if (command == QLatin1String("sqlitewrite"))
        return sqliteWriteCommand(args);
    if (command == QLatin1String("pairadd"))
        return pairAddCommand(args);
    if (command == QLatin1String("tableset"))
        return tableSetCommand(args);
    if (command == QLatin1String("log"))
        return logCommand(args);
    return 2;
}
