#pragma once

#include "grid/GridTypes.h"
#include "grid/LookupListUtils.h"

#include <QLineEdit>
#include <QListWidget>

#include <functional>

class TCustomGridEx;

// The floating editor the grid places over its current cell: a borderless
// line edit that loads the cell's text from the grid's hooks and pushes every
// edit back through SetEditText. Keys that leave the text (Tab, Esc, the
// vertical arrows and page keys; Left and Right at the ends of the text) go
// to the grid's key handling. When the grid refuses modification
// (EditorMayModify), every key, character and clipboard action that would
// change the text is dropped.
//
// Created by the grid on first use and owned by it (a child of its viewport).
// UI thread only.
class TInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TInplaceEdit(TCustomGridEx *grid);

    TCustomGridEx *Grid() const { return FGrid; }
    // No selection, caret after the last character.
    void Deselect();
    void Hide();
    void Invalidate();
    // Places the editor on a client rectangle of the grid (empty: hides it).
    void Move(const TPixelRect &loc);
    // The same, shown again only when it was hidden.
    void UpdateLoc(const TPixelRect &loc);
    bool PosEqual(const TPixelRect &rect) const;
    void SetFocus();
    bool Visible() const { return isVisible(); }
    // Kept as given; the editor's layout does not use them.
    void SetAlignment(TAlignment) {}
    void SetMargins(int horz, int vert);
    // Clipboard paste as the grid allows it (see the class comment).
    void PasteFromClipboard();

    // Time (ms, monotonic) of the grid's last left press, for double clicks.
    qint64 FClickTime = 0;

protected:
    virtual void EditorBoundsChanged();
    virtual void LoadCellContents();
    // Double click over the editor (a quick second click after the grid's).
    virtual void EditorDblClick();
    // Key-down rules; false when the key was used or dropped.
    virtual bool HandleKeyDown(QKeyEvent *event, int &key, Qt::KeyboardModifiers shift);

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // The key-down handling of the grid, then the key is used up.
    void PassToGrid(int &key, Qt::KeyboardModifiers shift);
    // The grid's OnKeyDown event with the editor's key.
    void RaiseGridKeyDown(int &key, Qt::KeyboardModifiers shift);
    bool CaretAtLeftEnd() const;
    bool CaretAtRightEnd() const;
    void PlaceAt(const TPixelRect &loc, bool redraw);

    TCustomGridEx *FGrid;
    int FMarginHorz = 0;
    int FMarginVert = 0;

    friend class TCustomGridEx;
};

// The drop-down list of a pick-list cell: a frameless window that stays on
// top and never takes the focus (the editor keeps it and passes keys on).
// Typing selects the first entry that starts with what was typed in the
// last 2 seconds (at most 32 characters).
class TPopupListbox : public QListWidget
{
    Q_OBJECT

public:
    explicit TPopupListbox(QWidget *owner);

    // Milliseconds of a monotonic clock; tests replace it.
    static std::function<qint64()> TickSource;

    QString SearchText() const { return FSearchText; }
    // Called on a left release over the list with whether it fell inside.
    std::function<void(bool inside)> OnRelease;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString FSearchText;
    qint64 FSearchTickCount = 0;
};

// The editor with an ellipsis button or a drop-down pick list, chosen per cell
// by the grid's GetEditorStyle. The pick list asks OnGetPickListitems for the
// cell's TLookupList each time it is loaded and shows the values (with
// "Value [Key]" when the list stores keys); a picked entry reaches the grid as
// SetEditText with its index, so the owner can store the key.
class TInplaceEditList : public TInplaceEdit
{
    Q_OBJECT

public:
    using TOnGetPickListItems = std::function<void(int col, int row, TLookupList *&lookupList)>;

    explicit TInplaceEditList(TCustomGridEx *grid);

    // Undoes the edits since loading and passes the text to the grid.
    void RestoreContents();
    // The text to store: with esPickListForce and the list closed, the text
    // is forced onto an entry of the list. `index` receives the entry's index
    // when it names a key to store, else -1.
    QString GetZText(int *index = nullptr);

    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value) { FButtonWidth = value; }
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int value) { FDropDownRows = value; }
    TEditStyle EditStyle() const { return FEditStyle; }
    bool ListVisible() const { return FListVisible; }
    TPopupListbox *PickList();
    QListWidget *ActiveList() const { return FActiveList; }
    bool PickListLoaded() const { return FPickListLoaded; }
    bool Pressed() const { return FPressed; }

    TOnGetPickListItems OnGetPickListitems;
    std::function<void(TCustomGridEx *sender)> OnEditButtonClick;

    virtual void CloseList(bool accept);
    virtual void LoadPickList();
    virtual void OpenList(bool focusEditor);

protected:
    void EditorBoundsChanged() override;
    void LoadCellContents() override;
    void EditorDblClick() override;
    bool HandleKeyDown(QKeyEvent *event, int &key, Qt::KeyboardModifiers shift) override;
    // Keys of an open or openable pick list; false when the key was used.
    virtual bool HandleDropDownKeys(int &key, Qt::KeyboardModifiers shift);
    virtual void EditButtonClicked();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect ButtonRect() const;
    bool OverButton(QPoint pos) const;
    void StopTracking();
    int PickIndexFor(const QString &text) const;

    int FButtonWidth = 0;
    TPopupListbox *FPickList = nullptr;
    TLookupList *FLookupList = nullptr;
    QListWidget *FActiveList = nullptr;
    TEditStyle FEditStyle = esSimple;
    int FDropDownRows = 0;
    bool FListVisible = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FPickListLoaded = false;
    QString FLoadedText;
};
