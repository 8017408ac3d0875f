#pragma once

#include "export/FileExport.h"

#include <QString>

// Writes the exported rows as a ROWSET document, one line per row; every
// line ends with CR LF. ExportHeaders has no effect: the headings are the
// element names, each blank replaced by "_" and nothing else changed (a
// heading that is no XML name gives a file that XML readers refuse). The row
// set name goes into its attribute as it is.
//
// The declaration names the encoding: "UTF-8" (with or without byte-order
// mark), "UTF-16LE", "UTF-16BE", "windows-1252" for ANSI and the registered
// name of any other code page ("windows-1251", "IBM850"). A value holding
// "&", "<" or ">" is written as a CDATA section; a "]]>" inside it is split
// over two sections, so the document stays well-formed.
class TXMLExport : public TFileExport
{
public:
    TXMLExport();

    // Writes the whole file (see TFileExport for replacing and failures).
    void Execute(const QString &Filename, const QString &RowSetName);
};

// The element name of a heading: every blank becomes "_".
QString XMLElementName(const QString &heading);
// A value as the element holds it (see the class comment).
QString XMLValueText(const QString &value);
