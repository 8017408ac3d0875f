#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListView;
class QStringListModel;
class TEditorControl;

// The argument popup: one plain list window shared by every SQL editor,
// which the editor's trigger places under an unclosed "(" of the caret line.
// Nothing fills or shows it yet; its keys and accepting work once it is
// shown. Single selection, on the tooltip background, resized by its frame
// within 200-600 x 51-400 pixels.
//
// Threads: UI thread only.
class TArgPopupForm : public QWidget
{
    Q_OBJECT
public:
    explicit TArgPopupForm(QWidget *Owner = nullptr);

    // The entries shown, one row each.
    void SetSourceItemsList(const QStringList &AItems);
    const QStringList &SourceItemsList() const { return FSourceItemsList; }

    int BeginParenPos = 0;   // column of the "("
    int EditorLine = 0;      // the editor line it belongs to
    QPointer<TEditorControl> CallingEditor;
    QString ContextWord;
    QChar ContextTriggerChar;
    QString CurrentSchema;

    // The editor's key-down while the popup shows (a Qt::Key); set to 0
    // when swallowed.
    void KeyDownHandler(int &Key, Qt::KeyboardModifiers Shift);
    void HidePopupForm(const QString &Description = QString());
    // Gives the focus back to the editor and hides.
    void AcceptPopupText();
    // The next or previous row, scrolled into view; nothing at either end.
    void SelectNext();
    void SelectPrev();
    // The selected row's text; empty when none.
    QString GetSelectedText() const;
    void Disconnect() {}

    QListView *PopupVTree() const { return FTree; }

protected:
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void selectRow(int Row);

    QStringList FSourceItemsList;
    QListView *FTree;
    QStringListModel *FModel;
};

// The program's argument popup, created on first call without owner and
// destroyed when the application ends (or by DestroyArgPopupForm).
TArgPopupForm *GetArgPopupForm();
bool ArgPopupFormExists();
bool IsArgPopupVisible();
void DestroyArgPopupForm();
