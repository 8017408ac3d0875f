#include "app/MainFrm.h"
#include "app/MainFrmOptionFlag.h"

#include "app/DocMngr.h"
#include "app/MainTabBar.h"
#include "app/SilentAbort.h"
#include "app/WorkspaceFile.h"
#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ColorAdapter.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/ShellExecute.h"
#include "core/gui/StyleMenu.h"
#include "core/options/AppOptionHandler.h"
#include "db/TabColors.h"
#include "db/ZConnMngr.h"
#include "platform/Exception.h"
#include "platform/WindowMessage.h"
#include "querytab/TabFrm.h"
#include "sql/SQLFormatter.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint WM_POSTCLOSETAB = 0x80CC;
const char *const kTabNumber = "Tag";

// Resets a flag on every way out of a scope.
class TFlagScope
{
public:
    explicit TFlagScope(bool &flag)
        : FFlag(flag)
    {
        FFlag = true;
    }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
};

} // namespace

int TMainForm::TabCount() const
{
    return MainPageControl ? MainPageControl->count() : 0;
}

TTabForm *TMainForm::TabFormAt(int Index) const
{
    return MainPageControl ? qobject_cast<TTabForm *>(MainPageControl->widget(Index)) : nullptr;
}

TTabForm *TMainForm::CreateTab(const QString &aName, const TEncoding *RequestedEncoding)
{
    if (!GetWorkspaceFileName().isEmpty())
        WorkspaceDirty = true;
    if (MainPageControl->isVisible())
        MainPageControl->setFocus();
    const int active = MainPageControl->currentIndex();
    const int n = ++FormCounter;
    const QString queryName = QStringLiteral("Query") + QString::number(n);

    TTabForm *form = FTabFactory ? FTabFactory(this) : new TTabForm(this);
    form->setObjectName(QStringLiteral("TabForm") + QString::number(n));
    form->setProperty(kTabNumber, n);
    form->setWindowTitle(aName.isEmpty() ? queryName : aName);
    form->FormatterOptions = FFormatterOptions.get();
    if (boolOption("TabViewSideBySide", false))
        form->TabSplitter->setOrientation(Qt::Horizontal);

    const QString caption = aName.isEmpty() ? queryName : QFileInfo(aName).fileName();
    int index;
    if (boolOption("InsertNewTabs", true) && active >= 0 && active < MainPageControl->count() - 1)
        index = MainPageControl->insertTab(active + 1, form, caption);
    else
        index = MainPageControl->addTab(form, caption);
    MainPageControl->setTabToolTip(index, aName.isEmpty() ? QString() : aName);
    form->setProperty("Hint", aName + u'|');
    MainPageControl->setCurrentIndex(index);
    form->TabInitialize();

    connect(form->ScriptText, &QsciScintilla::modificationChanged, this, [this] { MainTabBar->update(); });
    connect(form, &TTabForm::SavedAs, this, [this, form](const QString &FileName) {
        const int i = MainPageControl->indexOf(form);
        if (i >= 0) {
            MainPageControl->setTabText(i, QFileInfo(FileName).fileName());
            MainPageControl->setTabToolTip(i, FileName);
            form->setProperty("Hint", FileName + u'|');
        }
        AddToRecentFiles(FileName);
        UpdateMainCaption();
    });

    if (!aName.isEmpty()) {
        try {
            LoadFileIntoTab(form, aName, RequestedEncoding);
        } catch (const std::exception &e) {
            const int error = errno;
            const auto *own = dynamic_cast<const Exception *>(&e);
            const QString message = own ? own->message() : QString::fromUtf8(e.what());
            const TAppOptionHandler *options = GetAppOptionHandler();
            QString text = message;
            if (options && options->Debug) {
                text = QStringLiteral("Couldn't open file ") + aName + QStringLiteral(".\r\n") + message
                       + QStringLiteral("\r\n") + QString::fromLatin1(typeid(e).name()) + QStringLiteral("\r\nError #: ")
                       + QString::number(error) + QStringLiteral("\r\n") + QString::fromLocal8Bit(std::strerror(error))
                       + QStringLiteral("\r\n");
            }
            ShowMessageDialog(text, mtInformation, mbOK, mbOK, this);
        }
    }
    if (form->ScriptText->isVisible())
        form->ScriptText->setFocus();
    UpdateMainCaption();
    return form;
}

TTabForm *TMainForm::GetCurrentTabForm(bool ExceptionOnBusy)
{
    if (!MainPageControl || MainPageControl->currentIndex() < 0) {
        setStatusText(QStringLiteral("Please create a tab first."));
        throw EAbort();
    }
    TTabForm *tab = TabFormAt(MainPageControl->currentIndex());
    if (!tab)
        throw Exception(QStringLiteral("There is a tab with no window."));
    if (ExceptionOnBusy && tab->isBusy())
        throw Exception(QStringLiteral("The Tab is busy running a statement."));
    return tab;
}

int TMainForm::CloseTab(bool ShowAllButtons, bool NoToAll)
{
    TTabForm *tab = GetCurrentTabForm(false);
    int result = mrYes;
    if (tab->isBusy()) {
        if (ShowMessageDialog(QStringLiteral("The tab appears to be busy.  Do you still want to close it?"), mtWarning,
                              TMsgDlgButtons(mbYes) | mbNo, mbNo, this)
            != mrYes) {
            UpdateMainCaption();
            return mrCancel;
        }
        // The run's work item keeps its cancel event; a result that arrives
        // after the tab is gone is dropped by the run cycle.
        tab->SQLBreak();
    }
    if (tab->GridManager && tab->isEditingData()) {
        ShowMessageDialog(QStringLiteral("Please finish editing before closing this window."), mtWarning, mbOK, mbOK,
                          this);
        UpdateMainCaption();
        return mrCancel;
    }
    if (tab->ScriptText->Modified()) {
        repaint();
        const int answer = PromptSaveAndResetTab(tab, ShowAllButtons, NoToAll);
        result = answer == mrCancel ? int(mrCancel) : (answer == mrNoToAll ? int(mrNoToAll) : int(mrYes));
    }
    if (result != mrCancel) {
        if (!GetWorkspaceFileName().isEmpty())
            WorkspaceDirty = true;
        const int index = MainPageControl->indexOf(tab);
        // The page to show next: the one before, or for the first page the
        // one after it (which becomes the first).
        const int next = index > 0 ? index - 1 : 0;
        {
            const QSignalBlocker block(MainPageControl);
            MainPageControl->removeTab(index);
            if (MainPageControl->count() > 0)
                MainPageControl->setCurrentIndex(next);
        }
        // Deleted from the event loop: the close may come from a key or a
        // click inside the tab itself.
        tab->hide();
        tab->deleteLater();
        if (MainPageControl->count() > 0)
            pageChanged(MainPageControl->currentIndex());
    }
    UpdateMainCaption();
    return result;
}

bool TMainForm::CloseAllTabs()
{
    TFlagScope closing(CloseRequested);
    if (!GetWorkspaceFileName().isEmpty() && !PromptSaveWorkspace())
        return false;
    const auto wait = TempCursor();
    bool noToAll = false;
    while (MainPageControl->count() > 0) {
        MainPageControl->setCurrentIndex(MainPageControl->count() - 1);
        const int result = CloseTab(true, noToAll);
        if (result == mrCancel)
            return false;
        if (result == mrNoToAll)
            noToAll = true;
    }
    FormCounter = 0;
    return true;
}

void TMainForm::CloseOtherTabs()
{
    if (MainPageControl->currentIndex() < 0)
        return;
    TFlagScope closing(CloseRequested);
    const auto wait = TempCursor();
    QWidget *keep = MainPageControl->currentWidget();
    bool noToAll = false;
    for (int i = MainPageControl->count() - 1; i >= 0; --i) {
        QWidget *page = MainPageControl->widget(i);
        if (page == keep)
            continue;
        MainPageControl->setCurrentWidget(page);
        const int result = CloseTab(true, noToAll);
        if (result == mrCancel)
            break;
        if (result == mrNoToAll)
            noToAll = true;
    }
    MainPageControl->setCurrentWidget(keep);
}

void TMainForm::RenameCurrentTab()
{
    GetCurrentTabForm(false);
    const int index = MainPageControl->currentIndex();
    QString name = MainPageControl->tabText(index);
    if (ShowInputQuery(QStringLiteral("Tab Name"), QStringLiteral("Please enter the name for this tab:"), name, this)) {
        MainPageControl->setTabText(index, name);
        if (!GetWorkspaceFileName().isEmpty())
            WorkspaceDirty = true;
    }
}

void TMainForm::ExploreFile()
{
    QString fileName;
    if (TTabForm *tab = TabFormAt(MainPageControl->currentIndex()); tab && tab->FileInfo)
        fileName = tab->FileInfo->Filename();
    if (fileName.isEmpty())
        fileName = GetWorkspaceFileName();
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("No tab filename or workspace filename to explore."));
    try {
        ShellShowFileInFolder(fileName);
    } catch (const Exception &e) {
        ShowMessageDialog(e.message(), mtCustom, mbOK, mbOK, this);
    }
}

void TMainForm::SelectTab(int Index)
{
    if (Index >= 0 && Index < MainPageControl->count())
        MainPageControl->setCurrentIndex(Index);
}

void TMainForm::SelectNextTab(bool Forward)
{
    const int count = MainPageControl->count();
    if (count == 0)
        return;
    const int current = MainPageControl->currentIndex();
    MainPageControl->setCurrentIndex((current + (Forward ? 1 : count - 1)) % count);
}

void TMainForm::pageChanged(int index)
{
    if (index < 0 || MainPageControl->count() == 0) {
        UpdateMainCaption();
        return;
    }
    TTabForm *tab = TabFormAt(index);
    if (!tab)
        return;
    UpdateTransactionActions();
    UpdateMainCaption();
    if (isActiveWindow()) {
        if (tab->LastActiveControl)
            tab->LastActiveControl->setFocus();
        else
            tab->ScriptText->setFocus();
    }
    if (!CloseRequested && !FTabMidButtonFlag)
        CheckReloadFile(tab);
    MainTabBar->update();
    FTabMidButtonFlag = false;
}

void TMainForm::tabCloseClicked(int index)
{
    // The close button closes its own tab: make it current, then close it.
    MainPageControl->setCurrentIndex(index);
    CloseTab(false, false);
}

void TMainForm::tabBarMouseUp(int index, Qt::MouseButton button, const QPoint &globalPos)
{
    if (index < 0)
        return;
    if (button == Qt::RightButton) {
        MainPageControl->setCurrentIndex(index);
        GetCurrentTabForm(true);
        TabPopupMenu->popup(globalPos);
    } else if (button == Qt::MiddleButton) {
        {
            TFlagScope closing(CloseRequested);
            MainPageControl->setCurrentIndex(index);
        }
        PostWindowMessage(this, WM_POSTCLOSETAB);
    }
}

void TMainForm::PostCloseTab()
{
    TFlagScope closing(CloseRequested);
    if (KeyboardModifiers().testFlag(Qt::ShiftModifier)) {
        if (CloseAllTabs()) {
            WorkspaceFileInfo->Clear();
            UpdateMainCaption();
        }
    } else {
        CloseTab(false, false);
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MainPageControl && event->type() == QEvent::MouseButtonDblClick) {
        // The empty part of the tab row beside the tabs.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->position().y() < MainTabBar->geometry().bottom()) {
            Guarded([this] { CreateTab(); });
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && isActiveWindow()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton) {
            SelectNextTab(mouse->button() == Qt::ForwardButton);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

TMainTabColors TMainForm::TabColors(int Index) const
{
    TTabForm *tab = TabFormAt(Index);
    TMainTabColorInput in;
    in.HoldsForm = tab != nullptr;
    if (!tab)
        return {};
    in.Caption = MainPageControl->tabText(Index);
    if (TZConnManager *conn = GetConnManager(); conn && conn->Connected()) {
        const QString name = conn->LoginItem().BGColor();
        const TColor none = clNone;
        const TColor color = ColorNameToColor(name, none);
        if (color != none)
            in.ProfileColor = color;
    }
    in.DarkTheme = TOLStyleSimpleMenu::ThemeIsDark();
    in.ButtonFace = QColorToTColor(palette().color(QPalette::Button));
    in.Current = Index == MainPageControl->currentIndex();
    in.Modified = tab->ScriptText->Modified();
    in.Busy = tab->isBusy();
    in.ShowTabIcons = boolOption("ShowTabIcons", true);
    return MainTabColorsFor(in);
}

void TMainForm::buildImages()
{
    // Image indexes the query tabs use (querytab/TabFrm.h): 2 modified,
    // 4/5 read-only, 8/9 busy (the second of each pair for dark themes).
    QStyle *s = QApplication::style();
    auto themed = [](const char *name, const QIcon &fallback) { return QIcon::fromTheme(QLatin1String(name), fallback); };
    FImages = QList<QIcon>(10);
    FImages[2] = themed("document-save", s->standardIcon(QStyle::SP_DialogSaveButton));
    FImages[4] = themed("changes-prevent", s->standardIcon(QStyle::SP_MessageBoxWarning));
    FImages[5] = FImages[4];
    FImages[8] = themed("media-playback-start", s->standardIcon(QStyle::SP_MediaPlay));
    FImages[9] = FImages[8];
}

// ---------------------------------------------------------------- ITabInfoInterface

bool TMainForm::GetStopEnabled()
{
    return ScriptStopAction->isEnabled();
}

void TMainForm::SetStopEnabled(bool Value)
{
    ScriptStopAction->setEnabled(Value);
}

bool TMainForm::IsAnyTabBusy()
{
    for (int i = 0; i < TabCount(); ++i)
        if (TTabForm *tab = TabFormAt(i); tab && tab->isBusy())
            return true;
    return false;
}

bool TMainForm::IsAnyTabEditing()
{
    for (int i = 0; i < TabCount(); ++i)
        if (TTabForm *tab = TabFormAt(i); tab && tab->GridManager && tab->isEditingData())
            return true;
    return false;
}

TEditorControl *TMainForm::GetCurrentEditor(bool ACreate)
{
    if (ACreate)
        CreateTab();
    return GetCurrentTabForm(true)->ScriptText;
}

TGridMgr *TMainForm::GetCurrentGridManager()
{
    return GetCurrentTabForm(true)->GridManager.get();
}

QString TMainForm::GetWorkspaceFileName()
{
    return WorkspaceFileInfo ? WorkspaceFileInfo->Filename() : QString();
}

QList<QIcon> TMainForm::GetImageList(int Size)
{
    Q_UNUSED(Size);
    return FImages;
}

void TMainForm::LoginWith(const QString &LoginKey, const QString &Password)
{
    TZConnManager *conn = GetConnManager();
    if (!conn)
        return;
    try {
        conn->Login(LoginKey, Password);
    } catch (...) {
        UpdateMainCaption();
        throw;
    }
    UpdateMainCaption();
    UpdateTransactionActions();
    MainTabBar->update();
}

void TMainForm::MarkWorkspaceModified(TEditorControl *Editor)
{
    if (!GetWorkspaceFileName().isEmpty() && !WorkspaceDirty && Editor && Editor->Modified())
        WorkspaceDirty = true;
}

QString TMainForm::FormatSQLText(const QString &Text)
{
    if (Text.isEmpty() || !FFormatterOptions)
        return Text;
    TOSQLFormatter formatter;
    formatter.Options = FFormatterOptions.get();
    QString formatted;
    if (!formatter.FormatSQLStatement(Text, formatted, true))
        return Text;
    return formatter.ValidateFormatting(Text, formatted) ? formatted : Text;
}

// ---------------------------------------------------------------- IHandOverTarget

void TMainForm::OpenFileInTab(const QString &fileName)
{
    CreateTab(fileName);
}

void TMainForm::LoadWorkspace(const QString &fileName)
{
    LoadWorkspaceFile(fileName, nullptr);
}

void TMainForm::RunFileAsScript(const QString &fileName)
{
    TTabForm *tab = CreateTab(fileName);
    tab->ScriptRunType = rtScript;
    tab->ScriptOptions = {};
    tab->RunQuery();
}

void TMainForm::RestoreAndRaise()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
