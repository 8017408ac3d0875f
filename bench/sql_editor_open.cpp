// Opens a large SQL script in the SQL editor and highlights it.
//   bench_sql_editor_open [size in MB (50)] [file]
// Prints the time to load the file, to the first paint, to highlight the whole
// text, to restyle after typing at the top, and the bracket check's cost on a
// caret move with an unmatched "(" at the top.

#include "BenchSupport.h"

#include "core/io/EncodingMngr.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void appendLine(QByteArray &out, std::mt19937 &rng)
{
    static const char *const lines[] = {
        "select e.empno, e.ename, nvl(e.comm, 0) as comm, d.dname\n",
        "  from emp e join dept d on d.deptno = e.deptno -- employees with their department\n",
        " where e.hiredate > to_date('2024-01-01', 'yyyy-mm-dd') and e.sal between 1000 and 5000;\n",
        "/* a block comment\n   over two lines */\n",
        "insert into notes (id, txt) values (:id, q'[It's a note (with brackets)]');\n",
        "update \"Mixed Case\" set v = v * 1.5 where k in (1, 2, 3);\n",
        "-- Größe, prix, 価格 😀\n",
        "begin dbms_output.put_line('done'); exception when no_data_found then null; end;\n",
    };
    out.append(lines[rng() % (sizeof lines / sizeof *lines)]);
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    const auto input = BenchSupport::inputFileFromArgs(argc, argv, 50, "sql_editor", "sql");
    BenchSupport::ensureGeneratedFile(input, appendLine);

    TEditorControl editor;
    SetupScriptEditor(editor);
    AssignSQLHighlighter(editor);
    SetEditorGutter(editor, true, true, true);
    editor.resize(1280, 800);
    PaintWatch watch;
    editor.viewport()->installEventFilter(&watch);

    QElapsedTimer total;
    total.start();
    QFile file(input.path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(input.path));
        return 1;
    }
    LoadEditorFromStream(editor, file, TEncoding::UTF8NoBOM());
    const double loaded = ms(total);
    editor.show();
    while (!watch.painted)
        QApplication::processEvents();
    const double firstPaint = ms(total);

    QElapsedTimer t;
    t.start();
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
    const double fullStyle = ms(t);

    std::printf("SQL editor, %lld MB script, %d lines, platform %s\n", input.megabytes,
                editor.LineCount(), qPrintable(QApplication::platformName()));
    std::printf("  load into editor        %9.1f ms\n", loaded);
    std::printf("  first paint (from open) %9.1f ms\n", firstPaint);
    std::printf("  full highlighting       %9.1f ms\n", fullStyle);

    // Typing at the top restyles from the changed line only as far as shown.
    std::vector<double> keys;
    std::vector<double> edits;
    for (int i = 0; i < 21; ++i) {
        t.restart();
        editor.SetCaretXY({1, 1});
        editor.SetSelText("x");
        edits.push_back(ms(t));
        editor.repaint();
        keys.push_back(ms(t));
    }
    std::printf("  first keystroke at top  %9.1f ms (edit alone %.1f ms)\n", keys[0], edits[0]);
    keys.erase(keys.begin());
    edits.erase(edits.begin());
    std::sort(keys.begin(), keys.end());
    std::sort(edits.begin(), edits.end());
    std::printf("  next keystrokes at top  %9.1f ms median, %.1f ms worst (edit alone %.1f ms median)\n",
                keys[keys.size() / 2], keys.back(), edits[edits.size() / 2]);

    editor.SetCaretXY({1, 1});
    editor.SetSelText("(");
    editor.SetCaretXY({2, 1});
    t.restart();
    HighlightMatchingBrackets(editor, 100);
    std::printf("  unmatched \"(\" check     %9.1f ms (limit 100 ms)\n", ms(t));
    std::printf("  peak memory             %9.1f MB\n", BenchSupport::peakRssMB());
    return 0;
}
