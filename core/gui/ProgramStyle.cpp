#include "core/gui/ProgramStyle.h"

#include "core/gui/ProgramIcons.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

namespace {

// The name Qt gives a toolbar's overflow button.
const QLatin1String ExtensionButtonName("qt_toolbar_ext_button");

// Draws the edge over what Fusion drew, on the same outline: a rectangle with
// rounded corners, or a circle.
void strokeEdge(QPainter *Painter, const QStyleOption *Option, bool Round, qreal Radius)
{
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing, true);
    const bool focused = Option->state & QStyle::State_HasFocus;
    Painter->setPen(QPen(focused ? TProgramStyle::FocusEdgeColor(Option->palette) : TProgramStyle::EdgeColor(Option->palette), 1));
    Painter->setBrush(Qt::NoBrush);
    const QRectF r = QRectF(Option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (Round)
        Painter->drawEllipse(r);
    else
        Painter->drawRoundedRect(r, Radius, Radius);
    Painter->restore();
}

} // namespace

TProgramStyle::TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

bool TProgramStyle::IsDarkPalette(const QPalette &Palette)
{
    return Palette.color(QPalette::Window).lightness() < 128;
}

QColor TProgramStyle::EdgeColor(const QPalette &Palette)
{
    const QColor a = Palette.color(QPalette::Window);
    const QColor b = Palette.color(QPalette::WindowText);
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QColor TProgramStyle::FocusEdgeColor(const QPalette &Palette)
{
    return Palette.color(QPalette::Highlight).lighter(150);
}

QIcon TProgramStyle::standardIcon(StandardPixmap Icon, const QStyleOption *Option, const QWidget *Widget) const
{
    const char *glyph = nullptr;
    if (Icon == SP_ToolBarHorizontalExtensionButton)
        glyph = "toolbar-extension";
    else if (Icon == SP_ToolBarVerticalExtensionButton)
        glyph = "toolbar-extension-vertical";
    if (glyph) {
        const QIcon icon = GlyphIcon(QLatin1String(glyph));
        if (!icon.isNull())
            return icon;
    }
    return QProxyStyle::standardIcon(Icon, Option, Widget);
}

void TProgramStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                                  const QWidget *Widget) const
{
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    if (!Option || !IsDarkPalette(Option->palette))
        return;
    switch (Element) {
    case PE_FrameLineEdit:
        strokeEdge(Painter, Option, false, 2);
        break;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        strokeEdge(Painter, Option, false, 1);
        break;
    case PE_IndicatorRadioButton:
        strokeEdge(Painter, Option, true, 0);
        break;
    default:
        break;
    }
}

void TProgramStyle::drawComplexControl(ComplexControl Control, const QStyleOptionComplex *Option, QPainter *Painter,
                                       const QWidget *Widget) const
{
    QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
    if (!Option || !IsDarkPalette(Option->palette))
        return;
    if (Control == CC_SpinBox || Control == CC_ComboBox) {
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(Option); spin && !spin->frame)
            return;
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(Option); combo && !combo->frame)
            return;
        strokeEdge(Painter, Option, false, 2);
    }
}

void TProgramStyle::polish(QWidget *Widget)
{
    QProxyStyle::polish(Widget);
    // The overflow button takes its picture when its toolbar lays it out;
    // one made under another style gets the glyph here.
    if (auto *button = qobject_cast<QToolButton *>(Widget); button && button->objectName() == ExtensionButtonName) {
        const auto *bar = qobject_cast<const QToolBar *>(button->parentWidget());
        const bool vertical = bar && bar->orientation() == Qt::Vertical;
        button->setIcon(standardIcon(vertical ? SP_ToolBarVerticalExtensionButton : SP_ToolBarHorizontalExtensionButton));
    }
}
