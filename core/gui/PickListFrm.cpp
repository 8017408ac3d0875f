#include "core/gui/PickListFrm.h"

#include "core/gui/DialogPlacement.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

int SearchPickListIndex(const QStringList &items, int selected, const QString &text)
{
    const int count = int(items.size());
    if (count == 0 || text.isEmpty())
        return -1;
    const int start = (selected < 0 || selected >= count - 1) ? 0 : selected + 1;
    for (int i = 0; i < count; ++i) {
        const int index = (start + i) % count;
        if (items[index].contains(text, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

void SearchPickList(QListWidget *list, const QString &text)
{
    if (!list)
        return;
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    const int found = SearchPickListIndex(items, list->currentRow(), text);
    if (found >= 0)
        list->setCurrentRow(found);
}

TPickListForm::TPickListForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PickListForm"));
    setWindowTitle(QStringLiteral("PickList"));
    ListListBox = new QListWidget(this);
    ListListBox->setObjectName(QStringLiteral("ListListBox"));
    SearchButtonEdit = new QLineEdit(this);
    SearchButtonEdit->setObjectName(QStringLiteral("SearchButtonEdit"));
    SearchButtonEdit->setClearButtonEnabled(false);
    QAction *searchAction = SearchButtonEdit->addAction(
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    searchAction->setToolTip(QStringLiteral("Search"));
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Only OK may ever be the default button, and not while the search edit
    // has the focus (see eventFilter).
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(SearchButtonEdit, &QLineEdit::textEdited, this, &TPickListForm::search);
    connect(searchAction, &QAction::triggered, this, &TPickListForm::search);
    connect(ListListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    SearchButtonEdit->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListListBox, 1);
    layout->addWidget(SearchButtonEdit);
    layout->addLayout(buttons);
    resize(330, 422);
}

void TPickListForm::search()
{
    SearchPickList(ListListBox, SearchButtonEdit->text());
}

bool TPickListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != SearchButtonEdit)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        OkButton->setDefault(false);
        break;
    case QEvent::FocusOut:
        OkButton->setDefault(true);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter searches again instead of reaching the dialog, which would
        // close; the arrows never move the edit's caret.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            search();
            return true;
        }
        if (key == Qt::Key_Up)
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TPickListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterFormOnForm(this, MainForm(), true);
    MakeFullyVisible(this);
}

int TPickListForm::Pick(const QString &caption, const QStringList &items, int itemIndex,
                        QWidget *parent)
{
    QPointer<TPickListForm> form = new TPickListForm(parent);
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    form->ListListBox->addItems(items);
    if (itemIndex >= 0 && itemIndex < items.size())
        form->ListListBox->setCurrentRow(itemIndex);
    const bool ok = form->exec() == QDialog::Accepted && form;
    const int result = ok ? form->ListListBox->currentRow() : -1;
    delete form;
    return result;
}
