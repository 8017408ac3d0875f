// Saving the editor of a query tab to its file.

#include "querytab/TabFrm.h"

#include "app/DocMngr.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/io/EncodingMngr.h"
#include "core/options/AppOptionHandler.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QFileInfo>

namespace {

// Falls back to Default when there is no option handler or the option does not exist. An option
// that exists but is empty comes back empty, not as Default.
QString optionText(const char *Name, const QString &Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : Default;
}

}  // namespace

// The encoding recorded for the file wins even if the text no longer fits it; writeFile catches
// that case later. The result only preselects an entry in the save dialog.
QString TTabForm::ProposedSaveEncodingName() const
{
    const TEncoding *recorded = FileInfo->Encoding();
    if (recorded)
        return EncodingToName(recorded);
    // "ANSI" is Windows-1252: propose it only when that code page holds the
    // whole text, so the proposal itself never loses a character.
    return TEncoding::ANSI()->canEncode(ScriptText->Text()) ? QStringLiteral("ANSI") : QStringLiteral("UTF-8");
}

// SaveFile and SaveFileAs call each other: a tab without a filename goes to the dialog, which
// stores the chosen name and comes back with CalledFromSaveAs true. That flag skips the
// changed-on-disk question, which would otherwise lead to the dialog again.
int TTabForm::SaveFile(bool CalledFromSaveAs)
{
    if (FileInfo->Filename().isEmpty())
        return SaveFileAs();
    if (!CalledFromSaveAs && FileInfo->HasFileChanged()) {
        const TModalResult answer = ShowMessageDialog(
            QStringLiteral("This file has been modified since it was loaded.  Change the filename to save it "
                           "to a new file or keep it the same to overwrite it."),
            mtConfirmation, mbOK | mbCancel, mbOK, this);
        if (answer != mrOk)
            return mrCancel;
        return SaveFileAs();
    }
    const TEncoding *encoding = FileInfo->Encoding() ? FileInfo->Encoding() : TEncoding::UTF8();
    return writeFile(encoding);
}

// Writes the text under the filename held by FileInfo, so the name must be set before the call.
// Returns mrCancel with nothing written when the user declines the switch to UTF-8.
int TTabForm::writeFile(const TEncoding *Encoding)
{
    const TEncoding *encoding = Encoding;
    const QString text = ScriptText->Text();
    if (!encoding->canEncode(text)) {
        // Characters the code page lacks would be written as substitutes:
        // the user decides, and nothing is written without a yes.
        QString reason;
        // The encoded result is discarded; the call is made for the exception, whose message tells
        // the user what does not fit.
        try {
            encoding->encode(text);
        } catch (const EEncodingError &e) {
            reason = e.message();
        }
        const TModalResult answer = ShowMessageDialog(
            QStringLiteral("The text cannot be saved as %1 without losing characters.\r\n%2\r\n\r\n"
                           "Save it as UTF-8 instead?")
                .arg(EncodingToName(encoding), reason),
            mtWarning, mbYes | mbCancel, mbYes, this);
        if (answer != mrYes)
            return mrCancel;
        encoding = TEncoding::UTF8NoBOM();
    }
    // The write comes first: if it throws, the steps below are skipped and the editor still counts
    // as modified.
    SaveEditorToFile(*ScriptText, FileInfo->Filename(), encoding);
    // After a switch to UTF-8 the new encoding is recorded, so the next save uses it without
    // asking again.
    if (FileInfo->Encoding() != encoding)
        FileInfo->SetEncoding(encoding);
    FileInfo->UpdateFileInfo(encoding);
    ScriptText->SetModified(false);
    UpdateTabIcon();
    UpdateScriptStatusPanel();
    return mrOk;
}

int TTabForm::SaveFileAs()
{
    TSaveFileDialogManager &dlg = SaveFileDialogMgr();
    const QString current = FileInfo->Filename();
    const QFileInfo currentInfo(current);
    // A bare name such as "a.sql" has no folder and starts the dialog in ".", while "/work/a.sql"
    // starts it in "/work".
    const bool hasFolder = current.contains(u'/');
    dlg.DefaultFolder = hasFolder ? currentInfo.absolutePath() : QStringLiteral(".");
    dlg.FileName = current.isEmpty() ? QString() : currentInfo.fileName();

    const QString filters = [] {
        const TBaseOptionHandler *h = GetAppOptionHandler();
        return h ? h->GetMultiLineOptionWithSep(QStringLiteral("FileFilterList"), QStringLiteral("|"))
                 : QStringLiteral("SQL Files (*.sql)|*.sql|All Files (*.*)|*.*");
    }();
    dlg.FileTypeList = filters;
    // The index is at least 1: text that is not a number converts to 0 and becomes 1, while "3"
    // stays 3.
    dlg.FileTypeIndex = qMax(1, optionText("FilterDefaultSpinner", QStringLiteral("1")).toInt());
    dlg.DefaultExtension = optionText("FilterFileExtension", QStringLiteral("sql"));
    dlg.EncodingIndex = 0;
    dlg.SetEncodingIndexFromName(ProposedSaveEncodingName());
    if (!dlg.Execute(this))
        return mrCancel;

    const QString chosen = dlg.FileName;
    const TEncoding *encoding = EncodingFromName(dlg.EncodingName());
    // SaveFile takes its target and encoding from FileInfo, so both must be stored before it is
    // called.
    FileInfo->SetFilename(chosen);
    FileInfo->SetEncoding(encoding);
    const int result = SaveFile(true);
    // Only a file that was written is worth offering again.
    if (result == mrOk)
        emit SavedAs(chosen);
    return result;
}

bool TTabForm::CheckIsReadOnly()
{
    if (ScriptText->ReadOnly())
        return true;
    if (!FileInfo->FileReadOnly())
        return false;
    // A missing option acts as "2", which warns but leaves the editor writable. "0" ignores the
    // file's flag, "1" locks the editor, and any other value reports read-only without locking it.
    const QString handling = optionText("ReadOnlyFileHandling", QStringLiteral("2"));
    if (handling == u"0")
        return false;
    if (handling == u"1") {
        ScriptText->SetReadOnly(true);
        return true;
    }
    if (handling == u"2") {
        ShowMessageDialog(QStringLiteral("This file is marked as read-only.  You will not be able to save it to "
                                         "the same filename."),
                          mtInformation, mbOK, mbOK, this);
        return false;
    }
    return true;
}
