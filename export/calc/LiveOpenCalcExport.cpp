/*
 * Copies the grid's export columns and rows into a spreadsheet held by an office process, driven
 * over a UNO connection, and stores the result when a target is named. Execute runs the whole job
 * in a fixed order: settle the target, connect, load or create the document, choose the sheet,
 * write query text, headings and rows, then save. The protected methods it calls along the way
 * decide the sheet, the filter, the place of the query sheet and the cell rules, so a subclass can
 * change those without touching the sequence. HiddenDocumentScope watches over the document from
 * loading on, and cleans up when a hidden run ends before its own closing step.
 */
#include "export/calc/LiveOpenCalcExport.h"

#include "core/io/FileErrors.h"
#include "export/TargetTempFile.h"
#include "export/calc/CalcOffice.h"
#include "grid/DataGridInterface.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace uno = css::uno;
using css::beans::PropertyValue;
using css::sheet::XSpreadsheet;
using rtl::OUString;

namespace {

// One text serves for refused targets and for failed saves, so a caller cannot tell the two apart
// by the message.
QString SaveMessage()
{
    return QStringLiteral("Couldn't save file or file already exists and NOOVERWRITEWARNING not used.");
}

// The name must be plain ASCII, since createFromAscii accepts nothing else. Handle and State keep
// their defaults because the office matches these arguments by name.
PropertyValue Property(const char *name, const uno::Any &value)
{
    PropertyValue property;
    property.Name = OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

// The office's filter for a target's extension; empty for the document's own
// format. Without one the office would write its own format under any name.
OUString FilterFor(const QString &fileName)
{
    static const std::pair<const char *, const char *> filters[] = {
        {"ods", "calc8"},
        {"ots", "calc8_template"},
        {"fods", "OpenDocument Spreadsheet Flat XML"},
        {"xlsx", "Calc MS Excel 2007 XML"},
        {"xls", "MS Excel 97"},
        {"csv", "Text - txt - csv (StarCalc)"},
    };
    // Only the part after the last dot counts, in lower case: "report.final.XLSX" gives "xlsx" and
    // so the filter "Calc MS Excel 2007 XML". A name without a dot gives an empty suffix, matches
    // no entry and ends in the empty result.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const auto &[extension, filter] : filters) {
        if (suffix == QLatin1String(extension))
            return OUString::createFromAscii(filter);
    }
    return {};
}

void SetString(const uno::Reference<XSpreadsheet> &sheet, int col, int row, const QString &text)
{
    // Positions are 0-based with the column first. setString enters the characters as text, so a
    // query line or heading that begins with "=" does not become a formula.
    uno::Reference<css::text::XTextRange>(sheet->getCellByPosition(col, row), uno::UNO_QUERY_THROW)
        ->setString(ToOUString(text));
}

// Sets the optimal width on `count` sheet columns from `first`.
void FitColumns(const uno::Reference<XSpreadsheet> &sheet, int first, int count)
{
    // With a count of 0 the last column below would lie before the first, which is no valid range.
    if (count <= 0)
        return;
    // Both ends are inclusive: first 2 and count 3 span columns 2 to 4. One row is enough, because
    // the width belongs to the column and not to its cells.
    const uno::Reference<css::table::XColumnRowRange> range(sheet->getCellRangeByPosition(first, 0, first + count - 1, 0),
                                                           uno::UNO_QUERY_THROW);
    const uno::Reference<css::container::XIndexAccess> columns(range->getColumns(), uno::UNO_QUERY_THROW);
    for (int i = 0; i < count; ++i)
        uno::Reference<css::beans::XPropertySet>(columns->getByIndex(i), uno::UNO_QUERY_THROW)
            ->setPropertyValue(OUString("OptimalWidth"), uno::Any(true));
}

// Whether a date value lies before the first day workbooks count,
// 1900-01-01: such a date goes in as its text.
bool IsBeforeWorkbookDates(const QVariant &value)
{
    const QDate firstDate(1900, 1, 1);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date() < firstDate;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate() < firstDate;
    // A time of day alone has no date to compare, so it counts as not before and goes on to be
    // written as a fraction of a day.
    return false;
}

// A time stamp as the office counts it: days from the null date, the time of
// day as the fraction.
double DayNumber(const QDate &nullDate, const QDate &date, const QTime &time)
{
    // With the null date 1899-12-30, 1900-01-01 at noon gives 2 + 43200000 / 86400000 = 2.5. An
    // invalid time adds nothing, which is how a pure date becomes a whole number.
    return double(nullDate.daysTo(date)) + (time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

// The hidden work of a run that did not finish it itself: its document is
// closed and the office ended when the run started it (headless), so that
// nothing is left running that no one can see.
class HiddenDocumentScope
{
public:
    // Does nothing unless `hidden`.
    HiddenDocumentScope(const TCalcOffice &office, bool hidden) : FOffice(office), FArmed(hidden) {}
    ~HiddenDocumentScope()
    {
        if (!FArmed)
            return;
        // A destructor that lets an exception out ends the program, and this one may run while
        // another exception is already on its way, so UNO errors stop here.
        try {
            // The document is still unset when loading failed. Passing true to close hands
            // ownership to whoever vetoes the closing, so that party has to close it later.
            if (FDocument.is())
                uno::Reference<css::util::XCloseable>(FDocument, uno::UNO_QUERY_THROW)->close(true);
            // An office that was already running may hold the user's own documents, so only one
            // started by this connection is ended.
            if (FOffice.StartedOffice())
                FOffice.Desktop()->terminate();
        } catch (const uno::Exception &) {
            // The office keeps it; nothing more can be done from here.
        }
    }
    HiddenDocumentScope(const HiddenDocumentScope &) = delete;
    HiddenDocumentScope &operator=(const HiddenDocumentScope &) = delete;
    void hold(const uno::Reference<css::lang::XComponent> &document) { FDocument = document; }
    void release() { FArmed = false; }

private:
    // Held by reference: the connection must outlive this scope, because the destructor still
    // makes calls through it.
    const TCalcOffice &FOffice;
    bool FArmed;
    uno::Reference<css::lang::XComponent> FDocument;
};

} // namespace

TLiveOpenCalcExport::TLiveOpenCalcExport() = default;

QString TLiveOpenCalcExport::FileUrl(const QString &name)
{
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return name;
    // The name is made absolute first because the office is a separate process with its own
    // working directory. Encoding keeps special characters part of the path: "a b#1.ods" ends in
    // "a%20b%231.ods", where a bare "#" would start a fragment.
    return QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

uno::Reference<XSpreadsheet>
TLiveOpenCalcExport::ChooseSheet(const uno::Reference<css::sheet::XSpreadsheetDocument> &document) const
{
    const uno::Reference<css::sheet::XSpreadsheets> sheets = document->getSheets();
    const uno::Reference<css::container::XIndexAccess> sheetList(sheets, uno::UNO_QUERY_THROW);
    uno::Reference<XSpreadsheet> sheet;
    // Without a wanted name the first sheet is used and keeps the name it has; the renaming at the
    // end is not reached.
    if (WorksheetName.isEmpty())
        return uno::Reference<XSpreadsheet>(sheetList->getByIndex(0), uno::UNO_QUERY_THROW);
    const OUString name = ToOUString(WorksheetName);
    try {
        sheet.set(sheets->getByName(name), uno::UNO_QUERY_THROW);
    } catch (const css::container::NoSuchElementException &) {
        // A template's own sheets are left as they are and the new one goes in at position 0,
        // ahead of them. A new document has nothing to preserve, so its first sheet is taken over.
        if (!TemplateFilename.isEmpty()) {
            sheets->insertNewByName(name, 0);
            sheet.set(sheets->getByName(name), uno::UNO_QUERY_THROW);
        } else {
            sheet.set(sheetList->getByIndex(0), uno::UNO_QUERY_THROW);
        }
    }
    // This matters for the sheet taken over from a new document; in the other cases the sheet was
    // fetched by this very name.
    uno::Reference<css::container::XNamed>(sheet, uno::UNO_QUERY_THROW)->setName(name);
    return sheet;
}

OUString TLiveOpenCalcExport::SaveFilter(const QString &target) const
{
    return FilterFor(target);
}

// The sheet passed in is not needed for a fixed position. It is there for overrides that place the
// query sheet relative to the data.
int TLiveOpenCalcExport::QuerySheetPosition(const uno::Reference<XSpreadsheet> &) const
{
    return 1;
}

bool TLiveOpenCalcExport::WorkbookCellRules() const
{
    return false;
}

// Checks that need no office come first, so a bad start cell or a refused target costs no office
// start. UNO errors are translated in two stages: while filling the document they keep the
// office's own text, while saving they become the save message.
void TLiveOpenCalcExport::Execute()
{
    CheckReady();
    // R and C are 1-based, while sheet positions are 0-based, hence the many "- 1" below. R later
    // moves down when query text goes above the data; C stays as parsed.
    int R = 1;
    int C = 1;
    ParseStartCell(R, C);

    // The target is settled before the office does any work.
    QString target;
    if (!SaveToFilename.isEmpty()) {
        // Going through a URL and back brings plain names and "file:" names to the same form, a
        // local path. A URL that yields no local path leaves the target empty and is refused,
        // rather than being taken below for a run without saving.
        const QUrl url(FileUrl(SaveToFilename));
        target = url.isLocalFile() ? url.toLocalFile() : QString();
        if (target.isEmpty() || (!NoSaveOverwriteWarning && QFileInfo::exists(target)))
            throw EExportError(SaveMessage());
        TTargetTempFile::RefuseReadOnlyTarget(target);
    }

    const std::vector<int> cols = ExportColumns();
    const int K = int(cols.size());
    const int N = ExportRowCount();
    const int H = ExportHeaders ? 1 : 0;
    std::vector<TOLInterfaceDataType> kinds;
    // kinds runs parallel to cols: both are indexed by the export position k, while cols[k] is the
    // column number in the grid.
    for (const int col : cols)
        kinds.push_back(Grid()->GetColDataType(col));

    TCalcOfficeAccess access;
    access.PipeName = OfficePipeName.isEmpty() ? TCalcOffice::DefaultPipeName() : OfficePipeName;
    access.Program = OfficeProgram;
    access.Headless = CloseAfterSave;
    access.StartWaitMs = OfficeStartWaitMs;
    TCalcOffice office(access);

    // Declared after the connection and therefore destroyed before it, so that its cleanup calls
    // still have a bridge to go through. When CloseAfterSave is set but no target is given, this
    // scope also does the closing at the end of a successful run.
    HiddenDocumentScope hidden(office, CloseAfterSave);
    uno::Reference<css::lang::XComponent> document;
    try {
        const PropertyValue hiddenArg = Property("Hidden", uno::Any(CloseAfterSave));
        const uno::Sequence<PropertyValue> loadArgs(&hiddenArg, 1);
        if (!TemplateFilename.isEmpty()) {
            // A failed load can show itself as one of these two exceptions or as an empty
            // reference. Swallowing the exceptions here brings both to the single check below;
            // other UNO errors go to the outer handler.
            try {
                document = office.Desktop()->loadComponentFromURL(ToOUString(FileUrl(TemplateFilename)), OUString("_blank"),
                                                                  0, loadArgs);
            } catch (const css::lang::IllegalArgumentException &) {
            } catch (const css::io::IOException &) {
            }
            if (!document.is())
                throw EExportError(QStringLiteral("Template file not found: ") + TemplateFilename);
        } else {
            document = office.Desktop()->loadComponentFromURL(OUString("private:factory/scalc"), OUString("_blank"), 0, loadArgs);
        }
        // Handed over before the type check, so that a hidden template that turns out to be, say,
        // a text document is closed as well.
        hidden.hold(document);
        // A plain query leaves the reference empty on a mismatch, which allows a message of its
        // own. UNO_QUERY_THROW, used elsewhere here, would raise a UNO exception instead.
        const uno::Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY);
        if (!spreadsheet.is())
            throw EExportError(QStringLiteral("The document is no spreadsheet."));

        const uno::Reference<css::util::XNumberFormatsSupplier> formats(document, uno::UNO_QUERY_THROW);
        const uno::Reference<css::util::XNumberFormatTypes> formatTypes(formats->getNumberFormats(),
                                                                        uno::UNO_QUERY_THROW);
        // The result is a key into this document's own format table and must not be reused for
        // another document. The empty locale asks for the office's default one.
        const sal_Int32 dateTimeFormat =
            formatTypes->getStandardFormat(css::util::NumberFormat::DATETIME, css::lang::Locale());
        const bool workbookRules = WorkbookCellRules();
        const auto isText = [&](int k) { return kinds[size_t(k)] != idtNumber && kinds[size_t(k)] != idtDate; };
        // Day numbers count from the document's own null date: a template
        // may not use the usual one.
        QDate nullDate(1899, 12, 30);
        css::util::Date documentNullDate;
        // The extraction yields false when the property holds some other type; the usual null date
        // then stays in force.
        if (uno::Reference<css::beans::XPropertySet>(document, uno::UNO_QUERY_THROW)
                ->getPropertyValue(OUString("NullDate"))
            >>= documentNullDate) {
            const QDate date(documentNullDate.Year, documentNullDate.Month, documentNullDate.Day);
            if (date.isValid())
                nullDate = date;
        }

        const uno::Reference<css::sheet::XSpreadsheets> sheets = spreadsheet->getSheets();
        const uno::Reference<XSpreadsheet> sheet = ChooseSheet(spreadsheet);

        const QStringList &lines = SQLLines();
        const int L = int(lines.size());
        // With R = 1 and two lines, the text fills 0-based rows 0 and 1 and R becomes 4. The
        // headings then go to row 3, leaving row 2 empty.
        if (IncludeSQL == isAboveData && L > 0) {
            for (int i = 0; i < L; ++i)
                SetString(sheet, C - 1, R - 1 + i, lines[i]);
            R += L + 1;
        }

        // Cell rows below are 0-based: headings at R - 1, data from `top`.
        const int top = H ? R : R - 1;
        // Without rows the range would end at top - 1, above its own start.
        if (N > 0) {
            for (int k = 0; k < K; ++k) {
                if (kinds[size_t(k)] != idtDate)
                    continue;
                uno::Reference<css::beans::XPropertySet>(
                    sheet->getCellRangeByPosition(C - 1 + k, top, C - 1 + k, top + N - 1), uno::UNO_QUERY_THROW)
                    ->setPropertyValue(OUString("NumberFormat"), uno::Any(dateTimeFormat));
            }
        }
        // With headings but no rows the range is still one row high, so the heading gets its
        // format. For R = 1, H = 1 and N = 3 it covers rows 0 to 3.
        if (workbookRules && N + H > 0) {
            // Text columns take the text format "@", heading included, so
            // that the office reads no number or date into a text.
            const sal_Int32 textFormat =
                formatTypes->getStandardFormat(css::util::NumberFormat::TEXT, css::lang::Locale());
            for (int k = 0; k < K; ++k) {
                if (!isText(k))
                    continue;
                uno::Reference<css::beans::XPropertySet>(
                    sheet->getCellRangeByPosition(C - 1 + k, R - 1, C - 1 + k, R - 1 + H + N - 1), uno::UNO_QUERY_THROW)
                    ->setPropertyValue(OUString("NumberFormat"), uno::Any(textFormat));
            }
        }

        // Each column's values are gathered first and sent in one call. Setting cells singly would
        // cost a round trip to the office process for every value.
        for (int k = 0; k < K; ++k) {
            const int col = cols[size_t(k)];
            const TOLInterfaceDataType kind = kinds[size_t(k)];
            const int sheetCol = C - 1 + k;
            if (H)
                SetString(sheet, sheetCol, R - 1, Grid()->GetHeading(col));
            if (N <= 0)
                continue;
            // setDataArray wants an array of rows that has exactly the shape of the range: here N
            // rows of one value each.
            uno::Sequence<uno::Sequence<uno::Any>> values(N);
            // The pointer stays valid only because the sequence is neither resized nor copied
            // until all values are in.
            uno::Sequence<uno::Any> *out = values.getArray();
            int filled = 0;
            ForEachExportRow([&](int gridRow) {
                // The array has N slots, so further rows must not be written. With N = 3 the calls
                // seeing 0, 1 and 2 store a value and a fourth returns at once; the return skips
                // that row but does not stop the iteration.
                if (filled++ >= N)
                    return;
                const QVariant value = CellValue(col, gridRow, kind);
                uno::Any cell;
                // The order of these branches matters. Nulls go first so that no conversion turns
                // them into 0 or a date, and the two workbook rules come before the general ones
                // they override. A number 42 in a text column thus becomes the text "42" under
                // workbook rules, but stays a number otherwise.
                if (value.isNull() || !value.isValid()) {
                    cell <<= OUString();
                } else if (workbookRules && isText(k)) {
                    cell <<= ToOUString(value.toString());
                } else if (workbookRules && kind == idtDate && IsBeforeWorkbookDates(value)) {
                    cell <<= ToOUString(CellText(col, gridRow));
                } else if (kind == idtDate && value.typeId() == QMetaType::QDateTime) {
                    // Date and time are taken as the stamp shows them, without any time zone
                    // conversion, so the sheet shows the same clock time as the value.
                    const QDateTime stamp = value.toDateTime();
                    cell <<= DayNumber(nullDate, stamp.date(), stamp.time());
                } else if (kind == idtDate && value.typeId() == QMetaType::QDate) {
                    cell <<= DayNumber(nullDate, value.toDate(), QTime());
                } else if (kind == idtDate && value.typeId() == QMetaType::QTime) {
                    // Passing the null date as the date makes the day part 0, so 06:00 is stored
                    // as 0.25.
                    cell <<= DayNumber(nullDate, nullDate, value.toTime());
                } else if (IsNumberVariant(value) && std::isfinite(value.toDouble())) {
                    cell <<= value.toDouble();
                } else if (value.typeId() == QMetaType::QString) {
                    cell <<= ToOUString(value.toString());
                } else {
                    // The office takes numbers and texts only, and keeps an
                    // infinite or NaN number as 0.
                    cell <<= ToOUString(CellText(col, gridRow));
                }
                *out++ = uno::Sequence<uno::Any>(&cell, 1);
            });
            uno::Reference<css::sheet::XCellRangeData>(
                sheet->getCellRangeByPosition(sheetCol, top, sheetCol, top + N - 1), uno::UNO_QUERY_THROW)
                ->setDataArray(values);
        }

        // Done once the headings and rows are in, because the width is worked out from the cells'
        // contents. Query text placed above the data is already in the first column at this point.
        FitColumns(sheet, C - 1, K);

        if (IncludeSQL == isBelowData && L > 0) {
            // With R = 1, headings and three rows, the data ends in 0-based row 3 and the text
            // starts in row 5, leaving one row empty. Without headings the data ends in row 2, so
            // two rows stay empty.
            for (int i = 0; i < L; ++i)
                SetString(sheet, C - 1, R + N + 1 + i, lines[i]);
        } else if (IncludeSQL == isNextSheet && L > 0) {
            // Asked for only now, after the data sheet has been chosen and possibly inserted, so
            // an override sees the final sheet order.
            sheets->insertNewByName(OUString("SQL"), sal_Int16(QuerySheetPosition(sheet)));
            const uno::Reference<XSpreadsheet> sqlSheet(sheets->getByName(OUString("SQL")), uno::UNO_QUERY_THROW);
            for (int i = 0; i < L; ++i)
                SetString(sqlSheet, 0, i, lines[i]);
            FitColumns(sqlSheet, 0, 1);
        }
    } catch (const uno::Exception &e) {
        throw EExportError(QStringLiteral("Calc reported an error: %1").arg(UnoErrorText(e)));
    }

    if (!target.isEmpty()) {
        try {
            // A temporary file beside the target takes its name only when the
            // office has written it whole.
            TTargetTempFile temp(target);
            const OUString filter = SaveFilter(target);
            // FilterName stands last so that an empty filter can be left out by passing a count of
            // 1; the office then picks the format itself. Overwrite permits storing over a file
            // that already has the temporary name.
            const PropertyValue storeArgList[] = {Property("Overwrite", uno::Any(true)),
                                                  Property("FilterName", uno::Any(filter))};
            const uno::Sequence<PropertyValue> storeArgs(storeArgList, filter.isEmpty() ? 1 : 2);
            uno::Reference<css::frame::XStorable>(document, uno::UNO_QUERY_THROW)
                ->storeToURL(ToOUString(FileUrl(temp.name())), storeArgs);
            // Checked a second time because a file may have appeared under the target's name while
            // the office was working, and the rename would replace it.
            if (!NoSaveOverwriteWarning && QFileInfo::exists(target))
                throw EExportError(SaveMessage());
            temp.renameToTarget();
            if (CloseAfterSave) {
                // Disarmed before closing, so that the destructor does not try to close the same
                // document again if one of these calls raises. Passing false to close leaves
                // ownership here when the closing is vetoed.
                hidden.release();
                uno::Reference<css::util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(false);
                if (office.StartedOffice())
                    office.Desktop()->terminate();
            }
        } catch (const uno::Exception &) {
            throw EExportError(SaveMessage());
        } catch (const EFCreateError &) {
            throw EExportError(SaveMessage());
        } catch (const EWriteError &) {
            throw EExportError(SaveMessage());
        }
    }
}
