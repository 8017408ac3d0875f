// The grid's side of editing: when the in-place editor is shown, how it is
// loaded from the current cell, placed, hidden, and how its text goes back.

#include "grid/InplaceEdit.h"
#include "grid/VclGrids.h"

#include <QApplication>
#include <QKeyEvent>

using namespace GridColors;

TInplaceEdit *TCustomGridEx::MakeInplaceEditor()
{
    return new TInplaceEditList(this);
}

void TCustomGridEx::SyncEditor()
{
    if (!CanShowEditor()) {
        FEditorMode = false;
        return;
    }
    if (!FInplaceEdit) {
        FInplaceEdit = MakeInplaceEditor();
        if (FInplaceEdit->parentWidget() != viewport())
            FInplaceEdit->setParent(viewport());
        LoadEditor();
    } else if (FInplaceCol != FCurrent.X || FInplaceRow != FCurrent.Y) {
        HideEditorWindow();
        LoadEditor();
    }
    if (CanShowEditor()) {
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
        FInplaceEdit->selectAll();
    }
}

void TCustomGridEx::LoadEditor()
{
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    FInplaceEdit->LoadCellContents();
    FCanEditModify = GetEditorMaxLength() != -1;
    QPalette pal = FInplaceEdit->palette();
    pal.setColor(QPalette::Base, TColorToQColor(FColor, palette()));
    pal.setColor(QPalette::Text, TColorToQColor(clWindowText, palette()));
    FInplaceEdit->setPalette(pal);
    FInplaceEdit->setFont(font());
    FInplaceEdit->selectAll();
}

void TCustomGridEx::HideEditorWindow()
{
    if (!FInplaceEdit) {
        TGridCore::HideEditorWindow();
        return;
    }
    struct Hide
    {
        TCustomGridEx *grid;
        ~Hide()
        {
            grid->FInplaceCol = -1;
            grid->FInplaceRow = -1;
            grid->FInplaceEdit->Hide();
            grid->viewport()->update(grid->FInplaceEdit->geometry());
        }
    } hide{this};
    PushEditorText();
}

void TCustomGridEx::PushEditorText()
{
    if (!FInplaceEdit || FInplaceCol == -1 || FInplaceRow == -1)
        return;
    int index = -1;
    QString text;
    if (auto *list = qobject_cast<TInplaceEditList *>(FInplaceEdit))
        text = list->GetZText(&index);
    else
        text = FInplaceEdit->text();
    SetEditText(FInplaceCol, FInplaceRow, text, index);
}

void TCustomGridEx::MoveEditorTo(const TPixelRect &rect)
{
    if (FInplaceEdit)
        FInplaceEdit->UpdateLoc(rect);
}

void TCustomGridEx::DeselectEditor()
{
    if (FInplaceEdit)
        FInplaceEdit->Deselect();
}

void TCustomGridEx::OpenEditorWithChar(QChar ch)
{
    OpenEditor();
    if (!FInplaceEdit || !FInplaceEdit->isVisible())
        return;
    // Posted, so that it arrives after the editor has been placed and focused.
    int key = Qt::Key_unknown;
    if (ch == QLatin1Char('\b'))
        key = Qt::Key_Backspace;
    else if (ch.unicode() < 0x80 && ch.isLetterOrNumber())
        key = ch.toUpper().unicode();
    else if (ch == QLatin1Char(' '))
        key = Qt::Key_Space;
    QCoreApplication::postEvent(FInplaceEdit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(ch)));
}

bool TCustomGridEx::IsOwnEditor(const QWidget *widget) const
{
    return widget && FInplaceEdit && widget == FInplaceEdit;
}

// Focus leaving the editor: back to the grid is no exit; anywhere else
// (except a switch of windows or a popup menu) leaves the control.
void TCustomGridEx::EditorLostFocus(QWidget *newFocus, Qt::FocusReason reason)
{
    if (newFocus == this) {
        FFocusFromEditor = true;
        return;
    }
    if (newFocus && (newFocus == viewport() || isAncestorOf(newFocus)))
        return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (!(FOptions & goAlwaysShowEditor))
        CloseEditor();
}
