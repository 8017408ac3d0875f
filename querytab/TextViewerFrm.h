#pragma once

#include <QByteArray>
#include <QFont>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TEditorControl;

// The text viewer: shows a byte array as text, text with control codes,
// hexadecimal bytes, or decoded as UTF-8, UTF-16 or ANSI (the views of
// querytab/script/TextViews.h), with a find bar.
//
// Callers fill Data, SourceIsBlob, CursorPos, the view (ViewComboBox), the tab
// width and the font, then call Setup. One shared viewer is kept by the main
// window; it is a top-level window and is not modal.
//
// Placement and the "Wrap" box are restored at creation and stored at
// destruction through the application manager (nothing when there is none).
// Messages go through the dialog service. UI thread only.
class TTextViewForm : public QWidget
{
    Q_OBJECT

public:
    explicit TTextViewForm(QWidget *Parent = nullptr);
    ~TTextViewForm() override;

    // Fills the editor from Data in the chosen view (hourglass while it runs).
    void Setup();
    // "CaretPos: n" in the text view, else empty; "Bytes: n" in the hex view,
    // else "Chars: n".
    void SetupCaretLabel();

    QByteArray Data;
    bool SourceIsBlob = false;
    bool HasBeenShown = false;
    int LastViewIndex = 0;
    int CursorPos = 0;

    TEditorControl *BigText = nullptr;
    QWidget *FindPanel = nullptr;
    QToolButton *CloseFindButton = nullptr;
    QLineEdit *FindEdit = nullptr;
    QLabel *LengthStatusPane = nullptr;
    QLabel *CaretStatusPane = nullptr;
    QCheckBox *Wrap = nullptr;
    QComboBox *ViewComboBox = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // Shows a cell's text: UTF-16LE bytes, not a BLOB, CursorPos 0, tab width
    // 4, the given font, "Text View"; shown and focused when hidden.
    void ShowText(const QString &Text, const QFont &Font);
    // The same for any bytes in View (a TTextViewKind of
    // querytab/script/TextViews.h), marked as BLOB source when IsBlob.
    void ShowData(const QByteArray &Bytes, bool IsBlob, int View, const QFont &Font);
    // The font an editor shows its text in.
    static QFont FontOfEditor(const TEditorControl *Editor);

    // Find bar commands (also on Enter/Shift+Enter, Down/Up in FindEdit).
    void ShowFindBar();
    void HideFindBar();
    bool FindForward();
    bool FindBackward();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void applyWrap(bool Value);
    bool find(bool Forward);
};

// The one text viewer of a main window (a direct child named "TextViewForm"),
// made on first use: the query tabs' cell details and the scratch window
// share it.
TTextViewForm *SharedTextViewForm(QWidget *MainWindow);
