// Scans a generated favourites folder: by default 1,000 folders (ten levels
// deep at most) holding 10,000 matching files besides as many files of other
// types, and prints the time of a scan with the process's peak resident
// memory.
//
//   bench_favorites_scan [folders, default 1000] [files per folder, default 10] [root, default under /tmp]
//
// The tree is generated once for the same figures and kept for later runs.

#include "app/FavDir.h"
#include "bench/BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

void countTree(const TFavDir &dir, qint64 &folders, qint64 &files)
{
    ++folders;
    files += dir.FileList.size();
    for (const auto &entry : dir.DirList)
        countTree(*entry.second, folders, files);
}

bool generate(const QString &root, int folders, int filesPerFolder)
{
    QStringList paths{root};
    for (int i = 1; i < folders; ++i) {
        // Each folder below one made before it, so that depths vary.
        const QString parent = paths.at((i - 1) / 3);
        paths.append(parent + QStringLiteral("/FOLDER_%1").arg(i));
    }
    for (const QString &path : std::as_const(paths)) {
        if (!QDir().mkpath(path))
            return false;
        for (int f = 0; f < filesPerFolder; ++f) {
            for (const char *ext : {"sql", "doc"}) {
                QFile file(path + QStringLiteral("/script_%1.%2").arg(f).arg(QLatin1String(ext)));
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
        }
    }
    return QFile(root + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char **argv)
{
    const int folders = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int filesPerFolder = argc > 2 ? std::atoi(argv[2]) : 10;
    const QString root = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                  : QStringLiteral("/tmp/olvarin_bench_favorites_%1x%2").arg(folders).arg(filesPerFolder);
    if (!QFileInfo::exists(root + QStringLiteral("/.complete"))) {
        std::printf("generating %s ...\n", qPrintable(root));
        QDir(root).removeRecursively();
        if (!generate(root, folders, filesPerFolder)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(root));
            return 1;
        }
    }
    for (int run = 1; run <= 3; ++run) {
        const auto start = Clock::now();
        TFavDir tree(root);
        ScanFavoritesFolder(tree, {QStringLiteral("SQL")}, {});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        qint64 folderCount = 0, fileCount = 0;
        countTree(tree, folderCount, fileCount);
        std::printf("scan %d: %lld folders, %lld matching files in %.3f s; peak RSS %.0f MB\n", run,
                    static_cast<long long>(folderCount), static_cast<long long>(fileCount), seconds,
                    BenchSupport::peakRssMB());
    }
    return 0;
}
