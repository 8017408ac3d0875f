#pragma once

#include "grid/DataGridInterface.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

// A grid of generated cells "r<row>c<col>" with headings "Head<col>".
class TextGrid : public IOLGridInterface
{
public:
    int Rows = 0;
    QList<int> Widths;
    QFont Font{QStringLiteral("DejaVu Sans"), 10};
    int CellReads = 0;

    bool IsTransposed() override { return false; }
    QFont GetGridFont() override { return Font; }
    int GetRowCount() override { return Rows; }
    int GetDataRowCount() override { return Rows; }
    int GetColCount() override { return int(Widths.size()); }
    int GetColWidths(int col) override { return Widths.at(col - 1); }
    TAlignment GetColAlignment(int) override { return taLeftJustify; }
    QString GetHeading(int col) override { return QStringLiteral("Head%1").arg(col); }
    TAlignment GetHeadingAlignment(int) override { return taLeftJustify; }
    TOLInterfaceDataType GetColDataType(int) override { return idtString; }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool) override { return GetCellText(col, row); }
    QString GetCellText(int col, int row) override
    {
        ++CellReads;
        return QStringLiteral("r%1c%2").arg(row).arg(col);
    }
    QString GetFieldName(int col) override { return GetHeading(col); }
    QVariant GetInsertStmtText(int col, int row, bool &) override { return GetCellText(col, row); }
};

// A printing system over its own PDF printer on Letter paper at 600 pixels
// per inch, which prints every page without asking.
struct PdfPrinting
{
    TOlvarinPrinterInfo info;
    TOlvarinPrintingSystem ps{&info};
    QString folder = OLTest::makeTempDir();
    QString pdf = folder + QStringLiteral("/out.pdf");

    PdfPrinting()
    {
        QPrinter &printer = info.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setOutputFileName(pdf);
        info.Setup();
        ps.PrintHeader = false;
        ps.PrintFooter = false;
        answer(false);
    }

    void answer(bool selection)
    {
        ps.PrintDialog = [selection](QPrinter &, const TPrintDialogRequest &) {
            TPrintDialogAnswer a;
            a.Accepted = true;
            a.Selection = selection;
            return a;
        };
    }
};

// The words of each page of a PDF (pdftotext -bbox), in points.
struct PdfWord
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

inline QList<QList<PdfWord>> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext did not finish";
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<PdfWord>> pages;
    static const QRegularExpression wordRx(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    const QStringList chunks = html.split(QStringLiteral("</page>"));
    for (const QString &chunk : chunks) {
        if (!chunk.contains(QStringLiteral("<page ")))
            continue;
        QList<PdfWord> words;
        for (auto it = wordRx.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            words << PdfWord{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble()};
        }
        pages << words;
    }
    return pages;
}

inline const PdfWord *findWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// Page `page` (1-based) of a PDF as a grey image at `dpi` (pdftoppm).
inline QImage pdfPageImage(const QString &pdf, int page, int dpi)
{
    const QString base = pdf + QStringLiteral(".page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
                                         QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                         pdf, base});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftoppm did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

inline bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}
