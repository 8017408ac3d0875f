#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace Tranvex {

// An INI file held in memory: sections of "name=value" lines.
//
// Names of sections and keys compare without regard to letter case and
// keep the spelling they were first given. Reading: UTF-8 (a byte-order mark
// is skipped), lines ending in CR LF, LF or CR; blanks around names and values
// and empty lines are dropped, as are lines starting with ';'; a line without
// '=' outside a section header is passed over; a section named twice is one
// section; of a key named twice in a section the first value counts.
// Writing: UTF-8 with a byte-order mark, CR LF line ends, an empty line
// between sections, values as given (they must not hold line breaks).
//
// One thread at a time.
class TOLIniFile
{
public:
    TOLIniFile() = default;

    // Reads a file. Raises EFOpenError / EReadError, and Exception when the
    // file is not UTF-8.
    static TOLIniFile LoadFromFile(const QString &fileName);
    static TOLIniFile FromText(const QString &text);

    // Writes the whole content, replacing the file only once it is complete.
    // Raises EFCreateError / EWriteError; an existing file then stays.
    void SaveToFile(const QString &fileName) const;
    QString ToText() const;

    void Clear() { FSections.clear(); }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // ADefault when the section or the key is missing.
    QString ReadString(const QString &section, const QString &key, const QString &ADefault) const;
    // Replaces the value or adds the key (and the section) at the end.
    void WriteString(const QString &section, const QString &key, const QString &value);

    QStringList SectionNames() const;

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };

    const Section *findSection(const QString &name) const;
    Section &sectionFor(const QString &name);

    std::vector<Section> FSections;
};

} // namespace Tranvex
