#include "export/DelimExport.h"

#include "grid/DataGridInterface.h"

TDelimExport::TDelimExport() = default;

void TDelimExport::Execute(const QString &Filename)
{
    WriteFile(Filename, [this] {
        const std::vector<int> cols = ExportColumns();
        QStringList values;
        values.reserve(qsizetype(cols.size()));
        if (ExportHeaders) {
            for (const int col : cols)
                values.append(Grid()->GetHeading(col));
            WriteCellsText(BuildDelimitedLine(values) + RecordDelimiter, {{0, &cols, &values}});
        }
        ForEachExportRow([&](int row) {
            values.clear();
            for (const int col : cols)
                values.append(CellText(col, row));
            WriteCellsText(BuildDelimitedLine(values) + RecordDelimiter, {{row, &cols, &values}});
        });
    });
}

QString TDelimExport::BuildDelimitedLine(const QStringList &values) const
{
    const bool qualify = !FieldQualifier.isNull();
    const QString qualifier = qualify ? QString(FieldQualifier) : QString();
    const QString doubled = qualifier + qualifier;
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString &value = values[i];
        if (i > 0)
            line += FieldDelimiter;
        const bool enclose = qualify
            && (AlwaysQualify || (!FieldDelimiter.isEmpty() && value.contains(FieldDelimiter))
                || value.contains(FieldQualifier)
                || (!RecordDelimiter.isEmpty() && value.contains(RecordDelimiter))
                || (i == 0 && value.size() >= 2 && value[0].toUpper() == u'I' && value[1].toUpper() == u'D'));
        if (enclose) {
            line += FieldQualifier;
            line += QString(value).replace(FieldQualifier, doubled);
            line += FieldQualifier;
        } else {
            line += value;
        }
    }
    return line;
}

TCSVExport::TCSVExport()
{
    FieldDelimiter = QStringLiteral(",");
    RecordDelimiter = QStringLiteral("\r\n");
    FieldQualifier = u'"';
    AlwaysQualify = false;
}

void TCSVExport::SetUseSemicolon(bool useSemicolon)
{
    FUseSemicolon = useSemicolon;
    FieldDelimiter = useSemicolon ? QStringLiteral(";") : QStringLiteral(",");
}
