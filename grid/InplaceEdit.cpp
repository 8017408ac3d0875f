#include "grid/InplaceEdit.h"

#include "grid/GridKeys.h"
#include "grid/VclGrids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

using GridKeys::IsEnter;

// ================================================================ TInplaceEdit

TInplaceEdit::TInplaceEdit(TCustomGridEx *grid) : QLineEdit(grid->viewport()), FGrid(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    hide();
    // Every edit by the user reaches the grid at once, so its owner sees
    // each keystroke (loading the text does not count as an edit).
    connect(this, &QLineEdit::textEdited, this, [this] { FGrid->PushEditorText(); });
}

void TInplaceEdit::Deselect()
{
    deselect();
    setCursorPosition(int(text().size()));
}

void TInplaceEdit::Hide()
{
    if (!isVisible())
        return;
    const bool hadFocus = hasFocus();
    Invalidate();
    hide();
    if (hadFocus)
        FGrid->setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit::Invalidate()
{
    update();
    FGrid->viewport()->update(geometry());
}

void TInplaceEdit::Move(const TPixelRect &loc)
{
    PlaceAt(loc, true);
}

void TInplaceEdit::UpdateLoc(const TPixelRect &loc)
{
    PlaceAt(loc, false);
}

void TInplaceEdit::PlaceAt(const TPixelRect &loc, bool redraw)
{
    if (loc.IsEmpty()) {
        Hide();
        return;
    }
    redraw = redraw || !isVisible();
    if (redraw)
        Invalidate();
    setGeometry(loc.ToQRect());
    if (!isVisible())
        show();
    raise();
    EditorBoundsChanged();
    if (redraw)
        Invalidate();
    if (FGrid->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

bool TInplaceEdit::PosEqual(const TPixelRect &rect) const
{
    return geometry() == rect.ToQRect();
}

void TInplaceEdit::SetFocus()
{
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit::SetMargins(int horz, int vert)
{
    FMarginHorz = horz;
    FMarginVert = vert;
}

void TInplaceEdit::EditorBoundsChanged()
{
    setTextMargins(2, 2, 2, 0);
}

void TInplaceEdit::LoadCellContents()
{
    const int col = FGrid->Col();
    const int row = FGrid->Row();
    setText(QString());
    // Masks are the class library's notation; no owner of this grid gives one.
    FGrid->GetEditorMask(col, row);
    setText(FGrid->GetEditorText(col, row));
    const int maxLength = FGrid->GetEditorMaxLength();
    setMaxLength(maxLength > 0 ? maxLength : 32767);
    setModified(false);
}

void TInplaceEdit::PassToGrid(int &key, Qt::KeyboardModifiers shift)
{
    FGrid->KeyDown(key, shift);
    key = 0;
}

void TInplaceEdit::RaiseGridKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (FGrid->OnKeyDown)
        FGrid->OnKeyDown(FGrid, key, shift);
}

bool TInplaceEdit::CaretAtLeftEnd() const
{
    if (!hasSelectedText())
        return cursorPosition() == 0;
    return selectionStart() == 0 && selectionEnd() == text().size();
}

bool TInplaceEdit::CaretAtRightEnd() const
{
    const int length = int(text().size());
    if (!hasSelectedText())
        return cursorPosition() == length;
    return selectionStart() == 0 && selectionEnd() == length;
}

bool TInplaceEdit::HandleKeyDown(QKeyEvent *, int &key, Qt::KeyboardModifiers shift)
{
    const bool alwaysShow = FGrid->Options() & goAlwaysShowEditor;
    const bool ctrl = shift & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Tab:
        if (!(shift & Qt::AltModifier))
            PassToGrid(key, shift);
        break;
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        PassToGrid(key, shift);
        break;
    case Qt::Key_End:
        if (alwaysShow && (ctrl || CaretAtRightEnd()))
            PassToGrid(key, shift);
        break;
    case Qt::Key_Home:
        if (alwaysShow && (ctrl || CaretAtLeftEnd()))
            PassToGrid(key, shift);
        break;
    case Qt::Key_Left:
        if (CaretAtLeftEnd())
            PassToGrid(key, shift);
        break;
    case Qt::Key_Right:
        if (CaretAtRightEnd())
            PassToGrid(key, shift);
        break;
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier)
            PassToGrid(key, shift);
        else if (shift == Qt::ShiftModifier && !FGrid->EditorMayModify())
            key = 0;
        break;
    case Qt::Key_Delete:
        if (ctrl)
            PassToGrid(key, shift);
        else if (!FGrid->EditorMayModify())
            key = 0;
        break;
    case Qt::Key_F2:
        RaiseGridKeyDown(key, shift);
        if (key == Qt::Key_F2) {
            Deselect();
            key = 0;
        }
        return key != 0;
    default:
        break;
    }
    if (key != 0)
        RaiseGridKeyDown(key, shift);
    return key != 0;
}

void TInplaceEdit::keyPressEvent(QKeyEvent *event)
{
    GridKeys::TKey k = GridKeys::Read(event);
    event->accept();
    if (!HandleKeyDown(event, k.Key, k.Shift))
        return;

    // The character the key types, as the grid's key-press handling sees it.
    QChar ch = GridKeys::TypedChar(event, k);
    const bool paste = event->matches(QKeySequence::Paste);
    const bool changesText = paste || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
                             || event->matches(QKeySequence::Redo);
    if (!ch.isNull()) {
        FGrid->KeyPress(ch);
        if (ch.isNull())
            return;
        if (ch >= QLatin1Char(' ') && !FGrid->EditorAcceptsKey(ch)) {
            QApplication::beep();
            return;
        }
        if (ch == QLatin1Char('\r')) {
            if (CaretAtRightEnd() && hasSelectedText())
                Deselect();
            else
                selectAll();
            return;
        }
        if (ch == QLatin1Char('\t') || ch == QChar(0x1B))
            return;
        if ((ch == QLatin1Char('\b') || ch >= QLatin1Char(' ')) && !FGrid->EditorMayModify())
            return;
    }
    if (changesText && !FGrid->EditorMayModify())
        return;
    if (paste) {
        PasteFromClipboard();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (FGrid->OnKeyUp)
        FGrid->OnKeyUp(FGrid, event->key(), GridKeys::Shift(event->modifiers()));
    QLineEdit::keyReleaseEvent(event);
}

void TInplaceEdit::PasteFromClipboard()
{
    if (!FGrid->EditorMayModify())
        return;
    if (FGrid->Options() & goAlwaysShowEditor) {
        QString clip = QGuiApplication::clipboard()->text();
        while (clip.endsWith(QLatin1Char('\r')) || clip.endsWith(QLatin1Char('\n')))
            clip.chop(1);
        insert(clip);
    } else {
        paste();
    }
}

void TInplaceEdit::mousePressEvent(QMouseEvent *event)
{
    // The first click of a double click may have gone to the grid, which
    // then opened this editor under the pointer.
    if (event->button() == Qt::LeftButton && FClickTime != 0
        && GridKeys::NowMs() - FClickTime < QApplication::doubleClickInterval()) {
        FClickTime = 0;
        QLineEdit::mouseDoubleClickEvent(event);
        EditorDblClick();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    EditorDblClick();
}

void TInplaceEdit::EditorDblClick()
{
    FGrid->DblClick();
}

void TInplaceEdit::wheelEvent(QWheelEvent *event)
{
    FGrid->wheelEvent(event);
}

void TInplaceEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    FGrid->EditorLostFocus(QApplication::focusWidget(), event->reason());
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    const bool mayModify = FGrid->EditorMayModify();
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            // The grid's paste rules apply to the menu's paste as well.
            action->disconnect();
            connect(action, &QAction::triggered, this, &TInplaceEdit::PasteFromClipboard);
        }
        if (!mayModify
            && (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut")
                || name == QLatin1String("edit-delete") || name == QLatin1String("edit-undo")
                || name == QLatin1String("edit-redo")))
            action->setEnabled(false);
    }
    menu->exec(event->globalPos());
    delete menu;
}

// ================================================================ TPopupListbox

std::function<qint64()> TPopupListbox::TickSource = GridKeys::NowMs;

TPopupListbox::TPopupListbox(QWidget *owner) : QListWidget(owner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    hide();
}

void TPopupListbox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Escape) {
        FSearchText.clear();
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0) >= QLatin1Char(' ') && !(GridKeys::Shift(event->modifiers()) & (Qt::ControlModifier | Qt::AltModifier))) {
        const qint64 now = TickSource();
        if (now - FSearchTickCount > 2000)
            FSearchText.clear();
        FSearchTickCount = now;
        if (FSearchText.size() < 32)
            FSearchText += text.at(0);
        for (int i = 0; i < count(); ++i) {
            if (item(i)->text().startsWith(FSearchText, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        }
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    // A click on an entry picks it; a release outside closes without a pick.
    if (left && OnRelease)
        OnRelease(viewport()->rect().contains(pos));
    QListWidget::mouseReleaseEvent(event);
    if (left && OnRelease)
        OnRelease(rect().contains(viewport()->mapTo(this, pos)));
}

// ================================================================ TInplaceEditList

TInplaceEditList::TInplaceEditList(TCustomGridEx *grid) : TInplaceEdit(grid)
{
    setMouseTracking(true);
}

TPopupListbox *TInplaceEditList::PickList()
{
    if (!FPickList) {
        FPickList = new TPopupListbox(this);
        FPickList->OnRelease = [this](bool inside) { CloseList(inside); };
    }
    return FPickList;
}

void TInplaceEditList::LoadCellContents()
{
    FActiveList = nullptr;
    FPickListLoaded = false;
    FButtonWidth = FGrid->verticalScrollBar()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid);
    FEditStyle = FGrid->GetEditorStyle(FGrid->Col(), FGrid->Row());
    if (FEditStyle == esPickList || FEditStyle == esPickListForce)
        FActiveList = PickList();
    TInplaceEdit::LoadCellContents();
    FLoadedText = text();
}

void TInplaceEditList::RestoreContents()
{
    setText(FLoadedText);
    setModified(false);
    FGrid->PushEditorText();
}

void TInplaceEditList::EditorBoundsChanged()
{
    if (FEditStyle == esSimple) {
        TInplaceEdit::EditorBoundsChanged();
        return;
    }
    // The button takes the right edge (the left one in a right-to-left layout).
    const int room = FButtonWidth + 2;
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(room, 2, 2, 0);
    else
        setTextMargins(2, 2, room, 0);
}

QRect TInplaceEditList::ButtonRect() const
{
    if (FEditStyle == esSimple)
        return {};
    if (layoutDirection() == Qt::RightToLeft)
        return QRect(0, 0, FButtonWidth, height());
    return QRect(width() - FButtonWidth, 0, FButtonWidth, height());
}

bool TInplaceEditList::OverButton(QPoint pos) const
{
    return ButtonRect().contains(pos);
}

void TInplaceEditList::paintEvent(QPaintEvent *event)
{
    TInplaceEdit::paintEvent(event);
    if (FEditStyle == esSimple)
        return;
    QPainter p(this);
    const QRect button = ButtonRect();
    p.fillRect(button, palette().color(QPalette::Base));
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = button;
    option.state |= FPressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!underMouse())
        option.state &= ~QStyle::State_MouseOver;
    if (FEditStyle == esPickList || FEditStyle == esPickListForce) {
        if (!FActiveList)
            option.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
        QStyleOption arrow = option;
        const int side = std::max(button.width() / 2, 4);
        arrow.rect = QRect(button.center().x() - side / 2, button.center().y() - side / 2, side, side);
        if (FPressed)
            arrow.rect.translate(1, 1);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
        return;
    }
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
    // Three square dots across the middle.
    const int dot = std::max(FButtonWidth / 8, 1);
    const int shift = FPressed ? 1 : 0;
    const int x = button.left() + (button.width() - dot) / 2 + shift;
    const int y = button.top() + (button.height() - dot) / 2 + shift;
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int i = -1; i <= 1; ++i)
        p.fillRect(QRect(x + i * 2 * dot, y, dot, dot), ink);
}

void TInplaceEditList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OverButton(pos)) {
        if (FListVisible) {
            CloseList(false);
        } else {
            FTracking = true;
            FPressed = true;
            update();
            if (FActiveList)
                OpenList(true);
        }
        event->accept();
        return;
    }
    TInplaceEdit::mousePressEvent(event);
}

void TInplaceEditList::mouseMoveEvent(QMouseEvent *event)
{
    if (!FTracking) {
        setCursor(OverButton(event->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
        TInplaceEdit::mouseMoveEvent(event);
        return;
    }
    const bool pressed = OverButton(event->position().toPoint());
    if (pressed != FPressed) {
        FPressed = pressed;
        update();
    }
    // Dragged from the button into the open list: the list follows the pointer.
    if (FListVisible && FPickList) {
        const QPoint inList = FPickList->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        if (FPickList->viewport()->rect().contains(inList)) {
            const QModelIndex index = FPickList->indexAt(inList);
            if (index.isValid())
                FPickList->setCurrentRow(index.row());
        }
    }
}

void TInplaceEditList::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = FPressed;
    const bool tracking = FTracking;
    StopTracking();
    if (tracking && FListVisible && FPickList) {
        // Released over the list after dragging from the button: that entry is picked.
        const QPoint inList = FPickList->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        if (FPickList->viewport()->rect().contains(inList) && FPickList->indexAt(inList).isValid()) {
            FPickList->setCurrentRow(FPickList->indexAt(inList).row());
            CloseList(true);
            return;
        }
    }
    if (wasPressed && event->button() == Qt::LeftButton && FEditStyle == esEllipsis) {
        EditButtonClicked();
        return;
    }
    if (!tracking)
        TInplaceEdit::mouseReleaseEvent(event);
}

void TInplaceEditList::StopTracking()
{
    if (FPressed || FTracking) {
        FPressed = false;
        FTracking = false;
        update();
    }
}

void TInplaceEditList::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (OverButton(event->position().toPoint()))
        return;
    if (FEditStyle == esSimple)
        QLineEdit::mouseDoubleClickEvent(event);
    EditorDblClick();
}

void TInplaceEditList::EditorDblClick()
{
    if (FEditStyle == esSimple || FGrid->OnDblClick) {
        FGrid->DblClick();
        return;
    }
    if ((FEditStyle == esPickList || FEditStyle == esPickListForce) && FActiveList == FPickList && FPickList) {
        LoadPickList();
        const int count = FPickList->count();
        if (count == 0)
            return;
        const int next = (FPickList->currentRow() + 1) % count;
        FPickList->setCurrentRow(next);
        const QString value = FPickList->item(next)->text();
        setText(value);
        setModified(true);
        FGrid->SetEditText(FGrid->Col(), FGrid->Row(), value, next);
        selectAll();
        return;
    }
    if (FEditStyle == esEllipsis)
        EditButtonClicked();
}

void TInplaceEditList::focusInEvent(QFocusEvent *event)
{
    if (FEditStyle == esPickListForce)
        LoadPickList();
    TInplaceEdit::focusInEvent(event);
}

void TInplaceEditList::focusOutEvent(QFocusEvent *event)
{
    StopTracking();
    CloseList(false);
    TInplaceEdit::focusOutEvent(event);
}

void TInplaceEditList::EditButtonClicked()
{
    if (OnEditButtonClick)
        OnEditButtonClick(FGrid);
}

bool TInplaceEditList::HandleDropDownKeys(int &key, Qt::KeyboardModifiers shift)
{
    const bool alt = shift & Qt::AltModifier;
    switch (key) {
    case Qt::Key_Tab:
        if (FListVisible && !alt) {
            CloseList(true);
            key = 0;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (FListVisible && !alt) {
            CloseList(key != Qt::Key_Escape);
            key = 0;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!alt)
            break;
        [[fallthrough]];
    case Qt::Key_F2:
        if (FListVisible)
            CloseList(true);
        else
            OpenList(true);
        key = 0;
        break;
    default:
        break;
    }
    return key != 0;
}

bool TInplaceEditList::HandleKeyDown(QKeyEvent *event, int &key, Qt::KeyboardModifiers shift)
{
    if (FEditStyle == esEllipsis && (key == Qt::Key_F2 || (IsEnter(key) && shift == Qt::ControlModifier))) {
        EditButtonClicked();
        key = 0;
        return false;
    }
    return TInplaceEdit::HandleKeyDown(event, key, shift);
}

void TInplaceEditList::keyPressEvent(QKeyEvent *event)
{
    if (FEditStyle == esPickList || FEditStyle == esPickListForce) {
        GridKeys::TKey k = GridKeys::Read(event);
        if (!HandleDropDownKeys(k.Key, k.Shift)) {
            event->accept();
            return;
        }
        // An open list takes the keys: arrows, page keys and typing move in it.
        if (FListVisible && FPickList) {
            QApplication::sendEvent(FPickList, event);
            event->accept();
            return;
        }
    }
    TInplaceEdit::keyPressEvent(event);
}

void TInplaceEditList::LoadPickList()
{
    if (FPickListLoaded)
        return;
    TPopupListbox *list = PickList();
    // An owner that gives no list for this cell leaves the pick list empty.
    FLookupList = nullptr;
    if (OnGetPickListitems)
        OnGetPickListitems(FGrid->Col(), FGrid->Row(), FLookupList);
    list->clear();
    if (FLookupList) {
        for (int i = 0; i < FLookupList->Count(); ++i) {
            const TLookupPair &pair = FLookupList->GetItem(i);
            list->addItem(FLookupList->UseKeyAsData ? pair.Value + QStringLiteral(" [") + pair.Key + QLatin1Char(']')
                                                    : pair.Value);
        }
    }
    FPickListLoaded = list->count() > 0;
}

int TInplaceEditList::PickIndexFor(const QString &value) const
{
    if (value.isEmpty() || !FPickList)
        return -1;
    if (FLookupList && FLookupList->UseKeyAsData)
        return FLookupList->GetKeyIndex(value);
    for (int i = 0; i < FPickList->count(); ++i) {
        if (FPickList->item(i)->text().compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TInplaceEditList::OpenList(bool focusEditor)
{
    if (FListVisible || !FActiveList)
        return;
    TPopupListbox *list = PickList();
    LoadPickList();
    list->setFont(font());
    // The list never has the focus but draws its selection as if it had.
    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
    const int count = list->count();
    const int itemHeight = count > 0 ? list->sizeHintForRow(0) : fontMetrics().height();
    const int rows = FDropDownRows > 0 && count >= FDropDownRows ? FDropDownRows : std::min(20, count);
    const int height = rows * itemHeight + 4;
    list->setCurrentRow(PickIndexFor(text()));
    if (list->currentRow() < 0)
        list->clearSelection();
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const int width = std::max(this->width(), widest + 20 + 4);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    const QScreen *screen = this->screen();
    if (screen && at.y() + height > screen->geometry().bottom())
        at = mapToGlobal(QPoint(0, -height));
    list->setGeometry(at.x(), at.y(), width, height);
    list->show();
    FListVisible = true;
    Invalidate();
    if (focusEditor)
        setFocus(Qt::OtherFocusReason);
}

void TInplaceEditList::CloseList(bool accept)
{
    if (!FListVisible || FActiveList != FPickList || !FPickList)
        return;
    const int index = FPickList->currentRow();
    QString picked;
    bool havePick = false;
    if (index >= 0 && index < FPickList->count()) {
        havePick = true;
        picked = FLookupList && FLookupList->UseKeyAsData && index < FLookupList->Count()
                     ? FLookupList->GetItem(index).Key
                     : FPickList->item(index)->text();
    }
    FPickList->hide();
    FListVisible = false;
    Invalidate();
    if (accept && havePick && picked != text()) {
        setText(picked);
        setModified(true);
        FGrid->SetEditText(FGrid->Col(), FGrid->Row(), picked, index);
    }
}

QString TInplaceEditList::GetZText(int *index)
{
    if (index)
        *index = -1;
    const QString value = text();
    if (FEditStyle != esPickListForce || FListVisible)
        return value;
    LoadPickList();
    if (!FPickList || FPickList->count() == 0)
        return value;
    // A list that stores keys forces the text onto a key (with its index),
    // so that the owner stores the key and not the shown "Value [Key]".
    const bool keys = FLookupList && FLookupList->UseKeyAsData;
    if (keys) {
        const int k = FLookupList->GetKeyIndex(value);
        if (k >= 0) {
            if (index)
                *index = k;
            return FLookupList->GetItem(k).Key;
        }
    }
    int match = -1;
    for (int i = 0; i < FPickList->count() && match < 0; ++i) {
        if (FPickList->item(i)->text().compare(value, Qt::CaseInsensitive) == 0)
            match = i;
    }
    const bool exact = match >= 0;
    for (int i = 0; i < FPickList->count() && match < 0; ++i) {
        if (FPickList->item(i)->text().startsWith(value, Qt::CaseInsensitive))
            match = i;
    }
    if (match < 0)
        match = 0;
    if (keys && match < FLookupList->Count()) {
        if (index)
            *index = match;
        return FLookupList->GetItem(match).Key;
    }
    return exact ? value : FPickList->item(match)->text();
}
