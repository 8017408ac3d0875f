#pragma once

#include "tests/support/QtPrinters.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

// Round trips of delimited writers: awkward values, a second CSV reader and
// a record-by-record comparison.
namespace OLTest {

// Values that a careless writer lets escape from their field: line ends of
// every kind, qualifiers, common delimiters and the parts of the
// multi-character ones the tests use ("::", "||", "<>", "~~").
inline const QStringList &AwkwardDelimitedValues()
{
    static const QStringList values = {
        "plain", "a\rb", "a\nb", "a\r\nb", "\r", "\n", "\r\n", "end\r", "\nstart", "\n\r", "say \"hi\"",
        "\"", "\"\"", ",", "a,b", ";", "\t", "a:", ":b", ":", "::", "a:::b", "a|", "|b", "||", "<", ">", "x<",
        ">y", "<>", "~", "a~", "~b", " lead", "trail ", "\u00e9\u20ac", "ID",
    };
    return values;
}

// Three cells per row: each awkward value in the first, the middle and the
// last place, the other cells plain or empty (never a row of empty cells,
// which readers take for a blank line).
inline QList<QStringList> AwkwardDelimitedRows()
{
    QList<QStringList> rows;
    for (const QString &v : AwkwardDelimitedValues()) {
        rows.append({v, "m", ""});
        rows.append({"f", v, "z"});
        rows.append({"", "m", v});
    }
    return rows;
}

// Compares record by record and reports the first difference.
inline void ExpectSameRecords(const QList<QStringList> &read, const QList<QStringList> &expected,
                              const char *reader)
{
    for (qsizetype i = 0; i < std::max(read.size(), expected.size()); ++i) {
        if (read.value(i) != expected.value(i)) {
            ADD_FAILURE() << reader << ": record " << i << " of " << read.size() << " read, " << expected.size()
                          << " written\n  read:    " << ::testing::PrintToString(read.value(i))
                          << "\n  written: " << ::testing::PrintToString(expected.value(i));
            return;
        }
    }
}

// A second CSV reader for the tests, written from the common CSV rules and
// sharing no code with the project's readers: fields end at a comma, records
// at CR LF, a lone LF or a lone CR; a field that begins with a double quote
// runs to the closing quote, in which a doubled quote stands for one and line
// ends belong to the field; text after a closing quote joins the field. An
// empty line is a record without fields. This is what common CSV libraries
// read from a file, so a file it splits differently is wrong for them too.

inline QList<QStringList> ReadStandardCsv(const QString &text, QChar delimiter = u',')
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool atFieldStart = true;
    bool lineHasContent = false;
    const auto endRecord = [&] {
        if (lineHasContent)
            record << field;
        records << record;
        record.clear();
        field.clear();
        atFieldStart = true;
        lineHasContent = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'"')
                field += c;
            else if (i + 1 < n && text[i + 1] == u'"')
                field += text[++i];
            else
                inQuotes = false;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
            continue;
        }
        lineHasContent = true;
        if (c == delimiter) {
            record << field;
            field.clear();
            atFieldStart = true;
        } else if (c == u'"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else {
            field += c;
            atFieldStart = false;
        }
    }
    if (lineHasContent)
        endRecord();
    return records;
}

} // namespace OLTest
