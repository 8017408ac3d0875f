#include "sql/editor/ThemeUtils.h"

#include "core/gui/StyleMenu.h"

#include <QApplication>
#include <QWidget>

int GetSynEditStyleKind(const QWidget *Control)
{
    if (TOLStyleSimpleMenu::ThemeIsNone())
        return 0;
    // The palette the application gives the control's class: right after a
    // theme change the control's own palette may still hold the old colours
    // (the editor control fixes some roles of its own), and the colours
    // chosen here are those it is about to take.
    const QPalette palette = Control ? QApplication::palette(Control) : QApplication::palette();
    return palette.color(QPalette::Base).lightness() < 128 ? 2 : 1;
}
