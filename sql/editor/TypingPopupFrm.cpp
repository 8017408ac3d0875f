/*
 * Runs the floating completion list that helps the user finish a name while typing in an editor.
 * Setup takes the caret context from the Editor… fields and ContextTriggerChar, so these must be
 * set before it is called; FState then works out the list and the form shows it. Keys typed in the
 * editor come in through KeyDownHandler and KeyPressHandler, which move the selection, switch
 * lists or filter by the typed text, until AcceptSelection writes the chosen text into the calling
 * editor. A single popup is shared through GetTypingPopupForm and is hidden, not destroyed,
 * between uses.
 */
#include "sql/editor/TypingPopupFrm.h"

#include "core/gui/DialogPlacement.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/editor/TypingPopupSessionSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width of the edge zones that resize the window.
constexpr int kGripWidth = 4;

// Goes back to null by itself when the main window deletes the popup as its child, so the
// functions at the end of the file can test it at any time.
QPointer<TTypingPopupForm> gTypingPopup;

// The characters that accept the selection and are then typed after it.
bool acceptsAndFollows(QChar c)
{
    // "_", "$", "#", "@", "-" and "~" are absent, so KeyPressHandler passes them to the filter as
    // part of the name being typed.
    static const QString chars = QStringLiteral("\t \"`!%&'()*+,./:;<=>?[\\]^{|}");
    return chars.contains(c);
}

// Shows the hourglass while a list loads.
class TWaitCursor
{
public:
    // Override cursors form a stack, so each set needs exactly one restore. Callers keep the
    // object in an inner block, which brings the normal pointer back before the list is shown.
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

TTypingPopupForm::TTypingPopupForm(QWidget *Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint)
{
    // The editor keeps the keyboard focus while the popup is up, so typing goes on there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    // These limits also bound the mouse resizing in mouseMoveEvent.
    setMinimumSize(192, 200);
    setMaximumSize(500, 400);
    resize(250, 260);

    FTree = new QListView(this);
    FTree->setObjectName(QStringLiteral("PopupVTree"));
    FModel = new QStringListModel(this);
    FTree->setModel(FModel);
    // Several entries can be accepted together; SelectedEntries puts them in list order.
    FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setUniformItemSizes(true);
    FTree->installEventFilter(this);
    connect(FTree, &QListView::doubleClicked, this, [this] { AcceptSelection(); });

    FListTypeButton = new QToolButton(this);
    FListTypeButton->setObjectName(QStringLiteral("ListTypeButton"));
    FListTypeButton->setPopupMode(QToolButton::InstantPopup);
    FListTypeButton->setFocusPolicy(Qt::NoFocus);
    FListTypeMenu = new QMenu(FListTypeButton);
    // Columns need a table, so the menu does not offer them.
    for (TPopupListType type : {pltCatalogs, pltSchemas, pltTables, pltStoredProcedures, pltKeywords}) {
        QAction *action = FListTypeMenu->addAction(PopupListTypeCaption(type));
        // The type is captured by value because the loop variable is gone by the time the action
        // is triggered.
        connect(action, &QAction::triggered, this, [this, type] { SetListType(type); });
    }
    FListTypeButton->setMenu(FListTypeMenu);

    FSchemaPane = new QLabel(this);
    FSchemaPane->setObjectName(QStringLiteral("SchemaStatusPane"));
    FSchemaPane->setFrameShape(QFrame::Panel);
    FSchemaPane->setFrameShadow(QFrame::Sunken);
    FObjectPane = new QLabel(this);
    FObjectPane->setObjectName(QStringLiteral("ObjectStatusPane"));
    FObjectPane->setFrameShape(QFrame::Panel);
    FObjectPane->setFrameShadow(QFrame::Sunken);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    bar->addWidget(FListTypeButton);
    bar->addWidget(FSchemaPane);
    bar->addWidget(FObjectPane, 1);
    auto *layout = new QVBoxLayout(this);
    // The margin keeps the child widgets off the grip zones. Without it they would receive the
    // mouse events there and the form could not be resized.
    layout->setContentsMargins(kGripWidth, kGripWidth, kGripWidth, kGripWidth);
    layout->setSpacing(2);
    layout->addWidget(FTree, 1);
    layout->addLayout(bar);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    updatePanes();
}

TTypingPopupForm::~TTypingPopupForm() = default;

void TTypingPopupForm::SetSource(ITypingPopupSource *ASource)
{
    FState.SetSource(ASource);
}

// Falls back to the session source when none has been set. FDefaultSource owns that object and
// FState gets a plain pointer, so it is created once and must stay alive as long as FState refers
// to it.
ITypingPopupSource *TTypingPopupForm::source()
{
    if (!FState.Source()) {
        if (!FDefaultSource)
            FDefaultSource = std::make_unique<TSessionPopupSource>();
        FState.SetSource(FDefaultSource.get());
    }
    return FState.Source();
}

// Without an editor it returns false and leaves the shown list as it was. Otherwise the list is
// refreshed even when FState reports failure, and the result is passed on. Making the window
// visible is left to the caller.
bool TTypingPopupForm::Setup(TEditorControl *AEditor, bool AIsForcedPopup)
{
    FCallingEditor = AEditor;
    if (!AEditor)
        return false;
    source();
    TPopupCaretContext context;
    context.LineText = EditorLineText;
    context.CharIndex = EditorCharIndex;
    context.StartIndex = EditorStartIndex;
    context.SelectedText = AEditor->SelText();
    context.DotTrigger = ContextTriggerChar == u'.';
    bool ok;
    {
        TWaitCursor wait;
        ok = FState.Setup(context, AIsForcedPopup);
    }
    showList();
    return ok;
}

bool TTypingPopupForm::SetListType(TPopupListType AType)
{
    source();
    bool ok;
    {
        TWaitCursor wait;
        ok = FState.SetListType(AType);
    }
    showList();
    return ok;
}

void TTypingPopupForm::GoBack()
{
    {
        TWaitCursor wait;
        FState.GoBack();
    }
    // Cleared so that a later Setup does not take the old "." for a new dot trigger unless the
    // field is set again.
    ContextTriggerChar = QChar();
    showList();
}

void TTypingPopupForm::GoForward()
{
    const QModelIndex current = FTree->currentIndex();
    const QStringList selected = SelectedEntries();
    // The current row counts only while it is also selected, since a Ctrl+click can leave it
    // current but deselected. With rows 2 and 5 selected and 5 current, row 5 is opened; once 5 is
    // toggled off, row 2 is. With nothing selected the entry is empty.
    QString entry = current.isValid() && FTree->selectionModel()->isSelected(current)
                        ? current.data().toString()
                        : (selected.isEmpty() ? QString() : selected.front());
    {
        TWaitCursor wait;
        FState.GoForward(entry);
    }
    ContextTriggerChar = QChar();
    showList();
}

void TTypingPopupForm::showList()
{
    // Replacing the strings resets the model and drops the selection, so rows are selected
    // afterwards: the first as a fallback, then the one FState prefers for the editor's selected
    // text, if there is one.
    FModel->setStringList(FState.MatchingList());
    updatePanes();
    selectRow(0);
    const int preselect = FState.PreselectIndex(FCallingEditor ? FCallingEditor->SelText() : QString());
    if (preselect >= 0)
        selectRow(preselect);
}

void TTypingPopupForm::selectRow(int Row)
{
    // An empty list has no row 0, so showList and KeyPressHandler can ask for it without checking.
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(Row);
    FTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FTree->scrollTo(index);
}

void TTypingPopupForm::updatePanes()
{
    FListTypeButton->setText(PopupListTypeCaption(FState.CurrentListType()));
    FSchemaPane->setText(FState.CurrentSchema());
    // The extra "W" leaves some room after the name, and the frame counts on both sides. An empty
    // schema still gets a pane one "W" wide.
    FSchemaPane->setFixedWidth(FSchemaPane->fontMetrics().horizontalAdvance(FState.CurrentSchema() + QLatin1Char('W'))
                               + 2 * FSchemaPane->frameWidth());
    FObjectPane->setText(FState.CurrentObject());
}

QStringList TTypingPopupForm::SelectedEntries() const
{
    QModelIndexList rows = FTree->selectionModel()->selectedRows();
    // The selection model gives no promise about order; sorting makes the accepted text follow the
    // list from top to bottom.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList entries;
    for (const QModelIndex &index : rows)
        entries.append(index.data().toString());
    return entries;
}

QStringList TTypingPopupForm::ShownEntries() const
{
    return FModel->stringList();
}

// A missing or read-only editor, or an empty text, skips the insertion, but the popup is hidden in
// every case.
void TTypingPopupForm::AcceptSelection()
{
    const QString text = FState.AcceptText(SelectedEntries());
    TEditorControl *editor = FCallingEditor.data();
    if (editor && !text.isEmpty() && !editor->ReadOnly()) {
        // With no selection, the word at the caret is selected first so that the new text replaces
        // the typed beginning: "emp" becomes "EMPLOYEES", not "empEMPLOYEES". An existing
        // selection is replaced as it stands.
        if (!editor->SelAvail())
            SelectWordAtCaret(*editor);
        editor->SetSelText(text);
    }
    HidePopupForm(QStringLiteral("accepted"));
    if (editor)
        editor->setFocus();
}

void TTypingPopupForm::HidePopupForm(const QString &, bool)
{
    // Where the window system activated the popup after all, the editor's
    // window gets the activation back.
    const bool wasActive = isActiveWindow();
    hide();
    if (wasActive && FCallingEditor)
        FCallingEditor->activateWindow();
}

// The event is handled before sendEvent returns, so it can live on the stack. It passes through
// eventFilter first, which lets the navigation keys through. Modifiers are dropped, so Shift+Down
// moves the selection instead of extending it.
void TTypingPopupForm::passKeyToTree(int Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(FTree, &press);
}

// Key is set to 0 for the keys used up here; Backspace, Tab, Escape and all others keep their
// value for the caller.
void TTypingPopupForm::KeyDownHandler(int &Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    // With EditorCharIndex 8, Backspace at Char 9 leaves the popup open and at Char 8 hides it.
    // The filter itself is shortened in KeyPressHandler.
    case Qt::Key_Backspace:
        // Deleting back past the point where the popup opened ends it.
        if (FCallingEditor && FCallingEditor->CaretXY().Char <= EditorCharIndex)
            HidePopupForm(QStringLiteral("backspace"));
        break;
    case Qt::Key_Tab: {
        // A local copy, because KeyPressHandler takes its argument by reference. Tab is one of the
        // accepting characters, so this accepts the selection.
        QChar tab(u'\t');
        KeyPressHandler(tab);
        break;
    }
    case Qt::Key_Escape:
        HidePopupForm(QStringLiteral("escape"));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        passKeyToTree(Key);
        Key = 0;
        break;
    // Only swallowed here; the accepting is done by KeyPressHandler when it gets the carriage
    // return.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Key = 0;
        break;
    case Qt::Key_Left:
        GoBack();
        Key = 0;
        break;
    case Qt::Key_Right:
        GoForward();
        Key = 0;
        break;
    default:
        break;
    }
}

void TTypingPopupForm::KeyPressHandler(QChar &Key)
{
    if (Key == u'\r' || Key == u'\n') {
        AcceptSelection();
        Key = QChar();
        return;
    }
    // Key is left as it is, so the character can follow the accepted text: "." after accepting EMP
    // gives "EMP.". Enter above is cleared instead, so no line break follows.
    if (acceptsAndFollows(Key)) {
        AcceptSelection();
        return;
    }
    // Backspace is not printable, so it is tested first. Other control characters leave both
    // filter and list alone.
    if (Key == QChar(0x08))
        FState.DeleteLastChar();
    else if (Key.isPrint())
        FState.TypeChar(Key);
    else
        return;
    // Unlike showList, this goes straight to the first match and ignores the editor's selected
    // text. When nothing matches, no row is selected.
    FModel->setStringList(FState.MatchingList());
    selectRow(0);
}

void TTypingPopupForm::showEvent(QShowEvent *Event)
{
    // Each showing starts without typed text, so characters from the previous use do not filter
    // the new list.
    FState.ResetTyped();
    QWidget::showEvent(Event);
}

void TTypingPopupForm::closeEvent(QCloseEvent *Event)
{
    // The one popup lives on; closing only hides it.
    Event->ignore();
    HidePopupForm(QStringLiteral("close"));
}

void TTypingPopupForm::paintEvent(QPaintEvent *Event)
{
    QWidget::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::Mid));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height; without the
    // -1 the right and bottom lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// At a width of 250, x 0 to 3 is the left edge and 246 to 249 the right. A corner gives two edges;
// the inside gives none, which the mouse handlers take as no resizing.
Qt::Edges TTypingPopupForm::edgesAt(const QPoint &Pos) const
{
    Qt::Edges edges;
    if (Pos.x() < kGripWidth)
        edges |= Qt::LeftEdge;
    if (Pos.x() >= width() - kGripWidth)
        edges |= Qt::RightEdge;
    if (Pos.y() < kGripWidth)
        edges |= Qt::TopEdge;
    if (Pos.y() >= height() - kGripWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

void TTypingPopupForm::mousePressEvent(QMouseEvent *Event)
{
    FResizeEdges = Event->button() == Qt::LeftButton ? edgesAt(Event->position().toPoint()) : Qt::Edges();
    // Global coordinates are needed because dragging the left or top edge moves the window, and
    // local positions would shift with it.
    FPressGlobal = Event->globalPosition().toPoint();
    FPressGeometry = geometry();
    QWidget::mousePressEvent(Event);
}

void TTypingPopupForm::mouseMoveEvent(QMouseEvent *Event)
{
    if (!FResizeEdges) {
        const Qt::Edges edges = edgesAt(Event->position().toPoint());
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        // Top-left and bottom-right give equal comparisons and get the "\" cursor; the other two
        // corners get the "/" one.
        if (horizontal && vertical)
            setCursor(((edges & Qt::LeftEdge) != 0) == ((edges & Qt::TopEdge) != 0) ? Qt::SizeFDiagCursor
                                                                                      : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    const QPoint delta = Event->globalPosition().toPoint() - FPressGlobal;
    // Each move starts again from the geometry at the press, so once the pointer has gone past a
    // size limit and comes back, the edge still lines up with it.
    QRect r = FPressGeometry;
    // Dragging the left or top edge keeps the opposite one fixed. QRect::right() is left + width -
    // 1, hence the + 1: with left 100 and width 250, right is 349, so left may run from 350 - 500
    // = -150 to 350 - 192 = 158.
    const QSize minSize = minimumSize(), maxSize = maximumSize();
    if (FResizeEdges & Qt::LeftEdge)
        r.setLeft(std::clamp(r.left() + delta.x(), r.right() + 1 - maxSize.width(), r.right() + 1 - minSize.width()));
    if (FResizeEdges & Qt::RightEdge)
        r.setWidth(std::clamp(r.width() + delta.x(), minSize.width(), maxSize.width()));
    if (FResizeEdges & Qt::TopEdge)
        r.setTop(std::clamp(r.top() + delta.y(), r.bottom() + 1 - maxSize.height(), r.bottom() + 1 - minSize.height()));
    if (FResizeEdges & Qt::BottomEdge)
        r.setHeight(std::clamp(r.height() + delta.y(), minSize.height(), maxSize.height()));
    setGeometry(r);
}

void TTypingPopupForm::mouseReleaseEvent(QMouseEvent *Event)
{
    FResizeEdges = {};
    QWidget::mouseReleaseEvent(Event);
}

// Serves the keys when the list itself has the focus, for instance after a click on it. Returning
// true keeps a key from the list view's own handling.
bool TTypingPopupForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FTree) {
        if (Event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                // Accepting gives the focus back to the editor. Done on the press, it would send
                // the key's release there.
                AcceptSelection();
                return true;
            }
        } else if (Event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(Event)->key()) {
            case Qt::Key_Escape:
                HidePopupForm(QStringLiteral("escape"));
                return true;
            case Qt::Key_Left:
                GoBack();
                return true;
            case Qt::Key_Right:
                GoForward();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                return true;   // accepted on release
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

TTypingPopupForm *GetTypingPopupForm()
{
    if (!gTypingPopup) {
        gTypingPopup = new TTypingPopupForm(MainForm());
        // The popup can be created again after it was destroyed, but the quit handler must be
        // connected only once.
        static bool cleanupHooked = false;
        if (!cleanupHooked && QCoreApplication::instance()) {
            cleanupHooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                DestroyTypingPopupForm();
            });
        }
    }
    return gTypingPopup.data();
}

bool TypingPopupFormExists()
{
    return !gTypingPopup.isNull();
}

bool IsTypingPopupVisible()
{
    return gTypingPopup && gTypingPopup->isVisible();
}

void DestroyTypingPopupForm()
{
    // Deleting null does nothing, so this may run after the main window has already deleted the
    // popup. The pointer then reads null and the next GetTypingPopupForm creates a new one.
    delete gTypingPopup.data();
}
