#pragma once

#include "core/format/FormatSettings.h"
#include "core/settings/StorageInterface.h"
#include "platform/Exception.h"

#include <QString>

class QWidget;
class TOlvarinPrintingSystem;

// A margin text ("25,4mm", "1\"", "2cm") in the other unit or in the same
// one: the leading run of digits, "." and "," is the number (read with the
// settings' decimal separator); the rest, trimmed and lower-cased, the unit.
// To inches "mm" and "cm" are converted, any other unit keeps the number's
// text, and the inch sign follows; to millimetres the inch sign and "cm" are
// converted, any other unit keeps the text, and "mm" follows. Computed
// numbers are written in the general form with the settings' separator. A
// text whose number does not read gives the unit's default
// (DefaultMarginText).
QString ConvertMargin(const QString &Text, bool ToInches, const TFormatSettings &Settings = FormatSettings());

// "1\"" in inches; "25" + decimal separator + "4mm" in millimetres.
QString DefaultMarginText(bool UseInches, const TFormatSettings &Settings = FormatSettings());

// True where the default locale (QLocale(), the system's unless a test sets
// another) measures in metric units.
bool LocaleIsMetric();

// Raised by GetPageOptions before the first ApplyPageOptions.
class EPageOptionsNotFound : public Exception
{
public:
    using Exception::Exception;
};

// The main program's one set of page options: margins as unit texts, the six
// header and footer texts with the printing system's tags, and the code and
// grid printing flags ("1" on, "0" off). Stored in section
// "PagePrintSettings" (or a given one) under a settings key; copied into the
// printing system before every print or preview. UI thread only.
class TOlvarinPageOptions
{
public:
    // The defaults: margins of 1 inch or 25.4 mm after the locale; footer
    // "{datetime}" left and "Page {page} of {totalpages}" right; the grid
    // lines on, plain text and line numbers off.
    explicit TOlvarinPageOptions(IOLStoragePtr Storage);

    IOLStoragePtr FStorage;
    bool UseInches;
    int FCurrentPageIndex = 0;
    QString FLeftMargin;
    QString FRightMargin;
    QString FTopMargin;
    QString FBottomMargin;
    QString FHeaderLeftText;
    QString FHeaderCenterText;
    QString FHeaderRightText;
    QString FFooterLeftText = QStringLiteral("{datetime}");
    QString FFooterCenterText;
    QString FFooterRightText = QStringLiteral("Page {page} of {totalpages}");
    QString FPlainPrinting = QStringLiteral("0");
    QString FLineNumbers = QStringLiteral("0");
    QString FTitleText;   // never stored
    QString FShowTitle = QStringLiteral("1");
    QString FHeaderLine = QStringLiteral("1");
    QString FRecordLines = QStringLiteral("1");
    QString FColumnLines = QStringLiteral("1");
    QString FLastColumnLine = QStringLiteral("1");

    // The page options dialog on these options: true when it was closed with
    // OK or "Save as Defaults" (the fields are then taken back, and saved
    // under Base/Section for the latter); false leaves every field as it was.
    bool ShowPageOptionsModal(QWidget *Owner, const QString &Base, const QString &Section = {});

    void CopyPrintOptionsToPrintSystem(TOlvarinPrintingSystem &PrintSystem) const;

    // Margins in inches: "mm" and "cm" texts converted, any other read as
    // inches, 1 when the number does not read.
    double LeftMarginInches() const;
    double RightMarginInches() const;
    double TopMarginInches() const;
    double BottomMarginInches() const;

    // Read and write the stored values under Base + "\" + Section (section
    // "PagePrintSettings" when empty) while holding the storage lock, waiting
    // without limit; nothing happens for an empty Base. Loading rewrites the
    // older layout (values named after the dialog's fields) once in the
    // current one, converts the margins to the locale's unit, and sets the
    // shared printer's orientation; saving writes the orientation the printer
    // has. The title is never stored.
    void LoadPageSettings(const QString &Base, const QString &Section = {});
    void SavePageSettings(const QString &Base, const QString &Section = {});
};

// On the first call only: creates the program's page options on `Storage`,
// loads them and copies them into the printing system (a printer always
// exists: Qt's PDF printer stands in where none is installed). Later calls do
// nothing.
void ApplyPageOptions(IOLStoragePtr Storage, const QString &Base, const QString &Section,
                      TOlvarinPrintingSystem &PrintSystem);

// The program's page options; raises EPageOptionsNotFound ("Page Options not
// found.") before the first ApplyPageOptions.
TOlvarinPageOptions &GetPageOptions();

// Frees the program's page options (for tests: the next ApplyPageOptions
// creates them again).
void FreePageOptions();
