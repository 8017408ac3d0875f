/*
 * Fetches pending server output from the source and appends it to an editor, from which it can be
 * copied, searched, saved and printed. The show and hide events and the check box switch the
 * server's output on and off, so a caller only has to show or hide the window. UpdateDBOutput
 * fetches the text, DBOutputLines splits it and appendLines puts it after the text already there.
 * Errors from fetching, saving and searching are caught here and shown, and do not reach the
 * caller.
 */
#include "db/gui/DBOutputFrm.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/FontAdapter.h"
#include "core/gui/FormPlacement.h"
#include "core/io/EncodingMngr.h"
#include "db/ZConnMngr.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/EditorSearch.h"
#include "sql/editor/FindReplace.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

// For example, "  a", LF, LF, "b", CR LF, CR LF gives three lines: "  a", an empty one and "b".
// The trimmed copy serves only the blank test, so the leading blanks survive.
QStringList DBOutputLines(const QString &AText)
{
    if (AText.trimmed().isEmpty())
        return {};
    qsizetype end = AText.size();
    while (end > 0 && (AText.at(end - 1) == u'\r' || AText.at(end - 1) == u'\n'))
        --end;
    // CR LF must come first among the alternatives. Otherwise its two characters would count as
    // two breaks and put an empty line between "a" and "b".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return AText.left(end).split(lineBreak);
}

namespace {

// "short|long" hints: the short one as tool tip, the long one in the status bar.
void setHint(QAction *AAction, const QString &AHint)
{
    // A hint without a bar serves as both texts.
    const qsizetype bar = AHint.indexOf(u'|');
    AAction->setToolTip(bar < 0 ? AHint : AHint.left(bar));
    AAction->setStatusTip(bar < 0 ? AHint : AHint.mid(bar + 1));
}

QIcon themeIcon(const char *AName, QStyle::StandardPixmap AFallback, const QWidget *AWidget)
{
    return QIcon::fromTheme(QString::fromLatin1(AName), AWidget->style()->standardIcon(AFallback));
}

// Printing a selection is switched off because PrintLines goes through all lines. The dialog puts
// the user's choices into APrinter, which the caller then prints on.
bool defaultPrintDialog(QPrinter &APrinter, QWidget *AParent)
{
    QPrintDialog dialog(&APrinter, AParent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TDBOutputForm::TDBOutputForm(IDBOutputSource &ASource, QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , PrintDialogProc(defaultPrintDialog)
    , FSource(ASource)
    , FSaveDialog(std::make_unique<TSaveFileDialogManager>())
{
    setObjectName(QStringLiteral("DBOutputForm"));
    setWindowTitle(QStringLiteral("Database Output"));

    OutputMemo = new TEditorControl(this);
    OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
    SetupOutputEditor(*OutputMemo);
    OutputMemo->SetOptions(OutputMemo->Options() | eoAutoIndent | eoGroupUndo | eoTabsToSpaces);
    OutputMemo->SetRightEdge(0);
    SetEditorGutter(*OutputMemo, false, false, false);
    // The designed face is rarely installed here: an installed fixed-pitch
    // face stands in for it.
    QFont memoFont(InstalledFamily(QStringLiteral("Courier New"), QFontDatabase::FixedFont));
    memoFont.setStyleHint(QFont::TypeWriter);
    memoFont.setFixedPitch(true);
    // 13 pixels at 96 dots per inch; the editor control sizes its styles in
    // points.
    memoFont.setPointSize(10);
    OutputMemo->SetEditorFont(memoFont);

    EnabledCheckBox = new QCheckBox(QStringLiteral("Enabled"), this);
    EnabledCheckBox->setChecked(true);
    EnabledCheckBox->setToolTip(QStringLiteral("Click twice to reset the dbms_output."));
    // The clicked signal comes from the user only; a setChecked from code does not reach the
    // source.
    connect(EnabledCheckBox, &QCheckBox::clicked, this, &TDBOutputForm::enabledClicked);
    SessionLabel1 = new QLabel(QStringLiteral("Session: "), this);

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ClearAction = ToolBar->addAction(themeIcon("edit-clear", QStyle::SP_DialogResetButton, this),
                                     QStringLiteral("Clear"), this, &TDBOutputForm::ClearDBOutput);
    setHint(ClearAction, QStringLiteral("Clear|Clear the Output Window."));
    GetOutputAction = ToolBar->addAction(themeIcon("view-refresh", QStyle::SP_BrowserReload, this),
                                         QStringLiteral("Get output"), this, &TDBOutputForm::UpdateDBOutput);
    setHint(GetOutputAction,
            QStringLiteral("Get output|Get dbms_output buffer from the database and add it to this window."));
    CopyAllAction = ToolBar->addAction(themeIcon("edit-copy", QStyle::SP_FileDialogContentsView, this),
                                       QStringLiteral("Copy All"), this, &TDBOutputForm::copyAll);
    setHint(CopyAllAction, QStringLiteral("Copy All|Copy the output windows text to the clipboard."));
    SaveAction = ToolBar->addAction(themeIcon("document-save", QStyle::SP_DialogSaveButton, this),
                                    QStringLiteral("Save"), this, [this] { SaveOutput(); });
    setHint(SaveAction, QStringLiteral("Save|Save the output text as a file."));
    PrintAction = ToolBar->addAction(themeIcon("document-print", QStyle::SP_FileIcon, this), QStringLiteral("Print"),
                                     this, &TDBOutputForm::PrintOutput);
    setHint(PrintAction, QStringLiteral("Print"));

    ContextMenu = new QMenu(this);
    CopyAction = ContextMenu->addAction(QStringLiteral("&Copy"), this, [this] { OutputMemo->copy(); });
    CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    SelectAllAction = ContextMenu->addAction(QStringLiteral("&Select All"), this, [this] { OutputMemo->selectAll(); });
    SelectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    FindAction = ContextMenu->addAction(QStringLiteral("Find..."), this, &TDBOutputForm::ShowFindDialog);
    FindAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    WordWrapAction = ContextMenu->addAction(QStringLiteral("&Word wrap"));
    WordWrapAction->setCheckable(true);
    // The triggered signal is not sent by setChecked, so UpdateContextMenu can set the check mark
    // without changing the wrapping again.
    connect(WordWrapAction, &QAction::triggered, this, [this](bool AChecked) { OutputMemo->SetWordWrap(AChecked); });
    ContextMenu->addSeparator();
    // Closing only hides the window; hideEvent then switches the server's output off and the text
    // stays.
    CloseAction = ContextMenu->addAction(QStringLiteral("Close"), this, &QWidget::hide);
    CloseAction->setShortcut(QKeySequence(Qt::Key_Escape));
    // The editor copies and selects on its own keys; Find and Close need the
    // window's.
    for (QAction *action : {FindAction, CloseAction}) {
        // With this context the keys work while the focus is in this window or one of its
        // children, such as the editor, and leave other windows alone.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    OutputMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OutputMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // The check mark is brought up to date before the menu is seen.
        UpdateContextMenu();
        ContextMenu->popup(OutputMemo->mapToGlobal(APos));
    });

    FindDlg = new TFind(this);
    FindDlg->OnFind = [this](TFind *) { findInOutput(); };

    FSaveDialog->FileTypeList = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    FSaveDialog->DefaultExtension = QStringLiteral("txt");
    // No encoding is offered because SaveOutput passes a fixed one.
    FSaveDialog->UseEncoding = false;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    auto *sessionRow = new QHBoxLayout;
    sessionRow->setContentsMargins(6, 2, 6, 2);
    sessionRow->addWidget(EnabledCheckBox);
    sessionRow->addSpacing(12);
    sessionRow->addWidget(SessionLabel1, 1);
    layout->addLayout(sessionRow);
    layout->addWidget(OutputMemo, 1);
    resize(560, 320);

    // The centred place is the default. The stored placement is loaded afterwards so that it can
    // override it; in the other order centring would undo it.
    CenterFormOnForm(this, AOwner, true);
    if (TOlvarinAppManager *manager = GetAppManager())
        LoadFormStateEx(*manager, this, fsoPosition | fsoSize);
}

TDBOutputForm::~TDBOutputForm()
{
    // Without an application manager, as can be the case while the program ends, the placement is
    // not saved.
    if (TOlvarinAppManager *manager = GetAppManager())
        SaveFormStateEx(*manager, this);
}

void TDBOutputForm::SetShowing(bool AShowing)
{
    // This sends the show or hide event that switches the output. If the window is already visible
    // no show event follows, and the two calls below just bring it to the front.
    setVisible(AShowing);
    if (AShowing) {
        raise();
        activateWindow();
    }
}

void TDBOutputForm::ClearDBOutput()
{
    OutputMemo->Clear();
}

void TDBOutputForm::UpdateDBOutput()
{
    if (!EnabledCheckBox->isChecked())
        return;
    try {
        // The label is set before the fetch, so it names the current schema even when the fetch
        // then fails. Text is appended only after the fetch has returned.
        SessionLabel1->setText(QStringLiteral("Session: ") + FSource.GetConnectedSchema());
        appendLines(FSource.DBOutputUpdate());
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtWarning, mbOK, mbOK, this);
    }
}

// Adds the lines after the existing text, with a read-only state lifted for the time and then put
// back as it was.
void TDBOutputForm::appendLines(const QString &AText)
{
    const QStringList lines = DBOutputLines(AText);
    if (lines.isEmpty())
        return;
    OutputMemo->BeginUpdate();
    const int count = OutputMemo->LineCount();
    // An empty editor still reports one (empty) line; it is filled, not
    // followed.
    const bool empty = count <= 1 && OutputMemo->LineText(1).isEmpty();
    const bool readOnly = OutputMemo->ReadOnly();
    OutputMemo->SetReadOnly(false);
    OutputMemo->SetCaretXY(EditorEndCoord(*OutputMemo));
    QString text = lines.join(OutputMemo->LineBreak());
    // The break goes before the new text, not after it, so the text never ends in an empty line.
    // Fetching "a", "b" and then "c" gives exactly three lines.
    if (!empty)
        text.prepend(OutputMemo->LineBreak());
    OutputMemo->append(text);
    OutputMemo->SetReadOnly(readOnly);
    // Collected output is no user edit; change marks would paint the lines
    // of an editor without gutter.
    OutputMemo->ClearChanges();
    OutputMemo->EndUpdate();
    // The caret follows the output, so the newest line is the one in view.
    MoveCaretToLastLine(*OutputMemo);
}

void TDBOutputForm::copyAll()
{
    // The copy works on the selection, so the whole text stays selected afterwards.
    OutputMemo->selectAll();
    OutputMemo->copy();
}

// False stands for both a cancelled dialog and a failed write; only the failure shows a message.
bool TDBOutputForm::SaveOutput()
{
    if (!FSaveDialog->Execute(this))
        return false;
    try {
        SaveEditorToFile(*OutputMemo, FSaveDialog->FileName, TEncoding::UTF8NoBOM());
        return true;
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
        return false;
    }
}

void TDBOutputForm::PrintOutput()
{
    QPrinter printer;
    // An empty PrintDialogProc counts as cancelled; calling it would throw.
    if (PrintDialogProc && PrintDialogProc(printer, this))
        PrintLines(printer);
}

// Draws line by line, with y as the baseline of the next line in the printer's units.
void TDBOutputForm::PrintLines(QPrinter &APrinter)
{
    QPainter painter;
    if (!painter.begin(&APrinter)) {
        ShowMessageDialog(QStringLiteral("The printer could not be started."), mtError, mbOK, mbOK, this);
        return;
    }
    // The font and its metrics are bound to the printer. Measured for the screen, the line spacing
    // would not fit the printer's much finer resolution.
    painter.setFont(QFont(OutputMemo->EditorFont(), painter.device()));
    const QFontMetrics metrics(painter.font(), painter.device());
    const QRect page = painter.viewport();
    // At least one unit, so that y moves on with every line.
    const int lineHeight = qMax(1, metrics.lineSpacing());
    // drawText takes the baseline, so starting at the ascent puts the top of the first line at the
    // top of the page.
    int y = metrics.ascent();
    const int count = OutputMemo->LineCount();
    for (int line = 1; line <= count; ++line) {
        // With an ascent of 80, a spacing of 100 and a page height of 1000, the baselines run 80,
        // 180 and so on to 980, which is ten lines. The eleventh would be at 1080, so it starts a
        // new page at 80. The first line never causes a break, which avoids a blank first page.
        if (y > page.height() && line > 1) {
            APrinter.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, OutputMemo->LineText(line));
        y += lineHeight;
    }
    painter.end();
}

void TDBOutputForm::ShowFindDialog()
{
    FindDlg->ShowFind(QString());
}

void TDBOutputForm::findInOutput()
{
    try {
        FindInEditor(*OutputMemo, FindDlg, FindDlg->SearchText(), FindDlg->UserChoices());
    } catch (const std::exception &e) {
        // The message belongs to the find dialog, so it appears over the window the user is
        // working in.
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, FindDlg);
    }
}

void TDBOutputForm::UpdateContextMenu()
{
    // The editor's own wrap mode is asked, since it can be changed without going through the menu.
    WordWrapAction->setChecked(OutputMemo->wrapMode() != QsciScintilla::WrapNone);
}

void TDBOutputForm::enabledClicked(bool AChecked)
{
    if (AChecked)
        FSource.DBOutputOpen();
    else
        FSource.DBOutputClose();
}

void TDBOutputForm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // With the box unchecked the window opens without switching the output on; checking it later
    // does that.
    if (EnabledCheckBox->isChecked())
        FSource.DBOutputOpen();
}

void TDBOutputForm::hideEvent(QHideEvent *AEvent)
{
    QWidget::hideEvent(AEvent);
    // This runs whatever the check box says, so unchecking and then hiding closes twice. The
    // source has to accept a close when it is already closed.
    FSource.DBOutputClose();
}

void TDBOutputForm::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // The activation event comes on losing the focus too; the second test leaves only the case
    // where the window becomes active.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
        MakeFullyVisible(this);
}

void InstallDBOutputForm(TZConnManager &AManager)
{
    AManager.SetDBOutputFormFactory([](TZConnManager &AMngr) -> IDBOutputForm * {
        // MainForm is asked when the window is made, not at installation, so this may be installed
        // before the main form exists. The returned pointer does not pass ownership when a main
        // form is the parent.
        return new TDBOutputForm(AMngr, MainForm());
    });
}
