/*
 * Shows raw bytes in a read-only editor window, rendered as one of several views, with a find bar
 * and a status bar. ShowText and ShowData store the bytes and the view, then call Setup, which
 * builds the text of that view and loads it into the editor. Choosing another view runs Setup
 * again over the same bytes. LastViewIndex records which view the editor now holds, and Setup and
 * the status labels go by it. Key presses in the editor and the find box pass through eventFilter
 * before the widgets see them.
 */
#include "querytab/TextViewerFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/FormPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "querytab/script/TextViews.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/EditorSearch.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves as object name and as the key under which WRAP is read and written, so both sides of the
// stored setting must keep using the same text.
const QString kFormName = QStringLiteral("TextViewForm");

bool editorWraps(const TEditorControl &editor)
{
    return editor.wrapMode() != QsciScintilla::WrapNone;
}

} // namespace

// Qt::Window makes this a window of its own although the parent still owns it. The handlers of the
// Wrap box and the view list are connected last, so restoring stored values in here does not set
// them off.
TTextViewForm::TTextViewForm(QWidget *Parent)
    : QWidget(Parent, Qt::Window)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Text Viewer"));
    setFont(QApplication::font());
    resize(640, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BigText = new TEditorControl(this);
    BigText->setObjectName(QStringLiteral("BigText"));
    SetupOutputEditor(*BigText);
    BigText->SetReadOnly(true);
    BigText->SetGutterVisible(false);
    ApplyEditorStyleColors(*BigText);
    BigText->installEventFilter(this);
    layout->addWidget(BigText, 1);

    FindPanel = new QWidget(this);
    FindPanel->setObjectName(QStringLiteral("FindPanel"));
    auto *findLayout = new QHBoxLayout(FindPanel);
    findLayout->setContentsMargins(4, 2, 4, 2);
    CloseFindButton = new QToolButton(FindPanel);
    CloseFindButton->setObjectName(QStringLiteral("CloseFindButton"));
    CloseFindButton->setText(QStringLiteral("\u2715"));
    CloseFindButton->setAutoRaise(true);
    auto *findLabel = new QLabel(QStringLiteral("Find:"), FindPanel);
    FindEdit = new QLineEdit(FindPanel);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setToolTip(
        QStringLiteral("Use Enter to search forward and Shift-Enter to search back or up and down arrows."));
    FindEdit->installEventFilter(this);
    QAction *back = FindEdit->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QLineEdit::TrailingPosition);
    QAction *forward = FindEdit->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(back, &QAction::triggered, this, [this] { FindBackward(); });
    connect(forward, &QAction::triggered, this, [this] { FindForward(); });
    findLayout->addWidget(CloseFindButton);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(FindEdit, 1);
    FindPanel->hide();
    layout->addWidget(FindPanel);
    connect(CloseFindButton, &QToolButton::clicked, this, &TTextViewForm::HideFindBar);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    LengthStatusPane = new QLabel(QStringLiteral("Length: 0"), status);
    CaretStatusPane = new QLabel(QStringLiteral("CaretPos: 0"), status);
    Wrap = new QCheckBox(QStringLiteral("Wrap"), status);
    Wrap->setObjectName(QStringLiteral("Wrap"));
    ViewComboBox = new QComboBox(status);
    ViewComboBox->setObjectName(QStringLiteral("ViewComboBox"));
    // The order must match TTextViewKind, because Setup casts the chosen index straight to that
    // type.
    ViewComboBox->addItems({QStringLiteral("Text View"), QStringLiteral("Text w/ ASCII Codes View"),
                            QStringLiteral("HEX View"), QStringLiteral("UTF8 View"), QStringLiteral("UTF16 View"),
                            QStringLiteral("Ansi View")});
    status->addWidget(LengthStatusPane, 1);
    status->addWidget(CaretStatusPane, 1);
    status->addPermanentWidget(Wrap);
    status->addPermanentWidget(ViewComboBox);
    layout->addWidget(status);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("&Copy"), BigText, [this] { BigText->copy(); });
    PopupMenu1->addAction(QStringLiteral("Select &All"), BigText, [this] { BigText->selectAll(); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("&Find"), this, &TTextViewForm::ShowFindBar);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Close"), this, &QWidget::close);
    BigText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BigText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(BigText->mapToGlobal(at)); });

    // The editor's own wrap mode is the default, used when there is no application manager or no
    // stored value.
    bool wrap = editorWraps(*BigText);
    if (TOlvarinAppManager *app = GetAppManager()) {
        LoadFormStateEx(*app, this, fsoPosition | fsoSize | fsoMaximized);
        wrap = app->ReadBool(kFormName, QStringLiteral("WRAP"), wrap);
    }
    Wrap->setChecked(wrap);
    // Called directly because the toggled handler is not connected yet.
    applyWrap(wrap);

    // Wrapping a long text again can take a while: the wait cursor lasts until the handler
    // returns, and painting is off so the editor is drawn once.
    connect(Wrap, &QCheckBox::toggled, this, [this](bool on) {
        const auto wait = TempCursor();
        BigText->setUpdatesEnabled(false);
        applyWrap(on);
        BigText->setUpdatesEnabled(true);
    });
    // activated fires only for a choice made by the user. The setCurrentIndex calls in Setup and
    // ShowData therefore do not lead back into Setup.
    connect(ViewComboBox, &QComboBox::activated, this, [this] { Setup(); });
}

// The child widgets still exist here, since QWidget's destructor deletes them only after this
// body, so the Wrap box can be read.
TTextViewForm::~TTextViewForm()
{
    if (TOlvarinAppManager *app = GetAppManager()) {
        SaveFormStateEx(*app, this);
        app->WriteBool(kFormName, QStringLiteral("WRAP"), Wrap->isChecked());
    }
}

// With wrapping on, no line runs past the right edge, so the horizontal scroll bar is turned off
// with it.
void TTextViewForm::applyWrap(bool Value)
{
    BigText->SetWordWrap(Value);
    BigText->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, Value ? 0 : 1);
}

void TTextViewForm::Setup()
{
    const auto wait = TempCursor();
    // Only in the plain text view is the caret's index a position in the text itself. In the other
    // views it counts rendered characters, so the last position from the text view is kept.
    if (LastViewIndex == tvkText)
        CursorPos = BigText->CharIndex(BigText->CaretXY());

    // Clamped to the known views: an index of -1, meaning no choice, becomes 0.
    const auto view = static_cast<TTextViewKind>(qBound(0, ViewComboBox->currentIndex(), int(tvkAnsi)));
    const TTextViewContent content = BuildTextView(Data, view, SourceIsBlob, CursorPos);
    // BuildTextView may settle on another view than the one asked for. The list then follows, and
    // the code below uses content.View.
    if (content.View != view)
        ViewComboBox->setCurrentIndex(content.View);

    BigText->LoadFromText(content.Text);
    // Wrapping needs both a view that allows it and the ticked box. The box keeps its state in a
    // view that does not wrap.
    applyWrap(content.WrapAllowed && Wrap->isChecked());
    // The index is converted only after the new text is loaded, as the line and column depend on
    // it.
    BigText->SetCaretXY(BigText->CoordOfCharIndex(int(content.Caret)));
    BigText->EnsureCursorPosVisible();

    // Set once the editor holds the new text, and before SetupCaretLabel, which reads it.
    LastViewIndex = content.View;
    SetupCaretLabel();
    if (isVisible())
        BigText->setFocus();
}

// Each UTF-16 unit gives two bytes, so "AB" becomes 4 bytes, and the hex view reports "Bytes: 4".
// QByteArray copies them, so Text need not outlive the call.
void TTextViewForm::ShowText(const QString &Text, const QFont &Font)
{
    ShowData(QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2), false, tvkText, Font);
}

void TTextViewForm::ShowData(const QByteArray &Bytes, bool IsBlob, int View, const QFont &Font)
{
    Data = Bytes;
    SourceIsBlob = IsBlob;
    CursorPos = 0;
    BigText->SetTabWidth(4);
    BigText->SetEditorFont(Font);
    // The list is set before Setup, which takes the view from it.
    ViewComboBox->setCurrentIndex(View);
    Setup();
    // A window already visible got its focus in Setup; a hidden one can take it only after show().
    if (isHidden()) {
        show();
        BigText->setFocus();
    }
}

// A null Editor is allowed and gives the application's font.
QFont TTextViewForm::FontOfEditor(const TEditorControl *Editor)
{
    return Editor ? Editor->EditorFont() : QApplication::font();
}

// Goes by LastViewIndex and not by the list, so the labels describe the text that is loaded.
void TTextViewForm::SetupCaretLabel()
{
    if (LastViewIndex == tvkText)
        CaretStatusPane->setText(QStringLiteral("CaretPos: %1").arg(BigText->CharIndex(BigText->CaretXY())));
    else
        CaretStatusPane->clear();
    if (LastViewIndex == tvkHex)
        LengthStatusPane->setText(QStringLiteral("Bytes: %1").arg(Data.size()));
    else
        LengthStatusPane->setText(QStringLiteral("Chars: %1").arg(BigText->TextLength()));
}

// On the first showing only, the box is matched to what the editor really does. Later showings
// leave the user's choice alone.
void TTextViewForm::showEvent(QShowEvent *Event)
{
    if (!HasBeenShown) {
        // A view that never wraps (hex, UTF-8, ...) says nothing of the box.
        if (LastViewIndex == tvkText || LastViewIndex == tvkTextWithCodes)
            Wrap->setChecked(editorWraps(*BigText));
        HasBeenShown = true;
    }
    SetupCaretLabel();
    QWidget::showEvent(Event);
}

void TTextViewForm::ShowFindBar()
{
    FindPanel->show();
    FindEdit->setFocus();
    FindEdit->selectAll();
}

void TTextViewForm::HideFindBar()
{
    FindPanel->hide();
    BigText->EnsureCursorPosVisible();
    BigText->setFocus();
}

bool TTextViewForm::FindForward() { return find(true); }
bool TTextViewForm::FindBackward() { return find(false); }

// Returns false at once for an empty search text. Otherwise the search wraps around the end of the
// text, and the caret label is updated whether or not there is a match.
bool TTextViewForm::find(bool Forward)
{
    if (FindEdit->text().isEmpty())
        return false;
    const TFindUserChoices choices{Forward ? frucDown : frucUp, frucWrap};
    const bool found = FindInEditor(*BigText, nullptr, FindEdit->text(), choices);
    if (found)
        BigText->EnsureCursorPosVisible();
    SetupCaretLabel();
    return found;
}

// Returning true swallows the event, false lets the widget handle it. Escape means two things: in
// the editor it closes the window, in the find box only the find bar.
bool TTextViewForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == BigText) {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // The caret has moved by the time a key or button is released, so the label is read then
        // and not on the press.
        if (Event->type() == QEvent::KeyRelease || Event->type() == QEvent::MouseButtonRelease)
            SetupCaretLabel();
        return false;
    }
    if (Watched == FindEdit && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter searches forward and Shift+Enter backward. Key_Return is the main key,
            // Key_Enter the one on the keypad.
            find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_Down:
            find(true);
            return true;
        case Qt::Key_Up:
            find(false);
            return true;
        case Qt::Key_Escape:
            HideFindBar();
            return true;
        default:
            break;
        }
        // Line breaks and Escape typed as characters never reach the edit.
        const QString text = key->text();
        // Catches key combinations with another key code that still produce such a character, as
        // Ctrl+J can for a line feed.
        if (text == u"\n" || text == u"\r" || text == QString(QChar(0x1B)))
            return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// MainWindow must not be null. It owns the viewer, and since only direct children are searched, a
// viewer belonging to another window is not picked up.
TTextViewForm *SharedTextViewForm(QWidget *MainWindow)
{
    const QString name = QStringLiteral("TextViewForm");
    if (auto *form = MainWindow->findChild<TTextViewForm *>(name, Qt::FindDirectChildrenOnly))
        return form;
    auto *form = new TTextViewForm(MainWindow);
    form->setObjectName(name);
    return form;
}
