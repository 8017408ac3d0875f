#pragma once

#include "sql/editor/TypingPopupState.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QMenu;
class QStringListModel;
class QToolButton;
class TEditorControl;

// The completion popup: one tool window shared by every SQL editor, created
// on first use (GetTypingPopupForm) and afterwards only shown and hidden. It
// lists catalogs, schemas, tables and views, columns, stored procedures or
// keywords of the session (TTypingPopupState holds the lists and the rules),
// narrows the list while the user types on in the editor, and pastes the
// chosen entries over the word at the caret.
//
// The editor keeps the keyboard focus while the popup shows: the editor's
// trigger (TEditorPopupTrigger) passes its keys to KeyDownHandler and
// KeyPressHandler. The popup's own list takes the mouse and, once clicked,
// the keys.
//
// Without caption, thin frame, resized by dragging any edge or corner
// within 192-500 x 200-400 pixels.
//
// Errors: failing metadata calls are swallowed (the popup does not show, or
// stays with its list). Threads: UI thread only.
class TTypingPopupForm : public QWidget
{
    Q_OBJECT
public:
    explicit TTypingPopupForm(QWidget *Owner = nullptr);
    ~TTypingPopupForm() override;

    // Where the session's names come from; by default the program's session
    // (TSessionPopupSource). Not owned when set; null restores the default.
    void SetSource(ITypingPopupSource *ASource);
    TTypingPopupState &State() { return FState; }

    // Set by the editor's trigger before Setup: the caret line, the caret
    // column, the column where the word at the caret (or the selection)
    // begins, and the trigger ("." or none).
    QString EditorLineText;
    int EditorCharIndex = 1;
    int EditorStartIndex = 1;
    QChar ContextTriggerChar;

    // Prepares the list for the editor's caret; true when it should show.
    bool Setup(TEditorControl *AEditor, bool AIsForcedPopup);
    // The editor's key-down while the popup shows (a Qt::Key); set to 0
    // when swallowed.
    void KeyDownHandler(int &Key, Qt::KeyboardModifiers Shift);
    // The editor's typed character while the popup shows; set to the null
    // character when swallowed.
    void KeyPressHandler(QChar &Key);
    // Hides the popup; the arguments name the reason only.
    void HidePopupForm(const QString &Description = QString(), bool ForceHide = false);
    // The session was closed or changed; nothing to do (the next Setup reads
    // the login counter).
    void Disconnect() {}

    // Loads a list type; false when loading failed (the list keeps what
    // was loaded).
    bool SetListType(TPopupListType AType);
    void GoBack();
    void GoForward();
    // Pastes the selected entries and hides.
    void AcceptSelection();

    TEditorControl *CallingEditor() const { return FCallingEditor.data(); }
    // The selected entries, in list order.
    QStringList SelectedEntries() const;
    // The shown entries.
    QStringList ShownEntries() const;

    QListView *PopupVTree() const { return FTree; }
    QToolButton *ListTypeButton() const { return FListTypeButton; }
    QLabel *SchemaStatusPane() const { return FSchemaPane; }
    QLabel *ObjectStatusPane() const { return FObjectPane; }

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    ITypingPopupSource *source();
    void showList();
    void selectRow(int Row);
    void updatePanes();
    void passKeyToTree(int Key);
    Qt::Edges edgesAt(const QPoint &Pos) const;

    std::unique_ptr<ITypingPopupSource> FDefaultSource;
    TTypingPopupState FState;
    QPointer<TEditorControl> FCallingEditor;
    QListView *FTree;
    QStringListModel *FModel;
    QToolButton *FListTypeButton;
    QMenu *FListTypeMenu;
    QLabel *FSchemaPane;
    QLabel *FObjectPane;
    Qt::Edges FResizeEdges;
    QPoint FPressGlobal;
    QRect FPressGeometry;
};

// The program's completion popup, created on first call (owned by the main
// form when there is one, else destroyed when the application ends).
TTypingPopupForm *GetTypingPopupForm();
bool TypingPopupFormExists();
bool IsTypingPopupVisible();
// Destroys the popup now (program end, tests).
void DestroyTypingPopupForm();
