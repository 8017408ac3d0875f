/*
 * Turns headings and cells into delimited lines and hands them to the file writing of the base
 * class. Execute passes a function to WriteFile that fixes the rule and the columns once, then
 * builds each line in shared buffers. BuildDelimitedLine uses the same joining code, so a single
 * line comes out as it would in a file.
 */
#include "export/DelimExport.h"

#include "core/io/DelimQualifyRule.h"
#include "grid/DataGridInterface.h"

TDelimExport::TDelimExport() = default;

void TDelimExport::Execute(const QString &Filename)
{
    WriteFile(Filename, [this] {
        // The rule is made from the delimiters as they are now, so set these properties before
        // calling Execute.
        const TDelimQualifyRule rule = QualifyRule();
        const std::vector<int> cols = ExportColumns();
        QStringList values;
        values.reserve(qsizetype(cols.size()));
        QString line;   // one buffer for every line
        const auto writeLine = [&](int row) {
            line.clear();
            AppendDelimitedLine(line, values, rule);
            line += RecordDelimiter;
            WriteCellsText(line, {{row, &cols, &values}});
        };
        if (ExportHeaders) {
            for (const int col : cols)
                values.append(Grid()->GetHeading(col));
            // Row 0 is the grid's heading row, so the headings go out under that number.
            writeLine(0);
        }
        ForEachExportRow([&](int row) {
            values.clear();
            for (const int col : cols)
                values.append(CellText(col, row));
            writeLine(row);
        });
    });
}

QString TDelimExport::BuildDelimitedLine(const QStringList &values) const
{
    QString line;
    AppendDelimitedLine(line, values, QualifyRule());
    return line;
}

TDelimQualifyRule TDelimExport::QualifyRule() const
{
    return TDelimQualifyRule(FieldDelimiter, FieldQualifier, RecordDelimiter);
}

void TDelimExport::AppendDelimitedLine(QString &line, const QStringList &values, const TDelimQualifyRule &rule) const
{
    const bool qualify = !FieldQualifier.isNull();
    const QString qualifier = qualify ? QString(FieldQualifier) : QString();
    const QString doubled = qualifier + qualifier;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString &value = values[i];
        if (i > 0)
            line += FieldDelimiter;
        // The rule is also told whether the value stands alone on its line. The "ID" test applies
        // to the first value of data lines as well as headings.
        const bool enclose = qualify
            && (AlwaysQualify || rule.NeedsQualifier(value, values.size() == 1)
                || (i == 0 && value.size() >= 2 && value[0].toUpper() == u'I' && value[1].toUpper() == u'D'));
        if (enclose) {
            line += FieldQualifier;
            // Works on a copy, leaving the caller's value intact: 5" pipe becomes "5"" pipe" once
            // enclosed.
            line += QString(value).replace(FieldQualifier, doubled);
            line += FieldQualifier;
        } else {
            line += value;
        }
    }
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
