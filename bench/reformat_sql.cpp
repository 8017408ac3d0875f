// Reformats a script of many statements in a query tab, each statement in
// place and one undo step each, as the tab's Reformat SQL command does.
//   bench_reformat_sql [statements (5000)]
// Prints the time of the reformat, of a second reformat of the formatted
// text, of undoing every step, and the memory the process holds after each.

#include "BenchSupport.h"

#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

QString script(int statements)
{
    static const char *const forms[] = {
        "select e.empno, e.ename, nvl(e.comm, 0) as comm, d.dname from emp e join dept d on d.deptno = e.deptno "
        "where e.hiredate > date '2024-01-01' and e.sal between 1000 and 5000 order by e.ename;",
        "insert into notes (id, txt, created) values (%1, 'note %1 with ''quotes''', current_timestamp);",
        "update emp set sal = sal * 1.05, comm = case when comm is null then 0 else comm end where deptno in (10, 20, %1);",
        "delete from audit_log where logged_at < current_date - %1 and kind not in ('keep', 'hold');",
        "select deptno, count(*) as n, avg(sal) from emp group by deptno having count(*) > %1;",
    };
    std::mt19937 rng(20240601);
    QString text;
    for (int i = 0; i < statements; ++i) {
        text += QString::fromLatin1(forms[rng() % (sizeof forms / sizeof *forms)]).replace(QStringLiteral("%1"), QString::number(i));
        text += QStringLiteral("\r\n");
        if (i % 7 == 0)
            text += QStringLiteral("-- section %1\r\n").arg(i);
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int statements = argc > 1 ? std::atoi(argv[1]) : 5000;

    TTabForm tab(nullptr);
    tab.resize(1000, 700);
    tab.TabInitialize();
    const QString text = script(statements);
    tab.ScriptText->LoadFromText(text);
    std::printf("%d statements, %lld characters, %d lines; peak RSS %.1f MB\n", statements,
                (long long)text.size(), tab.ScriptText->LineCount(), BenchSupport::peakRssMB());

    QElapsedTimer t;
    t.start();
    tab.ReformatSQL();
    const qint64 first = t.elapsed();
    std::printf("  reformat:                 %6lld ms, %d lines after; peak RSS %.1f MB\n", (long long)first,
                tab.ScriptText->LineCount(), BenchSupport::peakRssMB());

    const QString formatted = tab.ScriptText->Text();
    t.restart();
    tab.ReformatSQL();
    std::printf("  reformat of the result:   %6lld ms, %s; peak RSS %.1f MB\n", (long long)t.elapsed(),
                tab.ScriptText->Text() == formatted ? "unchanged" : "changed again", BenchSupport::peakRssMB());

    t.restart();
    int steps = 0;
    while (tab.ScriptText->isUndoAvailable() && steps < 10 * statements + 10) {
        tab.ScriptText->ExecuteCommand(ecUndo);
        ++steps;
    }
    std::printf("  undo of every step:       %6lld ms, %d steps, %s; peak RSS %.1f MB\n", (long long)t.elapsed(),
                steps, tab.ScriptText->Text() == text ? "original text back" : "text differs!",
                BenchSupport::peakRssMB());
    return 0;
}
