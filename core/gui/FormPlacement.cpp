#include "core/gui/FormPlacement.h"

#include "core/text/ConvertUtils.h"
#include "core/settings/KeyPath.h"
#include "core/format/NumberParse.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/KeyState.h"

#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace {

QHash<QString, QString> &placementCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

std::function<bool()> &skipQuery()
{
    static std::function<bool()> query;
    return query;
}

bool skipped()
{
    const auto &query = skipQuery();
    return query ? query() : (IsShiftDownAsync() || IsCtrlDownAsync());
}

struct Placement
{
    QRect bounds;
    bool maximized = false;
};

using BoolReader = std::optional<bool> (*)(const QString &);

std::optional<bool> oneZero(const QString &text)
{
    return OneZeroToBool(text);
}

// The class library's Boolean text: a number (true unless 0), or "True" /
// "False" in any letter case.
std::optional<bool> classLibraryBool(const QString &text)
{
    double number = 0;
    if (TryStrToFloat(text, number))
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<Placement> parse(const QString &text, BoolReader readBool)
{
    const QStringList fields = text.split(u',');
    if (fields.size() < 5)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!TryStrToInt(fields[i], numbers[i]))
            return std::nullopt;
    }
    const std::optional<bool> maximized = readBool(fields[4]);
    if (!maximized)
        return std::nullopt;
    return Placement{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), *maximized};
}

bool sizeable(const QWidget *form)
{
    return form->minimumSize() != form->maximumSize();
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

void apply(QWidget *form, const Placement &stored, TFormStateOptions options)
{
    QRect bounds = form->geometry();
    if (options.testFlag(fsoPosition))
        bounds.moveTopLeft(stored.bounds.topLeft());
    if (options.testFlag(fsoSize) && sizeable(form))
        bounds.setSize(stored.bounds.size());
    if (options.testFlag(fsoCenterOnMainForm))
        bounds.moveTopLeft(CenterPositionOnMonitor(bounds.width(), bounds.height(), nullptr));
    if (!QGuiApplication::screenAt(bounds.topLeft()))
        bounds.moveTopLeft(QPoint(100, 100));
    // Inside the work area of the screen it starts on (a screen may have
    // become smaller since the placement was stored).
    if (QScreen *screen = QGuiApplication::screenAt(bounds.topLeft()))
        bounds = FitRectIntoArea(bounds, screen->availableGeometry());
    form->setGeometry(bounds);
    // A move onto a screen of another scale can change the size on the way.
    if (form->width() != bounds.width())
        form->setGeometry(bounds);
    if (options.testFlag(fsoMaximized) && stored.maximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void applyText(QWidget *form, const QString &text, TFormStateOptions options, BoolReader readBool)
{
    if (const std::optional<Placement> stored = parse(text, readBool))
        apply(form, *stored, options);
}

struct Where
{
    QString key;
    QString name;
};

Where placementOf(const TOlvarinAppManager &manager, const QWidget *form, const QString &altKey,
                  const QString &altVal)
{
    return {altKey.isEmpty() ? JoinKeyPath(manager.RegKey(), QStringLiteral("Placements")) : altKey,
            altVal.isEmpty() ? form->objectName() : altVal};
}

} // namespace

QString GetFormStateEx(QWidget *Form)
{
    if (!Form)
        return QString();
    const bool maximized = Form->isMaximized();
    const QRect normal = maximized || Form->isFullScreen() ? Form->normalGeometry() : Form->geometry();
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(normal.left())
        .arg(normal.top())
        .arg(normal.width())
        .arg(normal.height())
        .arg(BoolToTrueFalse(maximized))
        .arg(Form->logicalDpiX());
}

void SetFormStateEx(QWidget *Form, const QString &AFormStateString, TFormStateOptions Options)
{
    if (!Form || skipped())
        return;
    applyText(Form, AFormStateString, Options, oneZero);
}

void LoadFormStateEx(TOlvarinAppManager &AppManager, QWidget *Form, TFormStateOptions Options,
                     const QString &AltKey, const QString &AltVal)
{
    if (!Form || skipped())
        return;
    try {
        const Where where = placementOf(AppManager, Form, AltKey, AltVal);
        const auto cached = placementCache().constFind(where.name);
        const QString text = cached != placementCache().constEnd()
                                 ? *cached
                                 : AppManager.Storage()->ReadString(where.key, where.name, QString());
        applyText(Form, text, Options, classLibraryBool);
    } catch (const std::exception &) {
        // A placement that cannot be read leaves the form as designed.
    }
}

void SaveFormStateEx(TOlvarinAppManager &AppManager, QWidget *Form, const QString &AltKey, const QString &AltVal)
{
    if (!Form)
        return;
    try {
        const Where where = placementOf(AppManager, Form, AltKey, AltVal);
        const QString text = GetFormStateEx(Form);
        placementCache().insert(where.name, text);
        AppManager.Storage()->WriteString(where.key, where.name, text);
    } catch (const std::exception &) {
        // Losing a placement is not worth an error at close.
    }
}

QPoint CenterPositionOnMonitor(int Width, int Height, QWidget *Form)
{
    if (!Form)
        Form = mainWindow();
    QScreen *screen = Form && Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    const QRect monitor = screen ? screen->geometry() : QRect(0, 0, Width, Height);
    const QRect around = Form ? Form->geometry() : monitor;
    QPoint p(around.left() + (around.width() - Width) / 2, around.top() + (around.height() - Height) / 2);
    p.setX(std::max(p.x(), monitor.left()));
    p.setY(std::max(p.y(), monitor.top()));
    if (p.x() + Width > monitor.left() + monitor.width())
        p.setX(monitor.left() + monitor.width() - Width);
    if (p.y() + Height > monitor.top() + monitor.height())
        p.setY(monitor.top() + monitor.height() - Height);
    return p;
}

void SetPlacementSkipQuery(std::function<bool()> Query)
{
    skipQuery() = std::move(Query);
}
