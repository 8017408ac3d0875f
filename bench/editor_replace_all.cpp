// Replaces all hits of a plain and of a regular-expression pattern in a large
// SQL script in the editor.
//   bench_editor_replace_all [size in MB (10)] [file]
// Prints the replace-all result line of each run as the find dialog shows it,
// and the time its undo takes.

#include "BenchSupport.h"

#include "core/io/EncodingMngr.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/EditorSearch.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

class ResultLine : public IFindResultsView
{
public:
    bool ShowsResults() const override { return true; }
    void SetResultsText(const QString &Text) override { last = Text; }
    bool CancelRequested() const override { return false; }
    void SetRunning(bool) override {}
    QString last;
};

void appendLine(QByteArray &out, std::mt19937 &rng)
{
    static const char *const lines[] = {
        "select e.empno, e.ename, nvl(e.comm, 0) as comm, d.dname\n",
        "  from emp e join dept d on d.deptno = e.deptno -- employees with their department\n",
        " where e.hiredate > to_date('2024-01-01', 'yyyy-mm-dd') and e.sal between 1000 and 5000;\n",
        "insert into notes (id, txt) values (:id, q'[It's a note (with brackets)]');\n",
        "update emp set sal = sal * 1.05 where deptno in (10, 20, 30);\n",
        "-- Größe, prix, 価格 😀\n",
    };
    out.append(lines[rng() % (sizeof lines / sizeof *lines)]);
}

void run(TEditorControl &editor, const QString &text, const char *what, const QString &search,
         const QString &replacement, TFindUserChoices choices)
{
    editor.LoadFromText(text);
    ResultLine results;
    ReplaceAllInEditor(editor, &results, search, replacement, choices + frucWrap + frucDown);
    std::printf("  %-28s %s\n", what, qPrintable(results.last));
    QElapsedTimer undo;
    undo.start();
    editor.ExecuteCommand(ecUndo);
    const qint64 undoMs = undo.elapsed();
    std::printf("  %-28s %lld ms%s\n", "  its undo (one step)", (long long)undoMs,
                editor.Text() == text ? "" : " (text differs!)");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const auto input = BenchSupport::inputFileFromArgs(argc, argv, 10, "replace_all", "sql");
    BenchSupport::ensureGeneratedFile(input, appendLine);
    QFile file(input.path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input.path));
        return 1;
    }
    const QString text = TEncoding::UTF8NoBOM()->decode(file.readAll());

    TEditorControl editor;
    SetupScriptEditor(editor);
    AssignSQLHighlighter(editor);
    editor.resize(1280, 800);
    editor.show();
    QApplication::processEvents();

    std::printf("replace all in the editor, %lld MB script\n", input.megabytes);
    run(editor, text, "plain \"emp\"", "emp", "employee", {frucWholeWordOnly});
    run(editor, text, "regex \"\\bdept(no)?\\b\"", "\\bdept(no)?\\b", "department$1", {frucRegEx});
    std::printf("  peak memory %.1f MB\n", BenchSupport::peakRssMB());
    return 0;
}
