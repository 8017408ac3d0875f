#pragma once

#include "db/ZConnTypes.h"
#include "db/ZDBStruct.h"
#include "querytab/sqlbuilder/SBDetailRows.h"
#include "querytab/sqlbuilder/SBObjectList.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class ITabInfoInterface;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableWidget;
class QToolButton;
class TBaseOptionHandler;
class TEditorControl;
class TSBDetailListView;
class TSBObjectModel;
class TSBObjectView;
class TWorkItem;
class TZConnManager;

// The SQL builder side panel: browses the objects of the session database
// (tables, system tables, stored procedures, catalogs, schemas or database
// details, one schema at a time) and hands names, column lists and composed
// statements to the current query tab's editor. Three stacked areas: a grid
// of SQL keywords, the object list, and the detail list (the columns of the
// selected table or the parameters of the selected procedure) with its alias
// bar.
//
// The main window makes one panel, places it in its right-hand panel, and
// posts RefreshEventType() (or calls RefreshSQLBuilder) after every login;
// it calls Disconnect after a logout and CopyToClipboard when its Copy
// action runs while one of the panel's lists has the focus.
//
// Metadata: every read is a metadata task of the connection manager; its
// result comes back to a done handler on the UI thread. "Stop Loading"
// cancels the tasks in flight; every later request starts with a fresh cancel
// event. A detail result is kept only when it belongs to the entry selected
// at its arrival (same catalog, schema and raw name as its request).
//
// Settings: the options "SbUseSchema", "SbUseAlias", "SbShowSql" (written at
// destruction), "TableCasePastes", "SQLBuilderMemo", "KeywordCasePastes",
// "SmartFormatPastes", "MoveFocusOnPaste", "SingleClickPaste"; the splitter
// shares "SQLBSizer1Percent" and "SQLBSizer2Percent" under "LocalSettings"
// of the application manager, when there is one.
//
// Ownership: the connection manager, the tab information interface and the
// options are the caller's and outlive the panel. Messages go through the
// dialog service. UI thread only.
class TSQLBuilder : public QWidget
{
    Q_OBJECT

public:
    // The posted "rebuild your lists" message.
    static QEvent::Type RefreshEventType();

    // AOptions null: the program's application options.
    TSQLBuilder(TZConnManager *AConnManager, ITabInfoInterface *ATabInfo, QWidget *AParent = nullptr,
                TBaseOptionHandler *AOptions = nullptr);
    ~TSQLBuilder() override;

    // Rebuilds the panel for the current connection: lists emptied, the
    // "Show:" list and the keyword grid rebuilt; when connected the schema
    // list refilled and the object list requested.
    void RefreshSQLBuilder();
    // Empties both lists (after a logout).
    void Disconnect();
    // The Copy action: the selected object's caption, or the first selected
    // detail row's name, as the focused list decides. False when nothing was
    // copied.
    bool CopyToClipboard();

    // The kind the "Show:" list selects, zolNone without a selection.
    TOzMetaType GetShowType() const;

    // Pastes into the current tab's editor (nothing without one, or when it
    // is read-only); each paste is one undo step.
    void PasteKeyword();
    void PasteIdentifierText(QWidget *ASource, const QString &AText);
    void PasteText(const QString &AText);
    // Runs a popup item by its tag (see the popup builders).
    void PopupQueryClick(QAction *AItem);

    // The popup menus, rebuilt; the object popup is empty without a selected
    // object, the detail popup without loaded table details.
    QMenu *BuildObjectPopup();
    QMenu *BuildDetailPopup();

    // The detail list's names: all, the selected ones, and all without the
    // alias prefix the list shows.
    QStringList GetAllColumnNames() const;
    QStringList GetSelectedColumnNames() const;
    QStringList GetColumnNamesWithoutAlias() const;

    // The state the lists show.
    const TSBObjectList &Objects() const { return FObjects; }
    const TDBBaseMetaInfo *CurrentObj() const { return FCurrentObj.get(); }
    const TSBNaming &Naming() const { return FNaming; }
    int SelectedObjectRow() const;
    QString ObjectStatusText() const;
    // Metadata requests whose done handler has not run yet.
    int PendingRequests() const { return FPending; }

    // Controls (named as the form names them).
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ShowSchemaComboBox = nullptr;
    QComboBox *ShowTypeComboBox = nullptr;
    QToolButton *OptionsButton = nullptr;
    QCheckBox *ShowSQLCheckBox = nullptr;
    QSplitter *UpperSBSplitter = nullptr;
    QSplitter *LowerSBSplitter = nullptr;
    QTableWidget *SQLStrings = nullptr;
    TSBObjectView *ObjVListView = nullptr;
    QCheckBox *UseSchemaCheckBox = nullptr;
    QLineEdit *TableSearchBtnEdit = nullptr;
    QAction *TableSearchButton = nullptr;
    TSBDetailListView *DetailsListView = nullptr;
    QCheckBox *UseAliasCheckBox = nullptr;
    QLineEdit *AliasEdit = nullptr;
    QAction *AliasAcceptButton = nullptr;
    QMenu *SBMenuPopupMenu = nullptr;
    QAction *RefreshItem = nullptr;
    QAction *OptionsItem = nullptr;
    QMenu *IdentifierCaseMenu = nullptr;
    QAction *StopLoadingItem = nullptr;
    QMenu *ObjectPopupMenu = nullptr;
    QMenu *DetailPopupMenu = nullptr;

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void buildControls();
    void fillShowTypes();
    void checkIdentifierCase();
    void setOptionsButtonImage();
    void fillKeywordGrid();
    void clearViews();
    void refreshObjectView();
    void objectViewDone(TWorkItem &AItem);
    void fillObjectListView();
    void showObjectStatus(const QString &AText);
    void showDetailStatus(const QString &AText);
    void refreshDetailView();
    void tableInfoDone(TWorkItem &AItem, const TSchemaObject &ARequest);
    void procInfoDone(TWorkItem &AItem, const TSchemaObject &ARequest);
    void fillColumnView();
    void fillParameterView();
    void showDetailRows();
    void sortObjects(int AColumn);
    void sortDetails(int AColumn);
    void searchObjects();
    void acceptAlias();
    void aliasTextChanged();
    void showSqlClicked();
    void identifierCaseChosen(QAction *AItem);
    void refreshClicked();
    void showDiagnostics();
    void objectContextMenu(const QPoint &AGlobalPos);
    void detailContextMenu(const QPoint &AGlobalPos);
    void showDetailPopup(const QPoint &AGlobalPos);
    void pasteSelectedObject();
    void pasteSelectedDetails();
    void objectSelectionChanged();

    // The current editor (ACreate: of a new tab); null when there is none or
    // the main window refused (its message shown).
    TEditorControl *editor(bool ACreate);
    // Writes AText over the editor's selection as one undo step, in the
    // editor's line ends; the caret then at the end of the text or kept in
    // view.
    void writeToEditor(TEditorControl &AEditor, const QString &AText, bool ACaretToEnd);
    // The selected object's name as pasted and copied: its caption, with
    // its schema also where "Use Schema" is off when that is not the
    // session's schema.
    QString selectedObjectCaption() const;
    // A schema (MySQL: catalog) as an alias's object names it: as pasted.
    QString aliasOwner(const QString &ASchema) const;
    const TSchemaObject *selectedObject() const;
    QString objectAlias(const TSchemaObject &AObject) const;
    // The alias prefix the detail list shows ("e."), or empty.
    QString shownAliasPrefix() const;
    bool isMySQL() const;
    bool isFirebird() const;
    bool connected() const;
    TBaseOptionHandler *options() const;
    bool boolOption(const char *AName) const;
    // The cancel event for a new request: the current one unless "Stop
    // Loading" has signalled it, else a fresh one.
    TCancelEvent cancelEvent();
    void updateNaming();
    void setIgnoringClicks(const std::function<void()> &AChange);
    int keywordShare() const;
    void setShares(int AKeywordShare, int AObjectShare);
    void storeSettings();

    TZConnManager *FConn;
    ITabInfoInterface *FTabInfo;
    TBaseOptionHandler *FOptions;
    TCancelEvent FCancelEvent;
    std::unique_ptr<TDBBaseMetaInfo> FCurrentObj;
    TSBObjectList FObjects;
    TSBNaming FNaming;
    TSBObjectModel *FObjectModel = nullptr;
    TSBDetailView FDetails;
    int FDetailsSortColumn = -1;
    bool FDetailsSortAscending = true;
    int FObjSortColumn = -1;
    bool FObjSortAscending = true;
    bool FIgnoreClick = false;
    QString FLastObjCatalog;
    QString FLastObjSchema;
    QString FLastObjName;
    int FUpperSplitterSavedPercent = 25;
    int FPending = 0;
    QActionGroup *FCaseGroup = nullptr;
};
