/*
 * Prints a real editor to a PDF and reads the words back to see which lines reached which page.
 * EditorPrinting hooks the printer into the printing system: Setup lays out the text before
 * drawing and sets NumPages, then DrawPage paints each page. Every source line carries a unique
 * word such as L0101, so the tests can compare sets of words to find lines that are lost, repeated
 * or not wanted. The last test calls Setup and DrawPage directly, without a print run.
 */
#include "printout/SynEditPrinter.h"

#include "sql/editor/EditorControl.h"
#include "tests/printout/PrintoutSupport.h"

#include <QPainter>
#include <QPicture>
#include <QSet>

namespace {

// An editor of 300 numbered lines, printed through the printing system.
struct EditorPrinting : PdfPrinting
{
    TEditorControl editor;
    TOzSynEditPrinter printer;
    QList<int> measured;  // NumPages after each layout

    EditorPrinting()
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSize(10);
        editor.SetEditorFont(font);
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << QStringLiteral("select L%1 from t;").arg(i, 4, 10, QLatin1Char('0'));
        editor.SetText(lines.join(QStringLiteral("\n")));
        // The callbacks capture this, so the fixture must stay where it was built. NumPages is
        // read after Setup, because Setup is what updates it.
        ps.OnBeforeDrawing = [this](TOlvarinPrintingSystem &s, QPainter &canvas, bool) {
            printer.Setup(&editor, canvas, s);
            measured << s.NumPages;
        };
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &, QPainter &canvas, int page, bool) {
            printer.DrawPage(canvas, page);
        };
    }

    // The numbered words of the printed file, page by page.
    QList<QSet<QString>> printedLines()
    {
        QList<QSet<QString>> result;
        for (const QList<PdfWord> &page : pdfWords(pdf)) {
            QSet<QString> words;
            for (const PdfWord &w : page) {
                // Only the numbered word starts with a capital L; the rest of each line is lower
                // case, and printed line numbers are digits.
                if (w.text.startsWith(QLatin1Char('L')))
                    words << w.text;
            }
            result << words;
        }
        return result;
    }
};

QSet<QString> numbered(int from, int to)
{
    QSet<QString> set;
    for (int i = from; i <= to; ++i)
        set << QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
    return set;
}

} // namespace

TEST(SynEditPrinter, SelectionPrintsOnlyTheSelectionOnTheMeasuredPages)
{
    EditorPrinting f;
    f.editor.SetSelection(TBufferCoord{1, 101}, TBufferCoord{1, 221});  // lines 101..220
    // This replaces the dialog answer set by the base constructor and has to come before Print,
    // which asks for it.
    f.answer(true);
    f.ps.Print();
    // Layout runs twice: once for the whole text, then again when the dialog has chosen the
    // selection. The second count must match the pages in the PDF.
    ASSERT_EQ(f.measured.size(), 2);
    const int pages = f.measured.last();
    EXPECT_GE(pages, 2);
    EXPECT_GT(f.measured.first(), pages);  // the whole text, before the choice
    const QList<QSet<QString>> printed = f.printedLines();
    ASSERT_EQ(printed.size(), pages);
    QSet<QString> all;
    for (const QSet<QString> &page : printed) {
        EXPECT_FALSE(page.isEmpty());
        // The overlap is checked before the page is merged into all; afterwards every page would
        // intersect it.
        EXPECT_FALSE(all.intersects(page)) << "a line printed twice";
        all |= page;
    }
    EXPECT_TRUE(all == numbered(101, 220))
        << "extra: " << QStringList((all - numbered(101, 220)).values()).join(' ').toStdString()
        << " missing: " << QStringList((numbered(101, 220) - all).values()).join(' ').toStdString();
}

TEST(SynEditPrinter, WholeTextWithoutTheSelectionChoice)
{
    EditorPrinting f;
    // A selection exists, but the dialog answer is still the base constructor's false, so all 300
    // lines must be printed.
    f.editor.SetSelection(TBufferCoord{1, 101}, TBufferCoord{1, 221});
    f.printer.PrintLineNumbers = true;
    f.printer.PrintPlainText = true;
    // Margin widths are noted before printing, since a layout with line numbers could alter the
    // editor's own view.
    QList<long> margins;
    for (int m = 0; m < 5; ++m)
        margins << f.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m);
    f.ps.Print();
    const QList<QSet<QString>> printed = f.printedLines();
    ASSERT_EQ(printed.size(), f.measured.last());
    QSet<QString> all;
    for (const QSet<QString> &page : printed)
        all |= page;
    EXPECT_TRUE(all == numbered(1, 300)) << "missing: "
                                         << QStringList((numbered(1, 300) - all).values()).join(' ').toStdString();
    // The editor's own margins are as they were.
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(f.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m), margins[m]) << m;
}

TEST(SynEditPrinter, PageOutsideTheRangeDrawsNothingAndEmptyTextIsOnePage)
{
    EditorPrinting f;
    f.editor.SetText(QString());
    QPicture scratch;
    QPainter canvas(&scratch);
    f.printer.Setup(&f.editor, canvas, f.ps);
    EXPECT_EQ(f.ps.NumPages, 1);
    QPicture page, empty;
    {
        QPainter p(&page);
        f.printer.DrawPage(p, 2);
        f.printer.DrawPage(p, 0);
    }
    {
        // A painter that draws nothing gives the size to compare with, so the test need not assume
        // that an unused recording has size zero. Each painter sits in its own block so that its
        // recording is finished before the sizes are read.
        QPainter p(&empty);
    }
    EXPECT_EQ(page.size(), empty.size());
}
