/*
 * Checks the text blocks that describe the program, the system, the screens and a font. The block
 * tests pass their text through blockLines, which checks the common form and returns the body
 * lines. Values that depend on the machine are computed from the same Qt sources or matched by
 * label alone. The program test swaps the global command line manager for each case and puts the
 * old one back.
 */
#include "core/gui/DiagnosticUtils.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/app/InfVer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// The lines of a block, checking its form on the way.
QStringList blockLines(const QString &block, const QString &heading)
{
    // These checks are EXPECT because gtest's ASSERT macros need a function returning void.
    // Processing goes on after a failure, so the first two lines are read with value(), which
    // yields an empty string when the list is too short.
    EXPECT_TRUE(block.endsWith(QStringLiteral("\r\n"))) << block.toStdString();
    // The final line break is cut off first. Otherwise split would add an empty last line, which
    // would fail the indent check below.
    QStringList lines = block.chopped(2).split(QStringLiteral("\r\n"));
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.value(0), heading);
    EXPECT_EQ(lines.value(1), QString());
    for (qsizetype i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  "))) << lines[i].toStdString();
    return lines.mid(2);
}

TEST(Diagnostics, ProgramInformationForEachStorageMode)
{
    const QString install = OLTest::makeTempDir();
    const QString exe = install + QStringLiteral("/Skarvel2_64bit");
    const QString custom = OLTest::makeTempDir();
    // Set before any manager is built, so that the path in this test's own temporary directory is
    // in the environment by then.
    OLTest::ScopedEnv hive("OLVARIN_HKCU", install + QStringLiteral("/hkcu.db"));
    TInfoVersion info;
    info.Execute();
    const QString version = QStringLiteral("  Skarvel 2 Version: %1 (64bit)").arg(info.FileVersion());
    // The expected path is built from XDG_CONFIG_HOME, so the variable must be set in the test
    // environment.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Olvarin Software");

    // The tail holds what follows the version and exe lines. Without a portable argument nothing
    // follows, Local adds just its mode, and Home and a custom directory also name the storage
    // location.
    struct Case { QString portable; QStringList tail; };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("Home"), {"  Storage Location: " + home, "  Portable App Mode: Home"}},
        {QStringLiteral("Local"), {"  Portable App Mode: Local"}},
        {custom, {"  Storage Location: " + custom, "  Portable App Mode: Custom"}},
    };
    for (const Case &c : cases) {
        QStringList arguments{exe};
        if (!c.portable.isEmpty())
            arguments.append(QStringLiteral("-Portable:") + c.portable);
        // Must come before the TOlvarinAppManager below is constructed, so that the manager is
        // created with this row's arguments in place. The previous manager is kept in saved and
        // handed back at the end of the pass.
        auto saved = ReplaceCLManager(std::make_unique<TOLCLManager>(TOLCLManager::FromArguments(arguments, exe)));
        TAppRequiredParams params;
        params.FAppType = batVuntal;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
        const TOlvarinAppManager manager(params);
        const QStringList lines = blockLines(GetProgramInfoText(manager, QStringLiteral("Skarvel 2")),
                                             QStringLiteral("Program Information:"));
        // The whole list is compared, so an extra line or a different order fails as well as a
        // missing line.
        const QStringList expected = QStringList{version, "  Exe File: " + exe} + c.tail;
        EXPECT_EQ(lines, expected) << c.portable.toStdString();
        ReplaceCLManager(std::move(saved));
    }
}

TEST(Diagnostics, SystemAndScreenBlocks)
{
    const QStringList os = blockLines(GetOSInfoText(), QStringLiteral("Operating System Information:"));
    // The code page is expected to be 1252 whatever system the test runs on.
    EXPECT_TRUE(os.contains(QStringLiteral("  Windows ANSI Code Page: 1252")));
    // The amounts change from run to run, so only the label is checked, and that it appears once.
    EXPECT_TRUE(os.filter(QStringLiteral("  Memory Used    : ")).size() == 1);
    EXPECT_TRUE(os.filter(QStringLiteral("  Memory Reserved: ")).size() == 1);

    const QStringList screens = blockLines(GetScreenInfoText(), QStringLiteral("Screen/Monitor Information:"));
    const int count = int(QGuiApplication::screens().size());
    ASSERT_GE(count, 1);
    EXPECT_EQ(screens.value(0), QStringLiteral("  Number of screens: %1").arg(count));
    EXPECT_EQ(screens.filter(QStringLiteral("  Monitor ")).size(), count);
    EXPECT_EQ(screens.filter(QStringLiteral(" Primary")).size(), 1);
}

TEST(Diagnostics, MonitorLines)
{
    // The percentage is relative to 96 DPI and rounded: 120 / 96 gives 125, and 97 / 96 is 101.04,
    // which gives 101.
    struct Case { int dpi; int percent; };
    for (const Case c : {Case{96, 100}, Case{120, 125}, Case{144, 150}, Case{97, 101}, Case{72, 75}})
        EXPECT_EQ(MonitorScalePercent(c.dpi), c.percent) << c.dpi;
    // The rectangle is printed as left, top, width and height. For this screen left of the origin
    // the right edge would be -1, so the third number, 1920, can only be the width.
    EXPECT_EQ(MonitorInfoLine(2, 144, QRect(-1920, 0, 1920, 1080), true),
              QStringLiteral("  Monitor 2: DPI: 144 (150%): (-1920,0,1920,1080) Primary"));
    EXPECT_EQ(MonitorInfoLine(1, 96, QRect(0, 0, 800, 600), false),
              QStringLiteral("  Monitor 1: DPI: 96 (100%): (0,0,800,600)"));
}

TEST(Diagnostics, FontLines)
{
    // Points and pixels are converted with the DPI of the primary screen, so the expected text is
    // computed and not fixed. At 96 DPI, 12pt is 12 * 96 / 72 = 16px.
    const int dpi = int(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(12);
    const QString base = QStringLiteral("Courier New (12pt %1px %2dpi)").arg(std::lround(12.0 * dpi / 72)).arg(dpi);
    EXPECT_EQ(GetFontInfoText(font), base);
    font.setUnderline(true);
    // Underline alone brings up the brackets but adds no word between them.
    EXPECT_EQ(GetFontInfoText(font), base + QStringLiteral(" [ ]"));
    font.setUnderline(false);
    font.setBold(true);
    font.setItalic(true);
    EXPECT_EQ(GetFontInfoText(font), base + QStringLiteral(" [ Bold Italic ]"));
    // A font set by pixel size reports a point size of -1 in Qt, so the points have to be worked
    // out: 16px at 96 DPI is 16 * 72 / 96 = 12pt.
    QFont pixels(QStringLiteral("Arial"));
    pixels.setPixelSize(16);
    EXPECT_EQ(GetFontInfoText(pixels), QStringLiteral("Arial (%1pt 16px %2dpi)").arg(std::lround(16 * 72.0 / dpi)).arg(dpi));
}

} // namespace
