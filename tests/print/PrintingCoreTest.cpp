/*
 * Checks the building blocks of printing without running a print job: macro expansion, margin
 * parsing, inch to pixel rounding, header and footer rectangles, the printer's text summary and
 * vertical text. The metric and macro tests fill public fields by hand and then call the method
 * under test, so the expected values can be worked out from the numbers in the test itself. Where
 * several inputs share one rule, a local Case table feeds a loop that names the failing input. The
 * vertical text test draws into a QImage and inspects its pixels.
 */
#include "print/InchCanvas.h"
#include "print/PageOptions.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include "tests/support/QtPrinters.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

TEST(PrintMacros, ExpandPrintMacrosTable)
{
    TOlvarinPrinterInfo info;
    TOlvarinPrintingSystem ps(&info);
    ps.CurrPage = 2;
    ps.NumPages = 5;
    ps.PrintUsername = "Olvarin";
    ps.FWorkspaceName = "work.xml";
    ps.FPrintDateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    ps.DateFormatSettings = TFormatSettings::Invariant();
    ps.DateFormatSettings.ShortDateFormat = "yyyy-mm-dd";
    // The long and short time formats differ on purpose of the table below: {datetime} joins the
    // short date with the long time and shows seconds, while {time} uses the short time and gives
    // 14:07.
    ps.DateFormatSettings.LongTimeFormat = "hh:nn:ss";
    ps.DateFormatSettings.ShortTimeFormat = "hh:nn";
    // The title holds a macro itself, so {title} must come out as "Report of 2024-03-05", with the
    // inner {date} expanded too.
    ps.PrintTitle = "Report of {date}";
    struct Case
    {
        QString text;
        QString expanded;
    };
    // Macro names are case-sensitive and need their closing brace; {Page}, {PAGE} and an unclosed
    // {page stay in the text as typed. {username} and {account} both give PrintUsername.
    const Case cases[] = {
        {"Page {page} of {totalpages}", "Page 2 of 5"},
        {"{Page} {PAGE} {page", "{Page} {PAGE} {page"},
        {"{title}", "Report of 2024-03-05"},
        {"{username}/{account}", "Olvarin/Olvarin"},
        {"{workspace}", "work.xml"},
        {"{datetime}|{date}|{time}", "2024-03-05 14:07:09|2024-03-05|14:07"},
        {"{page}{page}", "22"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ps.ExpandPrintMacros(c.text), c.expanded) << c.text.toStdString();
}

TEST(PrintMacros, DateMacrosFollowTheLocale)
{
    TOlvarinPrinterInfo info;
    TOlvarinPrintingSystem ps(&info);
    ps.FPrintDateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    struct Case
    {
        const char *locale;
        QString expanded;
    };
    const Case cases[] = {
        {"en_US", "3/5/2024 2:07:09 PM|3/5/2024|2:07 PM"},
        {"de_DE", "05.03.2024 14:07:09|05.03.2024|14:07"},
    };
    for (const Case &c : cases) {
        // The settings are replaced on the same printing system in each round, so the expansion
        // has to read them at the time of the call. For en_US the hour 14 becomes 2 with PM, and
        // day and month lose their leading zeros.
        ps.DateFormatSettings = TFormatSettings::FromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(ps.ExpandPrintMacros("{datetime}|{date}|{time}"), c.expanded) << c.locale;
    }
}

TEST(PrintPageOptions, MarginTextsInTwoLocales)
{
    const TFormatSettings en = TFormatSettings::FromLocale(QLocale("en_US"));
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale("de_DE"));
    struct Case
    {
        QString text;
        const TFormatSettings *settings;
        double inches;
    };
    // A bare number counts as inches, mm is divided by 25.4 and cm by 2.54, with or without a
    // space before the unit. Text that is no number in the given locale falls back to one inch.
    // The rows that expect 0.5 or 0.75 show real parsing, since the fallback could not produce
    // them.
    const Case cases[] = {
        {"25,4mm", &de, 1.0},
        {"25.4mm", &en, 1.0},
        {"12.7 mm", &en, 0.5},
        {"0,5", &de, 0.5},
        {"0,5", &en, 1.0},    // no number with '.' as the decimal separator
        {"2.5cm", &en, 2.5 / 2.54},
        {"2,54 cm", &de, 1.0},
        {"abc", &en, 1.0},
        {"", &en, 1.0},
        {"1\"", &en, 1.0},
        {"0.75", &en, 0.75},
        {"1.5in", &en, 1.5},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(MarginTextToInches(c.text, *c.settings), c.inches, 1e-9) << c.text.toStdString();
}

// At 600 pixels per inch, 1/1200 inch is exactly half a pixel, so odd multiples of it land on
// ties. 3/1200 is 1.5 and goes up to 2, while 5/1200 is 2.5 and goes down to 2; ordinary half-up
// rounding would give 3 there.
TEST(PrintMetrics, PixelsRoundToNearestHalvesToEven)
{
    TOlvarinPrinterInfo info;
    info.PPIX = 600;
    info.PPIY = 600;
    EXPECT_EQ(info.ItoPX(0.25), 150);
    EXPECT_EQ(info.ItoPX(1.0 / 1200), 0);
    EXPECT_EQ(info.ItoPX(3.0 / 1200), 2);
    EXPECT_EQ(info.ItoPY(5.0 / 1200), 2);
    EXPECT_EQ(info.ItoPY(7.0 / 1200), 4);
    EXPECT_EQ(info.ItoPX(-1.0 / 1200), 0);
    EXPECT_DOUBLE_EQ(info.PtoIX(150), 0.25);
    EXPECT_EQ(RoundToPixel(2.5), 2);
    EXPECT_EQ(RoundToPixel(3.5), 4);
    EXPECT_EQ(RoundToPixel(2.6), 3);
}

TEST(PrintMetrics, HeaderAndFooterRectangles)
{
    // T = 50: with no gutter the header sits two lines below the paper edge.
    EXPECT_EQ(HeaderRect(5100, 600, 300, 0, 50), (TPagePixelRect{600, 100, 4800, 200}));
    // With a gutter the top is the gutter plus one T, 150 + 50 = 200, and the height stays at two
    // T. The right edge is the page width less the right margin, 5100 - 300 = 4800.
    EXPECT_EQ(HeaderRect(5100, 600, 300, 150, 50), (TPagePixelRect{600, 200, 4800, 300}));
    // The footer ends at the page height less the gutter: 6600 here and 6600 - 150 = 6450 in the
    // next case. It is three T high without a gutter (6450 to 6600) but two T high with one (6350
    // to 6450).
    EXPECT_EQ(FooterRect(5100, 6600, 600, 300, 0, 50), (TPagePixelRect{600, 6450, 4800, 6600}));
    EXPECT_EQ(FooterRect(5100, 6600, 600, 300, 150, 50), (TPagePixelRect{600, 6350, 4800, 6450}));
}

TEST(PrintMetrics, PrinterInfoText)
{
    TOlvarinPrinterInfo info;
    // The two resolutions differ so that a mix-up of the axes would show in the text.
    info.PPIX = 600;
    info.PPIY = 300;
    info.PageWidthPixels = 5100;
    info.PageHeightPixels = 3300;
    info.LeftGutterPixels = 150;
    info.RightGutterPixels = 120;
    info.TopGutterPixels = 75;
    info.BottomGutterPixels = 60;
    info.PrinterHorzRes = 4830;
    info.PrinterVertRes = 3165;
    info.PageWidthInches = 8.5;
    info.PageHeightInches = 11;
    info.LeftGutterInches = 0.25;
    info.RightGutterInches = 0.2;
    info.TopGutterInches = 0.25;
    info.BottomGutterInches = 0.2;
    info.PrinterHorzResInches = 8.05;
    info.PrinterVertResInches = 10.55;
    // This rectangle holds edges measured from the paper's top left corner, not four gutter
    // widths: right is 8.5 - 0.2 = 8.3 and bottom is 11 - 0.2 = 10.8.
    info.GuttersInches = MakeFloatRect(0.25, 0.25, 8.3, 10.8);
    // Inches are written with two decimals even when whole, as in 11.00, and the separator line
    // holds a single space. The comparison is exact, so a change to a label, the order or the
    // spacing fails here.
    EXPECT_EQ(info.GetPrinterInfoText(), "Paper Width Pixels: 5100\n"
                                         "Paper Height Pixels: 3300\n"
                                         "Left Gutter Pixels: 150\n"
                                         "Right Gutter Pixels: 120\n"
                                         "Top Gutter Pixels: 75\n"
                                         "Bottom Gutter Pixels: 60\n"
                                         "Printable Width Pixels: 4830\n"
                                         "Printable Height Pixels: 3165\n"
                                         " \n"
                                         "Pixels Per Inch X: 600\n"
                                         "Pixels Per Inch Y: 300\n"
                                         "Paper Width Inches: 8.50\n"
                                         "Paper Height Inches: 11.00\n"
                                         "Left Gutter Inches: 0.25\n"
                                         "Right Gutter Inches: 0.20\n"
                                         "Top Gutter Inches: 0.25\n"
                                         "Bottom Gutter Inches: 0.20\n"
                                         "Printable Width Inches: 8.05\n"
                                         "Printable Height Inches: 10.55\n"
                                         "Printer Gutter Margin Inches: (0.25, 0.25, 8.30, 10.80)");
}

// With a null printer Setup must return without touching the fields, which in a new object are
// zero.
TEST(PrintMetrics, SetupWithoutAPrinterKeepsTheValues)
{
    TOlvarinPrinterInfo info;
    info.Setup(nullptr);
    EXPECT_EQ(info.PPIX, 0);
    EXPECT_EQ(info.PageWidthPixels, 0);
    EXPECT_DOUBLE_EQ(info.PageWidthInches, 0.0);
}

TEST(PrintInchCanvas, DrawTextVerticalKeepsTheFont)
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TInchCanvas canvas(&painter);
    // The resolution is set before SetFont, because the point size is turned into pixels with it:
    // 18 / 72 * 100 = 25.
    canvas.PPIX = 100;
    canvas.PPIY = 100;
    canvas.SetFont(QFont("DejaVu Sans", 18));
    EXPECT_EQ(painter.font().pixelSize(), 25);   // 18 pt at 100 pixels per inch
    const QFont before = painter.font();
    // The position is in inches, so (1, 0.5) is pixel (100, 50). Rotation and font are changes to
    // the shared painter, and both must be undone before the call returns, or later drawing would
    // come out turned.
    canvas.DrawTextVertical("Vertical", 1, 0.5);
    EXPECT_EQ(painter.font(), before);
    EXPECT_TRUE(painter.transform().isIdentity());
    // The height is in inches as well: about 29 pixels at 100 per inch, with two pixels of
    // tolerance for the font engine.
    EXPECT_NEAR(canvas.GetFontHeight(), 0.29, 0.02);   // the line height of 25 pixels of DejaVu Sans
    painter.end();
    // The text runs down from (100, 50): ink below the start, none to its right.
    int inkBelow = 0, inkRight = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            // Text turned clockwise has its line height pointing left, so the ink lies at x below
            // 100. The ten pixels under the start keep the check clear of the starting edge.
            if (y > 60 && x < 100)
                ++inkBelow;
            if (x > 200)
                ++inkRight;
        }
    }
    EXPECT_GT(inkBelow, 0);
    EXPECT_EQ(inkRight, 0);
}
