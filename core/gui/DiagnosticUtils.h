#pragma once

#include <QRect>
#include <QString>

class QFont;
class TOlvarinAppManager;

// The blocks of the diagnostics report: each a heading, an empty line and
// lines that begin with two blanks, every line ended by CR LF. The labels are
// the report's own ("Windows Language", "Windows ANSI Code Page"); the values
// are this platform's. A step that fails ends its block with the lines so far
// and "  " + the error's message. UI thread only.

// Version (with the release date when the build has one), executable,
// storage folder (Home and Custom modes) and portable mode.
QString GetProgramInfoText(const TOlvarinAppManager &AppManager, const QString &DisplayName);

// The system's name, a remote-session line when the program runs over SSH,
// the locale, the code page of "ANSI" text and the allocator's figures.
QString GetOSInfoText();

// The screen count, the primary screen's dots per inch, then one line per
// screen: number (from 1), dots per inch, that as a percentage of 96, bounds,
// and " Primary" for the primary screen.
QString GetScreenInfoText();

// "Name (10pt 13px 96dpi)", with " [ Bold Italic ]" for a bold and italic
// font and " [ ]" for one with only other styles (underline, strike-out).
QString GetFontInfoText(const QFont &Font);

// Dots per inch as a percentage of 96, truncated: 144 gives 150.
int MonitorScalePercent(int Dpi);

// One screen's line of GetScreenInfoText.
QString MonitorInfoLine(int Number, int Dpi, const QRect &Bounds, bool Primary);
