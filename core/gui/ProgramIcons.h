#pragma once

#include <QIcon>
#include <QString>

// The program's own icon set: simple glyphs kept as SVG in the resources
// (":/glyphs/<name>.svg"), named after the desktop icon names where one
// exists ("edit-copy", "media-playback-stop") and after the command where none
// does ("run-single", "transaction-commit"). A glyph's lines are drawn in the
// text colour of the application palette at the time it is painted, so one
// set reads on light and dark palettes alike; its coloured parts keep their
// colours. UI thread only.

// The desktop theme's icon of that name when the theme has one, else the
// program's glyph; a null icon when neither exists or the name is empty.
QIcon ProgramIcon(const QString &name);

// The program's glyph alone; null when the set has none of that name.
QIcon GlyphIcon(const QString &name);
