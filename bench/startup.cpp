// Start-up of a desktop program to its first window, and its resident memory
// once it has settled, measured from outside on the X display of $DISPLAY
// (run under Xvfb: scripts/bench startup does).
//
//   bench_startup <rounds> <settle ms> <label> <program> [args...] [-- <label> <program> [args...]]...
//
// For each program, each round: start it, wait for the first top-level window
// to be mapped (a MapNotify among the root window's children), wait the
// settle time, read VmRSS from /proc, end it. Prints the median and the worst
// of each figure per program.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

// Last: its macros (Bool, Status, CursorShape) clash with Qt's headers.
#include <X11/Xlib.h>

namespace {

struct Program
{
    QString label;
    QString path;
    QStringList args;
};

double residentMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Milliseconds from the start to the first mapped top-level window; -1 when
// none came within the time-out.
double firstWindowMs(Display *display, QProcess &process, const Program &program)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);   // drop what came before the start
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.args);
    if (!process.waitForStarted(10000))
        return -1;
    while (clock.elapsed() < 20000) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
                return clock.nsecsElapsed() / 1e6;
        }
        QThread::usleep(500);
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: bench_startup <rounds> <settle ms> <label> <program> [args...] [-- ...]\n");
        return 2;
    }
    const int rounds = args.at(1).toInt();
    const int settleMs = args.at(2).toInt();
    std::vector<Program> programs;
    for (int i = 3; i < args.size();) {
        Program p;
        p.label = args.at(i++);
        p.path = args.value(i++);
        while (i < args.size() && args.at(i) != u"--")
            p.args.append(args.at(i++));
        ++i;
        programs.push_back(p);
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display (run it under Xvfb)\n");
        return 1;
    }
    std::printf("%-16s %8s %12s %12s %10s %10s\n", "program", "rounds", "window ms", "worst ms", "RSS MiB", "worst MiB");
    for (const Program &p : programs) {
        std::vector<double> times;
        std::vector<double> memory;
        for (int r = 0; r < rounds; ++r) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.setStandardOutputFile(QProcess::nullDevice());
            const double ms = firstWindowMs(display, process, p);
            QThread::msleep(settleMs);
            const double rss = residentMB(process.processId());
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
            if (ms < 0) {
                std::fprintf(stderr, "%s: no window within 20 s\n", qPrintable(p.label));
                continue;
            }
            times.push_back(ms);
            memory.push_back(rss);
        }
        std::printf("%-16s %8zu %12.1f %12.1f %10.1f %10.1f\n", qPrintable(p.label), times.size(), median(times),
                    times.empty() ? -1 : *std::max_element(times.begin(), times.end()), median(memory),
                    memory.empty() ? -1 : *std::max_element(memory.begin(), memory.end()));
    }
    XCloseDisplay(display);
    return 0;
}
