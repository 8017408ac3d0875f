#pragma once

#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include "tests/support/TestEnvironment.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <memory>

#include <gtest/gtest.h>

class IOLGridInterface;

// A grid of `rows` generated cells "r<row>c<col>" with headings "Head<col>",
// columns of the widths given, in `font`. (Made in TextGrid.cpp: the grid's
// and the printing's headers do not go into one unit.)
std::shared_ptr<IOLGridInterface> makeTextGrid(int rows, const QList<int> &widths, const QFont &font);
QFont gridFont(IOLGridInterface &grid);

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
