/*
 * Keeps the program's single set of page options and moves it between the settings storage, the
 * page options dialog and the printing system. ApplyPageOptions creates the set once, loads it and
 * copies it over; later changes from the dialog reach the printing system through another
 * CopyPrintOptionsToPrintSystem. Margins stay texts with a unit, which ConvertMargin brings to the
 * locale's unit on loading. The page orientation is no field here: it lives in the shared printer,
 * which loading sets and saving reads.
 */
#include "print/OlvarinPageOptions.h"

#include "core/dialogs/DialogService.h"
#include "core/format/NumberFormat.h"
#include "core/format/NumberParse.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/settings/MutexUtils.h"
#include "print/PageOptionsFrm.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QTabWidget>

#include <memory>

namespace {

const QString kDefaultSection = QStringLiteral("PagePrintSettings");

// The one holder of the options, empty until ApplyPageOptions fills it and again after
// FreePageOptions. As a static inside a function it is built at first use, whatever the order of
// other globals.
std::unique_ptr<TOlvarinPageOptions> &globalOptions()
{
    static std::unique_ptr<TOlvarinPageOptions> options;
    return options;
}

// With the base "App" and an empty section the key is "App\PagePrintSettings".
QString sectionKey(const QString &base, const QString &section)
{
    return base + u'\\' + (section.isEmpty() ? kDefaultSection : section);
}

// Takes both separators whatever the settings say, and ASCII digits only; whether the run is a
// number is left to TryStrToFloat.
bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
}

QString flagText(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// The stored names of the margins and texts, current and older layout, in
// the order the options keep them.
struct TStoredText
{
    const char *Name;
    const char *OldName;
    QString TOlvarinPageOptions::*Field;
};

// Loading, saving and the takeover of the older layout walk this table, so an entry added here is
// stored with no further code. CopyPrintOptionsToPrintSystem and the dialog list their fields one
// by one and need their own lines.
const TStoredText kStoredTexts[] = {
    {"LeftMargin", "LeftEdit", &TOlvarinPageOptions::FLeftMargin},
    {"RightMargin", "RightEdit", &TOlvarinPageOptions::FRightMargin},
    {"TopMargin", "TopEdit", &TOlvarinPageOptions::FTopMargin},
    {"BottomMargin", "BottomEdit", &TOlvarinPageOptions::FBottomMargin},
    {"HeaderLeftText", "HeaderLeftEdit", &TOlvarinPageOptions::FHeaderLeftText},
    {"HeaderCenterText", "HeaderCenterEdit", &TOlvarinPageOptions::FHeaderCenterText},
    {"HeaderRightText", "HeaderRightEdit", &TOlvarinPageOptions::FHeaderRightText},
    {"FooterLeftText", "FooterLeftEdit", &TOlvarinPageOptions::FFooterLeftText},
    {"FooterCenterText", "FooterCenterEdit", &TOlvarinPageOptions::FFooterCenterText},
    {"FooterRightText", "FooterRightEdit", &TOlvarinPageOptions::FFooterRightText},
};

// Flags are stored as their text. The dialog takes exactly "1" as on and any other text as off,
// and flagText gives back "1" or "0".
const std::pair<const char *, QString TOlvarinPageOptions::*> kStoredFlags[] = {
    {"PrintPlainSQL", &TOlvarinPageOptions::FPlainPrinting},
    {"LineNumbers", &TOlvarinPageOptions::FLineNumbers},
    {"ShowTitle", &TOlvarinPageOptions::FShowTitle},
    {"HeaderLine", &TOlvarinPageOptions::FHeaderLine},
    {"RecordLines", &TOlvarinPageOptions::FRecordLines},
    {"ColumnLines", &TOlvarinPageOptions::FColumnLines},
    {"LastColumnLine", &TOlvarinPageOptions::FLastColumnLine},
};

} // namespace

bool LocaleIsMetric()
{
    return QLocale().measurementSystem() == QLocale::MetricSystem;
}

QString DefaultMarginText(bool UseInches, const TFormatSettings &Settings)
{
    if (UseInches)
        return QStringLiteral("1\"");
    return QStringLiteral("25") + Settings.DecimalSeparator + QStringLiteral("4mm");
}

// To inches, "2cm" splits into 2 and "cm" and becomes 2 / 2.54, about 0.787, with the inch sign.
// To millimetres the same text gives 2 * 10, "20mm", and 1" gives 25.4mm.
QString ConvertMargin(const QString &Text, bool ToInches, const TFormatSettings &Settings)
{
    qsizetype n = 0;
    while (n < Text.size() && isNumberChar(Text[n]))
        ++n;
    const QString numberText = Text.left(n);
    double number = 0;
    if (!TryStrToFloat(numberText, number, Settings))
        return DefaultMarginText(ToInches, Settings);
    QString unit;
    for (QChar c : Text)
        if (!isNumberChar(c))
            unit += c;
    unit = unit.trimmed().toLower();

    if (ToInches) {
        if (unit == u"mm")
            return FloatToStr(number / 25.4, Settings) + u'"';
        if (unit == u"cm")
            return FloatToStr(number / 2.54, Settings) + u'"';
        // A number already in inches goes through no arithmetic: its text is kept, so converting
        // it again at a load or a change of focus cannot drift by rounding.
        return numberText + u'"';
    }
    if (unit == u"\"")
        return FloatToStr(number * 25.4, Settings) + QStringLiteral("mm");
    if (unit == u"cm")
        return FloatToStr(number * 10, Settings) + QStringLiteral("mm");
    return numberText + QStringLiteral("mm");
}

TOlvarinPageOptions::TOlvarinPageOptions(IOLStoragePtr Storage)
    : FStorage(std::move(Storage)), UseInches(!LocaleIsMetric())
{
    const QString margin = DefaultMarginText(UseInches);
    FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = margin;
}

double TOlvarinPageOptions::LeftMarginInches() const { return MarginTextToInches(FLeftMargin); }
double TOlvarinPageOptions::RightMarginInches() const { return MarginTextToInches(FRightMargin); }
double TOlvarinPageOptions::TopMarginInches() const { return MarginTextToInches(FTopMargin); }
double TOlvarinPageOptions::BottomMarginInches() const { return MarginTextToInches(FBottomMargin); }

// Makes a snapshot: nothing links the two sets afterwards. A field added to both classes needs a
// line here, or printing goes on with the value TOlPageOptions had.
void TOlvarinPageOptions::CopyPrintOptionsToPrintSystem(TOlvarinPrintingSystem &PrintSystem) const
{
    TOlPageOptions &o = PrintSystem.PageOptions;
    o.UseInches = UseInches;
    o.FCurrentPageIndex = FCurrentPageIndex;
    o.FLeftMargin = FLeftMargin;
    o.FRightMargin = FRightMargin;
    o.FTopMargin = FTopMargin;
    o.FBottomMargin = FBottomMargin;
    o.FHeaderLeftText = FHeaderLeftText;
    o.FHeaderCenterText = FHeaderCenterText;
    o.FHeaderRightText = FHeaderRightText;
    o.FFooterLeftText = FFooterLeftText;
    o.FFooterCenterText = FFooterCenterText;
    o.FFooterRightText = FFooterRightText;
    o.FPlainPrinting = FPlainPrinting;
    o.FLineNumbers = FLineNumbers;
    o.FTitleText = FTitleText;
    o.FShowTitle = FShowTitle;
    o.FHeaderLine = FHeaderLine;
    o.FRecordLines = FRecordLines;
    o.FColumnLines = FColumnLines;
    o.FLastColumnLine = FLastColumnLine;
}

void TOlvarinPageOptions::LoadPageSettings(const QString &Base, const QString &Section)
{
    if (Base.isEmpty() || !FStorage)
        return;
    const QString key = sectionKey(Base, Section);
    // SavePageSettings below opens a second scope while this one is still alive, so the lock has
    // to allow nesting within one thread.
    TRegWriteLockScope lock;

    // The older layout named the values after the dialog's fields: taken over
    // once, and written at once under the current names (the old values stay).
    if (FStorage->ReadString(key, QStringLiteral("LeftMargin"), {}).isEmpty()
        && FStorage->ValueExists(key, QStringLiteral("LeftEdit"))) {
        for (const TStoredText &value : kStoredTexts)
            this->*value.Field = FStorage->ReadString(key, QString::fromLatin1(value.OldName), this->*value.Field);
        // The read below then finds the same texts under the current names, and a later load skips
        // this branch once "LeftMargin" holds a text.
        SavePageSettings(Base, Section);
    }

    // Each field is passed as its own fallback, so a value that is not stored keeps what the
    // constructor or an earlier load gave it.
    for (const TStoredText &value : kStoredTexts)
        this->*value.Field = FStorage->ReadString(key, QString::fromLatin1(value.Name), this->*value.Field);
    // A stored margin may be in the other unit, for instance when saved under another locale: 1"
    // becomes 25.4mm in a metric one. This changes the fields alone; the storage keeps its text
    // until the next save.
    for (QString *margin : {&FLeftMargin, &FRightMargin, &FTopMargin, &FBottomMargin})
        *margin = ConvertMargin(*margin, UseInches);
    for (const auto &[name, field] : kStoredFlags)
        this->*field = FStorage->ReadString(key, QString::fromLatin1(name), this->*field);

    // A missing value counts as "0", portrait; any text other than "0" means landscape.
    const QString orientation = FStorage->ReadString(key, QStringLiteral("Orientation"), QStringLiteral("0"));
    TOlvarinPrinterInfo &info = GetPrinterInfo();
    info.Printer().setPageOrientation(orientation == u"0" ? QPageLayout::Portrait : QPageLayout::Landscape);
    info.Setup();
}

void TOlvarinPageOptions::SavePageSettings(const QString &Base, const QString &Section)
{
    if (Base.isEmpty() || !FStorage)
        return;
    const QString key = sectionKey(Base, Section);
    TRegWriteLockScope lock;
    for (const TStoredText &value : kStoredTexts)
        FStorage->WriteString(key, QString::fromLatin1(value.Name), this->*value.Field);
    // Asked of the printer, because the printer settings dialog changes it there and no field
    // follows.
    const bool landscape = GetPrinterInfo().Printer().pageLayout().orientation() == QPageLayout::Landscape;
    FStorage->WriteString(key, QStringLiteral("Orientation"), landscape ? QStringLiteral("1") : QStringLiteral("0"));
    for (const auto &[name, field] : kStoredFlags)
        FStorage->WriteString(key, QString::fromLatin1(name), this->*field);
}

bool TOlvarinPageOptions::ShowPageOptionsModal(QWidget *Owner, const QString &Base, const QString &Section)
{
    TPageOptionsForm form(UseInches, Owner ? Owner : MainForm());
    CenterFormOnForm(&form, MainForm(), true);
    form.LeftEdit->setText(FLeftMargin);
    form.RightEdit->setText(FRightMargin);
    form.TopEdit->setText(FTopMargin);
    form.BottomEdit->setText(FBottomMargin);
    form.HeaderLeftEdit->setText(FHeaderLeftText);
    form.HeaderCenterEdit->setText(FHeaderCenterText);
    form.HeaderRightEdit->setText(FHeaderRightText);
    form.FooterLeftEdit->setText(FFooterLeftText);
    form.FooterCenterEdit->setText(FFooterCenterText);
    form.FooterRightEdit->setText(FFooterRightText);
    form.TitleEdit->setText(FTitleText);
    form.PlainTextCheckBox->setChecked(FPlainPrinting == u"1");
    form.LineNumbersCheckBox->setChecked(FLineNumbers == u"1");
    form.ShowTitleCheckBox->setChecked(FShowTitle == u"1");
    form.HeaderLineCheckBox->setChecked(FHeaderLine == u"1");
    form.RecordLinesCheckBox->setChecked(FRecordLines == u"1");
    form.ColumnLinesCheckBox->setChecked(FColumnLines == u"1");
    form.LastColumnLineCheckBox->setChecked(FLastColumnLine == u"1");
    form.PageControl->setCurrentIndex(FCurrentPageIndex);

    const auto result = TModalResult(form.exec());
    if (result != mrOk && result != mrYes)
        return false;

    FLeftMargin = form.LeftEdit->text();
    FRightMargin = form.RightEdit->text();
    FTopMargin = form.TopEdit->text();
    FBottomMargin = form.BottomEdit->text();
    FHeaderLeftText = form.HeaderLeftEdit->text();
    FHeaderCenterText = form.HeaderCenterEdit->text();
    FHeaderRightText = form.HeaderRightEdit->text();
    FFooterLeftText = form.FooterLeftEdit->text();
    FFooterCenterText = form.FooterCenterEdit->text();
    FFooterRightText = form.FooterRightEdit->text();
    FTitleText = form.TitleEdit->text();
    FPlainPrinting = flagText(form.PlainTextCheckBox);
    FLineNumbers = flagText(form.LineNumbersCheckBox);
    FShowTitle = flagText(form.ShowTitleCheckBox);
    FHeaderLine = flagText(form.HeaderLineCheckBox);
    FRecordLines = flagText(form.RecordLinesCheckBox);
    FColumnLines = flagText(form.ColumnLinesCheckBox);
    FLastColumnLine = flagText(form.LastColumnLineCheckBox);
    // The open tab is remembered from one dialog to the next, but it is in neither table and so is
    // not stored.
    FCurrentPageIndex = form.PageControl->currentIndex();
    GetPrinterInfo().Setup();
    // mrYes comes from "Save as Defaults". With an empty Base nothing is written, yet the options
    // are taken over and the result is still true.
    if (result == mrYes)
        SavePageSettings(Base, Section);
    return true;
}

// Once the options exist, a call returns before it looks at its arguments, so another storage, key
// or printing system has no effect until FreePageOptions.
void ApplyPageOptions(IOLStoragePtr Storage, const QString &Base, const QString &Section,
                      TOlvarinPrintingSystem &PrintSystem)
{
    std::unique_ptr<TOlvarinPageOptions> &options = globalOptions();
    if (options)
        return;
    const auto cursor = TempCursor();
    options = std::make_unique<TOlvarinPageOptions>(std::move(Storage));
    options->LoadPageSettings(Base, Section);
    options->CopyPrintOptionsToPrintSystem(PrintSystem);
}

// The reference points into the global holder and must not be kept across FreePageOptions.
TOlvarinPageOptions &GetPageOptions()
{
    std::unique_ptr<TOlvarinPageOptions> &options = globalOptions();
    if (!options)
        throw EPageOptionsNotFound(QStringLiteral("Page Options not found."));
    return *options;
}

void FreePageOptions()
{
    globalOptions().reset();
}
