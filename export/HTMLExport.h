#pragma once

#include "export/ExportTypes.h"
#include "export/FileExport.h"

#include <QString>

// Writes the exported cells as an HTML page with one table; every line ends
// with CR LF.
//
// A head is written only when there is a title, a style sheet, grid alignment
// or a vertical alignment other than the default; it holds the title, a LINK
// to the style sheet and a style block with the vertical alignment of the
// table's cells and (UseGridAlignment) one text-align rule per exported
// column, numbered in export order; the rules select the cells of the
// table's class, or every cell when there is no class name. The table tag is "<table %s %s>" with the
// class and border attributes or nothing in their places. Headings (with
// ExportHeaders) and cells are escaped ("&", "<", ">", the double quote); an
// empty one is written as "&nbsp". The title, the style sheet name and the
// class name are the user's own markup and are written as they are.
class THTMLExport : public TFileExport
{
public:
    THTMLExport();

    bool UseGridAlignment = false;
    bool TableBorder = false;
    QString StyleSheetName;
    QString PageTitle;
    THTMLVAlignOption VerticalAlignment = hvaoDefault;
    QString TableClassName = QStringLiteral("DataTable");

    // Writes the whole file (see TFileExport for replacing and failures).
    void Execute(const QString &Filename);
};

// A heading or cell text as the page holds it: "&" first, then "<", ">" and
// the double quote escaped; the empty text becomes "&nbsp".
QString HTMLCellText(const QString &text);
