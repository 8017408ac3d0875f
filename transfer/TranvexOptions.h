#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace Tranvex {

class TOLIniFile;

// The kind of a transfer. The names are also the texts of the specification
// file: "Import", "Export", "Command".
enum class TSpecType { Import, Export, Command };

QString SpecTypeName(TSpecType type);

// One transfer of the import/export program: an import of a delimited file
// into a table, an export of a query to a delimited file, or one SQL command.
// A plain value: the window fills it, the worker and the engine read it.
//
// Errors: the checks raise Exception with their fixed messages and leave the
// object as it was. Any thread, one at a time.
class TTranvexOptions
{
public:
    QString FFileVersion = QStringLiteral("OlvarinTranvex_1");
    // "Import", "Export" or "Command" in any case; empty: deduce (GetSpecType).
    QString FSpecType;
    // Not 0: the Windows code page of the import file, and of the export file
    // when its encoding is ANSI and the number is above 0.
    int FAlternateCodepage = 0;
    QString FLogFilename;
    bool FLogAppend = true;
    // Kept and saved; the engine converts with the connection's formats.
    QString FDefaultDateFormat;
    QString FDefaultTimeFormat;
    // In the delimiter language (DecodeDelimiter) and the qualifier language
    // (DecodeQualifier).
    QString FRecordDelimiter = QStringLiteral("<crlf>");
    QString FFieldDelimiter = QStringLiteral("<Comma>");
    QString FFieldQualifier = QStringLiteral("<Double quote>");
    bool FQualifyAllFields = false;
    // Kept and saved; the import sends one row per execution.
    int FTransferArraySize = 100;
    QString FImportFilename;
    // An encoding name (core/io/EncodingMngr.h); a name that names none means:
    // from the byte-order mark, else detected (DelimUtils.h).
    QString FImportFilenameEncoding = QStringLiteral("Autodetect");
    bool FImportFileIgnoreFirstLine = false;
    QString FImportTable;
    bool FImportTableTruncate = false;
    // Per file column the destination column ("-IGNORE-" inside: skipped);
    // empty: by position.
    QStringList FColumnNameList;
    // Per file column a date, time or timestamp format; empty: the connection's.
    QStringList FColumnFormatList;
    // Fixed-width columns: reserved, neither filled, saved nor read.
    QStringList FColumnStartPositionList;
    QStringList FColumnLengthList;
    int FRecordsBeforeCommit = 0;
    bool FAllowErrors = false;
    int FRecordLimit = 0;
    // May hold several lines.
    QString FExportSQL;
    QString FExportFilename;
    QString FExportFileEncoding = QStringLiteral("Ansi");
    // "ColumnNames" or "FieldNames" (any case): a header row; else none.
    QString FExportFileHeader = QStringLiteral("None");
    QString FCommandStatement;

    // The named kind, else the one the contents give. Raises "SpecType name in
    // options file is not valid. It must be Import, Export, or Command." or
    // "Specification file is not valid.  Please check the spec file as it
    // appears to be missing settings.".
    TSpecType GetSpecType() const;

    // Raises when the specification is incomplete for its kind or its named
    // kind contradicts its contents. AStrict has no effect.
    void CheckIfValid(bool AStrict) const;

    bool UseFixedWidth() const { return !FColumnStartPositionList.isEmpty(); }

    // Writes the specification file (UTF-8 with a byte-order mark), replacing
    // its whole content only once it is complete. Values read back as they
    // are: one with a blank at either end, or that stands in double quotes
    // itself, is written in double quotes (inner ones doubled); a delimiter
    // the delimiter language rejects is written as it is, so that it is still
    // rejected when read. Raises what GetSpecType raises, an Exception for a
    // value holding a line break (a rejected delimiter with one raises the
    // language's error), EFCreateError / EWriteError; nothing is written then.
    void SaveToIniFile(const QString &AFilename) const;

    // The options read from a transfer file; a quoted value is
    // unquoted only when its content needed the quotes, so files written
    // before read as they did. Raises EFOpenError / EReadError, an Exception
    // for a file that is not UTF-8, and EConvertError for a Boolean value that
    // is neither a Boolean text nor a number.
    static TTranvexOptions CreateFromIniFile(const QString &AFilename);

private:
    // The kind given by the contents alone; false when they give none.
    bool kindFromContents(TSpecType &type) const;
};

// The delimiter language: "<name>" or "{name}" (comma, semicolon, semi-colon,
// space, tab, pipe, ascii us #31, ascii rs #30, crlf, lfcr, cr, lf, double
// quote, single quote, none; any case), character codes ("#9", "#13#10"),
// "none", or any other text taken literally. Raises "Unknown delimiter value."
// for another name in brackets.
QString DecodeDelimiter(const QString &Text);

// '"' for a double quote or "<double quote>", '\'' for a single quote or
// "<single quote>" (any case); QChar() (no qualifier) for anything else.
QChar DecodeQualifier(const QString &Text);

// True for "#" followed by "#"-separated decimal numbers ("#9", "#13#10",
// "##"); "#13#x", "#" and "#x" are not.
bool IsCharCodeList(const QString &Text);

// The characters of the codes of a code list, up to the first part that is
// not all digits.
QString CharCodeListToString(const QString &Text);

// The value of Key in the first of the sections that exists and holds it,
// also when empty: the sections of the comma text ASections, then "General"
// and "Options" (each unless the list is exactly that name). ADefault when
// none holds it.
QString ReadSpecValue(const TOLIniFile &AIniFile, const QString &ASections, const QString &Key,
                      const QString &ADefault);

} // namespace Tranvex
