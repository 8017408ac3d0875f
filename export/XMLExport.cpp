#include "export/XMLExport.h"

#include "core/io/EncodingMngr.h"
#include "grid/DataGridInterface.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The registered character set name of a Windows code page.
QString CodePageCharsetName(int codePage)
{
    switch (codePage) {
    case 932: return QStringLiteral("Shift_JIS");
    case 936: return QStringLiteral("GBK");
    case 949: return QStringLiteral("EUC-KR");
    case 950: return QStringLiteral("Big5");
    case 20866: return QStringLiteral("KOI8-R");
    case 21866: return QStringLiteral("KOI8-U");
    default: break;
    }
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return QStringLiteral("windows-%1").arg(codePage);
    if (codePage >= 28591 && codePage <= 28606)
        return QStringLiteral("ISO-8859-%1").arg(codePage - 28590);
    if (codePage == 437 || codePage == 850 || codePage == 852 || codePage == 855 || codePage == 857
        || (codePage >= 860 && codePage <= 866) || codePage == 869)
        return QStringLiteral("IBM%1").arg(codePage);
    return QStringLiteral("cp%1").arg(codePage);
}

QString DeclarationEncoding(const TEncoding *encoding)
{
    switch (encoding->kind()) {
    case TEncoding::Kind::UTF8NoBOM:
    case TEncoding::Kind::UTF8: return QStringLiteral("UTF-8");
    case TEncoding::Kind::UTF16LE: return QStringLiteral("UTF-16LE");
    case TEncoding::Kind::UTF16BE: return QStringLiteral("UTF-16BE");
    case TEncoding::Kind::CodePage: return CodePageCharsetName(encoding->codePage());
    case TEncoding::Kind::ANSI: break;
    }
    // The bytes written are Windows-1252; naming ISO-8859-1 would make
    // readers take the euro sign or curly quotes for control characters.
    return QStringLiteral("windows-1252");
}

} // namespace

QString XMLElementName(const QString &heading)
{
    return QString(heading).replace(u' ', u'_');
}

QString XMLValueText(const QString &value)
{
    if (!value.contains(u'&') && !value.contains(u'<') && !value.contains(u'>'))
        return value;
    return QStringLiteral("<![CDATA[") + QString(value).replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"))
        + QStringLiteral("]]>");
}

TXMLExport::TXMLExport() = default;

void TXMLExport::Execute(const QString &Filename, const QString &RowSetName)
{
    WriteFile(Filename, [&] {
        const std::vector<int> cols = ExportColumns();
        WriteText(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>").arg(DeclarationEncoding(Encoding)) + CRLF);
        WriteText(QStringLiteral("<ROWSET name=\"%1\">").arg(RowSetName) + CRLF);
        QStringList names;
        names.reserve(qsizetype(cols.size()));
        for (const int col : cols)
            names.append(XMLElementName(Grid()->GetHeading(col)));
        QStringList values;
        values.reserve(qsizetype(cols.size()));
        QString line;
        ForEachExportRow([&](int row) {
            values.clear();
            line = QStringLiteral("<ROW>");
            for (qsizetype i = 0; i < names.size(); ++i) {
                values.append(CellText(cols[size_t(i)], row));
                line += u'<' + names[i] + u'>' + XMLValueText(values.back()) + QStringLiteral("</") + names[i] + u'>';
            }
            line += QStringLiteral("</ROW>") + CRLF;
            WriteCellsText(line, {{0, &cols, &names}, {row, &cols, &values}});
        });
        WriteText(QStringLiteral("</ROWSET>") + CRLF);
    });
}
