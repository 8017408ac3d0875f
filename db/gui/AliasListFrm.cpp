/*
 * Shows the pair list as rows of a tree and turns the buttons into changes of that list. The rows
 * are only a copy: a change goes to FPairList first, then FillList rebuilds the rows, and
 * reportStored comes last, so a warning appears over rows that already show the new state. Adding
 * and editing share runEditor, where an empty old alias means there is no earlier row to replace.
 */
#include "db/gui/AliasListFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/settings/PairList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QString AliasNotStoredMessage()
{
    return QStringLiteral("The alias list could not be saved because the settings were locked by another "
                          "program. The change is kept until the next login.");
}

TAliasListForm::TAliasListForm(TOLPairList &APairList, TAliasEditorForm::TTableListSource ATableListSource,
                               QWidget *AParent)
    : QDialog(AParent)
    , FPairList(APairList)
    , FTableListSource(std::move(ATableListSource))
{
    setObjectName(QStringLiteral("AliasListForm"));
    setWindowTitle(QStringLiteral("Alias List"));

    AliasListView = new QTreeWidget(this);
    AliasListView->setObjectName(QStringLiteral("AliasListView"));
    AliasListView->setHeaderLabels({QStringLiteral("Alias"), QStringLiteral("Value")});
    AliasListView->setRootIsDecorated(false);
    AliasListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AliasListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    AliasListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AliasListView->setSortingEnabled(true);
    AliasListView->sortByColumn(0, Qt::AscendingOrder);
    AliasListView->header()->setStretchLastSection(true);
    AliasListView->setColumnWidth(0, 120);
    // The lambda drops the clicked item and column; EditSelectedClick finds the row itself, as it
    // does for the button.
    connect(AliasListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelectedClick(); });

    AddAliasButton = new QPushButton(QStringLiteral("Add Alias..."), this);
    EditSelectedButton = new QPushButton(QStringLiteral("Edit Selected..."), this);
    DeleteSelectedButton = new QPushButton(QStringLiteral("Delete Selected"), this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever of these has the focus. With this off, Enter goes to OK.
    for (QPushButton *button : {AddAliasButton, EditSelectedButton, DeleteSelectedButton})
        button->setAutoDefault(false);
    OkButton->setDefault(true);
    connect(AddAliasButton, &QPushButton::clicked, this, &TAliasListForm::AddAliasClick);
    connect(EditSelectedButton, &QPushButton::clicked, this, &TAliasListForm::EditSelectedClick);
    connect(DeleteSelectedButton, &QPushButton::clicked, this, &TAliasListForm::DeleteSelectedClick);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *side = new QVBoxLayout;
    side->addWidget(AddAliasButton);
    side->addWidget(EditSelectedButton);
    side->addWidget(DeleteSelectedButton);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(AliasListView, 1);
    middle->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OkButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(480, 340);

    FillList();
}

void TAliasListForm::FillList()
{
    // Clearing deletes the items, so a row pointer taken before this call must not be used after
    // it.
    AliasListView->clear();
    QList<QTreeWidgetItem *> rows;
    for (const auto &[alias, object] : FPairList.InternalDict())
        rows.append(new QTreeWidgetItem(QStringList{alias, object}));
    AliasListView->addTopLevelItems(rows);
}

void TAliasListForm::AddAliasClick()
{
    runEditor(QString(), QString(), nullptr);
}

void TAliasListForm::EditSelectedClick()
{
    // The current row need not be selected: Ctrl+click can deselect it and leave it current. The
    // first selected row is taken then, and value(0) gives null when nothing is selected.
    QTreeWidgetItem *row = AliasListView->currentItem();
    if (!row || !row->isSelected())
        row = AliasListView->selectedItems().value(0);
    if (!row)
        return;
    // Both texts are copies that live until the call returns, so they outlast the row, which
    // FillList deletes inside runEditor.
    runEditor(row->text(0), row->text(1), &FPairList);
}

void TAliasListForm::DeleteSelectedClick()
{
    QStringList aliases;
    for (const QTreeWidgetItem *row : AliasListView->selectedItems())
        aliases.append(row->text(0));
    if (aliases.isEmpty())
        return;
    // All selected aliases go in one call, so there is one result and at most one warning however
    // many rows were selected.
    const bool stored = FPairList.DeleteKeys(aliases);
    FillList();
    reportStored(stored);
}

void TAliasListForm::runEditor(const QString &AAlias, const QString &AObject, const TOLPairList *APairList)
{
    // exec runs its own event loop, in which the editor can be destroyed along with its parent.
    // The QPointer turns null then, ok becomes false, and the method returns without touching a
    // member.
    QPointer<TAliasEditorForm> editor = new TAliasEditorForm(this);
    editor->Setup(AAlias, AObject, APairList, FTableListSource);
    const bool ok = editor->exec() == QDialog::Accepted && editor;
    const QString alias = ok ? editor->AliasKey() : QString();
    const QString object = ok ? editor->AliasValue() : QString();
    delete editor.data();
    if (!ok)
        return;
    // The pair list holds an object once, so adding the edited pair replaces
    // the one that held the object: a changed alias renames it. When the
    // object changed too, the edited row would stay beside the new one, so
    // its old alias goes.
    bool stored = FPairList.AddPair(alias, object);
    // Editing emp = A.EMP into staff = A.STAFF adds staff and finds emp still there, so emp is
    // deleted. Changing only the case, emp to EMP, compares equal and deletes nothing. DeleteKey
    // stands before the && so that it runs even when storing the new pair failed.
    if (!AAlias.isEmpty() && alias.compare(AAlias, Qt::CaseInsensitive) != 0
        && !FPairList.GetValFromKey(AAlias).isEmpty())
        stored = FPairList.DeleteKey(AAlias) && stored;
    FillList();
    // The rows are new after FillList, so the edited one is looked up by its text, ignoring case,
    // and the first match becomes current.
    for (QTreeWidgetItem *row : AliasListView->findItems(alias, Qt::MatchFixedString, 0)) {
        AliasListView->setCurrentItem(row);
        break;
    }
    reportStored(stored);
}

void TAliasListForm::reportStored(bool AStored)
{
    if (!AStored)
        ShowMessageDialog(AliasNotStoredMessage(), mtWarning, mbOK, mbOK, this);
}
