/*
 * Builds the dialog's widgets in the constructor and adds one key rule through an event filter.
 * The two text boxes share a vertical splitter, with the two choices and the buttons below it. The
 * buttons only end the dialog as accepted or rejected; the texts and check states stay in the
 * public widget members, to be read from there. Nothing is checked or converted here, so line ends
 * and an empty search text are left to whoever reads them.
 */
#include "app/MultiRepFrm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Sets up both boxes alike. Wrapping is off so that each line on screen is a real line of the
// text, which matters where line breaks are part of what is matched.
QPlainTextEdit *makeMemo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

} // namespace

TMultiRepForm::TMultiRepForm(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MultiRepForm"));
    setWindowTitle(QStringLiteral("Multiline Replace"));
    resize(476, 438);

    Label3 = new QLabel(QStringLiteral("Replaces text that spans several lines. The replacement is made "
                                       "throughout the text, unless text is selected and \"Replace Only in "
                                       "Selected text\" is checked."),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setStyleSheet(QStringLiteral("color: blue;"));

    RzSplitter1 = new QSplitter(Qt::Vertical, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    // Neither pane can be dragged down to nothing, so both texts stay in reach.
    RzSplitter1->setChildrenCollapsible(false);

    ReplacePanel = new QWidget(RzSplitter1);
    ReplacePanel->setObjectName(QStringLiteral("ReplacePanel"));
    auto *upper = new QVBoxLayout(ReplacePanel);
    upper->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Replace:  (note: use ctrl-tab to insert a tab character)"), ReplacePanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo1 = makeMemo(ReplacePanel, "Memo1");
    Label1->setBuddy(Memo1);
    upper->addWidget(Label1);
    upper->addWidget(Memo1);

    WithPanel = new QWidget(RzSplitter1);
    WithPanel->setObjectName(QStringLiteral("WithPanel"));
    auto *lower = new QVBoxLayout(WithPanel);
    lower->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("With:"), WithPanel);
    Label2->setObjectName(QStringLiteral("Label2"));
    Memo2 = makeMemo(WithPanel, "Memo2");
    Label2->setBuddy(Memo2);
    lower->addWidget(Label2);
    lower->addWidget(Memo2);

    RzSplitter1->addWidget(ReplacePanel);
    RzSplitter1->addWidget(WithPanel);
    // Both panes keep their share when the dialog is resized.
    RzSplitter1->setStretchFactor(0, 1);
    RzSplitter1->setStretchFactor(1, 1);

    CaseSensitiveCheckBox = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    CaseSensitiveCheckBox->setObjectName(QStringLiteral("CaseSensitiveCheckBox"));
    OnlySelectionCheckbox = new QCheckBox(QStringLiteral("Replace Only in Selected text"), this);
    OnlySelectionCheckbox->setObjectName(QStringLiteral("OnlySelectionCheckbox"));

    Button1 = new QPushButton(QStringLiteral("&Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise. With that off for both,
    // Enter pressed on a check box does not end the dialog.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *choices = new QHBoxLayout;
    choices->addWidget(CaseSensitiveCheckBox);
    choices->addWidget(OnlySelectionCheckbox);
    choices->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    // The stretch gives spare height to the splitter, not to the label or the rows below.
    layout->addWidget(RzSplitter1, 1);
    layout->addLayout(choices);
    layout->addLayout(buttons);

    // The filter sits on the memos themselves, as the focused one gets the key press first; this
    // way eventFilter sees it before the memo does.
    Memo1->installEventFilter(this);
    Memo2->installEventFilter(this);
}

bool TMultiRepForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Tab and Ctrl+Tab would move the focus (or switch a tab page) elsewhere;
    // in the memos they type a tab, as the label says.
    if (Event->type() == QEvent::KeyPress && (Watched == Memo1 || Watched == Memo2)) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Only Ctrl alone counts. A plain Tab goes on to the memo, which types it itself because
        // tabChangesFocus is left off.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            static_cast<QPlainTextEdit *>(Watched)->insertPlainText(QStringLiteral("\t"));
            // True ends the key press here, so the memo does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
