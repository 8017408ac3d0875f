/*
 * Turns the exported grid cells into an HTML page inside the body passed to WriteFile, so an
 * exception at any point drops the unfinished page. The column list is read once and drives the
 * alignment rules, the headings and the cells, which keeps the three in step. Page markup goes out
 * through WriteText; table rows go through WriteCellsText, so that an encoding failure can be
 * traced to a cell.
 */
#include "export/HTMLExport.h"

#include "grid/DataGridInterface.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The default alignment has no word; Execute writes no vertical-align rule for it and so does not
// use the empty result.
QString VerticalAlignWord(THTMLVAlignOption alignment)
{
    switch (alignment) {
    case hvaoTop: return QStringLiteral("top");
    case hvaoMiddle: return QStringLiteral("middle");
    case hvaoBottom: return QStringLiteral("bottom");
    case hvaoDefault: break;
    }
    return QString();
}

QString TextAlignWord(TAlignment alignment)
{
    switch (alignment) {
    case taLeftJustify: return QStringLiteral("left");
    case taRightJustify: return QStringLiteral("right");
    case taCenter: return QStringLiteral("center");
    }
    return QString();
}

} // namespace

QString HTMLCellText(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp");
    QString out = text;
    // The ampersand must go first: replaced later, it would also hit the entities made here, and
    // "<" would end as "&amp;lt;". In this order, a<b & c becomes a&lt;b &amp; c.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

THTMLExport::THTMLExport() = default;

void THTMLExport::Execute(const QString &Filename)
{
    WriteFile(Filename, [this] {
        const std::vector<int> cols = ExportColumns();
        WriteText(QStringLiteral("<html>") + CRLF);
        if (!PageTitle.isEmpty() || !StyleSheetName.isEmpty() || UseGridAlignment
            || VerticalAlignment != hvaoDefault) {
            WriteText(QStringLiteral("<head>") + CRLF);
            if (!PageTitle.isEmpty())
                WriteText(QStringLiteral("<title>%1</title>").arg(PageTitle) + CRLF);
            if (!StyleSheetName.isEmpty())
                WriteText(QStringLiteral("<LINK HREF=\"%1\" REL=\"stylesheet\" TYPE=\"text/css\">").arg(StyleSheetName)
                          + CRLF);
            if (VerticalAlignment != hvaoDefault || UseGridAlignment) {
                // Without a class name ". td" would be a selector browsers
                // drop: the rules then select the cells of the page's table.
                const QString cells = TableClassName.isEmpty() ? QStringLiteral("td")
                                                               : QStringLiteral(".%1 td").arg(TableClassName);
                WriteText(QStringLiteral("<style>") + CRLF);
                if (VerticalAlignment != hvaoDefault)
                    WriteText(QStringLiteral("%1 {vertical-align:%2}").arg(cells, VerticalAlignWord(VerticalAlignment))
                              + CRLF);
                if (UseGridAlignment) {
                    // nth-child counts the cells of a table row from 1, not grid columns:
                    // exporting columns 2 and 5 gives rules for children 1 and 2, with the
                    // alignments of 2 and 5.
                    int n = 0;
                    for (const int col : cols)
                        WriteText(QStringLiteral("%1:nth-child(%2) {text-align:%3}")
                                      .arg(cells, QString::number(++n), TextAlignWord(Grid()->GetColAlignment(col)))
                                  + CRLF);
                }
                WriteText(QStringLiteral("</style>") + CRLF);
            }
            WriteText(QStringLiteral("</head>") + CRLF);
        }
        WriteText(QStringLiteral("<body>") + CRLF);
        // Both places are filled in one arg call, so a "%2" inside the class name stays as typed.
        // With class DataTable and a border the tag is <table class="DataTable" border="1">.
        WriteText(QStringLiteral("<table %1 %2>")
                      .arg(TableClassName.isEmpty() ? QString() : QStringLiteral("class=\"%1\"").arg(TableClassName),
                           TableBorder ? QStringLiteral("border=\"1\"") : QString())
                  + CRLF);

        // One row is built whole and encoded once.
        QStringList texts;
        texts.reserve(qsizetype(cols.size()));
        QString line;
        // Builds the row from whatever texts holds at the time of the call, so texts must be
        // filled in the order of cols first. The unescaped texts are also what WriteCellsText
        // searches when encoding fails, and row is the number it reports.
        const auto writeRow = [&](int row, const QString &cellTag) {
            line = QStringLiteral("<tr>") + CRLF;
            for (const QString &text : std::as_const(texts))
                line += u'<' + cellTag + u'>' + HTMLCellText(text) + QStringLiteral("</") + cellTag + u'>' + CRLF;
            line += QStringLiteral("</tr>") + CRLF;
            WriteCellsText(line, {{row, &cols, &texts}});
        };
        if (ExportHeaders) {
            for (const int col : cols)
                texts.append(Grid()->GetHeading(col));
            writeRow(0, QStringLiteral("th"));
        }
        ForEachExportRow([&](int row) {
            texts.clear();
            for (const int col : cols)
                texts.append(CellText(col, row));
            writeRow(row, QStringLiteral("td"));
        });

        WriteText(QStringLiteral("</table>") + CRLF);
        WriteText(QStringLiteral("</body>") + CRLF);
        WriteText(QStringLiteral("</html>") + CRLF);
    });
}
