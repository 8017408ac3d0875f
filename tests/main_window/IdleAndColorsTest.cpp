/*
 * Checks two decision functions without building a window. DecideIdleTick and MainTabColorsFor
 * each take a plain input struct and return a plain result, so the tests run them over tables in
 * which a row names a case, changes a base input and lists the expected answer. The loops use
 * EXPECT with the row's name, so one failing row neither hides the others nor stays anonymous.
 * LightenColor supplies expected shades for the colour table and is itself compared with Qt's HSL
 * conversion.
 */
#include "app/IdleTick.h"
#include "app/MainTabColors.h"

#include <QColor>

#include <gtest/gtest.h>

TEST(IdleTick, DecisionTable)
{
    // The base state sits right at its limits: elapsed time is exactly kIdleDatabaseMs and the
    // last input is 599 s old. One millisecond less stops both ping and save, while 600 s stops
    // the save alone.
    TIdleTickState on;
    on.PingElapsedMs = kIdleDatabaseMs;
    on.KeepAlive = true;
    on.AutoSave = true;
    on.AutoSaveFileSet = true;
    on.SecondsSinceLastInput = 599;
    struct Case { const char *what; std::function<void(TIdleTickState &)> change; bool timers, ping, save; };
    const Case cases[] = {
        {"all conditions hold", [](TIdleTickState &) {}, true, true, true},
        {"modal dialog open", [](TIdleTickState &s) { s.ModalOpen = true; }, false, false, false},
        {"database used under 180 s ago", [](TIdleTickState &s) { s.PingElapsedMs = kIdleDatabaseMs - 1; }, true, false,
         false},
        {"a tab is busy", [](TIdleTickState &s) { s.AnyTabBusy = true; }, true, false, false},
        {"keep-alive off", [](TIdleTickState &s) { s.KeepAlive = false; }, true, false, true},
        {"auto-save off", [](TIdleTickState &s) { s.AutoSave = false; }, true, true, false},
        {"auto-save failed before", [](TIdleTickState &s) { s.AutoSaveFailed = true; }, true, true, false},
        {"no auto-save file yet", [](TIdleTickState &s) { s.AutoSaveFileSet = false; }, true, true, false},
        {"user away 600 s", [](TIdleTickState &s) { s.SecondsSinceLastInput = 600; }, true, true, false},
    };
    for (const Case &c : cases) {
        // Each row changes a fresh copy; otherwise ModalOpen from the second row would stay set
        // and turn all later answers false.
        TIdleTickState s = on;
        c.change(s);
        const TIdleTickDecision d = DecideIdleTick(s);
        EXPECT_EQ(d.UpdateTimers, c.timers) << c.what;
        EXPECT_EQ(d.Ping, c.ping) << c.what;
        EXPECT_EQ(d.AutoSave, c.save) << c.what;
    }
}

TEST(MainTabColors, RuleTable)
{
    const TColor red = 0x8080FF;   // a light red in 0x00BBGGRR
    const TColor face = 0x404040;
    // These shades come from LightenColor, so the table checks which amount applies where: 20 for
    // a profile colour on a tab in the background, 30 for the current tab's face in the dark
    // theme.
    const TColor lightRed = LightenColor(red, 20);
    const TColor lightFace = LightenColor(face, 30);
    struct Case
    {
        const char *what;
        TMainTabColorInput in;
        // An empty optional means no colour is set, whereas TColor(0) is a set black; the
        // comparison keeps the two apart.
        std::optional<TColor> bg;
        std::optional<TColor> text;
    };
    // The lambda captures nothing, so the face colour is written out again and has to equal face
    // above.
    auto input = [](auto change) {
        TMainTabColorInput in;
        in.Caption = QStringLiteral("Query1");
        in.ButtonFace = 0x404040;
        change(in);
        return in;
    };
    // Rows with several conditions fix the precedence: busy text wins over modified text and over
    // the profile's black.
    const Case cases[] = {
        {"plain", input([](auto &) {}), {}, {}},
        {"no form", input([](auto &i) { i.HoldsForm = false; i.Modified = true; i.ShowTabIcons = false; }), {}, {}},
        {"profile colour, current", input([&](auto &i) { i.ProfileColor = red; i.Current = true; }), red, TColor(0)},
        {"profile colour, other", input([&](auto &i) { i.ProfileColor = red; }), lightRed, TColor(0)},
        {"dark theme, current", input([](auto &i) { i.DarkTheme = true; i.Current = true; }), lightFace, {}},
        {"dark theme, other", input([](auto &i) { i.DarkTheme = true; }), face, {}},
        {"separator", input([](auto &i) { i.Caption = QStringLiteral("-x-"); }), kSeparatorTabGrey, {}},
        {"separator, dark", input([](auto &i) { i.Caption = QStringLiteral("--"); i.DarkTheme = true; }), TColor(0), {}},
        {"separator, dark, profile colour",
         input([&](auto &i) { i.Caption = QStringLiteral("-x-"); i.DarkTheme = true; i.ProfileColor = red; }),
         kSeparatorTabGrey, TColor(0)},
        {"modified, icons on", input([](auto &i) { i.Modified = true; }), {}, {}},
        {"modified, icons off", input([](auto &i) { i.Modified = true; i.ShowTabIcons = false; }), {}, kModifiedTabText},
        {"modified and busy, icons off, profile colour",
         input([&](auto &i) { i.Modified = i.Busy = true; i.ShowTabIcons = false; i.ProfileColor = red; }), lightRed,
         kBusyTabText},
    };
    for (const Case &c : cases) {
        const TMainTabColors out = MainTabColorsFor(c.in);
        EXPECT_EQ(out.Background, c.bg) << c.what;
        EXPECT_EQ(out.Text, c.text) << c.what;
    }
}

TEST(MainTabColors, LightenIsHslLightness)
{
    // Pure red (0x0000FF) has HSL lightness 127; 20 more keeps hue and
    // saturation and gives lightness 147.
    const QColor c = QColor::fromRgb(255, 0, 0).toHsl();
    const TColor lighter = LightenColor(0x0000FF, 20);
    // TColor keeps red in the low byte, so the channels are unpacked from there upwards. The
    // tolerance of 1 allows for rounding.
    const QColor l = QColor::fromRgb(lighter & 0xFF, (lighter >> 8) & 0xFF, (lighter >> 16) & 0xFF).toHsl();
    EXPECT_EQ(l.hslHue(), c.hslHue());
    EXPECT_NEAR(l.lightness(), c.lightness() + 20, 1);
    // White already has the highest lightness, so the addition has to stop there.
    EXPECT_EQ(LightenColor(0xFFFFFF, 20), TColor(0xFFFFFF));
}
