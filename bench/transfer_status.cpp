// The import/export window's status memo under a flood of feedback: a worker
// thread posts N information lines as an import task (one reporting every
// record) and the window takes them in; the figure is the time until the last
// line shows (or how many show after two minutes). For comparison, the same lines appended to a memo one call
// each.
//
//   bench_transfer_status [lines]                (default 200000)
//   BENCH_TRACE=1 prints the lines shown once a second.
#include "core/app/AppManager.h"
#include "transfer/TranvexMngr.h"
#include "transfer/gui/ImportPageFrame.h"
#include "transfer/gui/MainFrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString lineText(int i)
{
    return QStringLiteral("  Import Error at record %1 (line %1): Could not convert data. Make sure it is "
                          "compatible with the column type.")
        .arg(i);
}

void report(const char *label, qint64 nsecs, int lines)
{
    const double ms = nsecs / 1e6;
    std::printf("%-40s %10.1f ms   %10.0f lines/s\n", label, ms, ms > 0 ? lines / (ms / 1000.0) : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir temp;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.path()));
    qputenv("OLVARIN_HKCU", QFile::encodeName(temp.path() + QStringLiteral("/hkcu.db")));
    qputenv("OLVARIN_HKLM", QFile::encodeName(temp.path() + QStringLiteral("/hklm.db")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    TAppRequiredParams params;
    params.FAppType = batVuntal;
    params.FAppName = QStringLiteral("Skarvel2");
    params.FAppDisplayName = QStringLiteral("TranvexVuntal2");
    params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
    params.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
    SetAppManager(std::make_unique<TOlvarinAppManager>(params));

    std::printf("%d status lines\n", lines);
    {
        TMainForm form;
        form.resize(900, 620);
        form.show();
        form.PageControl()->setCurrentWidget(form.ImportPage());
        QPlainTextEdit *status = form.ImportFrame()->ImportStatus;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QThread> worker(QThread::create([&form, lines] {
            for (int i = 1; i <= lines; ++i)
                QCoreApplication::postEvent(
                    &form, new Tranvex::TFeedbackEvent(std::make_unique<TFeedback>(fbInfo, lineText(i)),
                                                       Tranvex::kImportTaskName));
        }));
        worker->start();
        // Gives up after two minutes and says how far it got.
        qint64 next = 1000;
        while (status->blockCount() < lines && clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (getenv("BENCH_TRACE") && clock.elapsed() > next) {
                next += 1000;
                std::printf("  %lld ms: %d lines, worker %s\n", clock.elapsed(), status->blockCount(),
                            worker->isFinished() ? "done" : "posting");
            }
        }
        const int shown = status->blockCount();
        report("window, posted from a worker", clock.nsecsElapsed(), shown);
        if (shown < lines)
            std::printf("  only %d of %d lines shown when it gave up\n", shown, lines);
        worker->wait();
    }
    {
        QPlainTextEdit memo;
        memo.resize(860, 300);
        memo.show();
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= lines; ++i) {
            memo.appendPlainText(lineText(i));
            if (i % 1000 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        report("memo, one append per line", clock.nsecsElapsed(), lines);
    }
    SetAppManager(nullptr);
    return 0;
}
