#pragma once

#include <QList>

class QPainter;
class QRect;
class TEditorControl;
class TOlvarinPrintingSystem;

// Prints the text of an SQL editor over pages through the editor control's
// own range formatting: Setup measures the pages (their start positions give
// the page count), DrawPage draws any one of them.
//
// The editor and the printing system are not owned and must outlive the
// printer's use; the text must not change between Setup and DrawPage. While
// measuring or drawing, the editor's margins show line numbers only (or
// nothing) and are put back afterwards. Pages are measured and drawn on the
// resolution of the canvas given (the printing system's page pictures): page
// breaks agree when Setup and DrawPage get canvases of one kind.
// UI thread only.
class TOzSynEditPrinter
{
public:
    bool PrintLineNumbers = false;
    bool PrintPlainText = false;   // black on white instead of the text's colours

    // Measures the pages of the editor's text (of the lines of its selection
    // when the printing system's PrtDlgPrintSelection is set) between the
    // printing system's margins and sets its NumPages (at least 1).
    void Setup(TEditorControl *AEditor, QPainter &Canvas, TOlvarinPrintingSystem &APrintingSystem);
    // Draws page `PageNumber` (1-based) in physical-page pixels; nothing for
    // a page outside 1..NumPages.
    void DrawPage(QPainter &Canvas, int PageNumber);

    int NumPages() const { return int(FPageStarts.size()); }
    // Byte positions in the editor where each page begins, and where the
    // printed range ends.
    const QList<long> &PageStarts() const { return FPageStarts; }
    long RangeEnd() const { return FEnd; }

private:
    // Runs `format` with the print settings on the editor and puts its own back.
    template <typename F>
    void withPrintSettings(F format);
    long formatRange(QPainter &canvas, bool draw, long from);

    TEditorControl *FEditor = nullptr;
    TOlvarinPrintingSystem *BPS = nullptr;
    QList<long> FPageStarts;
    long FEnd = 0;
};
