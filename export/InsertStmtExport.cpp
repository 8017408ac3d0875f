/*
 * Builds one INSERT statement per exported row as a single string and hands it to WriteCellsText.
 * The keywords and the part up to the opening bracket of the values are prepared once, before the
 * rows. Each value then passes a chain of tests (null, bytes, non-finite double, Boolean), and
 * what is left is written as text, quoted or not. Without rows the file holds at most the
 * encoding's preamble.
 */
#include "export/InsertStmtExport.h"

#include "core/format/FormatSettings.h"
#include "grid/DataGridInterface.h"

#include <cmath>

TInsertStmtExport::TInsertStmtExport() = default;

void TInsertStmtExport::Execute(const QString &Filename, const QString &TableName)
{
    QString nullWord = UseDefaultForNullFields ? QStringLiteral("default") : QStringLiteral("null");
    if (UppercaseKeywords)
        nullWord = nullWord.toUpper();
    const QString trueWord = UppercaseKeywords ? QStringLiteral("TRUE") : QStringLiteral("true");
    const QString falseWord = UppercaseKeywords ? QStringLiteral("FALSE") : QStringLiteral("false");
    const QString insertInto = UppercaseKeywords ? QStringLiteral("INSERT INTO ") : QStringLiteral("insert into ");
    const QString values = UppercaseKeywords ? QStringLiteral(") VALUES (") : QStringLiteral(") values (");
    const bool commaDecimal = FormatSettings().DecimalSeparator == u',';

    WriteFile(Filename, [&] {
        const std::vector<int> cols = ExportColumns();
        QStringList names;
        std::vector<bool> numberCol;
        for (const int col : cols) {
            const QString name = Grid()->GetFieldName(col);
            names.append(QuoteColumnName ? QuoteColumnName(name) : name);
            numberCol.push_back(Grid()->GetColDataType(col) == idtNumber);
        }
        // The part before the values is the same on every line.
        const QString head = insertInto + (QuoteTableName ? QuoteTableName(TableName) : TableName) + QStringLiteral(" (") + names.join(u',') + values;
        QStringList texts;
        texts.reserve(qsizetype(cols.size()));
        QString line;
        ForEachExportRow([&](int row) {
            texts.clear();
            line = head;
            for (size_t i = 0; i < cols.size(); ++i) {
                bool doQuoting = true;
                const QVariant value = Grid()->GetInsertStmtText(cols[i], row, doQuoting);
                const bool bytes = value.typeId() == QMetaType::QByteArray;
                // Added before the branches below, even for null, so that texts stays parallel to
                // cols when an encoding error has to be traced. Bytes 0A FF are kept as "0AFF".
                texts.append(value.isNull() ? QString()
                             : bytes        ? QString::fromLatin1(value.toByteArray().toHex().toUpper())
                                            : value.toString());
                if (i > 0)
                    line += u',';
                // Null is tested before the types, because a null variant can still carry the type
                // of bytes, a double or a Boolean and would otherwise be written as an empty or
                // zero value.
                if (value.isNull()) {
                    line += nullWord;
                    continue;
                }
                if (bytes) {
                    line += BinaryLiteral ? BinaryLiteral(value.toByteArray())
                                          : QStringLiteral("X'") + texts.back() + u'\'';
                    continue;
                }
                if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble())) {
                    const double number = value.toDouble();
                    line += NonFiniteLiteral ? NonFiniteLiteral(number)
                            : std::isnan(number) ? QStringLiteral("'nan'")
                            : number > 0         ? QStringLiteral("'inf'")
                                                 : QStringLiteral("'-inf'");
                    continue;
                }
                if (value.typeId() == QMetaType::Bool) {
                    line += value.toBool() ? trueWord : falseWord;
                    continue;
                }
                QString text = texts.back();
                // Only number columns are touched, so "1234,5" becomes 1234.5 while a comma in a
                // text column stays. The change is made to a copy; texts keeps the grid's own
                // form.
                if (numberCol[i] && commaDecimal) {
                    const qsizetype comma = text.indexOf(u',');
                    if (comma >= 0)
                        text[comma] = u'.';
                }
                if (doQuoting) {
                    // With BackslashEscapes, C:\it's is written as 'C:\\it''s'; without it the
                    // backslash stays single and only the quote is doubled.
                    if (BackslashEscapes)
                        text.replace(u'\\', QStringLiteral("\\\\"));
                    line += u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
                }
                else
                    line += text;
            }
            line += QStringLiteral(");\r\n");
            // The names are searched before the values, so a column name that cannot be encoded is
            // reported as row 0, on the first exported row.
            WriteCellsText(line, {{0, &cols, &names}, {row, &cols, &texts}});
        });
    });
}
