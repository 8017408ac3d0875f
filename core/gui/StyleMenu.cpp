#include "core/gui/StyleMenu.h"

#include "core/gui/ProgramStyle.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QStyle>

#include <memory>

namespace {

struct TThemeRow
{
    const char16_t *Theme;
    const char16_t *Style;
};

constexpr TThemeRow ThemeTable[] = {
    {u"Windows Default", u"Windows"},
    {u"Light Theme", u"Luna"},
    {u"Dark Theme", u"Charcoal Dark Slate"},
};

const QString StyleWindows = QStringLiteral("Windows");
const QString StyleLuna = QStringLiteral("Luna");
const QString StyleDark = QStringLiteral("Charcoal Dark Slate");

QString &activeStyle()
{
    static QString name = QStringLiteral("Windows");
    return name;
}

QPalette lightPalette(const QPalette &base)
{
    QPalette p = base;
    p.setColor(QPalette::Window, QColor(0xEC, 0xF0, 0xF8));
    p.setColor(QPalette::Button, QColor(0xE1, 0xE8, 0xF5));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF6, 0xFB));
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette darkPalette()
{
    // Text of every state reads at 4.5:1 at least on the window and the base
    // colour; the shades (light to shadow) stay dark so that what the style
    // draws with them does not flare on the dark window.
    const QColor window(0x2B, 0x30, 0x36), base(0x1E, 0x22, 0x27), text(0xDC, 0xDF, 0xE4);
    const QColor disabled(0x9A, 0x9E, 0xA5);
    QPalette p(window, window);
    p.setColor(QPalette::Light, QColor(0x4A, 0x50, 0x58));
    p.setColor(QPalette::Midlight, QColor(0x3B, 0x41, 0x48));
    p.setColor(QPalette::Mid, QColor(0x24, 0x28, 0x2D));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1D, 0x21));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x12, 0x14));
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x6A, 0xA8, 0xF0));
    p.setColor(QPalette::Highlight, QColor(0x3A, 0x6E, 0xA5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

} // namespace

QString TOLStyleSimpleMenu::GetStyleNameFromThemeName(const QString &themeName)
{
    for (const TThemeRow &r : ThemeTable)
        if (themeName == QStringView(r.Theme))
            return QString::fromUtf16(r.Style);
    return StyleWindows;
}

QString TOLStyleSimpleMenu::GetThemeNameFromStyleName(const QString &styleName)
{
    for (const TThemeRow &r : ThemeTable)
        if (styleName == QStringView(r.Style))
            return QString::fromUtf16(r.Theme);
    return QString::fromUtf16(ThemeTable[0].Theme);
}

QStringList TOLStyleSimpleMenu::ThemeNames()
{
    QStringList names;
    for (const TThemeRow &r : ThemeTable)
        names.append(QString::fromUtf16(r.Theme));
    return names;
}

void TOLStyleSimpleMenu::CreateStyleMenu(QMenu *styleMenu, TStyleClickedEvent styleClicked)
{
    if (!styleMenu)
        return;
    styleMenu->clear();
    qDeleteAll(styleMenu->findChildren<QActionGroup *>(QStringLiteral("ol_themeGroup"),
                                                       Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(styleMenu);
    group->setObjectName(QStringLiteral("ol_themeGroup"));
    group->setExclusive(true);
    // The entry of the style in force: a click the callback does not carry
    // out puts the check back there.
    auto checked = std::make_shared<QPointer<QAction>>();
    for (const QString &theme : ThemeNames()) {
        QAction *a = styleMenu->addAction(theme);
        a->setCheckable(true);
        group->addAction(a);
        if (GetStyleNameFromThemeName(theme) == ActiveStyleName()) {
            a->setChecked(true);
            *checked = a;
        }
        QObject::connect(a, &QAction::triggered, a, [a, checked, styleClicked] {
            const QString style = GetStyleNameFromThemeName(a->text());
            bool wasChanged = false;
            if (style != ActiveStyleName() && styleClicked)
                styleClicked(style, wasChanged);
            if (wasChanged)
                *checked = a;
            else if (*checked)
                (*checked)->setChecked(true);
            else
                a->setChecked(false);
        });
    }
}

QString TOLStyleSimpleMenu::ActiveStyleName()
{
    return activeStyle();
}

bool TOLStyleSimpleMenu::ActivateStyle(const QString &styleName)
{
    if (styleName != StyleWindows && styleName != StyleLuna && styleName != StyleDark)
        return false;
    activeStyle() = styleName;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    QStyle *style = new TProgramStyle;
    QApplication::setStyle(style);
    const QPalette standard = style->standardPalette();
    if (styleName == StyleDark)
        QApplication::setPalette(darkPalette());
    else if (styleName == StyleLuna)
        QApplication::setPalette(lightPalette(standard));
    else
        QApplication::setPalette(standard);
    return true;
}

bool TOLStyleSimpleMenu::ThemeIsNone()
{
    return ActiveStyleName() == StyleWindows;
}

bool TOLStyleSimpleMenu::ThemeIsLight()
{
    return ActiveStyleName() == StyleLuna;
}

bool TOLStyleSimpleMenu::ThemeIsDark()
{
    return ActiveStyleName() == StyleDark;
}
