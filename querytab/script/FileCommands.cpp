/*
 * Reads the START, EXPORT and HOST script commands into plain structs and builds the messages that
 * go with them. START and HOST drop their command word and work on the remaining text, while
 * EXPORT is split into words, has its option words sifted out and maps what is left by position.
 * Bad EXPORT text raises EScriptError, whereas START reports an unreadable name through NameError,
 * which the caller has to check before using the name.
 */
#include "querytab/script/FileCommands.h"

#include "querytab/script/CommandWords.h"
#include "querytab/script/ScriptDispatch.h"
#include "querytab/script/ScriptError.h"
#include "querytab/script/SettingsCommands.h"

#include "core/io/EncodingMngr.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "sql/GenSQLUtils.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Quotes stop the scan as well, so that the caller can look at the stopping character and refuse
// the name instead of cutting it short.
bool isNameStop(QChar c)
{
    return c.unicode() <= 0x20 || c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u';';
}

// Quotes removed; "NONE" in any letter case stands for an empty value.
QString optionalValue(const QString &token)
{
    // The quotes go before the comparison, so a quoted "NONE" is empty too. The word holds the
    // place of an argument left out: "EXPORT EXCEL NONE out.xlsx" gives a file name and no
    // template.
    const QString v = StripQuotes(token);
    return v.compare(u"NONE", Qt::CaseInsensitive) == 0 ? QString() : v;
}

} // namespace

// ---- START

TStartCommand ParseStartCommand(const QString &Statement)
{
    TStartCommand c;
    QString text = TrimControlChars(Statement);
    if (text.startsWith(u'@')) {
        // Removes any mix of "@", blanks and tabs before the name, so "@@ a.sql" becomes "a.sql".
        while (text.size() >= 2 && (text[0] == u'@' || text[0] == u' ' || text[0] == u'\t'))
            text.remove(0, 1);
    } else {
        text = TrimControlChars(TextAfterLeadingWord(text, TCharSet()));
    }
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        if (close < 0) {
            c.NameError = true;
            return c;
        }
        // Between the quotes, blanks, parentheses and semicolons belong to the name. What follows
        // the closing quote becomes the arguments, even without a blank between them.
        c.FileName = text.mid(1, close - 1);
        c.Arguments = TrimControlChars(text.mid(close + 1));
        return c;
    }
    qsizetype end = 0;
    while (end < text.size() && !isNameStop(text[end]))
        ++end;
    // A quote right after the name ("it's.sql") would cut the name short and
    // run some other script.
    if (end < text.size() && (text[end] == u'\'' || text[end] == u'"')) {
        c.NameError = true;
        return c;
    }
    // The name keeps its letter case: file systems here tell the cases apart.
    c.FileName = text.left(end);
    // The stopping character is not consumed: "a.sql(5)" gives the name "a.sql" and the arguments
    // "(5)".
    c.Arguments = TrimControlChars(text.mid(end));
    return c;
}

QString ResolveStartFileName(const QString &FileName, const QString &DefaultScriptDir, bool FavAsDefault,
                             const QString &FavoritesRoot, const QString &CurrentDir)
{
    QString name = FileName;
    // The suffix is what follows the last dot, so "load" becomes "load.sql" while "load.v2" stays
    // as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".sql");
    if (!DefaultScriptDir.isEmpty())
        return FileNameInFolder(name, DefaultScriptDir);
    if (FavAsDefault)
        return FileNameInFolder(name, FavoritesRoot);
    return FileNameInFolder(name, CurrentDir);
}

QString StartScriptNotFoundText(const QString &FileName)
{
    return QStringLiteral("Script \"%1\" not found.").arg(FileName);
}

QString StartNameErrorText()
{
    return QStringLiteral("Error getting script filename.");
}

QString StartInSelectionText()
{
    return QStringLiteral("Can't run START or @ commands inside a selection.");
}

// ---- EXPORT

TExportCommand ParseExportCommand(const QString &Statement, const QString &SetEncodingName)
{
    const QString badlyFormed = QStringLiteral("Badly formed Export command:");
    const QString incomplete = QStringLiteral("Incomplete Export command:");
    QStringList words = SplitFileCommandWords(Statement, badlyFormed);
    if (!words.isEmpty())
        words.removeFirst();   // EXPORT
    if (words.isEmpty())
        throw EScriptError(incomplete, seError);

    TExportCommand c;
    // The format is taken off before the option words are sifted, so it must come first; an option
    // word in its place is looked up as a format and refused.
    QString format = UpperCaseCommandWord(words.takeFirst());
    if (format == u"OOCALC" || format == u"OCALC")
        format = QStringLiteral("CALC");

    // Option words may stand anywhere after the format. The others keep their order and their
    // spelling, since the upper-case copy serves only for comparing: "EXPORT HTML NOBORDER a.html
    // Sales" leaves "a.html" and "Sales". Of several SQL placement words the last one wins.
    QStringList rest;
    for (const QString &word : std::as_const(words)) {
        const QString w = UpperCaseCommandWord(word);
        if (w == u"CLOSE")
            c.SpreadCloseApplication = true;
        else if (w == u"NOOVERWRITEWARNING")
            c.SpreadFileOverwriteWarning = false;
        else if (w == u"NOTITLES" || w == u"NOHEADERS")
            c.IncludeColumnHeaders = false;
        else if (w == u"ALWAYSQUALIFY")
            c.AlwaysQualifyFields = true;
        else if (w == u"USESEMICOLON")
            c.CSVUseSemiColon = true;
        else if (w == u"NOBORDER")
            c.HTMLTableBorder = false;
        else if (w == u"USEGRIDALIGNMENT")
            c.HTMLUseGridAlignment = true;
        else if (w == u"SQLABOVEDATA")
            c.SpreadIncludeSQL = 1;
        else if (w == u"SQLBELOWDATA")
            c.SpreadIncludeSQL = 2;
        else if (w == u"SQLNEXTSHEET")
            c.SpreadIncludeSQL = 3;
        else if (w == u"TIMING")
            c.DebugMode = true;
        else
            rest.append(word);
    }

    // The arguments each format takes; more are a name with blanks written
    // without quotes, or a misspelt option word.
    static const struct { const char16_t *name; TExportCommandFormat format; qsizetype arguments; } formats[] = {
        {u"EXCEL", ecExcel, 4}, {u"CALC", ecCalc, 4}, {u"EXCELFILE", ecExcelFile, 4}, {u"CSV", ecCSV, 1},
        {u"TAB", ecTab, 1},     {u"XML", ecXML, 2},   {u"HTML", ecHTML, 3}};
    bool known = false;
    for (const auto &f : formats) {
        if (format == QStringView(f.name)) {
            c.Format = f.format;
            known = true;
            // "EXPORT CSV my file.csv" leaves two words where CSV takes one, so it raises here
            // instead of writing to a file called "my".
            if (rest.size() > f.arguments)
                throw EScriptError(badlyFormed, seError);
            break;
        }
    }
    // Format still holds its default, ecCSV, when nothing matched, so only this flag keeps an
    // unknown name from running as a CSV export.
    if (!known)
        throw EScriptError(QStringLiteral("Export type \"%1 is not found.  Please check the EXPORT command syntax in the help file.")
                               .arg(format),
                           seError);

    // This has to follow the format lookup, because the default encoding depends on the format. A
    // name from SET ENCODING overrides it for CSV as well.
    if (!SetEncodingName.isEmpty())
        c.RequestedEncoding = EncodingFromName(SetEncodingName);
    else
        c.RequestedEncoding = c.Format == ecCSV ? TEncoding::ANSI() : TEncoding::UTF8NoBOM();

    switch (c.Format) {
    case ecExcel: case ecCalc: case ecExcelFile:
        // QStringList::value returns an empty string past the end of the list, so arguments left
        // out need no size check.
        c.SpreadTemplateFileName = optionalValue(rest.value(0));
        c.Filename = optionalValue(rest.value(1));
        c.SpreadWorksheetName = optionalValue(rest.value(2));
        // The start cell does need the check: an empty string from a missing argument would
        // overwrite the default "A1".
        if (rest.size() > 3)
            c.SpreadStartCell = StripQuotes(rest[3]);
        break;
    case ecCSV: case ecTab:
        // The file name is required here, so NONE has no special meaning and is taken as the name
        // itself.
        c.Filename = StripQuotes(rest.value(0));
        break;
    case ecXML:
        c.Filename = StripQuotes(rest.value(0));
        c.XMLRowSetName = optionalValue(rest.value(1));
        break;
    case ecHTML:
        c.Filename = StripQuotes(rest.value(0));
        c.HTMLPageTitle = optionalValue(rest.value(1));
        c.HTMLStyleSheet = optionalValue(rest.value(2));
        break;
    }
    // A file format without its file has nothing to write to.
    if (c.Filename.isEmpty() && c.Format != ecExcel && c.Format != ecCalc && c.Format != ecExcelFile)
        throw EScriptError(incomplete, seError);
    return c;
}

// ---- HOST

THostCommand ParseHostCommand(const QString &Statement)
{
    // Free text: a quote that does not close on its own line is text.
    const QString text = StripSqlComments(Statement, true, false, false, scLineLiterals);
    QString command = text.startsWith(u'$') ? text.mid(1) : TextAfterLeadingWord(text, TCharSet());
    command = TrimControlChars(command);
    THostCommand c;
    const QString first = LeadingWord(command, TCharSet());
    if (first.compare(u"CD", Qt::CaseInsensitive) == 0) {
        // A directory change made in a child process does not reach its parent, so CD is flagged
        // for the caller instead of being passed on as command text.
        c.ChangeDirectory = true;
        c.Text = StripQuotes(TrimControlChars(TextAfterLeadingWord(command, TCharSet())));
    } else {
        c.Text = StripQuotes(command);
    }
    return c;
}

QString HostErrorText(const QString &Command, const QString &Error)
{
    // The two-argument form of arg fills both places in one pass, so a "%2" within the command
    // text is not replaced by the error.
    return QStringLiteral("Error running HOST command: %1\n%2").arg(Command.left(20), Error);
}

QString ChangeDirectoryErrorText(const QString &Folder, const QString &Error)
{
    return QStringLiteral("Error setting current directory: %1\n%2").arg(Folder, Error);
}
