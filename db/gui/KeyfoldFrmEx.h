#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class QWidget;
class TBaseOptionHandler;
class TEditWithButton;
class TKeyfoldEditForm;
class TLoginItem;
class TLoginListManager;
class TLoginListModel;
class TOlvarinAppManager;
class TZConnManager;

// The user's login options (common "Options" key).
struct TLoginOptions
{
    bool FocusUsername = false;
    bool AllowPasswordSaving = true;
    bool AutoAddLogins = true;
};

// "Database Login", the login dialog of both programs. Its top half is the
// simple login (database type, user name, password, database, read-only,
// auto-commit) that the connection manager reads when the dialog closes with
// Login (accepted); its bottom half is the login list: the stored profiles,
// searchable, filterable, sortable by column or in the user's own order,
// pinnable, editable through the profile editor, importable and exportable.
// The dialog never logs on by itself; after a login made from it succeeded
// the caller calls NotifyGoodLogin, which stores a changed password, adds
// the login to the list when asked to, and remembers it as the last login.
//
// Settings: the login options and CustomSorting under the common key +
// "\Options" (read at every show), the placement under the common key +
// "\Placements" (value "KeyfoldFormEx"), and under the program's section
// "Login" SortColumn, SortDirection, ColWidths and LastLogin (read at the
// first show of the object only). Loading and saving the dialog settings run
// under the storage lock (waiting without limit; skipped when it cannot be
// had); the placement and options writes take none. A stored value that does
// not read (a column width that is not a number, a damaged last login) falls
// back to its default.
//
// Ownership: the list manager, the application manager, the option handler
// and the connection manager are not owned and must outlive the dialog.
// CurrentLoginItem is a profile of the list, the dialog's own copy of the
// last login, or null; never owned by the caller. Errors of list and store
// are shown to the user; nothing raises out of a handler. UI thread only.
class TKeyfoldFormEx : public QDialog
{
    Q_OBJECT
public:
    TKeyfoldFormEx(QWidget *AOwner, TOlvarinAppManager &AOLApp, TBaseOptionHandler *AOLOpt,
                   TLoginListManager &ALoginListManager, TZConnManager &AConnManager);
    ~TKeyfoldFormEx() override;

    // Called after a login made from this dialog succeeded.
    void NotifyGoodLogin();

    void LoadLoginSettings();
    void SaveLoginSettings();
    void ShowLoginItem(TLoginItem *AItem);
    // AItem takes the current profile's text (when there is one) and then
    // the simple login's fields; the password only when the list manager
    // allows password saving.
    void ReadLoginFields(TLoginItem &AItem) const;
    void RefreshLoginList();
    // Column Index fitted to its content, then kept between its minimum
    // (caption width + 30) and 200 pixels; -1: every column.
    void AutosizeColumns(int AIndex = -1);

    // The commands of buttons and menus (the tests call them directly).
    void NewLoginItem();
    void EditLoginItem();
    void EditMultipleLoginItems(const QList<int> &AIndexes);
    void DeleteLoginItems();
    void PinToggle();
    void MoveSelectionUp();
    void MoveSelectionDown();
    void ReloadCustomSort();
    void ShowFindPanel();
    void CloseFindPanel();
    void FindNext();
    void ShowOptions();
    void EditDatabase();
    void ExportLoginList();
    void ImportLoginList();
    void ExportAllOptions();
    void ImportAllOptions();
    void ClearFilter();
    // The four filter submenus of the filter button and of the list's popup
    // menu, rebuilt from the profiles (opening either menu rebuilds its own).
    void FillFilterMenus();
    // The filter entry of a submenu: its text and the value it filters by.
    QMenu *FilterMenu(int AViewItem) const;
    // Runs a header click on column AColumn.
    void HeaderClicked(int AColumn);

    // A hook the tests use to fill and answer the profile editor (it is
    // shown modally otherwise). Gets the editor, returns whether it was
    // confirmed.
    using TEditorRunner = std::function<bool(TKeyfoldEditForm &)>;
    void SetEditorRunner(TEditorRunner ARunner) { FEditorRunner = std::move(ARunner); }

    TLoginItem *CurrentLoginItem = nullptr;
    TLoginOptions LoginOptions;
    bool ForceNoPasswords = false;
    bool FirstTimeOpenedForInstance = true;

    QGroupBox *LoginGroupBox;
    QComboBox *ProtocolComboBox;
    QLineEdit *UserName;
    QLineEdit *Password;
    TEditWithButton *Database;
    QCheckBox *ReadOnlyCheckbox;
    QCheckBox *AutoCommitCheckBox;
    QLabel *ColorPanel;
    QGroupBox *LoginListGroupBox;
    QTreeView *LoginListTree;
    QWidget *FindPanel;
    QLineEdit *FindEdit;
    QToolButton *CloseFindButton;
    QPushButton *LoginButton;
    QPushButton *CloseButton;
    QPushButton *HelpButton;
    QPushButton *OptionsButton;
    QPushButton *NewButton;
    QPushButton *EditButton;
    QPushButton *DeleteButton;
    QToolButton *FilterButton;
    QToolButton *LoadSaveButton;
    QMenu *ListPopupMenu;
    QAction *SearchAction;
    QAction *FindNextAction;
    QAction *MoveUpAction;
    QAction *MoveDownAction;

    TLoginListModel *Model() const { return FModel; }
    TLoginListManager &LoginListManager() const { return FList; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void BuildListColumns();
    void BuildMenus();
    void FillFilterMenuSet(const QList<QMenu *> &AMenus);
    void FillFilterMenu(QMenu *AMenu, int AViewItem);
    void NewFilterMenuItem(QMenu *AMenu, int AViewItem, int AKind, const QString &AValue);
    void FilterChosen(QAction *AAction);
    void ShowSelectedLoginItem();
    void SelectCurrentLoginItem(bool AScroll);
    void DetachSimpleLogin();
    void SaveLastLogin();
    void WriteLoginOptions();
    bool RunEditor(TKeyfoldEditForm &AEditor);
    void PrepareEditor(TKeyfoldEditForm &AEditor, const QString &ACaptionSuffix);
    void AutosizeIfSingleRow();
    // Runs a command; an exception becomes an error message.
    void Guarded(const std::function<void()> &ACommand);
    void SetFindDefaults(bool AFindHasFocus);
    QString CommonKey(const QString &ASection) const;
    class IOLStorage &CommonStorage() const;

    TOlvarinAppManager &FOLApp;
    TBaseOptionHandler *FOLOpt;
    TLoginListManager &FList;
    TZConnManager &FConnManager;
    TLoginListModel *FModel;
    std::unique_ptr<TLoginItem> FLocalLoginItem;
    QList<int> FColumnsAutosizeMinWidth;
    QList<QMenu *> FFilterMenus;       // the filter button's, by view item order below
    QList<QMenu *> FPopupFilterMenus;  // the list popup's
    bool FFindHit = false;
    bool FShowingItem = false;
    TEditorRunner FEditorRunner;
};

// The order of the four filter submenus, as view items.
QList<int> FilterMenuViewItems();
// The caption of a filter entry for a value: "-Empty-" for an empty value,
// the first 36 characters and "..." for a longer one, every "&" doubled.
QString FilterEntryCaption(const QString &AValue);
