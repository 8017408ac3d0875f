#pragma once

#include "export/FileExport.h"

#include <QString>

// Writes the exported rows as a ROWSET document, one line per row; every
// line ends with CR LF. ExportHeaders has no effect: the headings are the
// element names (XMLElementName), so that any heading gives a document that
// XML readers take, with names they can turn back into the headings. The row
// set name is written as an attribute value (XMLAttributeText).
//
// The declaration names the encoding: "UTF-8" (with or without byte-order
// mark), "UTF-16LE", "UTF-16BE", "windows-1252" for ANSI and the registered
// name of any other code page ("windows-1251", "IBM850"). A value holding
// "&", "<" or ">" is written as a CDATA section; a "]]>" inside it is split
// over two sections, so the document stays well-formed. A CR is written as
// the reference "&#13;" (between sections in a CDATA value), since readers
// turn a bare CR and CR LF into LF. A character XML 1.0
// does not allow in a document (a control character other than TAB, LF and
// CR, U+FFFE, U+FFFF, a surrogate without its pair) is written in the escaped
// form of the element names, "_x0001_" for U+0001, so that readers take the
// file and the value shows what it held; a "_" that begins what would read
// as such an escape is written "_x005F_" ("_x0001_" gives "_x005F_x0001_").
// The row set name is written the same way.
class TXMLExport : public TFileExport
{
public:
    TXMLExport();

    // Writes the whole file (see TFileExport for replacing and failures).
    void Execute(const QString &Filename, const QString &RowSetName);
};

// The element name of a heading: every blank becomes "_" ("First Name"
// gives "First_Name", the names readers of these files look for); a heading
// that is otherwise an XML name every reader takes stays as it is; every
// other character that cannot stand in such a name, or cannot begin one when
// it comes first, becomes "_x" + its code point in four upper-case
// hexadecimal digits (eight above U+FFFF) + "_", the escaped form
// spreadsheet programs read ("a&b" gives "a_x0026_b", "1st" gives
// "_x0031_st", ":" "_x003A_"). Names keep to the characters of the first
// editions of XML 1.0 (letters and digits of Unicode 2.0 and the like),
// which all readers take; later additions are escaped. A "_" or blank whose
// "_" would begin such a sequence in the name is escaped itself ("_x0026_"
// gives "_x005F_x0026_", "a x0026_" gives "a_x0020_x0026_"), so that no
// name reads as a character the heading does not hold. An empty heading
// gives "_x0000_".
QString XMLElementName(const QString &heading);
// A text as a double-quoted attribute value holds it: the characters XML
// does not allow escaped as in a value (see the class comment); "&", "<",
// ">" and the double quote as entities; TAB, LF and CR as character references, which
// readers keep (they turn bare ones into blanks).
QString XMLAttributeText(const QString &text);
// A value as the element holds it (see the class comment).
QString XMLValueText(const QString &value);
