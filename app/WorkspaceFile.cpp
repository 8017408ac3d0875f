/*
 * Turns the window's query tabs into one text and back, and moves that text to and from disk. A
 * save goes through BuildWorkspaceText, ChooseWorkspaceEncoding and SaveStringToFile, split
 * between PrepareSave and Write so that the caller can put a question in between. A load decodes
 * the bytes in LoadWorkspaceText and hands the text to ParseWorkspaceText. FileInfo links the two:
 * the encoding noted by the last Load or Write decides whether the next save has to ask.
 */
#include "app/WorkspaceFile.h"

#include "core/format/NumberParse.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"
#include "core/text/CaseUtils.h"
#include "core/text/DelimitedText.h"
#include "core/text/SplitUtils.h"

namespace {

const QString kHeaderTag = QStringLiteral("REM WORKSPACETAB");
const QString kHeaderStart = u'"' + kHeaderTag;
const QString kLineEnd = QStringLiteral("\r\n");

// The length of a tab's lines with their line ends, so that the text is
// allocated once rather than grown through copies.
qsizetype linesLength(const QStringList &lines)
{
    qsizetype length = 0;
    // The 2 stands for the two characters of kLineEnd and has to follow it if that changes.
    for (const QString &line : lines)
        length += line.size() + 2;
    return length;
}

void appendLine(QString &text, const QString &line)
{
    text += line;
    text += kLineEnd;
}

// The lines of a text as a string list reads them: a final line end does not
// start another (empty) line.
QStringList textLines(const QString &text)
{
    // At most one empty line is taken off, so a tab whose last editor line is empty keeps that
    // line.
    QStringList lines = SplitLines(text);
    if (!lines.isEmpty() && lines.constLast().isEmpty()
        && (text.endsWith(u'\n') || text.endsWith(u'\r')))
        lines.removeLast();
    return lines;
}

} // namespace

QString WorkspaceExtensionFromOption(const QString &Option)
{
    const QString extension = Option.isEmpty() ? QStringLiteral("KWF") : Option;
    return u'.' + ApplyCaseChange(ccUpper, extension);
}

bool IsWorkspaceFileName(const QString &FileName, const QString &WorkspaceExtension)
{
    // A dot before the last slash belongs to a folder: in "/a.b/query" the dot is at 2 and the
    // slash at 4, so the name has no extension.
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return false;
    // Only the file's side is upper-cased here, so WorkspaceExtension must already come in upper
    // case, as WorkspaceExtensionFromOption returns it.
    return ApplyCaseChange(ccUpper, FileName.mid(dot)) == WorkspaceExtension;
}

bool IsWorkspaceHeader(QStringView Line)
{
    return Line.startsWith(kHeaderStart);
}

QString WorkspaceHeaderLine(int PageIndex, const QString &Caption, const QString &FileName, qsizetype LineCount)
{
    // The blank inside kHeaderTag is what makes the comma text quote the first field.
    // IsWorkspaceHeader looks for that opening quote, so a tag without a blank would no longer be
    // recognised.
    return StringsToCommaText(
        {kHeaderTag + QString::number(PageIndex), Caption, FileName, QString::number(LineCount)});
}

bool WorkspaceTabWritesLines(const TWorkspaceTab &Tab, bool SaveLinks)
{
    // A tab without a file writes its lines even when links are saved, since the header would have
    // nothing to point to.
    return !(SaveLinks && !Tab.FileName.isEmpty());
}

QString BuildWorkspaceText(const QList<TWorkspaceTab> &Tabs, bool SaveLinks)
{
    qsizetype length = 0;
    // The 64 is an allowance for the tag, the numbers, quotes and line ends. The sum is only a
    // reservation; a longer text still grows as needed.
    for (const TWorkspaceTab &tab : Tabs)
        length += 64 + tab.Caption.size() + tab.FileName.size()
                  + (WorkspaceTabWritesLines(tab, SaveLinks) ? linesLength(tab.Lines) : 0);
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < Tabs.size(); ++i) {
        const TWorkspaceTab &tab = Tabs.at(i);
        const bool writesLines = WorkspaceTabWritesLines(tab, SaveLinks);
        // The file field stays empty whenever lines follow, because ParseWorkspaceText takes a
        // filled one to mean that none do. A tab with a file that is saved without links therefore
        // comes back without its file name.
        appendLine(text, WorkspaceHeaderLine(int(i), tab.Caption, writesLines ? QString() : tab.FileName,
                                             tab.Lines.size()));
        if (writesLines) {
            for (const QString &line : tab.Lines)
                appendLine(text, line);
        }
    }
    return text;
}

QString BuildModifiedTabsText(const QList<TWorkspaceTab> &Tabs)
{
    qsizetype length = 0;
    for (const TWorkspaceTab &tab : Tabs)
        length += tab.Modified ? 64 + tab.Caption.size() + linesLength(tab.Lines) : 0;
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < Tabs.size(); ++i) {
        const TWorkspaceTab &tab = Tabs.at(i);
        // The index runs on over skipped tabs: with tabs 0 and 2 modified, the headers carry 0 and
        // 2.
        if (!tab.Modified)
            continue;
        appendLine(text, WorkspaceHeaderLine(int(i), tab.Caption, QString(), tab.Lines.size()));
        for (const QString &line : tab.Lines)
            appendLine(text, line);
    }
    return text;
}

TWorkspaceContent ParseWorkspaceText(const QString &Text)
{
    TWorkspaceContent content;
    const QStringList lines = textLines(Text);
    const qsizetype count = lines.size();
    qsizetype i = 0;
    // Each pass starts at a header and ends at the next one or at the end of the text. As end is
    // at least i + 1, the loop always moves forward.
    while (i < count) {
        const QString &header = lines.at(i);
        QStringList fields;
        // For a line that is no header the fields stay empty, so the one size test below catches
        // both kinds of damage.
        if (IsWorkspaceHeader(header))
            SplitCommaText(header, fields);
        // A header without its four fields is a damaged file: reading stops
        // there rather than dropping the lines that follow it unseen.
        if (fields.size() < 4) {
            content.Valid = false;
            break;
        }
        // The page index in the first field is not read: tabs come back in the order of the text,
        // with Modified false.
        TWorkspaceTab tab;
        tab.Caption = fields.at(1);
        tab.FileName = fields.at(2);

        const qsizetype start = i + 1;
        qsizetype end = -1;
        int written = 0;
        // A linked tab's count is its editor's, but its lines were not written.
        if (!tab.FileName.isEmpty())
            written = 0;
        else if (!TryStrToInt(fields.at(3), written))
            written = -1;
        if (written >= 0 && written <= count - start) {
            const qsizetype after = start + written;
            if (after == count || IsWorkspaceHeader(lines.at(after)))
                end = after;
        }
        if (end < 0) {
            end = start;
            while (end < count && !IsWorkspaceHeader(lines.at(end)))
                ++end;
        }
        tab.Lines = lines.mid(start, end - start);
        content.Tabs.append(tab);
        i = end;
    }
    return content;
}

TWorkspaceEncoding ChooseWorkspaceEncoding(const QString &Text, const TEncoding *Current)
{
    TWorkspaceEncoding choice;
    // A workspace read as UTF-8 returns to ANSI without a question as soon as its text fits.
    if (TEncoding::ANSI()->canEncode(Text)) {
        choice.Encoding = TEncoding::ANSI();
        return choice;
    }
    choice.Encoding = TEncoding::UTF8();
    // The encodings are compared by address. A new workspace has a null Current and so raises no
    // question.
    choice.LeavesAnsi = Current == TEncoding::ANSI();
    return choice;
}

QString LoadWorkspaceText(const QString &FileName, const TEncoding *&Encoding)
{
    // Guessing UTF-8 from bytes that happen to be valid UTF-8 would read an
    // ANSI "A-tilde, copyright sign" back as one "e-acute".
    if (!Encoding)
        Encoding = TEncoding::ANSI();
    // Exact: bytes that do not decode would be written back as U+FFFD.
    return LoadStringFromFile(FileName, Encoding, true);
}

QString InvalidWorkspaceMessage(const QString &FileName)
{
    return QStringLiteral("File does not appear to be a valid workspace file: ") + FileName;
}

QString UnicodeWorkspaceWarning()
{
    return QStringLiteral("This workspace contains Unicode characters and will be saved in Unicode (UTF-8) "
                          "format.\r\n\r\nVersions 1 to 5 of the program will no longer be able to open it.");
}

TWorkspaceContent TWorkspaceFile::Load(const QString &FileName, const TEncoding *Encoding)
{
    // LoadWorkspaceText replaces a null encoding in its argument, so it gets a local copy, which
    // then names the encoding really used.
    const TEncoding *used = Encoding;
    const QString text = LoadWorkspaceText(FileName, used);
    FileInfo.SetFilename(FileName);
    FileInfo.SetEncoding(used);
    Dirty = false;
    return ParseWorkspaceText(text);
}

TWorkspaceFile::TPreparedSave TWorkspaceFile::PrepareSave(const QList<TWorkspaceTab> &Tabs, bool SaveLinks) const
{
    TPreparedSave save;
    save.Text = BuildWorkspaceText(Tabs, SaveLinks);
    save.Encoding = ChooseWorkspaceEncoding(save.Text, FileInfo.Encoding());
    return save;
}

void TWorkspaceFile::Write(const QString &FileName, const TPreparedSave &Save)
{
    // Writing comes first so that an exception leaves FileInfo and Dirty as they were. Once UTF-8
    // is noted, later saves no longer set LeavesAnsi.
    SaveStringToFile(Save.Text, FileName, Save.Encoding.Encoding);
    FileInfo.SetFilename(FileName);
    FileInfo.SetEncoding(Save.Encoding.Encoding);
    Dirty = false;
}

void TWorkspaceFile::Forget()
{
    FileInfo.Clear();
    Dirty = false;
}
