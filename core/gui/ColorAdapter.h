#pragma once

#include "core/options/ColorNames.h"

#include <QColor>
#include <QPalette>

// The one place where the class library's colours (core/options/ColorNames.h) become
// QColors and back. System colours map to roles of the given palette; clNone
// and clDefault ("no colour" and "the control's own colour") give an invalid
// QColor, which callers take as "leave as it is". UI thread only.
QColor TColorToQColor(TColor color, const QPalette &palette = QPalette());

// An RGB colour as 0x00BBGGRR; an invalid QColor gives clNone.
TColor QColorToTColor(const QColor &color);
