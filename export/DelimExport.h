#pragma once

#include "export/FileExport.h"

#include <QChar>
#include <QString>
#include <QStringList>

class TDelimQualifyRule;

// Writes the exported cells as delimited text: an optional heading line, then
// one line per row, each followed by RecordDelimiter.
//
// Qualifying (BuildDelimitedLine): with a qualifier, a value is enclosed in it
// (every qualifier inside doubled) when AlwaysQualify is set, when the reader
// could not find its end otherwise (TDelimQualifyRule: it holds a delimiter or
// the qualifier, a CR or LF while RecordDelimiter holds either, or touches a
// delimiter of several characters with a part of it), or when it is the first
// value of a line and begins with "ID" in any letter case (some spreadsheet
// programs misread such a file). Without a qualifier (QChar(), NUL) every
// value is written as it is. Values are joined by FieldDelimiter, which never
// follows the last one. A null cell is an empty value.
class TDelimExport : public TFileExport
{
public:
    TDelimExport();

    QString FieldDelimiter = QStringLiteral("\t");
    // QChar() for none.
    QChar FieldQualifier = u'"';
    QString RecordDelimiter = QStringLiteral("\r\n");
    bool AlwaysQualify = false;

    // Writes the whole file (see TFileExport for replacing and failures).
    void Execute(const QString &Filename);

    // One line of `values`, without the record delimiter.
    QString BuildDelimitedLine(const QStringList &values) const;

private:
    TDelimQualifyRule QualifyRule() const;
    void AppendDelimitedLine(QString &line, const QStringList &values, const TDelimQualifyRule &rule) const;
};

// The comma-separated form: comma, CR LF, the double quote, qualifying only
// where needed. UseSemicolon switches the delimiter to ";" (and back to ",").
class TCSVExport : public TDelimExport
{
public:
    TCSVExport();

    bool UseSemicolon() const { return FUseSemicolon; }
    void SetUseSemicolon(bool useSemicolon);

private:
    bool FUseSemicolon = false;
};
