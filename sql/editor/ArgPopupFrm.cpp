/*
 * Shows a list of strings in a frameless tool window that leaves the typing focus in the SQL
 * editor. Keys reach it on two ways: KeyDownHandler judges an editor key by the caret of
 * CallingEditor, and eventFilter handles keys pressed in the list itself. Both end in
 * HidePopupForm, and closing the window only hides it as well, so the one instance behind
 * GetArgPopupForm is reused until the application quits.
 */
#include "sql/editor/ArgPopupFrm.h"

#include "sql/editor/EditorControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// A QPointer becomes null by itself when the window is deleted, so the next GetArgPopupForm call
// creates a new one.
QPointer<TArgPopupForm> gArgPopup;

} // namespace

TArgPopupForm::TArgPopupForm(QWidget *Owner) : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint)
{
    // Showing the popup must not activate it, or the user's typing would leave the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(200, 51);
    setMaximumSize(600, 400);
    resize(250, 120);
    FTree = new QListView(this);
    FTree->setObjectName(QStringLiteral("PopupVTree"));
    FModel = new QStringListModel(this);
    FTree->setModel(FModel);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = FTree->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    FTree->setPalette(pal);
    FTree->installEventFilter(this);
    connect(FTree, &QListView::doubleClicked, this, [this] { AcceptPopupText(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(FTree);
}

void TArgPopupForm::SetSourceItemsList(const QStringList &AItems)
{
    FSourceItemsList = AItems;
    FModel->setStringList(AItems);
    // Replacing the strings resets the model and with it the selection. With an empty list
    // selectRow returns without doing anything.
    selectRow(0);
}

void TArgPopupForm::selectRow(int Row)
{
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(Row);
    FTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FTree->scrollTo(index);
}

void TArgPopupForm::KeyDownHandler(int &Key, Qt::KeyboardModifiers)
{
    TEditorControl *editor = CallingEditor.data();
    const TBufferCoord caret = editor ? editor->CaretXY() : TBufferCoord();
    switch (Key) {
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        // The caret is taken before the key acts. With "(" in column 5, a caret in column 6 stands
        // right behind it and the key would cross it: 5 + 1 >= 6 hides. From column 7 the popup
        // stays.
        if (BeginParenPos + 1 >= caret.Char)
            HidePopupForm(QStringLiteral("left of the parenthesis"));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is swallowed while the popup stays open.
        Key = 0;
        break;
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Key keeps its value, so it is not marked as swallowed.
        HidePopupForm(QStringLiteral("navigation"));
        break;
    case Qt::Key_Right: {
        const QString line = editor ? editor->LineText(caret.Line) : QString();
        // Columns count from 1, so index Char - 1 is the character right of the caret. In "f(a)"
        // with the caret in column 4 that is the ")", and the popup hides.
        const bool atParen = caret.Char <= line.size() && line.at(caret.Char - 1) == u')';
        if (atParen || caret.Char > line.size() || caret.Line != EditorLine)
            HidePopupForm(QStringLiteral("right"));
        break;
    }
    default:
        break;
    }
}

void TArgPopupForm::HidePopupForm(const QString &)
{
    // Read before hide(), which ends the window's active state. The editor's window is activated
    // only if the popup was the active one.
    const bool wasActive = isActiveWindow();
    hide();
    if (wasActive && CallingEditor)
        CallingEditor->activateWindow();
}

void TArgPopupForm::AcceptPopupText()
{
    if (CallingEditor)
        CallingEditor->setFocus();
    HidePopupForm(QStringLiteral("accepted"));
}

void TArgPopupForm::SelectNext()
{
    // Without a current row this is -1, so SelectNext goes to row 0.
    const int row = FTree->currentIndex().row();
    if (row + 1 < FModel->rowCount())
        selectRow(row + 1);
}

void TArgPopupForm::SelectPrev()
{
    const int row = FTree->currentIndex().row();
    if (row > 0)
        selectRow(row - 1);
}

QString TArgPopupForm::GetSelectedText() const
{
    const QModelIndexList rows = FTree->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.front().data().toString();
}

void TArgPopupForm::closeEvent(QCloseEvent *Event)
{
    // The ignored event keeps Qt from carrying out the close; the window is only hidden.
    Event->ignore();
    HidePopupForm(QStringLiteral("close"));
}

bool TArgPopupForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FTree) {
        // Enter and Space accept on release, Escape hides on press. Returning true keeps the event
        // from the list view.
        if (Event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                AcceptPopupText();
                return true;
            }
        } else if (Event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
            HidePopupForm(QStringLiteral("escape"));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------

TArgPopupForm *GetArgPopupForm()
{
    if (!gArgPopup) {
        gArgPopup = new TArgPopupForm(nullptr);
        // The static flag keeps the quit handler single even when the popup is destroyed and
        // created again. Without an application object it stays unset, so a later creation tries
        // again.
        static bool cleanupHooked = false;
        if (!cleanupHooked && QCoreApplication::instance()) {
            cleanupHooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                DestroyArgPopupForm();
            });
        }
    }
    return gArgPopup.data();
}

bool ArgPopupFormExists()
{
    return !gArgPopup.isNull();
}

bool IsArgPopupVisible()
{
    return gArgPopup && gArgPopup->isVisible();
}

void DestroyArgPopupForm()
{
    // Deleting null does nothing, so this may be called without a popup.
    delete gArgPopup.data();
}
