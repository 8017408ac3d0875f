#include "transfer/Tranvex.h"

#include "core/format/NumberFormat.h"
#include "core/io/DelimQualifyRule.h"
#include "core/io/EncodingMngr.h"
#include "core/io/StreamUtils.h"
#include "core/log/LogFile.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZValueConverter.h"
#include "sql/SQLUtils.h"
#include "transfer/DelimUtils.h"
#include "transfer/ImportRun.h"
#include "transfer/RunErrors.h"
#include "transfer/TranvexOptions.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace Tranvex {

namespace {

constexpr int kExportBufferSize = 32768;
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// --- the engine object -------------------------------------------------------

TTranvex::TTranvex(const TFormatSettings &settings)
    : FSettings(settings)
{
}

TTranvex::~TTranvex() = default;

bool TTranvex::IsCancelled() const
{
    return CancelToken && CancelToken->load();
}

void TTranvex::SendFeedback(const QString &text, TFeedbackType type)
{
    if (FLogFile)
        FLogFile->AddLine(text, true);
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(type, text, 0, nullptr));
}

void TTranvex::SendProgress(const QString &text, quint32 tag)
{
    if (OnTranvexFeedbackEvent)
        OnTranvexFeedbackEvent(this, std::make_unique<TFeedback>(fbProgress, text, tag, nullptr));
}

void TTranvex::openLog(const TTranvexOptions &options)
{
    FLogFile = std::make_unique<TLogFile>(options.FLogFilename, options.FLogAppend, true, TEncoding::ANSI(), true, 0,
                                          FSettings);
}

void TTranvex::closeLog()
{
    FLogFile.reset();
}

QString TTranvex::formatCount(qint64 count) const
{
    return FloatToStrF(double(count), ffNumber, 18, 0, FSettings);
}

QString TTranvex::formatRate(double seconds, double records) const
{
    return QStringLiteral("Seconds: %1  Records per sec: %2")
        .arg(FloatToStrF(seconds, ffFixed, 18, 1, FSettings),
             FloatToStrF(seconds > 0 ? records / seconds : 0.0, ffNumber, 18, 2, FSettings));
}

QString TTranvex::BuildInsertStatement(const QString &ATableSqlName, const QList<TBindInfo> &ABindList)
{
    QStringList columns, binds;
    for (const TBindInfo &bind : ABindList) {
        columns.append(bind.ColumnSqlName);
        binds.append(QLatin1Char(':') + bind.BindName);
    }
    return QStringLiteral("INSERT INTO ") + ATableSqlName + QStringLiteral(" (") + columns.join(QLatin1Char(','))
        + QStringLiteral(") VALUES (") + binds.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool ContainsAnySpecial(const QString &AValue, const QStringList &AList)
{
    return std::any_of(AList.begin(), AList.end(),
                       [&](const QString &text) { return !text.isEmpty() && AValue.contains(text); });
}

// --- import ------------------------------------------------------------------

bool TTranvex::RunImport(TZConnection &ASession, TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FRecordsCommittedCount = 0;
    openLog(AOptions);
    TImportRun run(*this, ASession, AOptions);
    const bool ok = run.Run();
    closeLog();
    return ok;
}

// --- export ------------------------------------------------------------------

namespace {

QString EncodingText(const TEncoding *encoding)
{
    if (encoding->kind() == TEncoding::Kind::ANSI)
        return QStringLiteral("ANSI (Windows-1252)");
    return EncodingToName(encoding);
}

// Worded as the export writers word it; row 0 is the header row.
[[noreturn]] void RaiseUnencodable(int row, int column, QStringView ch, const TEncoding *encoding)
{
    const char32_t code = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    const QString where = row > 0 ? QStringLiteral("Row %1, column %2").arg(row).arg(column)
                                  : QStringLiteral("Column name %1").arg(column);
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
        const auto b = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 0xF]);
    }
    return text;
}

} // namespace

bool TTranvex::RunExport(TZConnection &ASession, const TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FErrorMessage.clear();
    openLog(AOptions);
    try {
        RecDelimStr = DecodeDelimiter(AOptions.FRecordDelimiter);
        FieldDelimStr = DecodeDelimiter(AOptions.FFieldDelimiter);
        FieldQualifierChr = DecodeQualifier(AOptions.FFieldQualifier);
    } catch (const Exception &e) {
        SendFeedback(QStringLiteral("Delimiter or qualifier conversion error: ") + e.message(), fbInfo);
        SendFeedback(QStringLiteral("Job Aborted."), fbInfo);
        closeLog();
        return false;
    }
    const bool qualified = !FieldQualifierChr.isNull();
    const QString qualifier = qualified ? QString(FieldQualifierChr) : QString();
    const QString doubled = qualifier + qualifier;
    const TDelimQualifyRule rule(FieldDelimStr, FieldQualifierChr, RecDelimStr);

    SendFeedback(QString(), fbInfo);
    SendFeedback((FSpecFile.isEmpty() ? QStringLiteral("** Start Export **")
                                      : QStringLiteral("** Start Export Spec File: %1 **").arg(FSpecFile))
                     + kCrLf,
                 fbInfo);
    SendFeedback(QStringLiteral("Exporting Records into file %1.").arg(AOptions.FExportFilename), fbInfo);

    bool result = false;
    bool cancelled = false;
    int written = 0;
    TZQuery query;
    query.name = QStringLiteral("zOlvarinDQz");
    QElapsedTimer timer;
    try {
        if (!ASession.connected())
            ASession.connect();
        query.setConnection(&ASession);
        // Nothing gives the export query values: a colon in it is its own.
        query.setParamCheck(false);
        // Rows come from the server one at a time, not as one whole result.
        query.properties().setValue(QStringLiteral("Streaming"), QStringLiteral("True"));
        QString sql = AOptions.FExportSQL.trimmed();
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        query.setSQL(sql);
        timer.start();
        try {
            query.open();
        } catch (const Exception &e) {
            FErrorMessage = e.message();
            throw;
        }
        result = true;

        if (IsCancelled()) {
            cancelled = true;
        } else {
            const TEncoding *encoding = EncodingFromName(AOptions.FExportFileEncoding);
            if (!encoding)
                encoding = TEncoding::ANSI();
            if (encoding->kind() == TEncoding::Kind::ANSI && AOptions.FAlternateCodepage > 0)
                encoding = TEncoding::CodePage(AOptions.FAlternateCodepage);
            const QByteArray recordEnd = encoding->encode(RecDelimStr);

            // A new file that replaces the target only once it is complete.
            TOLBufferedWriter writer(AOptions.FExportFilename, false, kExportBufferSize);
            writer.Write(encoding->preamble());

            const int columns = query.fieldCount();
            std::vector<TFieldType> types;
            std::vector<bool> binary;
            for (int c = 0; c < columns; ++c) {
                types.push_back(query.field(c).dataType());
                binary.push_back(isBinaryField(types.back()));
            }
            // One line of text at a time, its values joined as they come;
            // where each value lies in it names the column of a character
            // the encoding cannot hold.
            QString line;
            std::vector<std::pair<qsizetype, qsizetype>> spans;
            spans.reserve(size_t(columns));
            auto addValue = [&](const QString &text, bool quote) {
                if (!spans.empty())
                    line += FieldDelimStr;
                const qsizetype start = line.size();
                if (quote) {
                    line += qualifier;
                    if (text.contains(FieldQualifierChr))
                        line += QString(text).replace(FieldQualifierChr, doubled);
                    else
                        line += text;
                    line += qualifier;
                } else {
                    line += text;
                }
                spans.emplace_back(start, line.size());
            };
            auto writeLine = [&](int row) {
                QByteArray bytes;
                try {
                    bytes = encoding->encode(line);
                } catch (const EEncodingError &) {
                    const QStringView ch = FirstUnencodable(line, *encoding);
                    const qsizetype at = ch.data() - line.constData();
                    int column = 1;
                    for (size_t c = 0; c < spans.size(); ++c) {
                        if (at >= spans[c].first && at < spans[c].second) {
                            column = int(c) + 1;
                            break;
                        }
                    }
                    RaiseUnencodable(row, column, ch, encoding);
                }
                writer.Write(bytes);
                writer.Write(recordEnd);
                line.resize(0);
                spans.clear();
            };

            if (AOptions.FExportFileHeader.compare(QLatin1String("ColumnNames"), Qt::CaseInsensitive) == 0
                || AOptions.FExportFileHeader.compare(QLatin1String("FieldNames"), Qt::CaseInsensitive) == 0) {
                for (int c = 0; c < columns; ++c) {
                    const QString name = query.field(c).fieldName();
                    addValue(name, qualified && (AOptions.FQualifyAllFields || rule.NeedsQualifier(name)));
                }
                writeLine(0);
            }

            const TZCellTextFormatter texts(query.formats());
            query.readForward([&](const TZRowCache &rows, int row) {
                for (int c = 0; c < columns; ++c) {
                    const TZCell cell = rows.cell(row, c);
                    QString text;
                    if (cell.isNull())
                        ;
                    else if (binary[size_t(c)] || cell.kind() == TZCellKind::Bytes)
                        text = HexText(cell.byteView());
                    else
                        text = texts.toText(cell, types[size_t(c)]);
                    addValue(text, qualified && (AOptions.FQualifyAllFields || rule.NeedsQualifier(text)));
                }
                writeLine(written + 1);
                ++written;
                if (IsCancelled()) {
                    cancelled = true;
                    return false;
                }
                return true;
            });
            // A cancelled export leaves the target as it was: the new file
            // goes with the writer.
            if (!cancelled)
                writer.Close();
        }

        FRecordsAffectedCount = written;
        const qint64 ms = timer.elapsed();
        if (cancelled)
            SendFeedback(QStringLiteral("User cancelled the export"), fbInfo);
        SendFeedback(QStringLiteral("Wrote: ") + formatCount(written) + QStringLiteral(" Records"), fbInfo);
        if (cancelled)
            SendFeedback(QStringLiteral("Export stopped: %1 was not written.").arg(AOptions.FExportFilename), fbInfo);
        else
            SendFeedback(QStringLiteral("Export complete."), fbInfo);
        if (ms > 0)
            SendFeedback(formatRate(double(ms) / 1000.0, double(written)), fbInfo);
    } catch (...) {
        SendFeedback(QStringLiteral("Export error: ") + ExceptionText(std::current_exception()), fbInfo);
        SendFeedback(QStringLiteral("Export aborted after error."), fbInfo);
        query.close();
        closeLog();
        throw;
    }
    query.close();
    closeLog();
    return result;
}

// --- command -----------------------------------------------------------------

QString CommandStatementText(const QString &AStatement)
{
    QString text = AStatement.trimmed();
    const QString plain = NormalizeSQL(text, false, false, false, false, false).toUpper();
    // A block needs its final semicolon; a plain statement must not have one.
    // "BEGIN" alone (a transaction start) is no block.
    if (plain.startsWith(QLatin1String("DECLARE ")) || plain.startsWith(QLatin1String("BEGIN "))) {
        if (!text.endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
    } else if (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
    }
    return text;
}

bool TTranvex::RunSQL(TZConnection &ASession, const TTranvexOptions &AOptions)
{
    FRecordsAffectedCount = 0;
    FRecordsFailedCount = 0;
    FErrorMessage.clear();
    openLog(AOptions);
    SendFeedback(QString(), fbInfo);
    SendFeedback((FSpecFile.isEmpty() ? QStringLiteral("** Start SQL Command **")
                                      : QStringLiteral("** Start SQL Command Spec File: %1 **").arg(FSpecFile))
                     + kCrLf,
                 fbInfo);
    bool ok = false;
    TZQuery query;
    try {
        if (!ASession.connected())
            ASession.connect();
        query.setConnection(&ASession);
        query.setParamCheck(true);
        query.setSQL(CommandStatementText(AOptions.FCommandStatement));
        QElapsedTimer timer;
        timer.start();
        const qint64 affected = query.execSQL();
        const qint64 ms = timer.elapsed();
        FRecordsAffectedCount = int(qMax<qint64>(affected, 0));
        SendFeedback(QStringLiteral("Command ran with no errors.  Affected %1 records.").arg(FRecordsAffectedCount),
                     fbInfo);
        if (ms > 0)
            SendFeedback(QStringLiteral("Seconds: ") + FloatToStrF(double(ms) / 1000.0, ffFixed, 18, 1, FSettings),
                         fbInfo);
        ok = true;
    } catch (...) {
        FErrorMessage = ExceptionText(std::current_exception());
        SendFeedback(QStringLiteral("SQL error: ") + FErrorMessage, fbInfo);
        SendFeedback(QStringLiteral("Command failed"), fbInfo);
    }
    query.close();
    closeLog();
    return ok;
}

} // namespace Tranvex
