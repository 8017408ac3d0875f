#include "core/gui/ScreenUtils.h"
#include "core/gui/StyleMenu.h"
#include "platform/WindowMessage.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape overrideShape()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BlankCursor;
}

// Restores the plain theme after a test that switched it.
struct ThemeGuard
{
    ~ThemeGuard() { TOLStyleSimpleMenu::ActivateStyle("Windows"); }
};

} // namespace

TEST(TempCursor, NestedCursorsRestoreInReverseOrder)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        auto wait = TempCursor();
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        {
            auto busy = TempCursor(Qt::BusyCursor);
            auto copy = busy;   // a second reference keeps it in force
            busy.reset();
            EXPECT_EQ(overrideShape(), Qt::BusyCursor);
        }
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(FadeIn, AFormUnderACustomThemeStartsTransparentAndTheMessageMakesItOpaque)
{
    ThemeGuard guard;
    QWidget form;
    ASSERT_TRUE(TOLStyleSimpleMenu::ActivateStyle("Charcoal Dark Slate"));
    PrepareFormFadeIn(&form);
    EXPECT_EQ(form.windowOpacity(), 0.0);
    form.show();
    StartFormFadeIn(&form, 1);
    QDeadlineTimer deadline(5000);
    while (form.windowOpacity() == 0.0 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(form.windowOpacity(), 1.0);

    ResetFormFadeIn(&form);
    EXPECT_EQ(form.windowOpacity(), 0.0);
    PrepareFormFadeIn(&form, true);
    EXPECT_EQ(form.windowOpacity(), 1.0);

    // The plain theme never fades.
    TOLStyleSimpleMenu::ActivateStyle("Windows");
    QWidget plain;
    PrepareFormFadeIn(&plain);
    ResetFormFadeIn(&plain);
    EXPECT_EQ(plain.windowOpacity(), 1.0);
}

TEST(StyleMenu, ThemeAndStyleNameTable)
{
    const struct
    {
        const char *theme, *style;
    } rows[] = {{"Windows Default", "Windows"}, {"Light Theme", "Luna"},
                {"Dark Theme", "Charcoal Dark Slate"}};
    for (const auto &r : rows) {
        EXPECT_EQ(TOLStyleSimpleMenu::GetStyleNameFromThemeName(r.theme), r.style);
        EXPECT_EQ(TOLStyleSimpleMenu::GetThemeNameFromStyleName(r.style), r.theme);
    }
    EXPECT_EQ(TOLStyleSimpleMenu::GetStyleNameFromThemeName("dark theme"), "Windows");
    EXPECT_EQ(TOLStyleSimpleMenu::GetStyleNameFromThemeName(""), "Windows");
    EXPECT_EQ(TOLStyleSimpleMenu::GetThemeNameFromStyleName("Aqua"), "Windows Default");
    EXPECT_EQ(TOLStyleSimpleMenu::GetThemeNameFromStyleName("luna"), "Windows Default");
    EXPECT_FALSE(TOLStyleSimpleMenu::ActivateStyle("Aqua"));
}

TEST(StyleMenu, ClicksCallTheCallbackOnlyForAnotherThemeAndChecksFollowWasChanged)
{
    ThemeGuard guard;
    TOLStyleSimpleMenu::ActivateStyle("Luna");
    QMenu menu;
    QStringList calls;
    bool apply = false;
    TOLStyleSimpleMenu::CreateStyleMenu(&menu, [&](const QString &style, bool &wasChanged) {
        calls.append(style);
        if (apply)
            wasChanged = TOLStyleSimpleMenu::ActivateStyle(style);
    });
    const QList<QAction *> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    auto checks = [&] {
        QString s;
        for (QAction *a : actions)
            s += a->isChecked() ? u'x' : u'.';
        return s;
    };
    EXPECT_EQ(checks(), ".x.");

    actions[1]->trigger();   // the active theme: nothing is called
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(checks(), ".x.");

    actions[2]->trigger();   // the callback does not apply it
    EXPECT_EQ(calls, QStringList{"Charcoal Dark Slate"});
    EXPECT_EQ(checks(), ".x.");

    apply = true;
    actions[2]->trigger();
    EXPECT_EQ(checks(), "..x");
    EXPECT_TRUE(TOLStyleSimpleMenu::ThemeIsDark());
    EXPECT_FALSE(TOLStyleSimpleMenu::ThemeIsLight());

    // Built again: the old entries are gone.
    TOLStyleSimpleMenu::CreateStyleMenu(&menu, nullptr);
    EXPECT_EQ(menu.actions().size(), 3);
}
