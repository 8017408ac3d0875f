#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <bitset>

// When a value of a delimited line must be enclosed in the qualifier, so that
// a reader splitting the line at its delimiters (the project's delimited
// readers, any CSV reader for the comma form) gives the value back whole.
// A value needs the qualifier when it holds
// - the field delimiter, the qualifier or the record delimiter (each as a
//   whole text, case-sensitive);
// - a CR or an LF while the record delimiter holds either: readers take any
//   line end for the end of a record;
// - at its end the first part of a delimiter of several characters, or at its
//   start the last part of one: next to that delimiter the reader would find
//   the delimiter at another place (with "::" the values "a:" and "b" written
//   bare read back as "a" and ":b");
// - nothing at all, when the delimiters around it would touch and show the
//   record delimiter early (field delimiter "~", record delimiter "~~"), or
//   when it is the whole record (the one value of a line): readers skip
//   empty records, so the row would be lost; qualified it reads back as an
//   empty value.
// Empty delimiters and a NUL qualifier count for nothing. The writer decides
// what else it qualifies (all values, a first value beginning with "ID").
//
// One pass over the value; the texts are compared only where one of their
// first characters stands. Immutable after construction: any thread.
class TDelimQualifyRule
{
public:
    TDelimQualifyRule(const QString &fieldDelimiter, QChar qualifier, const QString &recordDelimiter);

    // `wholeRecord`: the value is the only one of its record.
    bool NeedsQualifier(QStringView value, bool wholeRecord) const;
    // The same answer for a value in well-formed UTF-8, compared byte by
    // byte with the delimiters' UTF-8 (a writer that writes UTF-8 as it
    // comes need not widen it first).
    bool NeedsQualifierUtf8(QByteArrayView value, bool wholeRecord) const;

private:
    void addText(const QString &text);
    bool holdsText(QStringView value) const;
    bool touchesDelimiter(QStringView value) const;
    bool holdsTextUtf8(QByteArrayView value) const;
    bool touchesDelimiterUtf8(QByteArrayView value) const;

    QStringList FTexts;                 // any of them inside a value
    std::bitset<256> FLatin1Firsts;     // first characters of FTexts below 256
    QString FOtherFirsts;               // the others
    QStringList FHeads;                 // the first parts of multi-character delimiters
    QStringList FTails;                 // their last parts
    bool FQualifyEmpty = false;
    // FTexts, FHeads and FTails in UTF-8, and the first bytes of FTexts.
    QByteArrayList FTexts8;
    std::bitset<256> FFirsts8;
    QByteArrayList FHeads8;
    QByteArrayList FTails8;
};
