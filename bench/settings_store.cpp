// Settings store speed: 5,000 values written and read back through each store,
// and a whole options save (100 values under the storage lock).
//
//   bench_settings_store [folder]     (default: a new folder under the temp folder)
//
// The folder should be on the disk the settings live on: a commit's cost is
// the disk's flush.
#include "core/settings/MutexUtils.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kValues = 5000;
constexpr int kOptionsSave = 100;
constexpr int kSaveRuns = 7;

QString keyOf(int i)
{
    return QStringLiteral("\\Software\\Olvarin\\Bench\\Section%1").arg(i % 50);
}

double perSecond(int count, qint64 ns)
{
    return ns > 0 ? count * 1e9 / double(ns) : 0.0;
}

void run(const char *label, IOLStorage &store)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kValues; ++i)
        store.WriteString(keyOf(i), QStringLiteral("Value%1").arg(i), QStringLiteral("some text %1").arg(i));
    const qint64 writeNs = timer.nsecsElapsed();

    timer.restart();
    int wrong = 0;
    for (int i = 0; i < kValues; ++i) {
        if (store.ReadString(keyOf(i), QStringLiteral("Value%1").arg(i), QString()) != QStringLiteral("some text %1").arg(i))
            ++wrong;
    }
    const qint64 readNs = timer.nsecsElapsed();

    timer.restart();
    QStringList lines;
    store.GetKeyData(QStringLiteral("\\Software\\Olvarin\\Bench\\*"), lines, false);
    const qint64 dumpNs = timer.nsecsElapsed();

    std::vector<double> saves;
    for (int run = 0; run < kSaveRuns; ++run) {
        timer.restart();
        if (AcquireRegWriteLockTimeout(10000)) {
            for (int i = 0; i < kOptionsSave; ++i)
                store.WriteString(QStringLiteral("\\Software\\Olvarin\\Bench\\Options"), QStringLiteral("Option%1").arg(i),
                                  QString::number(run * 1000 + i));
            ReleaseRegWriteLock();
        }
        saves.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(saves.begin(), saves.end());

    std::printf("%-8s write %9.0f values/s   read %9.0f values/s   dump of %d lines %7.1f ms"
                "   options save (%d values) median %6.1f ms, worst %6.1f ms%s\n",
                label, perSecond(kValues, writeNs), perSecond(kValues, readNs), int(lines.size()),
                dumpNs / 1e6, kOptionsSave, saves[saves.size() / 2], saves.back(),
                wrong ? "   READ-BACK MISMATCH" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/olbench-XXXXXX"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    qputenv("OLVARIN_HKCU", QFile::encodeName(folder + QStringLiteral("/bench-hkcu.db")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    std::printf("folder %s\n", qPrintable(folder));

    TRegStorage registry;
    run("registry", registry);
    TSQLiteStorage sqlite(folder, QStringLiteral("OlvarinBench"));
    run("sqlite", sqlite);
    return 0;
}
