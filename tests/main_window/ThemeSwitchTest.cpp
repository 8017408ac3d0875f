#include "MainWindowFixture.h"

#include "core/gui/ColorAdapter.h"
#include "core/gui/StyleMenu.h"
#include "tests/support/Contrast.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>

using namespace OLTest;

namespace {

const QString DarkStyle = QStringLiteral("Charcoal Dark Slate");
// The editor's styles: one per highlighter attribute, and the plain one.
constexpr unsigned long StyleCount = 18;

QColor fromBgr(long v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// What an editor draws with: each style's text and paper, the margins'
// papers, the line numbers, the caret and the marks over the text, as
// "name=colour/paper" entries.
std::string editorColours(TEditorControl &e)
{
    QStringList out;
    auto style = [&e](const QString &name, unsigned long s) {
        return name + QLatin1Char('=') + fromBgr(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, s)).name()
               + QLatin1Char('/') + fromBgr(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, s)).name();
    };
    for (unsigned long s = 0; s < StyleCount; ++s)
        out.append(style(QStringLiteral("style%1").arg(s), s));
    out.append(style(QStringLiteral("default"), QsciScintillaBase::STYLE_DEFAULT));
    out.append(style(QStringLiteral("line numbers"), QsciScintillaBase::STYLE_LINENUMBER));
    for (unsigned long m = 0; m < 5; ++m)
        out.append(QStringLiteral("margin%1=").arg(m)
                   + fromBgr(e.SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, m)).name());
    out.append(QStringLiteral("caret=") + fromBgr(e.SendScintilla(QsciScintillaBase::SCI_GETCARETFORE)).name());
    // The marks laid over the text (the selected word's other places, search
    // results, brackets).
    for (unsigned long i = QsciScintillaBase::INDIC_CONTAINER; i <= QsciScintillaBase::INDIC_MAX; ++i)
        out.append(QStringLiteral("indicator%1=").arg(i)
                   + fromBgr(e.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, i)).name() + QLatin1Char('/')
                   + QString::number(e.SendScintilla(QsciScintillaBase::SCI_INDICGETALPHA, i)));
    return out.join(QLatin1Char('\n')).toStdString();
}

// The style of the text's first word.
long firstWordStyle(TEditorControl &e)
{
    e.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    return e.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL);
}

} // namespace

// Switching the theme while the window is open. Each case starts from the
// plain theme with no stored theme name, and leaves the plain theme behind.
class ThemeSwitchTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        GetAppManager()->Storage()->DeleteValue(GetAppManager()->GetKey(QStringLiteral("LocalSettings")),
                                                QStringLiteral("ThemeName"));
        TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
        GetAppManager()->SetStyleName(QStringLiteral("Windows"));
    }

    void TearDown() override
    {
        TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
        MainWindowTest::TearDown();
    }

    static void choose(TMainForm &form, const QString &style)
    {
        bool handled = false;
        form.StyleClicked(style, handled);
        ASSERT_TRUE(handled) << style.toStdString();
        QApplication::processEvents();
    }
};

// The theme in force at exit is the one stored for the next start.
TEST_F(ThemeSwitchTest, TheThemeChosenLastIsStoredAtExit)
{
    struct Case
    {
        const char *Name;
        QStringList Chosen;
        const char *Stored;
    };
    const Case cases[] = {
        {"dark", {DarkStyle}, "Dark Theme"},
        {"light", {QStringLiteral("Luna")}, "Light Theme"},
        {"dark, then the plain theme again", {DarkStyle, QStringLiteral("Windows")}, "Windows Default"},
    };
    TOlvarinAppManager &app = *GetAppManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        {
            auto form = makeWindow();
            for (const QString &style : c.Chosen)
                choose(*form, style);
        }
        EXPECT_EQ(app.ReadString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"), {}),
                  QLatin1String(c.Stored));
    }
}

// Every editor open at a switch draws as one opened after it: its keywords,
// comments and strings in the theme's colours, its page, margins and line
// numbers in the palette's.
TEST_F(ThemeSwitchTest, EveryOpenEditorTakesTheColoursOfTheNewTheme)
{
    setOption(QStringLiteral("ShowLineNumbers"), QStringLiteral("1"));
    setOption(QStringLiteral("ShowBookmarks"), QStringLiteral("1"));
    auto form = makeWindow();
    form->CreateTab();
    form->CreateTab();
    for (int i = 0; i < 2; ++i)
    {
        tab(*form, i)->ScriptText->SetText(QStringLiteral("select 'text' from t -- note\n"));
        tab(*form, i)->ScriptText->setModified(false);
    }
    const std::string light = editorColours(*tab(*form, 0)->ScriptText);

    choose(*form, DarkStyle);
    const std::string open[2] = {editorColours(*tab(*form, 0)->ScriptText),
                                 editorColours(*tab(*form, 1)->ScriptText)};
    form->CreateTab();
    const std::string opened = editorColours(*tab(*form, 2)->ScriptText);
    EXPECT_NE(opened, light);
    EXPECT_EQ(open[0], opened);
    EXPECT_EQ(open[1], opened);

    TEditorControl &e = *tab(*form, 0)->ScriptText;
    const long keyword = firstWordStyle(e);
    const QColor darkKeywords = TColorToQColor(GetAppOptionHandler()->GetColorOption(QStringLiteral("DarkKeywordsColor")));
    EXPECT_EQ(fromBgr(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, (unsigned long)keyword)), darkKeywords);

    // And back: the editors that lived through the dark theme look like new.
    choose(*form, QStringLiteral("Windows"));
    const std::string back = editorColours(*tab(*form, 0)->ScriptText);
    form->CreateTab();
    EXPECT_EQ(back, editorColours(*tab(*form, 3)->ScriptText));
    form->CloseAllTabs();
}

// After a switch to the dark theme every colour pair it draws reads: text on
// its ground at 4.5:1, the command glyphs and field edges on the bars and
// the window at 3:1.
TEST_F(ThemeSwitchTest, TheDarkThemeDrawsEveryColourPairReadably)
{
    setOption(QStringLiteral("ShowLineNumbers"), QStringLiteral("1"));
    auto form = makeWindow();
    form->CreateTab();
    // Narrower than the toolbars, so that some of them overflow.
    form->resize(640, 700);
    form->show();
    QApplication::processEvents();
    choose(*form, DarkStyle);

    const QPalette p = QApplication::palette();
    struct Pair
    {
        QPalette::ColorRole Text, Ground;
    };
    const Pair textPairs[] = {
        {QPalette::WindowText, QPalette::Window},   {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},  {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base}, {QPalette::Link, QPalette::Base},
    };
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const Pair &pair : textPairs)
            EXPECT_GE(ContrastRatio(p.color(group, pair.Text), p.color(group, pair.Ground)), 4.5)
                << "group " << int(group) << ", role " << int(pair.Text) << " on " << int(pair.Ground);

    // The editor: every style's text on its paper, the line numbers on the
    // margin.
    TEditorControl &e = *current(*form)->ScriptText;
    QList<unsigned long> styles = {QsciScintillaBase::STYLE_DEFAULT, QsciScintillaBase::STYLE_LINENUMBER};
    for (unsigned long s = 0; s < StyleCount; ++s)
        styles.append(s);
    for (unsigned long s : styles) {
        const QColor text = fromBgr(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, s));
        const QColor paper = fromBgr(e.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, s));
        EXPECT_GE(ContrastRatio(text, paper), 4.5) << "style " << s << ": " << text.name().toStdString() << " on "
                                                   << paper.name().toStdString();
    }

    // The glyphs of the toolbar commands and of the overflow buttons.
    int overflows = 0;
    for (QToolBar *bar : form->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        const QColor ground = bar->palette().color(bar->backgroundRole());
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            if (!b->isVisible() || b->icon().isNull() || !b->isEnabled())
                continue;
            overflows += b->objectName() == QLatin1String("qt_toolbar_ext_button");
            const QImage glyph = b->icon().pixmap(b->iconSize()).toImage();
            EXPECT_GE(MaxContrastIn(glyph, glyph.rect(), ground), 3.0)
                << bar->objectName().toStdString() << ": " << b->text().toStdString();
        }
    }
    EXPECT_GT(overflows, 0) << "at 640 pixels some toolbar overflows";
    form->CloseAllTabs();
}
