/*
 * Lets the user reorder and rename captions in a list whose items also carry the page they stand
 * for, so a caption and its page move together. The caller adds the tabs, may select one, runs the
 * dialog and reads the pairs back. All closing paths meet in done, which settles an open in-place
 * edit before the dialog goes away.
 */
#include "app/TabOrderFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// AddTab stores the page under this role and Items reads it back from there.
constexpr int kPageRole = Qt::UserRole + 1;

} // namespace

TTabOrderList::TTabOrderList(QWidget *parent)
    : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

bool TTabOrderList::IsEditing() const
{
    return state() == QAbstractItemView::EditingState;
}

void TTabOrderList::EndEdit(bool Keep)
{
    // The item delegate's editors are line edits on the viewport; a closing
    // window would otherwise commit them on losing focus, whatever the button.
    const QList<QLineEdit *> editors = viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
    // The text must be committed before closeEditor, which discards the editor with whatever was
    // typed in it. Without an open editor the list is empty and nothing happens.
    for (QLineEdit *editor : editors) {
        if (Keep)
            commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TTabOrderForm::TTabOrderForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TabOrderForm"));
    setWindowTitle(QStringLiteral("Tab Order and Names"));
    setWindowFlag(Qt::Tool);
    setMinimumSize(300, 200);
    setFont(QApplication::font());
    setProperty("HelpContext", 1000);

    TabList = new TTabOrderList(this);
    TabList->setObjectName(QStringLiteral("TabList"));
    UpButton = new QPushButton(QStringLiteral("Up"), this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    DownButton = new QPushButton(QStringLiteral("Down"), this);
    DownButton->setObjectName(QStringLiteral("DownButton"));
    EditButton = new QPushButton(QStringLiteral("E"), this);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    EditButton->setToolTip(QStringLiteral("Edit"));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default, so a focused Up or Down would take over the Enter
    // key; with that off, OK stays the default.
    for (QPushButton *b : {UpButton, DownButton, EditButton, OKButton, CancelButton})
        b->setAutoDefault(false);
    OKButton->setDefault(true);

    connect(UpButton, &QPushButton::clicked, this, &TTabOrderForm::MoveUp);
    connect(DownButton, &QPushButton::clicked, this, &TTabOrderForm::MoveDown);
    connect(EditButton, &QPushButton::clicked, this, &TTabOrderForm::EditSelected);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(UpButton);
    side->addWidget(DownButton);
    side->addWidget(EditButton);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(TabList, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

void TTabOrderForm::AddTab(const QString &Caption, QWidget *Page)
{
    // Giving the list as parent appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(Caption, TabList);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    // The item holds a plain pointer and does not own the page. Items casts it back, so the pages
    // must stay alive until it has been called.
    item->setData(kPageRole, QVariant::fromValue(static_cast<QObject *>(Page)));
}

void TTabOrderForm::SelectIndex(int Index)
{
    // An index out of range leaves the current row as it is.
    if (Index >= 0 && Index < TabList->count())
        TabList->setCurrentRow(Index);
}

void TTabOrderForm::moveSelected(int Delta)
{
    const int row = TabList->currentRow();
    const int target = row + Delta;
    // The test on row is needed besides those on target: with no current item row is -1, and
    // moving down would give target 0, which is in range.
    if (row < 0 || target < 0 || target >= TabList->count())
        return;
    // An editor may be open on the row about to be taken out, so its text goes to the item first.
    TabList->EndEdit(true);
    QListWidgetItem *item = TabList->takeItem(row);
    // The target counts after the removal and needs no correction: moving B down in A, B, C leaves
    // A, C, and inserting at 2 gives A, C, B.
    TabList->insertItem(target, item);
    TabList->setCurrentRow(target);
}

void TTabOrderForm::MoveUp()
{
    moveSelected(-1);
}

void TTabOrderForm::MoveDown()
{
    moveSelected(1);
}

void TTabOrderForm::EditSelected()
{
    if (TabList->count() == 0)
        return;
    if (QListWidgetItem *item = TabList->currentItem())
        TabList->editItem(item);
}

QList<QPair<QString, QWidget *>> TTabOrderForm::Items() const
{
    QList<QPair<QString, QWidget *>> out;
    for (int i = 0; i < TabList->count(); ++i) {
        const QListWidgetItem *item = TabList->item(i);
        out.append({item->text(), qobject_cast<QWidget *>(item->data(kPageRole).value<QObject *>())});
    }
    return out;
}

void TTabOrderForm::done(int r)
{
    // Both accept and reject arrive here. The edit has to end before QDialog::done hides the
    // window and the editor loses focus.
    TabList->EndEdit(r == QDialog::Accepted);
    QDialog::done(r);
}
