/*
 * Writes the result of one query to a delimited file and reports the outcome through the engine.
 * Run decodes the delimiters, opens the query, writes the file and sums up; an exception after the
 * delimiters are decoded passes through Fail and is then raised again. A record is built in one of
 * two ways, chosen once in WriteFile by FAsBytes: as UTF-16 text in FLine, encoded whole when the
 * line is complete, or as UTF-8 bytes in FBytes. The qualifier rule needs the decoded delimiters,
 * and the column types must be known before the first row is read.
 */
#include "transfer/ExportRun.h"

#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"
#include "db/access/ZConnection.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZValueConverter.h"
#include "transfer/DelimUtils.h"
#include "transfer/ExportText.h"
#include "transfer/RunErrors.h"
#include "transfer/TranvexOptions.h"

namespace Tranvex {

namespace {

constexpr int kExportBufferSize = 32768;
const QString kCrLf = QStringLiteral("\r\n");

QString EncodingText(const TEncoding *encoding)
{
    if (encoding->kind() == TEncoding::Kind::ANSI)
        return QStringLiteral("ANSI (Windows-1252)");
    return EncodingToName(encoding);
}

// Worded as the export writers word it; row 0 is the header row.
[[noreturn]] void RaiseUnencodable(int row, int column, QStringView ch, const TEncoding *encoding)
{
    // A character beyond U+FFFF comes as two code units and is joined here, so that D83D DE00 is
    // reported as U+1F600. A single unit stands for itself, padded to four digits: U+00E9.
    const char32_t code = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    const QString where = row > 0 ? QStringLiteral("Row %1, column %2").arg(row).arg(column)
                                  : QStringLiteral("Column name %1").arg(column);
    // One arg call fills all four places in a single pass, so a percent sign that is itself the
    // reported character is not taken for a place marker.
    throw EEncodingError(QStringLiteral("%1: the character \"%2\" (U+%3) cannot be written in %4. Choose a Unicode "
                                        "encoding.")
                             .arg(where, ch.toString(),
                                  QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'),
                                  EncodingText(encoding)));
}

QString HexText(QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(bytes.size() * 2, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the
        // digits. The high half goes first: 0x0A gives "0A".
        const auto b = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 0xF]);
    }
    return text;
}

} // namespace

// Engine, session and options are held by reference and must outlive this object.
TTranvex::TExportRun::TExportRun(TTranvex &engine, TZConnection &session, const TTranvexOptions &options)
    : FEngine(engine), FSession(session), FOptions(options)
{
    FQuery.name = QStringLiteral("zOlvarinDQz");
}

TTranvex::TExportRun::~TExportRun() = default;

bool TTranvex::TExportRun::Run()
{
    // This stays outside the try block: a delimiter that does not decode has already been
    // reported, and there is no open query or file for Fail to deal with.
    if (!DecodeDelimiters())
        return false;
    Begin();
    try {
        OpenQuery();
        // A cancel that came while the query was opening is caught before WriteFile creates its
        // writer. Report still runs, and Run returns true because the query did open.
        if (FEngine.IsCancelled())
            FCancelled = true;
        else
            WriteFile();
        Report();
    } catch (...) {
        // Fail reports and closes the query first; the bare throw then hands the same exception to
        // the caller.
        Fail(std::current_exception());
        throw;
    }
    FQuery.close();
    return FOpened;
}

// --- set-up ------------------------------------------------------------------

bool TTranvex::TExportRun::DecodeDelimiters()
{
    try {
        FEngine.RecDelimStr = DecodeDelimiter(FOptions.FRecordDelimiter);
        FEngine.FieldDelimStr = DecodeDelimiter(FOptions.FFieldDelimiter);
        FEngine.FieldQualifierChr = DecodeQualifier(FOptions.FFieldQualifier);
    } catch (const Exception &e) {
        FEngine.SendFeedback(QStringLiteral("Delimiter or qualifier conversion error: ") + e.message(), fbInfo);
        FEngine.SendFeedback(QStringLiteral("Job Aborted."), fbInfo);
        return false;
    }
    // A null character stands for "no qualifier". Values are then written bare, whatever they
    // contain, and FQualifier stays empty instead of holding one null character.
    FQualified = !FEngine.FieldQualifierChr.isNull();
    FQualifier = FQualified ? QString(FEngine.FieldQualifierChr) : QString();
    FDoubled = FQualifier + FQualifier;
    FRule.emplace(FEngine.FieldDelimStr, FEngine.FieldQualifierChr, FEngine.RecDelimStr);
    return true;
}

void TTranvex::TExportRun::Begin()
{
    FEngine.SendFeedback(QString(), fbInfo);
    FEngine.SendFeedback((FEngine.FSpecFile.isEmpty()
                              ? QStringLiteral("** Start Export **")
                              : QStringLiteral("** Start Export Spec File: %1 **").arg(FEngine.FSpecFile))
                             + kCrLf,
                         fbInfo);
    FEngine.SendFeedback(QStringLiteral("Exporting Records into file %1.").arg(FOptions.FExportFilename), fbInfo);
}

void TTranvex::TExportRun::OpenQuery()
{
    // The session is connected only when needed, and nothing here disconnects it afterwards.
    if (!FSession.connected())
        FSession.connect();
    FQuery.setConnection(&FSession);
    // Nothing gives the export query values: a colon in it is its own.
    FQuery.setParamCheck(false);
    // Rows come from the server one at a time, not as one whole result.
    FQuery.properties().setValue(QStringLiteral("Streaming"), QStringLiteral("True"));
    // Only one closing semicolon goes, and only when it is the last character after trimming:
    // "select 1; " becomes "select 1", while "select 1;;" keeps one.
    QString sql = FOptions.FExportSQL.trimmed();
    if (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    FQuery.setSQL(sql);
    // Started before the query opens, so the rate in Report includes the time the server takes to
    // answer.
    FTimer.start();
    try {
        FQuery.open();
    } catch (const Exception &e) {
        // Of all the errors in a run, only one from opening the query is put into FErrorMessage
        // here; Fail reports it as well.
        FEngine.FErrorMessage = e.message();
        throw;
    }
    FOpened = true;
    // A statement that ran without a result set leaves nothing to write.
    if (FQuery.fieldCount() == 0)
        throw Exception(QStringLiteral("The export query gives no result set to write."));
}

// --- the file ----------------------------------------------------------------

void TTranvex::TExportRun::WriteFile()
{
    // A name that gives no encoding means ANSI. The alternate code page counts only in the ANSI
    // case and only when positive: with UTF-8 chosen, a code page of 1250 changes nothing.
    FEncoding = EncodingFromName(FOptions.FExportFileEncoding);
    if (!FEncoding)
        FEncoding = TEncoding::ANSI();
    if (FEncoding->kind() == TEncoding::Kind::ANSI && FOptions.FAlternateCodepage > 0)
        FEncoding = TEncoding::CodePage(FOptions.FAlternateCodepage);
    // Encoded once for all records, and before the writer exists: a record delimiter that the
    // encoding cannot hold ends the run with no new file begun.
    FRecordEnd = FEncoding->encode(FEngine.RecDelimStr);
    // Values are written one at a time only where that gives the bytes of
    // the whole line: UTF-8, with delimiters of whole characters.
    FAsBytes = FEncoding->isUTF8() && FEngine.FieldDelimStr.isValidUtf16() && FEngine.RecDelimStr.isValidUtf16()
        && FEngine.FieldQualifierChr.unicode() < 0x80;
    FFieldDelimBytes = FEngine.FieldDelimStr.toUtf8();
    // One byte is enough because the byte path is taken only for a qualifier below 0x80. On the
    // text path this value is not used.
    FQualifierByte = char(FEngine.FieldQualifierChr.unicode());

    // A new file that replaces the target only once it is complete.
    TOLBufferedWriter writer(FOptions.FExportFilename, false, kExportBufferSize);
    // The byte-order mark, where the encoding has one, must come before any text.
    writer.Write(FEncoding->preamble());
    FSpans.reserve(size_t(FQuery.fieldCount()));
    if (FOptions.FExportFileHeader.compare(QLatin1String("ColumnNames"), Qt::CaseInsensitive) == 0
        || FOptions.FExportFileHeader.compare(QLatin1String("FieldNames"), Qt::CaseInsensitive) == 0)
        WriteHeader(writer);
    WriteRows(writer);
    // A cancelled export leaves the target as it was: the new file goes
    // with the writer.
    if (!FCancelled)
        writer.Close();
}

// Column names pass through the same quoting as values. The columns == 1 flag tells the rule that
// the name is the whole record, where an empty unquoted text would make a blank line, which
// TDelimRecordReader skips.
void TTranvex::TExportRun::WriteHeader(TOLBufferedWriter &writer)
{
    const int columns = FQuery.fieldCount();
    for (int c = 0; c < columns; ++c) {
        const QString name = FQuery.field(c).fieldName();
        if (FAsBytes) {
            FValue = name.toUtf8();
            AddBytes(FValue, columns == 1);
        } else {
            AddValue(name, FQualified && (FOptions.FQualifyAllFields || FRule->NeedsQualifier(name, columns == 1)));
        }
    }
    if (FAsBytes)
        WriteBytes(writer);
    else
        WriteLine(writer, 0);
}

void TTranvex::TExportRun::WriteRows(TOLBufferedWriter &writer)
{
    // Both row paths read FTypes and FBinary by column index, so the two are filled here before
    // the paths part.
    const int columns = FQuery.fieldCount();
    for (int c = 0; c < columns; ++c) {
        // A single-precision column holds its values in doubles: its type
        // says that the digits of a single suffice.
        const TZField &field = FQuery.field(c);
        FTypes.push_back(field.sqlType() == stFloat ? ftSingle : field.dataType());
        FBinary.push_back(isBinaryField(FTypes.back()));
    }
    if (FAsBytes) {
        WriteRowsAsBytes(writer);
        return;
    }
    const TZCellTextFormatter texts(FQuery.formats());
    const TExportFloatText floats(FQuery.formats());
    FQuery.readForward([&](const TZRowCache &rows, int row) {
        for (int c = 0; c < columns; ++c) {
            const TZCell cell = rows.cell(row, c);
            QString text;
            // A null leaves the text empty, so from here on it is written just like an empty
            // string.
            if (cell.isNull())
                ;
            else if (FBinary[size_t(c)] || cell.kind() == TZCellKind::Bytes)
                text = HexText(cell.byteView());
            else if (cell.kind() == TZCellKind::Double)
                text = floats.text(cell.toDouble(), FTypes[size_t(c)]);
            else
                text = texts.toText(cell, FTypes[size_t(c)]);
            // Without a qualifier the rule is not even asked. With FQualifyAllFields every value
            // is quoted, nulls included.
            AddValue(text, FQualified && (FOptions.FQualifyAllFields || FRule->NeedsQualifier(text, columns == 1)));
        }
        // FWritten holds the rows already finished, so the first data row is reported as row 1;
        // row 0 is the header.
        WriteLine(writer, FWritten + 1);
        return RowDone();
    });
}

void TTranvex::TExportRun::WriteRowsAsBytes(TOLBufferedWriter &writer)
{
    const int columns = FQuery.fieldCount();
    const TExportUtf8Text texts(FQuery.formats());
    FQuery.readForward([&](const TZRowCache &rows, int row) {
        for (int c = 0; c < columns; ++c) {
            // Setting the size to zero keeps the allocated memory, so the same buffer serves value
            // after value. The append below adds to what is there, so the old value has to go
            // first.
            FValue.resize(0);
            texts.append(rows.cell(row, c), FTypes[size_t(c)], FBinary[size_t(c)], FValue);
            AddBytes(FValue, columns == 1);
        }
        WriteBytes(writer);
        return RowDone();
    });
}

// Counts the row written; false when the run is cancelled.
bool TTranvex::TExportRun::RowDone()
{
    // The row is already with the writer, so it is counted before the cancel check. After a cancel
    // the count therefore includes rows of a file that is dropped.
    ++FWritten;
    if (FEngine.IsCancelled()) {
        FCancelled = true;
        return false;
    }
    return true;
}

void TTranvex::TExportRun::AddValue(const QString &text, bool quote)
{
    // The spans, not the line, tell whether a value came before: after an empty first value FLine
    // is still empty, yet "" and "b" must give ",b".
    if (!FSpans.empty())
        FLine += FEngine.FieldDelimStr;
    const qsizetype start = FLine.size();
    if (quote) {
        FLine += FQualifier;
        // The copy for doubling is made only when the value holds a qualifier. With a double quote
        // as qualifier, a"b becomes "a""b".
        if (text.contains(FEngine.FieldQualifierChr))
            FLine += QString(text).replace(FEngine.FieldQualifierChr, FDoubled);
        else
            FLine += text;
        FLine += FQualifier;
    } else {
        FLine += text;
    }
    // The span takes in the qualifiers but not the delimiter before it. Its end is exclusive.
    FSpans.emplace_back(start, FLine.size());
}

void TTranvex::TExportRun::WriteLine(TOLBufferedWriter &writer, int row)
{
    QByteArray bytes;
    try {
        bytes = FEncoding->encode(FLine);
    } catch (const EEncodingError &) {
        // The view points into FLine, so the difference of the pointers is the character's
        // position; FLine must not change before it is computed.
        const QStringView ch = FirstUnencodable(FLine, *FEncoding);
        const qsizetype at = ch.data() - FLine.constData();
        int column = 1;
        for (size_t c = 0; c < FSpans.size(); ++c) {
            // For the line "a,é" the spans are 0 to 1 and 2 to 3, so the character at 2 is in
            // column 2. An empty value matches no position, and a character inside a delimiter
            // leaves the column at 1.
            if (at >= FSpans[c].first && at < FSpans[c].second) {
                column = int(c) + 1;
                break;
            }
        }
        RaiseUnencodable(row, column, ch, FEncoding);
    }
    writer.Write(bytes);
    writer.Write(FRecordEnd);
    // Line and spans are emptied together: a span left over would put a delimiter in front of the
    // next record.
    FLine.resize(0);
    FSpans.clear();
}

void TTranvex::TExportRun::AddBytes(QByteArrayView value, bool wholeRecord)
{
    // Counted for the same reason as the spans in AddValue: FBytes can still be empty after a
    // first value.
    if (FValues++ > 0)
        FBytes += FFieldDelimBytes;
    if (!FQualified || !(FOptions.FQualifyAllFields || FRule->NeedsQualifierUtf8(value, wholeRecord))) {
        FBytes.append(value);
        return;
    }
    FBytes += FQualifierByte;
    qsizetype from = 0;
    // Searching by byte is enough, since in UTF-8 a byte below 0x80 is never part of a longer
    // character. Each round copies up to and including the qualifier and adds a second one: for
    // a"b, q is 1, a" and one more quote are appended, from becomes 2, and b follows after the
    // loop.
    for (qsizetype q = value.indexOf(FQualifierByte); q >= 0; q = value.indexOf(FQualifierByte, from)) {
        FBytes.append(value.sliced(from, q + 1 - from));
        FBytes += FQualifierByte;
        from = q + 1;
    }
    FBytes.append(value.sliced(from));
    FBytes += FQualifierByte;
}

void TTranvex::TExportRun::WriteBytes(TOLBufferedWriter &writer)
{
    writer.Write(FBytes);
    writer.Write(FRecordEnd);
    FBytes.resize(0);
    FValues = 0;
}

// --- the ending --------------------------------------------------------------

void TTranvex::TExportRun::Report()
{
    // Set after a cancel too. A run that fails does not get here and leaves the engine's count as
    // it was.
    FEngine.FRecordsAffectedCount = FWritten;
    const qint64 ms = FTimer.elapsed();
    if (FCancelled)
        FEngine.SendFeedback(QStringLiteral("User cancelled the export"), fbInfo);
    FEngine.SendFeedback(QStringLiteral("Wrote: ") + FEngine.formatCount(FWritten) + QStringLiteral(" Records"), fbInfo);
    if (FCancelled)
        FEngine.SendFeedback(QStringLiteral("Export stopped: %1 was not written.").arg(FOptions.FExportFilename),
                             fbInfo);
    else
        FEngine.SendFeedback(QStringLiteral("Export complete."), fbInfo);
    // A run of less than one millisecond has no measured time to compute a rate from.
    if (ms > 0)
        FEngine.SendFeedback(FEngine.formatRate(double(ms) / 1000.0, double(FWritten)), fbInfo);
}

// By now the writer, a local of WriteFile, has been destroyed by the unwinding without Close. The
// exception comes as a pointer because Run catches every type.
void TTranvex::TExportRun::Fail(const std::exception_ptr &error)
{
    FEngine.SendFeedback(QStringLiteral("Export error: ") + ExceptionText(error), fbInfo);
    FEngine.SendFeedback(QStringLiteral("Export aborted after error."), fbInfo);
    FQuery.close();
}

} // namespace Tranvex
