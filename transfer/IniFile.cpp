/*
 * Parses INI text into a vector of sections, each holding its entries in file order, and writes
 * that vector back as text. Loading goes from bytes through a strict UTF-8 decode to FromText;
 * saving goes through ToText and puts the byte-order mark in front. Lookups scan the vectors in
 * order and compare names through sameName, so the first match wins. sectionFor adds a missing
 * section, while findSection leaves the content unchanged and gives null.
 */
#include "transfer/IniFile.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/io/FileUtils.h"
#include "core/text/SplitUtils.h"

#include <QFile>

namespace Tranvex {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TOLIniFile TOLIniFile::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll cannot report a failure itself: a read that broke off also just returns bytes. The
    // file's error state tells a short read from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw EReadError(fileName, file.errorString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text;
    // A file in another encoding would give other names and values than the
    // ones it holds: it is refused instead of read with replaced characters.
    if (!TEncoding::UTF8NoBOM()->tryDecode(bytes, text))
        throw Exception(QStringLiteral("The file \"%1\" is not valid UTF-8.").arg(fileName));
    return FromText(text);
}

TOLIniFile TOLIniFile::FromText(const QString &text)
{
    TOLIniFile ini;
    // Points into the section vector, which may move its elements when it grows. That is sound
    // here because a section is added only at a header line, and the same statement sets the
    // pointer anew.
    Section *current = nullptr;
    const QStringList lines = SplitLines(text);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &ini.sectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Entries ahead
        // of the first header belong to no section and are dropped.
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool known = false;
        for (const Entry &e : current->entries)
            known = known || sameName(e.key, key);
        // With "K=1" followed by "k=2" the entry stays K=1. WriteString differs: it replaces the
        // value of a key already present.
        if (!known)
            current->entries.push_back({key, value});
    }
    return ini;
}

QString TOLIniFile::ToText() const
{
    QString text;
    for (const Section &s : FSections) {
        if (!text.isEmpty())
            text += u"\r\n";
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + e.value + QStringLiteral("\r\n");
    }
    return text;
}

void TOLIniFile::SaveToFile(const QString &fileName) const
{
    SaveBytesToFile(TEncoding::UTF8()->preamble() + ToText().toUtf8(), fileName);
}

const TOLIniFile::Section *TOLIniFile::findSection(const QString &name) const
{
    for (const Section &s : FSections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

// The returned reference holds until the next section is added, since push_back can move the whole
// vector.
TOLIniFile::Section &TOLIniFile::sectionFor(const QString &name)
{
    for (Section &s : FSections) {
        if (sameName(s.name, name))
            return s;
    }
    FSections.push_back({name, {}});
    return FSections.back();
}

bool TOLIniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TOLIniFile::ValueExists(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries) {
            if (sameName(e.key, key))
                return true;
        }
    }
    return false;
}

QString TOLIniFile::ReadString(const QString &section, const QString &key, const QString &ADefault) const
{
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries) {
            if (sameName(e.key, key))
                return e.value;
        }
    }
    return ADefault;
}

void TOLIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionFor(section);
    for (Entry &e : s.entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s.entries.push_back({key, value});
}

QStringList TOLIniFile::SectionNames() const
{
    QStringList names;
    for (const Section &s : FSections)
        names << s.name;
    return names;
}

} // namespace Tranvex
