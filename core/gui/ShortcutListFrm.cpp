#include "core/gui/ShortcutListFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/ShortcutEditFrm.h"
#include "core/gui/ShortcutUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TShortcutListFormEx::TShortcutListFormEx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShortcutListFormEx"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto *label = new QLabel(QStringLiteral("Shortcut List:"), this);
    ShortcutsTree = new QTreeView(this);
    ShortcutsTree->setObjectName(QStringLiteral("ShortcutsTree"));
    label->setBuddy(ShortcutsTree);
    EditShortcutButton = new QPushButton(QStringLiteral("Edit Shortcut..."), this);
    EditShortcutButton->setObjectName(QStringLiteral("EditShortcutButton"));
    EditShortcutButton->setToolTip(QStringLiteral("Edit selected shortcut"));
    ClearShortcutButton = new QPushButton(QStringLiteral("Clear Shortcut"), this);
    ClearShortcutButton->setObjectName(QStringLiteral("ClearShortcutButton"));
    ClearShortcutButton->setToolTip(QStringLiteral("Remove shortcut"));
    ResetButton = new QPushButton(QStringLiteral("Reset all Shortcuts"), this);
    ResetButton->setObjectName(QStringLiteral("ResetButton"));
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    for (QPushButton *b : {EditShortcutButton, ClearShortcutButton, ResetButton})
        b->setAutoDefault(false);

    connect(EditShortcutButton, &QPushButton::clicked, this, &TShortcutListFormEx::EditShortcut);
    connect(ClearShortcutButton, &QPushButton::clicked, this, &TShortcutListFormEx::ClearShortcut);
    connect(ResetButton, &QPushButton::clicked, this, &TShortcutListFormEx::ResetAllShortcuts);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Only a double click on a row edits (an index is valid only there).
    connect(ShortcutsTree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            EditShortcut();
    });

    auto *side = new QVBoxLayout;
    side->addWidget(EditShortcutButton);
    side->addWidget(ClearShortcutButton);
    side->addWidget(ResetButton);
    side->addStretch();
    side->addWidget(OkButton);
    auto *list = new QVBoxLayout;
    list->addWidget(label);
    list->addWidget(ShortcutsTree);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(side);
    setMinimumSize(400, 400);
    resize(748, 554);
}

TShortcutListFormEx::~TShortcutListFormEx() = default;

void TShortcutListFormEx::Setup(IOLStoragePtr storage, const TActionList &actions,
                                const QString &regKeyFull)
{
    FStorage = std::move(storage);
    FActionList = actions;
    FRegKeyFull = regKeyFull;
    FTreeMngr.reset();
    FTreeMngr = std::make_unique<TShortcutTreeManager>(this, ShortcutsTree, actions);
    FTreeMngr->RefreshView(true);
}

void TShortcutListFormEx::EditShortcut()
{
    if (!FTreeMngr)
        return;
    QAction *action = FTreeMngr->GetSelectedAction();
    if (!action) {
        ShowMessageDialog(QStringLiteral("Please select an item from the list."), mtInformation,
                          mbOK, mbOK, this);
        return;
    }
    QPointer<TShortcutEditForm> editor = new TShortcutEditForm(this);
    editor->ActionList = FActionList;
    editor->ActionItem = action;
    editor->Setup();
    const bool ok = editor->exec() == QDialog::Accepted && editor;
    const TShortCut shortCut = ok ? editor->Shortcut() : scNone;
    delete editor.data();
    if (!ok)
        return;
    if (!IsValidShortcut(shortCut)) {
        ShowMessageDialog(QStringLiteral("Invalid Hotkey, please use Ctrl or Alt."), mtInformation,
                          mbOK, mbOK, this);
        return;
    }
    AssignShortcut(FActionList, action, shortCut);
    FTreeMngr->RefreshView(true);
    FTreeMngr->SetSelectedAction(action);
}

void TShortcutListFormEx::ClearShortcut()
{
    if (!FTreeMngr)
        return;
    if (QAction *action = FTreeMngr->GetSelectedAction()) {
        SetActionShortCut(action, scNone);
        FTreeMngr->RefreshTexts();
    }
}

void TShortcutListFormEx::ResetAllShortcuts()
{
    ResetShortcuts(FActionList);
    if (FTreeMngr)
        FTreeMngr->RefreshView(true);
}

void TShortcutListFormEx::done(int result)
{
    // A storage failure is shown here: nothing above a Qt event handler
    // would catch it.
    if (result == QDialog::Accepted && FStorage) {
        try {
            TOLShortcuts::SaveShortcuts(*FStorage, FActionList, FRegKeyFull);
        } catch (const Exception &e) {
            ShowMessageDialog(e.message(), mtError, mbOK, mbOK, this);
        }
    }
    FTreeMngr.reset();
    QDialog::done(result);
}

void TShortcutListFormEx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FTreeMngr)
        FTreeMngr->OnFormShow();
    CenterFormOnForm(this, MainForm(), true);
    MakeFullyVisible(this);
}
