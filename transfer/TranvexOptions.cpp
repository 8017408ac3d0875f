/*
 * Holds a transfer's specification and moves it to and from an INI file, and decodes the small
 * language in which delimiters are written. Saving and loading mirror each other: valueForFile,
 * listForFile, delimiterForFile and linesToTildeText encode what the file format would lose, and
 * valueFromFile, the comma text reader and tildeTextToLines undo it, so a change on one side needs
 * its counterpart on the other. The kind of transfer, taken from its name or else from the filled
 * fields, decides which sections are written and which checks apply.
 */
#include "transfer/TranvexOptions.h"

#include "core/format/ConvertError.h"
#include "core/text/DelimitedText.h"
#include "core/format/NumberParse.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "transfer/IniFile.h"

#include <QLocale>

#include <algorithm>

namespace Tranvex {

namespace {

// Kind names double as section names: SpecTypeName returns these constants, and CreateFromIniFile
// uses the SpecType text it reads as a section to search.
const QString kGeneral = QStringLiteral("General");
const QString kOptions = QStringLiteral("Options");
const QString kDelimiters = QStringLiteral("Delimiters");
const QString kImport = QStringLiteral("Import");
const QString kExport = QStringLiteral("Export");
const QString kCommand = QStringLiteral("Command");

struct DelimiterName
{
    const char16_t *name;
    const char16_t *value;
};

const DelimiterName kDelimiterNames[] = {
    {u"<comma>", u","},
    {u"<semicolon>", u";"},
    {u"<semi-colon>", u";"},
    {u"<space>", u" "},
    {u"<tab>", u"\t"},
    {u"<pipe>", u"|"},
    {u"<ascii us #31>", u"\x1F"},
    {u"<ascii rs #30>", u"\x1E"},
    {u"<crlf>", u"\r\n"},
    {u"<lfcr>", u"\n\r"},
    {u"<cr>", u"\r"},
    {u"<lf>", u"\n"},
    {u"<double quote>", u"\""},
    {u"<single quote>", u"'"},
    {u"<none>", u""},
};

// True for an empty part as well, so callers split with SkipEmptyParts. Only ASCII digits count,
// not the digits of other scripts.
bool allDigits(QStringView part)
{
    return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The platform's Boolean texts: "True" or "False" in any case, or a number
// (0 is False).
bool textToBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    // The C locale keeps the result independent of the user's decimal separator. "2" gives true
    // and "0.0" false, while "yes" is no number and raises.
    bool ok = false;
    const double number = QLocale::c().toDouble(t, &ok);
    if (ok)
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// Unlike textToBool, a text that does not parse raises nothing and yields the fallback.
int textToInt(const QString &text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

// Lines joined with "~"; a line holding "~" or a double quote is quoted, and
// so is one with a blank at either end, which the INI file would otherwise
// drop.
QString linesToTildeText(const QString &text)
{
    // The lines "SELECT 1" and "a~b" become SELECT 1~"a~b", where the quotes keep the second tilde
    // from being read as a line boundary.
    const QStringList lines = SplitLines(text);
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const bool edgeBlank = !line.isEmpty() && (line.front().isSpace() || line.back().isSpace());
        const bool quote = edgeBlank || line.contains(u'~') || line.contains(u'"');
        if (i > 0)
            out += u'~';
        out += quote ? QuotedStr(line, u'"') : line;
    }
    return out;
}

// The lines come back joined with a bare line feed.
QString tildeTextToLines(const QString &text)
{
    return DelimitedTextToStrings(text, u'~', u'"', true).join(u'\n');
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

bool edgeSpace(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// Declared ahead because this function and isIniQuoted call each other. The recursion ends, as
// each round looks at a text that has lost its outer quotes, until one is not quoted.
bool needsIniQuotes(const QString &value);

// A value in double quotes, inner quotes doubled, whose content had to be
// quoted to survive the INI file. Only such a value is unquoted on reading:
// a value that merely stands in quotes ("My Table", a quoted table name of a
// file written before) is read as it stands.
bool isIniQuoted(const QString &raw)
{
    if (raw.size() < 2 || raw.front() != u'"' || raw.back() != u'"')
        return false;
    // Quoting the content again must give the same text, which rules out values whose inner quotes
    // are not doubled. With the second test, " a " in quotes is unquoted because its content has
    // blanks at the ends, while "My Table" in quotes keeps them.
    const QString content = UnquoteText(raw, u'"');
    return QuotedStr(content, u'"') == raw && needsIniQuotes(content);
}

// The INI file trims the blanks and control characters at either end of a
// value; a value that has some, or that would itself read as a quoted one,
// is written quoted.
bool needsIniQuotes(const QString &value)
{
    return edgeSpace(value) || isIniQuoted(value);
}

// A value as the INI file holds it (see isIniQuoted). A line break cannot
// stand in a line of the file: such a value is refused, never cut.
[[noreturn]] void refuseLineBreak(const QString &key)
{
    throw Exception(QStringLiteral("The value of %1 holds a line break and cannot be saved.").arg(key));
}

QString valueForFile(const QString &key, const QString &value)
{
    if (hasLineBreak(value))
        refuseLineBreak(key);
    // A value that is itself a quoted text with blanks inside, such as " a " with its quotes, gets
    // a second pair around it. Reading removes just that outer pair, so the original quotes
    // survive.
    return needsIniQuotes(value) ? QuotedStr(value, u'"') : value;
}

QString valueFromFile(const QString &raw)
{
    return isIniQuoted(raw) ? UnquoteText(raw, u'"') : raw;
}

// Comma text quotes the items that hold blanks or control characters; an item
// with another space at either end (a no-break space) is quoted as well, so
// that the INI file does not trim it. Lists are read as plain comma text. An
// item with a line break is refused, as a value with one is.
QString listForFile(const QString &key, const QStringList &items)
{
    if (std::any_of(items.begin(), items.end(), hasLineBreak))
        refuseLineBreak(key);
    const QString text = StringsToCommaText(items);
    // Only the ends of the whole text are at risk of trimming, so the plain form is kept unless
    // the first or last item exposes a space there. In that case each item is quoted, which comma
    // text reads back the same way.
    if (!edgeSpace(text))
        return text;
    QStringList quoted;
    for (const QString &item : items)
        quoted.append(QuotedStr(item, u'"'));
    return quoted.join(u',');
}

// A valid delimiter holding a control character or a blank at either end is
// written in its character-code form, which decodes to the same characters
// and keeps to one plain line. Any other text is written as it is, quoted
// where needed, so that a text the delimiter language rejects is still
// rejected when read back; one of those that holds a line break cannot be
// saved (the language's own error is raised).
QString delimiterForFile(const QString &key, const QString &text)
{
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) { return c < u' ' || c == u'\x7F'; });
    if (!control && !edgeSpace(text))
        return valueForFile(key, text);
    // Decoded only to learn whether the text is valid; the result is dropped. Without this step a
    // rejected text would be turned into codes and would read back as a valid delimiter.
    try {
        DecodeDelimiter(text);
    } catch (const Exception &) {
        if (hasLineBreak(text))
            throw;
        return valueForFile(key, text);
    }
    // A tab becomes "#9" and a carriage return with line feed "#13#10", which CharCodeListToString
    // turns back into the same characters.
    QString codes;
    for (QChar c : text)
        codes += u'#' + QString::number(c.unicode());
    return codes;
}

} // namespace

QString SpecTypeName(TSpecType type)
{
    switch (type) {
    case TSpecType::Import: return kImport;
    case TSpecType::Export: return kExport;
    case TSpecType::Command: break;
    }
    return kCommand;
}

// The order is a precedence: with both an import table and an export file name set, the kind is
// Import. When none of the three fields is filled, the argument is left unset and must not be
// read.
bool TTranvexOptions::kindFromContents(TSpecType &type) const
{
    if (!FImportTable.isEmpty())
        type = TSpecType::Import;
    else if (!FExportFilename.isEmpty())
        type = TSpecType::Export;
    else if (!FCommandStatement.isEmpty())
        type = TSpecType::Command;
    else
        return false;
    return true;
}

// A name, when present, decides alone: it is matched in any case, and an unknown one raises even
// if the contents would give a kind. The contents are consulted only when there is no name.
TSpecType TTranvexOptions::GetSpecType() const
{
    if (!FSpecType.isEmpty()) {
        for (TSpecType t : {TSpecType::Import, TSpecType::Export, TSpecType::Command}) {
            if (FSpecType.compare(SpecTypeName(t), Qt::CaseInsensitive) == 0)
                return t;
        }
        throw Exception(QStringLiteral(
            "SpecType name in options file is not valid. It must be Import, Export, or Command."));
    }
    TSpecType type;
    if (kindFromContents(type))
        return type;
    throw Exception(QStringLiteral("Specification file is not valid.  Please check the spec file "
                                   "as it appears to be missing settings."));
}

// Raises at the first problem found, beginning with GetSpecType's own errors. A specification
// named Export with an import table filled counts as Import by its contents and is refused as a
// mismatch before the Export checks run.
void TTranvexOptions::CheckIfValid(bool AStrict) const
{
    Q_UNUSED(AStrict)
    const TSpecType type = GetSpecType();
    TSpecType byContents;
    // Contents that give no kind do not contradict the name: the per-kind
    // checks below then say what is missing.
    if (!FSpecType.isEmpty() && kindFromContents(byContents) && byContents != type)
        throw Exception(QStringLiteral("The SpecType field of the specfile doesn't seem to match the contents."));
    switch (type) {
    case TSpecType::Import:
        if (FImportFilename.isEmpty())
            throw Exception(QStringLiteral("Import Filename is not set."));
        if (FImportTable.isEmpty())
            throw Exception(QStringLiteral("Import Table is not set."));
        break;
    case TSpecType::Export:
        if (FExportSQL.isEmpty())
            throw Exception(QStringLiteral("Export query is not set."));
        if (FExportFilename.isEmpty())
            throw Exception(QStringLiteral("Export file is not set."));
        break;
    case TSpecType::Command:
        if (FCommandStatement.isEmpty())
            throw Exception(QStringLiteral("Command statement is not set."));
        break;
    }
}

void TTranvexOptions::SaveToIniFile(const QString &AFilename) const
{
    // Raises when no kind can be told, before anything is built. CheckIfValid is not called, so a
    // specification with missing fields can still be saved.
    const TSpecType kind = GetSpecType();
    const bool transfer = kind == TSpecType::Import || kind == TSpecType::Export;
    TOLIniFile ini;
    const auto putValue = [&ini](const QString &section, const char *key, const QString &value) {
        const QString name = QLatin1StringView(key);
        ini.WriteString(section, name, valueForFile(name, value));
    };
    const auto putDelimiter = [&ini](const char *key, const QString &text) {
        const QString name = QLatin1StringView(key);
        ini.WriteString(kDelimiters, name, delimiterForFile(name, text));
    };
    putValue(kGeneral, "FileVersion", FFileVersion);
    // Writes the kind worked out above, not the FSpecType field, so a specification whose kind
    // came from its contents is saved with a name.
    ini.WriteString(kGeneral, QStringLiteral("SpecType"), SpecTypeName(kind));
    putValue(kGeneral, "LogFilename", FLogFilename);
    ini.WriteString(kGeneral, QStringLiteral("LogfileAppend"), boolText(FLogAppend));
    putValue(kGeneral, "DefaultDateFormat", FDefaultDateFormat);
    putValue(kGeneral, "DefaultTimeFormat", FDefaultTimeFormat);
    if (transfer) {
        ini.WriteString(kGeneral, QStringLiteral("TransferArraySize"), QString::number(FTransferArraySize));
        // Zero or less is left out of the file, and loading then keeps the default of a new
        // object. The code page below is treated the same way.
        if (FRecordLimit > 0)
            ini.WriteString(kGeneral, QStringLiteral("RecordLimit"), QString::number(FRecordLimit));
        if (FAlternateCodepage > 0)
            ini.WriteString(kGeneral, QStringLiteral("AlternateCodepage"), QString::number(FAlternateCodepage));
        putDelimiter("RecordDelimiter", FRecordDelimiter);
        putDelimiter("FieldDelimiter", FFieldDelimiter);
        putValue(kDelimiters, "FieldQualifier", FFieldQualifier);
        ini.WriteString(kDelimiters, QStringLiteral("QualifyAllFields"), boolText(FQualifyAllFields));
    }
    switch (kind) {
    case TSpecType::Import:
        putValue(kImport, "ImportFilename", FImportFilename);
        putValue(kImport, "ImportFilenameEncoding", FImportFilenameEncoding);
        ini.WriteString(kImport, QStringLiteral("IgnoreFirstLine"), boolText(FImportFileIgnoreFirstLine));
        putValue(kImport, "DestinationTable", FImportTable);
        ini.WriteString(kImport, QStringLiteral("DestinationTableTruncate"), boolText(FImportTableTruncate));
        ini.WriteString(kImport, QStringLiteral("ColumnNameList"),
                        listForFile(QStringLiteral("ColumnNameList"), FColumnNameList));
        ini.WriteString(kImport, QStringLiteral("ColumnFormatList"),
                        listForFile(QStringLiteral("ColumnFormatList"), FColumnFormatList));
        ini.WriteString(kImport, QStringLiteral("RecordsBeforeCommit"), QString::number(FRecordsBeforeCommit));
        ini.WriteString(kImport, QStringLiteral("AllowErrors"), boolText(FAllowErrors));
        break;
    case TSpecType::Export:
        // Statements may span lines, so they bypass putValue, which would refuse them for their
        // line breaks.
        ini.WriteString(kExport, QStringLiteral("ExportSQL"), linesToTildeText(FExportSQL));
        putValue(kExport, "ExportFilename", FExportFilename);
        putValue(kExport, "ExportFileEncoding", FExportFileEncoding);
        putValue(kExport, "ExportFileHeader", FExportFileHeader);
        break;
    case TSpecType::Command:
        ini.WriteString(kCommand, QStringLiteral("CommandStatement"), linesToTildeText(FCommandStatement));
        break;
    }
    // Everything was gathered in memory until now, so a value refused on the way raises before the
    // target is written.
    ini.SaveToFile(AFilename);
}

// Starts from a default object and passes its current values as defaults, so a key absent from the
// file mostly leaves the field as it was. An unreadable number also keeps the default, but an
// unreadable Boolean raises. The result is not checked here; CheckIfValid is a separate step.
TTranvexOptions TTranvexOptions::CreateFromIniFile(const QString &AFilename)
{
    const TOLIniFile ini = TOLIniFile::LoadFromFile(AFilename);
    TTranvexOptions o;
    // Two ways to read: raw gives the text as the file holds it, for values with a quoting of
    // their own, and read also removes the quotes that valueForFile added.
    const auto raw = [&ini](const QString &sections, const char *key, const QString &def) {
        return ReadSpecValue(ini, sections, QLatin1StringView(key), def);
    };
    const auto read = [&raw](const QString &sections, const char *key, const QString &def) {
        return valueFromFile(raw(sections, key, def));
    };
    const auto readBool = [&](const QString &sections, const char *key, bool current) {
        return textToBool(read(sections, key, boolText(current)));
    };
    const auto readInt = [&](const QString &sections, const char *key, int current) {
        return textToInt(read(sections, key, QString::number(current)), current);
    };

    // Read before the kind is known, so this value and SpecType are normally found in the General
    // section that ReadSpecValue adds to the search. The reads that follow can look in the kind's
    // own section first.
    o.FFileVersion = read(o.FSpecType, "FileVersion", o.FFileVersion);
    o.FSpecType = read(o.FSpecType, "SpecType", QString());
    const QString spec = o.FSpecType;
    o.FLogFilename = read(spec, "LogFilename", QString());
    o.FLogAppend = readBool(spec, "LogFileAppend", o.FLogAppend);
    o.FDefaultDateFormat = read(spec, "DefaultDateFormat", o.FDefaultDateFormat);
    o.FDefaultTimeFormat = read(spec, "DefaultTimeFormat", o.FDefaultTimeFormat);
    o.FTransferArraySize = readInt(spec, "TransferArraySize", o.FTransferArraySize);
    o.FAlternateCodepage = readInt(spec, "AlternateCodepage", o.FAlternateCodepage);
    // For an import this gives "Import,Delimiters", so a delimiter in the kind's own section wins
    // over one in the common Delimiters section.
    const QString delimiters = spec + u',' + kDelimiters;
    o.FRecordDelimiter = read(delimiters, "RecordDelimiter", o.FRecordDelimiter);
    o.FFieldDelimiter = read(delimiters, "FieldDelimiter", o.FFieldDelimiter);
    o.FFieldQualifier = read(delimiters, "FieldQualifier", o.FFieldQualifier);
    o.FQualifyAllFields = readBool(delimiters, "QualifyAllFields", o.FQualifyAllFields);
    o.FImportFilename = read(kImport, "ImportFilename", o.FImportFilename);
    o.FImportFilenameEncoding = read(kImport, "ImportFilenameEncoding", o.FImportFilenameEncoding);
    o.FImportFileIgnoreFirstLine = readBool(kImport, "IgnoreFirstLine", o.FImportFileIgnoreFirstLine);
    o.FImportTable = read(kImport, "DestinationTable", o.FImportTable);
    o.FImportTableTruncate = readBool(kImport, "DestinationTableTruncate", o.FImportTableTruncate);
    // Needs the raw text. Quotes here belong to the comma text, and removing them first would
    // expose a single quoted item's blanks or commas to the splitting.
    o.FColumnNameList = CommaTextToStrings(raw(kImport, "ColumnNameList", QString()));
    o.FColumnFormatList = CommaTextToStrings(raw(kImport, "ColumnFormatList", QString()));
    o.FAllowErrors = readBool(kImport, "AllowErrors", o.FAllowErrors);
    o.FRecordsBeforeCommit = readInt(spec, "RecordsBeforeCommit", o.FRecordsBeforeCommit);
    o.FRecordLimit = readInt(spec, "RecordLimit", o.FRecordLimit);
    // Raw for the same reason: a statement of one quoted line must keep its quotes until the
    // tildes are split.
    o.FExportSQL = tildeTextToLines(raw(kExport, "ExportSQL", QString()));
    o.FExportFilename = read(kExport, "ExportFilename", QString());
    o.FExportFileEncoding = read(kExport, "ExportFileEncoding", QStringLiteral("Ansi"));
    o.FExportFileHeader = read(kExport, "ExportFileHeader", QStringLiteral("None"));
    o.FCommandStatement = tildeTextToLines(raw(kCommand, "CommandStatement", QString()));
    return o;
}

// Tries bracketed names, then character codes, then the bare word "none", and takes anything else
// literally. The lowered copy serves for matching only; a literal delimiter is returned in its own
// case.
QString DecodeDelimiter(const QString &Text)
{
    QString lower = Text.toLower();
    if (lower.isEmpty())
        return QString();
    // Braces are an alternative to angle brackets, so "{Tab}" becomes "<tab>" and decodes to a
    // tab. The size test leaves "{}" and "<>" as literal delimiters, since they name nothing.
    if (lower.size() > 2 && lower.front() == u'{' && lower.back() == u'}') {
        lower.front() = u'<';
        lower.back() = u'>';
    }
    if (lower.size() > 2 && lower.front() == u'<' && lower.back() == u'>') {
        for (const DelimiterName &d : kDelimiterNames) {
            if (lower == QStringView(d.name))
                return QString::fromUtf16(d.value);
        }
        throw Exception(QStringLiteral("Unknown delimiter value."));
    }
    // "#59" gives a semicolon, while a lone "#" or a text like "#a" falls through and stands for
    // itself.
    if (lower.size() > 1 && lower.front() == u'#' && IsCharCodeList(lower))
        return CharCodeListToString(lower);
    if (lower == u"none")
        return QString();
    return Text;
}

// Raises nothing: a text other than the two quote names or the quote characters themselves gives a
// null QChar, meaning no qualifier. Braces are not accepted here, unlike in DecodeDelimiter.
QChar DecodeQualifier(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower == u"<double quote>" || lower == u"\"")
        return u'"';
    if (lower == u"<single quote>" || lower == u"'")
        return u'\'';
    return QChar();
}

bool IsCharCodeList(const QString &Text)
{
    if (Text.size() <= 1 || Text.front() != u'#')
        return false;
    // Empty parts are skipped, so "#13##10" counts as the same list as "#13#10".
    const QList<QStringView> parts = QStringView(Text).split(u'#', Qt::SkipEmptyParts);
    return std::all_of(parts.begin(), parts.end(), allDigits);
}

QString CharCodeListToString(const QString &Text)
{
    QString out;
    const QList<QStringView> parts = QStringView(Text).split(u'#', Qt::SkipEmptyParts);
    for (QStringView part : parts) {
        bool ok = false;
        const uint code = allDigits(part) ? part.toUInt(&ok) : 0;
        // Stops at the first part that is not a number, overflows or lies above the last Unicode
        // code point, and keeps what was decoded before it: "#65#1114112#66" gives "A".
        if (!ok || code > 0x10FFFF)
            break;
        const char32_t ch = code;
        // Converts a whole code point, so a code above 65535 becomes a surrogate pair.
        out += QString::fromUcs4(&ch, 1);
    }
    return out;
}

QString ReadSpecValue(const TOLIniFile &AIniFile, const QString &ASections, const QString &Key,
                      const QString &ADefault)
{
    // The given sections come first, then General and Options, and the first that holds the key
    // wins. "Import,Delimiters" is thus searched as Import, Delimiters, General, Options. The two
    // tests keep a lone General or Options from being searched twice.
    QStringList sections = CommaTextToStrings(ASections);
    if (ASections != kGeneral)
        sections << kGeneral;
    if (ASections != kOptions)
        sections << kOptions;
    for (const QString &section : sections) {
        // An empty section name occurs when the file gives no SpecType; it is passed over and the
        // shared sections still answer.
        if (!section.isEmpty() && AIniFile.ValueExists(section, Key))
            return AIniFile.ReadString(section, Key, ADefault);
    }
    return ADefault;
}

} // namespace Tranvex
