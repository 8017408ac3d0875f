#include "sql/editor/ThemeUtils.h"

#include "core/gui/StyleMenu.h"

#include <QApplication>
#include <QWidget>

int GetSynEditStyleKind(const QWidget *Control)
{
    if (TOLStyleSimpleMenu::ThemeIsNone())
        return 0;
    // The palette the application gives the control's class: while a theme
    // change is being applied the control's own palette can still hold the
    // old theme's colours, and the colours chosen here are for the new one.
    const QPalette palette = Control ? QApplication::palette(Control) : QApplication::palette();
    return palette.color(QPalette::Base).lightness() < 128 ? 2 : 1;
}
