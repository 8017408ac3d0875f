#include "sql/editor/ThemeUtils.h"

#include "core/gui/StyleMenu.h"

#include <QApplication>
#include <QWidget>

int GetSynEditStyleKind(const QWidget *Control)
{
    if (TOLStyleSimpleMenu::ThemeIsNone())
        return 0;
    const QPalette palette = Control ? Control->palette() : QApplication::palette();
    return palette.color(QPalette::Base).lightness() < 128 ? 2 : 1;
}
