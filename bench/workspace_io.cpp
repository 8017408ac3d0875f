// Saves and loads a workspace of many large tabs: builds the workspace text,
// writes it (as "ANSI" and as UTF-8 with its mark), reads it back and splits
// it into tabs (the two steps of TWorkspaceFile::Load), and prints the time
// of each step with the process's peak resident memory.
//
//   bench_workspace_io [tabs, default 50] [MB per tab, default 1] [folder, default /tmp]

#include "app/WorkspaceFile.h"
#include "bench/BenchSupport.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QStringList tabLines(qint64 bytes, std::mt19937 &rng, bool unicode)
{
    static const char *const words[] = {"select", "from", "where", "and", "customer_id", "=", "'text'",
                                        "order by", "1234.50", "caf\xC3\xA9"};
    QStringList lines;
    qint64 size = 0;
    while (size < bytes) {
        QString line;
        const int target = 20 + int(rng() % 100);
        while (line.size() < target) {
            line += QString::fromUtf8(words[rng() % std::size(words)]);
            line += u' ';
        }
        if (unicode && rng() % 50 == 0)
            line += u"\u03A9";
        size += line.size() + 2;
        lines.append(line);
    }
    return lines;
}

void run(const QList<TWorkspaceTab> &tabs, const QString &path, const char *label)
{
    auto start = Clock::now();
    TWorkspaceFile workspace;
    const TWorkspaceFile::TPreparedSave save = workspace.PrepareSave(tabs, false);
    const double build = secondsSince(start);
    start = Clock::now();
    workspace.Write(path, save);
    const double write = secondsSince(start);
    const double megabytes = QFile(path).size() / 1048576.0;

    start = Clock::now();
    const TEncoding *encoding = nullptr;
    const QString text = LoadStringFromFile(path, encoding);
    const double read = secondsSince(start);
    start = Clock::now();
    const TWorkspaceContent content = ParseWorkspaceText(text);
    const double split = secondsSince(start);
    const double load = read + split;
    if (content.Tabs.size() != tabs.size() || content.Tabs.constLast().Lines != tabs.constLast().Lines) {
        std::fprintf(stderr, "round trip failed\n");
        std::exit(1);
    }
    std::printf("%-6s %8.1f MB file (%s): build %.3f s, write %.3f s, read %.3f s, split into tabs %.3f s "
                "(load %.0f MB/s); peak RSS %.0f MB\n",
                label, megabytes, qPrintable(EncodingToName(save.Encoding.Encoding)), build, write, read, split,
                megabytes / load, BenchSupport::peakRssMB());
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    const int tabCount = argc > 1 ? std::atoi(argv[1]) : 50;
    const qint64 tabBytes = (argc > 2 ? std::atoll(argv[2]) : 1) * 1024 * 1024;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/tmp");

    for (const bool unicode : {false, true}) {
        std::mt19937 rng(20261217);
        QList<TWorkspaceTab> tabs;
        for (int i = 0; i < tabCount; ++i) {
            TWorkspaceTab tab;
            tab.Caption = QStringLiteral("Tab %1").arg(i + 1);
            tab.Lines = tabLines(tabBytes, rng, unicode);
            tabs.append(tab);
        }
        run(tabs, folder + QStringLiteral("/olvarin_bench_workspace.kwf"), unicode ? "UTF-8" : "ANSI");
    }
    return 0;
}
