// A query tab's single cells: the detail view, the text editor of a cell
// being edited, and BLOBs to and from files.

#include "querytab/TabFrm.h"

#include "core/app/AppManager.h"
#include "core/app/ProgramTempFolder.h"
#include "core/app/WinUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/FormPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/ShellExecute.h"
#include "core/io/FileUtils.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/ConvertUtils.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZField.h"
#include "grid/DataGrid.h"
#include "grid/TextEdFrm.h"
#include "grid/manager/GridManager.h"
#include "platform/PrivatePaths.h"
#include "querytab/PicViewerFrm.h"
#include "querytab/TextViewerFrm.h"
#include "querytab/script/FileTypeUtils.h"
#include "querytab/script/TextViews.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {

// Acts on the current cell of the results grid: shows it in the viewer that suits its content,
// lets a changeable cell be edited in a dialog, and moves BLOB bytes to or from a file. Viewing
// picks its target from the field type and, for BLOBs, from the leading bytes, ending in an
// external program, the picture viewer or the text viewer. Editing does not write to the database
// here; it leaves a new value or a file name on the column info with the Modified flag set. The
// grid's row must be in edit mode before that happens. The text editor is created once per tab and
// reused, while the fallback picture viewer is looked up on the window.
const QString kTextEditorSection = QStringLiteral("TextEditor");
const QString kWordWrap = QStringLiteral("WordWrap");
const QString kEOLChar = QStringLiteral("EOLChar");

// Bytes the file type is told from.
constexpr qsizetype kFileTypeProbeBytes = 8096;

// Default covers both a missing option handler and an option the handler does not know, so callers
// need no null check.
bool detailOption(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

// The match is exact and case-sensitive, so Ext has to arrive in lower case and without a dot:
// "pdf" matches, "PDF" and ".pdf" do not.
bool isDocumentType(const QString &Ext)
{
    static const QStringList documents = {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"),
                                          QStringLiteral("xls"), QStringLiteral("xlsx")};
    return documents.contains(Ext);
}

// Memo types are left out on purpose of the URL check; ShowCellDetailAt tests for them separately
// when it picks the text view.
bool isStringField(TFieldType Type)
{
    return Type == ftString || Type == ftWideString || Type == ftFixedChar || Type == ftFixedWideChar;
}

// The text editor's placement, kept through the application manager.
class TAppFormStates : public IFormStateKeeper
{
public:
    void LoadFormState(QWidget *Form) override
    {
        if (TOlvarinAppManager *app = GetAppManager())
            LoadFormStateEx(*app, Form, fsoPosition | fsoSize | fsoMaximized);
    }
    void SaveFormState(QWidget *Form) override
    {
        if (TOlvarinAppManager *app = GetAppManager()) {
            try {
                SaveFormStateEx(*app, Form);
            } catch (...) {
                // A placement that cannot be stored is not worth an error.
            }
        }
    }
};

// The editor keeps a pointer to this object, and static storage keeps it valid after
// ShowTextEditor returns.
IFormStateKeeper *formStates()
{
    static TAppFormStates states;
    return &states;
}

void showAndRaise(QWidget *Form)
{
    if (Form->isHidden())
        Form->show();
    Form->raise();
    Form->activateWindow();
}

// The file dialog of a BLOB: any file, its bytes as they are.
template<typename Manager>
bool askBlobFile(Manager &Dialog, QObject *Owner, QString &FileName)
{
    Dialog.FileTypeList = QStringLiteral("All Files (*.*)|*.*");
    Dialog.DefaultExtension = QStringLiteral("jpg");
    Dialog.UseEncoding = false;
    if (!Dialog.Execute(Owner))
        return false;
    // FileName is written only once the dialog is accepted, so on cancel the caller's string stays
    // as it was.
    FileName = Dialog.FileName;
    return true;
}

} // namespace

// Runs when FCellTextEditor gives up its form. The choices are read from the form, so they must be
// stored before it is deleted.
void TTabForm::TCellTextEditorDeleter::operator()(TTextEditorForm *Form) const
{
    // The editor's choices outlive it in the settings; a store that fails
    // must not stop the tab from closing.
    try {
        if (TOlvarinAppManager *app = GetAppManager()) {
            app->WriteBool(kTextEditorSection, kWordWrap, Form->WordWrap());
            app->WriteString(kTextEditorSection, kEOLChar, Form->EOLChar());
        }
    } catch (...) {
    }
    // Placed after the try block so that the form is freed even when storing throws.
    delete Form;
}

// A provider, if set, replaces the shared viewer entirely, and its result may be null;
// ShowCellDetailAt checks for that.
TTextViewForm *TTabForm::cellTextViewer()
{
    if (TextViewerProvider)
        return TextViewerProvider();
    return SharedTextViewForm(window());
}

// With Create false the result may be null, which lets a caller touch an existing viewer without
// bringing one into being. A provider receives the same flag and takes over the whole lookup.
TPicViewForm *TTabForm::cellPicViewer(bool Create)
{
    if (PicViewerProvider)
        return PicViewerProvider(Create);
    QWidget *main = window();
    if (auto *form = main->findChild<TPicViewForm *>(QStringLiteral("PicViewForm"), Qt::FindDirectChildrenOnly))
        return form;
    if (!Create)
        return nullptr;
    // The main window's one picture viewer, made on first use.
    auto *form = new TPicViewForm(main);
    // The lookup above finds the form by this name; without it every call with Create true would
    // build another viewer.
    form->setObjectName(QStringLiteral("PicViewForm"));
    return form;
}

void TTabForm::ShowCellDetail()
{
    ShowCellDetailAt(ResultsGrid->Col(), ResultsGrid->Row());
}

// Exceptions from the detail view end here as a message box, because they must not travel on into
// Qt's event handling. An exception with an empty message shows nothing.
void TTabForm::ResultsGridDblClick()
{
    QString error;
    try {
        ShowCellDetail();
    } catch (const Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty())
        ShowMessageDialog(error, mtError, mbOK, mbOK, this);
}

// Tries the most specific presentation first: document, picture, web address, then text or hex.
// Each of the first three returns once it has handled the cell; a BLOB that is neither document
// nor picture falls through to the text viewer.
void TTabForm::ShowCellDetailAt(int ACol, int ARow)
{
    if (!GridManager->HasData() || ResultsGrid->EditorMode())
        return;
    TZField *field = GridManager->GetCellField(ACol, ARow);
    if (!field)
        return;

    if (field->isBlob()) {
        const auto hourglass = TempCursor();
        // Passing false clears an old picture if a viewer exists, but creates none for a BLOB that
        // may turn out to be no image.
        if (TPicViewForm *viewer = cellPicViewer(false))
            viewer->ClearPicture();
        QElapsedTimer stopwatch;
        stopwatch.start();
        QByteArray bytes = field->asBytes();
        // The view must not be longer than the data, hence the minimum: a BLOB of 100 bytes is
        // probed whole, one of 20000 bytes only in its first 8096.
        const QString ext = DetectFileTypeFromBytes(QByteArrayView(bytes).first(qMin(bytes.size(), kFileTypeProbeBytes)));

        if (detailOption("DgLaunchBlobDocs", false) && isDocumentType(ext)) {
            launchBlobDocument(bytes, ext);
            return;
        }
        if (IsImageFileExt(ext)) {
            const QString streamTest = QStringLiteral(" Stream Test: %1").arg(stopwatch.elapsed());
            TPicViewForm *viewer = cellPicViewer(true);
            // The size has to be taken before bytes is cleared below.
            viewer->LengthStatusPane->setText(FormatByteSize(bytes.size(), false));
            auto stream = std::make_unique<QBuffer>();
            stream->setData(bytes);
            // The buffer now holds the data, so this function's own reference is dropped before
            // the image is decoded.
            bytes.clear();
            stream->open(QIODevice::ReadOnly);
            bool shown = false;
            try {
                // Ownership of the stream passes to the viewer here. A false result and an
                // exception both lead to the same error below, with no fallback to the text view.
                shown = viewer->Setup(std::move(stream));
            } catch (...) {
                shown = false;
            }
            if (!shown)
                throw Exception(QStringLiteral("Blob is not a displayable image."));
            // The stopwatch is not restarted, so this figure includes the stream time: readings of
            // 40 and 100 mean that the setup itself took 60 ms.
            const QString imageSetup = QStringLiteral(" Image Setup: %1").arg(stopwatch.elapsed());
            viewer->TextRzStatusPane->setText(viewer->TextRzStatusPane->text() + QStringLiteral(" Timings: ") +
                                              streamTest + imageSetup);
            showAndRaise(viewer);
            return;
        }
    }

    const QString cellText = ResultsGrid->GetCellText(ACol, ARow, false);
    const TFieldType type = field->dataType();
    if (isStringField(type)) {
        const QString text = cellText.trimmed();
        if (detailOption("ShowURLsInBrowser", false) && !detailOption("NoURLLaunching", false) &&
            text.left(4).compare(QStringLiteral("HTTP"), Qt::CaseInsensitive) == 0 && IsURLPath(text)) {
            ShellOpenFromOutside(text);
            return;
        }
    }

    TTextViewForm *viewer = cellTextViewer();
    if (!viewer)
        return;
    auto utf16 = [](const QString &Text) {
        // QString counts 16-bit units, so the byte length is twice its size: "abc" gives 6 bytes,
        // in the machine's byte order and without a terminator.
        return QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
    };
    const QFont font = TTextViewForm::FontOfEditor(ScriptText);
    // The order matters: memo fields are tested before isBlob(), so they show the grid's cell text
    // rather than their raw bytes read as UTF-8.
    if (type == ftVarBytes)
        viewer->ShowData(field->asBytes(), true, tvkHex, font);
    else if (type == ftMemo || type == ftWideMemo || isStringField(type))
        viewer->ShowData(utf16(cellText), false, tvkText, font);
    else if (field->isBlob())
        viewer->ShowData(field->asBytes(), true, tvkUtf8, font);
    else
        viewer->ShowData(utf16(cellText), false, tvkText, font);
    viewer->raise();
    viewer->activateWindow();
}

// Writes the file completely, registers it for later deletion and only then opens it. It cannot be
// removed on return, since the program that was started may still be reading it.
void TTabForm::launchBlobDocument(const QByteArray &Bytes, const QString &Ext)
{
    // Never a folder somebody else made or can look into.
    const QString folder = PrivatePaths::tempDir(ProgramTempFolder());
    const TOlvarinAppManager *app = GetAppManager();
    const QString fileName =
        MakeUniqueFileName(folder, app ? app->TempFilePrefix() : QStringLiteral("OlvarinTemp"), Ext);
    QSaveFile file(fileName);
    // QSaveFile puts the file under its final name only on commit, so a failed or short write
    // leaves no partial document there.
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write the temporary file %1: %2").arg(fileName, file.errorString()));
    if (TOlvarinAppManager *manager = GetAppManager())
        manager->AddFileToDeleteList(fileName);
    // The document came from the database: it goes through the checks for
    // outside text, so that only a plain document is handed to the desktop.
    ShellOpenFromOutside(fileName);
}

// Edits the current cell in a dialog, or picks a file when the column is an ftOraBlob. The outcome
// is only noted on the column info. A row put into edit mode here stays in it when the dialog is
// cancelled.
void TTabForm::ShowTextEditor()
{
    TColInfo *col = ResultsGrid->GetColInfo(ResultsGrid->Col(), citDisplay);
    if (!col || col->IsReadOnly())
        return;
    if (!ResultsGrid->RowEditing() && !ResultsGrid->StartEdit(ecUser))
        return;
    ResultsGrid->SetEditorMode(false);

    if (col->DataType == ftOraBlob) {
        TOpenFileDialogManager dialog;
        QString fileName;
        if (askBlobFile(dialog, this, fileName)) {
            col->Modified = true;
            // Only the name is recorded; the file's content is not read at this point.
            col->NewEditFilename = fileName;
        }
        ResultsGrid->viewport()->update();
        return;
    }

    const QString text = ResultsGrid->GetCellText(ResultsGrid->Col(), ResultsGrid->Row(), false);
    TOlvarinAppManager *app = GetAppManager();
    QString eol = app ? app->ReadString(kTextEditorSection, kEOLChar, QStringLiteral("LF")) : QStringLiteral("LF");
    const qsizetype cr = text.indexOf(u'\r');
    const bool hasLF = text.contains(u'\n');
    // The first CR decides: "a\r\nb" gives CRLF, "a\rb" gives CR and "a\nb" gives LF. Text without
    // line ends keeps the stored setting, and so does a mix such as "a\rb\nc", where the first CR
    // stands alone but an LF follows later.
    if (cr >= 0 && cr + 1 < text.size() && text.at(cr + 1) == u'\n')
        eol = QStringLiteral("CRLF");
    else if (cr >= 0 && !hasLF)
        eol = QStringLiteral("CR");
    else if (cr < 0 && hasLF)
        eol = QStringLiteral("LF");

    if (!FCellTextEditor) {
        FCellTextEditor.reset(new TTextEditorForm(this, formStates()));
        // Read only on creation, so a word wrap chosen in the dialog carries over to the next
        // cell. The line end, by contrast, is set anew for each cell.
        FCellTextEditor->SetWordWrap(app ? app->ReadBool(kTextEditorSection, kWordWrap, true) : true);
    }
    TTextEditorForm &editor = *FCellTextEditor;
    editor.SetEOLChar(eol);
    editor.SynEdit1()->setFont(TTextViewForm::FontOfEditor(ScriptText));
    // Every line end the cell holds is one line of the editor.
    QString lines = text;
    // CRLF must be replaced before the single CR; the other way round "a\r\nb" would become
    // "a\n\nb", with an extra empty line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    editor.SetEditorText(lines);

    // A hook, if set, stands in for the modal dialog and supplies its result code.
    const int result = CellTextEditorHook ? CellTextEditorHook(editor) : editor.exec();
    if (result == QDialog::Accepted) {
        const QString chosen = editor.EOLChar();
        const QString lineEnd = chosen == u"CRLF" ? QStringLiteral("\r\n")
                                : chosen == u"CR" ? QStringLiteral("\r")
                                                  : QStringLiteral("\n");
        QString edited = editor.EditorText();
        // Qt's paragraph separator is turned into a plain newline so that the comparison and the
        // split below see one kind of line end.
        edited.replace(QChar::ParagraphSeparator, u'\n');
        // The text as it was shown, with the line end it was shown with, is
        // no change: the cell keeps its NULL or its mix of line ends.
        if (edited != lines || (edited.contains(u'\n') && chosen != eol)) {
            // All line ends become the chosen one: "a\nb" with CRLF is stored as "a\r\nb".
            // Choosing another line end for a text of one line changes nothing and does not get
            // here.
            col->NewEditValue = edited.split(u'\n').join(lineEnd);
            col->Modified = true;
        }
    }
    // The form lives on with the tab, so the cell's text is taken out of it after use.
    editor.SetEditorText(QString());
    ResultsGrid->viewport()->update();
}

// Saves the current cell's BLOB. An empty Filename asks the user; a given one is used without a
// dialog. A grid without data gets the same message as a cell that is no BLOB.
void TTabForm::ExportBlobToFile(const QString &Filename)
{
    TZField *field = GridManager->HasData() ? GridManager->GetCellField(ResultsGrid->Col(), ResultsGrid->Row())
                                            : nullptr;
    if (!field || !field->isBlob()) {
        ShowMessageDialog(QStringLiteral("Please select a blob field first."), mtInformation, mbOK, mbOK, this);
        return;
    }
    QString fileName = Filename;
    if (fileName.isEmpty()) {
        TSaveFileDialogManager dialog;
        if (!askBlobFile(dialog, this, fileName))
            return;
    }
    field->saveToFile(fileName);
}

// Notes a file as the new content of the current BLOB cell. Unlike ShowTextEditor it does not
// start row editing itself; each unmet condition throws its own message before any dialog opens.
void TTabForm::EditModeLoadBlobToField(const QString &Filename)
{
    if (ResultsGrid->GridMode() == gmBrowse)
        throw Exception(QStringLiteral("Query must be run in edit mode before a file can be loaded into a blob."));
    if (ResultsGrid->EditorMode())
        throw Exception(QStringLiteral("To load a file into a blob field select that field first."));
    if (!ResultsGrid->RowEditing())
        throw Exception(QStringLiteral("Put the row into edit mode before loading a blob."));
    TColInfo *col = ResultsGrid->GetColInfo(ResultsGrid->Col(), citDisplay);
    if (!col)
        throw Exception(QStringLiteral("No column information found, please select a blob field first."));
    if (!col->IsBlob())
        throw Exception(QStringLiteral("Please select a blob field first."));

    QString fileName = Filename;
    if (fileName.isEmpty()) {
        TOpenFileDialogManager dialog;
        if (!askBlobFile(dialog, this, fileName))
            return;
    }
    // The dialog may have let the user move on to another row.
    if (!fileName.isEmpty() && ResultsGrid->RowEditing() && ResultsGrid->Row() == ResultsGrid->GetEditRow()) {
        // If the row test fails, nothing is changed and no message appears. Otherwise the name is
        // noted just as ShowTextEditor does for a BLOB column.
        col->Modified = true;
        col->NewEditFilename = fileName;
        ResultsGrid->viewport()->update();
    }
}
