#pragma once

#include "grid/GridColors.h"
#include "grid/GridCore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QRegion>

#include <functional>

class QPainter;
class QStyleOption;
class TInplaceEdit;

// The grid control: a hand-drawn table of cells on a QAbstractScrollArea,
// with the model, layout and scrolling of TGridCore. It holds no cell
// content: PaintCell paints it, and descendants supply it (TCustomDrawGridEx
// through events, the data grid by overriding the hooks).
//
// The scroll bars show the model's 0..32767 thumb scale; their actions come
// back as scroll commands. Painting follows the drawing style: gdsThemed
// draws the fixed cells and selections with the widget's QStyle, gdsClassic
// and gdsGradient with the fixed colours of those styles. The grid's font
// prefers unshaped text (QFont::PreferNoShaping) for speed; a font set later
// gets the same strategy.
//
// Ownership: the in-place editor is created on first use and owned by the
// grid. Thread rules: UI thread only.
class TCustomGridEx : public QAbstractScrollArea, public TGridCore
{
    Q_OBJECT

public:
    explicit TCustomGridEx(QWidget *parent = nullptr);
    ~TCustomGridEx() override;

    // ---- appearance
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    TColor GradientStartColor() const { return FGradientStartColor; }
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientStartColor(TColor value);
    void SetGradientEndColor(TColor value);
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle value);
    // The style actually in force (the themed style needs a style to draw with).
    TGridDrawingStyle InternalDrawingStyle() const { return FInternalDrawingStyle; }
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Light and dark themes paint selections and focus with their own colours.
    bool CustomStyleActive() const { return FCustomStyleActive; }
    void SetCustomStyleActive(bool value);

    // Column width for a text of `textLength` characters and a caption.
    int TextWidthToColWidth(int textLength, const QString &caption, void *columnObj = nullptr);

    // Rows keep coming (a result fetched as the view reaches their end): a
    // growth within a frame of the last one that painted holds the painting
    // of the cells and the scroll bars to the frame's end. The counts and the
    // view change at once; the screen follows within GrowthFrameMs.
    void PaceGrowthPainting();
    static constexpr int GrowthFrameMs = 16;
    bool GrowthPaintingHeld() const { return FGrowthHeld; }

    // Which row-selected element a highlighted cell of a selected row takes.
    enum TRowSelectPart { rspNone, rspLeft, rspCenter, rspRight };

    // The painter of the paint under way (null outside painting).
    QPainter *Canvas() const { return FCanvas; }

    // The in-place editor, once the grid has made one (owned by the grid).
    TInplaceEdit *InplaceEditor() const { return FInplaceEdit; }
    // Opens the editor and types `ch` into it once it is placed and focused.
    void OpenEditorWithChar(QChar ch);

    // The grid's key-down handling (also for keys the editor passes on):
    // OnKeyDown first, then the moves of the current cell and the view. A key
    // the grid used becomes 0.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    // The grid's key-press handling of a typed character (0 when consumed).
    virtual void KeyPress(QChar &key);

    // ---- the class library's control events
    // Fired for clicks on fixed cells (goFixedColClick, goFixedRowClick).
    std::function<void(TCustomGridEx *sender, int col, int row)> OnFixedCellClick;
    // The control's click event: after a cell was gone to.
    std::function<void(TCustomGridEx *sender)> OnClick;
    std::function<void(TCustomGridEx *sender)> OnDblClick;
    std::function<void(TCustomGridEx *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(TCustomGridEx *sender, QChar &key)> OnKeyPress;
    std::function<void(TCustomGridEx *sender, int key, Qt::KeyboardModifiers shift)> OnKeyUp;
    std::function<void(TCustomGridEx *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseDown;
    std::function<void(TCustomGridEx *sender, Qt::KeyboardModifiers shift, int x, int y)> OnMouseMove;
    std::function<void(TCustomGridEx *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>
        OnMouseUp;
    // Wheel turned towards the user (down) or away (up); set handled to keep it.
    std::function<void(TCustomGridEx *sender, Qt::KeyboardModifiers shift, QPoint pos, bool &handled)> OnMouseWheelDown;
    std::function<void(TCustomGridEx *sender, Qt::KeyboardModifiers shift, QPoint pos, bool &handled)> OnMouseWheelUp;

protected:
    // ---- painting hooks
    virtual void PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state) = 0;
    virtual void PaintCellBackground(QPainter &canvas, const TPixelRect &rect, TColor color, TGridDrawState state,
                                     int col, int row);
    virtual void PaintCellHighlight(QPainter &canvas, const TPixelRect &rect, TGridDrawState state, int col, int row);
    virtual int CharsToColWidth(int textLength, const QString &caption, void *columnObj);
    // The focus rectangle of a cell, or of the whole selection with goRowSelect.
    virtual void PaintFocusRect(QPainter &canvas, const TPixelRect &rect);

    TRowSelectPart RowSelectPartOf(int col, TGridDrawState state) const;

    // ---- the window, for the model
    int ClientWidth() const override;
    int ClientHeight() const override;
    bool HandleAllocated() const override { return true; }
    bool IsShowing() const override;
    bool IsRightToLeft() const override;
    void InvalidateClientRect(const TPixelRect &rect) override;
    void InvalidateClient() override;
    void ScrollClientRect(int dx, int dy, const TPixelRect &clip) override;
    void ScrollBarChanged(TScrollBarKind bar) override;
    int ScrollBarExtent(TScrollBarKind bar) const override;
    int ZeroCharWidth() const override;
    void FocusForScrollCommand() override;
    bool HasActiveFocus() const override;
    void Click() override;
    void NotifyFixedCellClick(int col, int row) override;
    void SyncEditor() override;
    void HideEditorWindow() override;
    void MoveEditorTo(const TPixelRect &rect) override;
    void DeselectEditor() override;

    // ---- editing
    // Creates the in-place editor (the grid takes ownership).
    virtual TInplaceEdit *MakeInplaceEditor();
    // Sends the editor's text to SetEditText for the cell it was loaded for.
    void PushEditorText();
    // Double click of the grid (also of its editor over a simple cell).
    virtual void DblClick();

    // ---- mouse and timer
    // Every timer of the grid window arrives here with its id.
    virtual void TimerTick(int timerId);
    virtual void AutoScrollSelection(bool left, bool right, bool up, bool down);
    void CancelGridState();
    // One step of a touch pan to `location` (start: the gesture began there).
    void PanTo(QPoint location, bool start);
    int DragTimerId() const { return FDragTimer.timerId(); }

    // ---- Qt events
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    // The drag guides are drawn from the grid state at the end of each paint.
    void InvalidateSizingGuide();
    void InvalidateMoveGuide();
    int FSizingIndex = -1;
    int FSizingPos = 0;
    int FSizingOfs = 0;
    int FMoveIndex = -1;
    int FMovePos = -1;

    TColor FInternalColor = GridColors::clWindow;
    TGridDrawingStyle FInternalDrawingStyle = gdsThemed;
    TInplaceEdit *FInplaceEdit = nullptr;
    QPoint FPanPoint;
    QPoint FHitTest;        // last pointer position over the grid, client coordinates
    QBasicTimer FDragTimer; // timer 1: scrolls while a selection or a move is dragged
    QBasicTimer FGrowthTimer;  // ends the frame whose painting a growth holds
    QElapsedTimer FGrowthFrame; // since the last growth that painted
    bool FGrowthHeld = false;
    QRegion FHeldRegion;        // the cells to paint at the frame's end
    void ReleaseGrowthPainting();
    static constexpr int DragTimerInterval = 60;

    // Lets the editor reach the grid's event handling.
    friend class TInplaceEdit;
    friend class TInplaceEditList;

private:
    struct TPaintColors;

    void LoadEditor();
    void MousePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos, bool doubleClick);
    void TrackMoveAndScroll(int pos, int cell, const TGridLayout &layout, bool horz, QPoint point);
    void UpdateHotTrack(TGridCoord cell);
    void ClearHotTrack();
    void EditorLostFocus(QWidget *newFocus, Qt::FocusReason reason);
    bool FFocusFromEditor = false;
    bool IsOwnEditor(const QWidget *widget) const;

    void OnScrollAction(TScrollBarKind bar, int action);
    void OnSliderReleased(TScrollBarKind bar);
    void ApplyBarPolicies();
    void UpdateInternalDrawingStyle();
    void UseUnshapedTextWhereItReads();
    QColor Q(TColor color) const { return TColorToQColor(color, palette()); }
    TPaintColors ColorsForPaint() const;
    void DrawLines(QPainter &p, bool horzFlag, bool vertFlag, int firstCol, int firstRow, const TPixelRect &area,
                   const QColor &onColor, const QColor &offColor, const TGridLayout &layout) const;
    void DrawCells(QPainter &p, int firstCol, int firstRow, const TPixelRect &area, TColor color,
                   TGridDrawState baseState, const TGridLayout &layout, const QRegion &clip);
    void DrawGuides(QPainter &p, const TGridLayout &layout);
    TPixelRect SizingGuideRect() const;
    TPixelRect MoveGuideRect() const;
    void InitStyleOption(QStyleOption &option, const TPixelRect &rect) const;

    TColor FColor = GridColors::clWindow;
    TColor FFixedColor = GridColors::clBtnFace;
    TColor FGradientStartColor = clWhite;
    TColor FGradientEndColor;
    TGridDrawingStyle FDrawingStyle = gdsThemed;
    bool FDefaultDrawing = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCustomStyleActive = false;
    QPainter *FCanvas = nullptr;
};

// The grid control with events for its content hooks, the form in which
// dialogs and the bind-variable editor use it.
class TCustomDrawGridEx : public TCustomGridEx
{
    Q_OBJECT

public:
    explicit TCustomDrawGridEx(QWidget *parent = nullptr);

    std::function<void(TCustomDrawGridEx *sender, int fromIndex, int toIndex)> OnColumnMoved;
    std::function<void(TCustomDrawGridEx *sender, int fromIndex, int toIndex)> OnRowMoved;
    std::function<void(TCustomDrawGridEx *sender, QPainter &canvas, int col, int row, const TPixelRect &rect,
                       TGridDrawState state)>
        OnDrawCell;
    std::function<void(TCustomDrawGridEx *sender, int col, int row, QString &value)> OnGetEditMask;
    std::function<void(TCustomDrawGridEx *sender, int col, int row, QString &value)> OnGetEditText;
    std::function<void(TCustomDrawGridEx *sender, int col, int row, const QString &value, int index)> OnSetEditText;
    std::function<void(TCustomDrawGridEx *sender, int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void(TCustomDrawGridEx *sender)> OnTopLeftChanged;

protected:
    void PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state) override;
    bool CanSelectCell(int col, int row) override;
    QString GetEditorText(int col, int row) override;
    QString GetEditorMask(int col, int row) override;
    void SetEditText(int col, int row, const QString &value, int index) override;
    void AfterColumnMove(int fromIndex, int toIndex) override;
    void AfterRowMove(int fromIndex, int toIndex) override;
    void NotifyTopLeftChanged() override;
};
