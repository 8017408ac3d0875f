#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QToolBar;
class QWidget;
class TBaseOptionHandler;
class TEditorControl;

// Applying the application options to the running program and its main
// window, at start-up and after the options dialog or a theme change. The
// window is reached only through IOptionsWindow, which the main window
// implements; everything that needs no window is done here (the shared
// highlighter's added keywords, the paste cases, the program's date and time
// formats and the connection manager's default formats, the current
// directory of "FavAsDefault", the option "WorkspaceExtension").
//
// After the options dialog only what changed is applied: the dialog's
// command clears the handler's modified flags before it opens, and the
// favourites, the auto-save folder, the formats and the recent lists are
// applied again only when one of their options was changed (always at
// start-up). The keywords, view toggles, every tab's own options, the tab
// row, the paste cases and the dock colour are applied every time.
//
// UI thread only. Storage errors of the single-option writes pass to the
// caller.

enum class TTabShape { Rounded, Notched, Slanted };

// How the tab row looks: "TabStyle" ("Notched Right Side", "Slanted sides",
// anything else rounded), "ShowTabsStacked" (several rows; close buttons only
// in one row; no tab menu button) and "TabsOnTop".
struct TTabRowLook
{
    TTabShape Shape = TTabShape::Rounded;
    bool Stacked = false;
    bool OnTop = true;
    bool operator==(const TTabRowLook &) const = default;
};

// What the favourites menu manager is given.
struct TFavoritesSetup
{
    QString Root;                  // "FavoritesRoot"
    QString Filters;               // "FavoritesFilters"
    QString WorkspaceExtension;    // "." + upper case
    // Image indexes of the main image collection: folders, SQL files, workspaces.
    int FolderImage = 12;
    int SqlFileImage = 63;
    int WorkspaceImage = 28;
    bool operator==(const TFavoritesSetup &) const = default;
};

// The five editor view toggles of the View menu.
struct TEditorViewOptions
{
    bool Bookmarks = false;
    bool LineNumbers = false;
    bool ChangeTracker = false;
    bool IndentGuides = false;
    bool SpecialChars = false;
    bool operator==(const TEditorViewOptions &) const = default;
};

// The main window as the options reach it.
class IOptionsWindow
{
public:
    virtual ~IOptionsWindow() = default;

    // Checks the five view toggle actions.
    virtual void SetViewToggles(const TEditorViewOptions &view) = 0;
    // TTabForm::PullOptions(false) of every tab.
    virtual void PullOptionsOfEveryTab() = 0;
    // The script editors of every tab.
    virtual QList<TEditorControl *> Editors() = 0;
    virtual void SetWorkspaceExtension(const QString &extension) = 0;
    // Gives the favourites menu manager its menu, run handler and `setup`,
    // and refreshes the menu (a background scan).
    virtual void SetupFavorites(const TFavoritesSetup &setup) = 0;
    virtual QString AutoSaveDir() const = 0;
    // Keeps the folder and makes the auto-save file name anew in it (the
    // system temp folder when empty).
    virtual void SetAutoSaveDir(const QString &folder) = 0;
    virtual void SetTabRow(const TTabRowLook &look) = 0;
    // Rebinds the recent-files and recent-workspaces menus to the store with
    // `maxEntries` entries each.
    virtual void BindRecentLists(int maxEntries) = 0;
    // Runs the small (0), medium (1) or large (2) icon action.
    virtual void RunIconSizeAction(int iconSize) = 0;
    // The toolbar dock takes the active style's button-face colour.
    virtual void UpdateDockColor() = 0;
    // Whether any tab runs a script, or shows its grid edit toolbar.
    virtual bool AnyTabBusy() const = 0;
    virtual bool AnyTabInEditMode() const = 0;
    // Reloads the SQL builder when it exists.
    virtual void RefreshSQLBuilder() = 0;
};

// ---- Widget-free pieces

// "AddedKeywords" as a list sorted without regard to case, duplicates (in
// any case) ignored.
QStringList AddedKeywordList(const TBaseOptionHandler &options);
TEditorViewOptions EditorViewOptions(const TBaseOptionHandler &options);
TTabRowLook TabRowLook(const TBaseOptionHandler &options);
// "MaxMRUFiles", 9 when it is not a number.
int MaxRecentEntries(const TBaseOptionHandler &options);
// An empty "WorkspaceExtension" is set back to "KWF"; returns "." + the
// option, upper-cased.
QString ApplyWorkspaceExtension(TBaseOptionHandler &options);
TFavoritesSetup FavoritesSetup(const TBaseOptionHandler &options);
// Toolbar icon size in pixels of "IconSize" 0, 1, 2; 0 for anything else.
int IconSizePixels(int iconSize);

// ---- Applying

void ApplyOptions(IOptionsWindow &window, TBaseOptionHandler &options, bool atStartup);

// The gutter bands, special characters and indent guides of one editor from
// the view options.
void ApplyEditorViewOptions(TEditorControl &editor, const TBaseOptionHandler &options);

// A view toggle action's check changed: its option ("ShowBookmarks",
// "ShowLineNumbers", "ShowChangeTracker", "ShowIndentGuides",
// "ShowSpecialChars") is set and written at once, and every editor follows.
void EditorViewToggled(IOptionsWindow &window, TBaseOptionHandler &options, const QString &optionName,
                       bool checked);

// An icon size action: "IconSize" set to 0, 1 or 2 and written at once, and
// the toolbars given their icon size (SetToolbarImages). Returns the size.
int IconSizeChosen(TBaseOptionHandler &options, int iconSize, const QList<QToolBar *> &toolbars);
// Every toolbar but those tagged -1 (dynamic property "Tag") or marked not
// customizable (property "Customizable" false) takes the icon size; the menu
// bar, which is no toolbar, keeps its 16-pixel images.
void SetToolbarImages(const QList<QToolBar *> &toolbars, int pixels);

// The theme menu: refused with a warning while a tab runs a script ("Theme
// can not be changed while a script is running..") or edits grid rows
// ("Theme can not be changed while any tab is in edit mode."). Otherwise the
// style is activated and, when that worked, the options are applied again
// and the SQL builder reloads. True when the theme changed.
bool ChangeTheme(IOptionsWindow &window, TBaseOptionHandler &options, const QString &styleName);

// The options command: the options dialog, then, on OK, ApplyOptions(false).
// With `builderPage` the dialog opens on the SQLBuilder page. True on OK.
bool RunOptionsDialog(IOptionsWindow &window, TBaseOptionHandler &options, QWidget *parent,
                      bool builderPage = false);

// The favourites refresh command: the favourites set-up without the change test.
void RefreshFavorites(IOptionsWindow &window, TBaseOptionHandler &options);
