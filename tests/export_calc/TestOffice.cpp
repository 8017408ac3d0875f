/*
 * Runs one headless office process for the test program and gives the tests ways to write, read
 * back and end office documents. The first call to TestOffice::instance() starts the process and
 * polls its pipe until a bridge is up. Template writing and LoadedDocument then go through that
 * bridge, while attach() only hands the pipe's name to an export writer. The cell and column
 * helpers work on sheets taken from a loaded document, so they must run before that document is
 * closed. The single office object is shared by all tests and ends in the test environment's
 * tear-down.
 */
#include "tests/export_calc/TestOffice.h"

#include "export/BaseExport.h"
#include "export/calc/LiveOpenCalcExport.h"
#include "tests/support/TestEnvironment.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

namespace uno = css::uno;
using rtl::OUString;

namespace CalcTest {

namespace {

// Returns the pointer by reference so that instance() can fill it and stopInstance() can clear it.
// Null means that no office object exists.
TestOffice *&current()
{
    static TestOffice *office = nullptr;
    return office;
}

// Stops the office after the last test, whatever the tests' outcome.
class OfficeEnvironment : public ::testing::Environment
{
public:
    // Harmless when no test used the office, since stopInstance() then deletes a null pointer.
    void TearDown() override { TestOffice::stopInstance(); }
};

// The constant exists for its initialiser, which registers the environment before main() runs the
// tests. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// Makes one connection attempt and turns an EExportError into null, so callers can poll or test
// for an office without handling exceptions. Other exception types pass through.
std::unique_ptr<TCalcOffice> tryConnect(const QString &pipe)
{
    TCalcOfficeAccess access;
    access.PipeName = pipe;
    access.Program.clear();
    try {
        return std::make_unique<TCalcOffice>(access);
    } catch (const EExportError &) {
        return nullptr;
    }
}

} // namespace

TestOffice &TestOffice::instance()
{
    // An object whose start failed is kept as well, so later calls do not try to start the office
    // again; bridge() throws for them instead.
    if (!current())
        current() = new TestOffice;
    return *current();
}

void TestOffice::stopInstance()
{
    // The destructor ends the process. Clearing the pointer afterwards keeps instance() from
    // returning a deleted object.
    delete current();
    current() = nullptr;
}

// The process id keeps test programs running side by side on separate pipes: process 4242 uses
// "oltest_calc_4242".
TestOffice::TestOffice()
    : FPipe(QStringLiteral("oltest_calc_%1").arg(QCoreApplication::applicationPid()))
{
    const QString profile = OLTest::tempRoot() + QStringLiteral("/office-profile");
    QDir().mkpath(profile);
    FProcess.setProgram(QStringLiteral(OL_OFFICE_BINARY));
    // The profile goes in as a file URL, the form that UserInstallation expects, and the accept
    // argument names the same pipe that tryConnect() polls below.
    FProcess.setArguments({QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                           QStringLiteral("--norestore"), QStringLiteral("--nodefault"),
                           QStringLiteral("--nolockcheck"),
                           QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                           QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(FPipe)});
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    // The office dies with the test program, even when that crashes.
    FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // A fresh profile makes the office end with code 81 once it has set the
    // profile up, asking to be started again (as its launcher would).
    const QDeadlineTimer deadline(90000);
    // All starts share the one 90 s deadline. On a fresh profile the first round typically ends
    // with code 81 and the second one connects; the limit of three stops an office that keeps
    // asking for restarts.
    for (int starts = 0; !FBridge && starts < 3 && !deadline.hasExpired(); ++starts) {
        FProcess.start();
        // ADD_FAILURE records the failure without leaving the constructor, hence the explicit
        // return. FBridge stays null.
        if (!FProcess.waitForStarted(10000)) {
            ADD_FAILURE() << "The test office " OL_OFFICE_BINARY " did not start: "
                          << FProcess.errorString().toStdString();
            return;
        }
        while (!FBridge && !deadline.hasExpired()) {
            FBridge = tryConnect(FPipe);
            // The wait is both the 200 ms pause between attempts and the check for an early exit:
            // it returns true once the process has ended, and further polling would be pointless.
            if (!FBridge && FProcess.waitForFinished(200))
                break;
        }
        // Exit code 81 falls through to another start; any other code ends the attempts at once
        // instead of using up the deadline.
        if (!FBridge && FProcess.state() == QProcess::NotRunning && FProcess.exitCode() != 81)
            break;
    }
    if (!FBridge)
        ADD_FAILURE() << "The test office does not answer on pipe " << FPipe.toStdString();
}

TestOffice::~TestOffice()
{
    stop();
}

TCalcOffice &TestOffice::bridge()
{
    if (!FBridge)
        throw EExportError(QStringLiteral("The test office is not running."));
    return *FBridge;
}

void TestOffice::stop()
{
    // The request to terminate needs the bridge, so it comes before the reset. An office that
    // never answered gets no request and goes straight to the wait.
    if (FBridge) {
        try {
            FBridge->Desktop()->terminate();
        } catch (const uno::Exception &) {
            // The bridge goes down with the office: the wait below decides.
        }
        FBridge.reset();
    }
    // A process that has not ended after 20 s is killed, with 5 s more for the kill to take
    // effect.
    if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(20000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // An office that was killed leaves its socket behind.
    QFile::remove(TCalcOffice::PipeSocketPath(FPipe));
}

void attach(TLiveOpenCalcExport &w, IOLGridInterface *grid)
{
    // Asking instance() for the name starts the office on first use, so it is already there when
    // the writer connects.
    w.OfficePipeName = TestOffice::instance().pipeName();
    w.OfficeProgram.clear();
    w.CloseAfterSave = true;
    w.SetGrid(grid);
}

// The new document is created hidden in the test office, filled, stored and closed. The sheets
// must be named before `fill` runs, because it may look them up by name.
void writeTwoSheetTemplate(const QString &fileName, const char *filterName,
                           const std::function<void(const uno::Reference<css::sheet::XSpreadsheetDocument> &)> &fill)
{
    const css::beans::PropertyValue hidden(OUString("Hidden"), 0, uno::Any(true), css::beans::PropertyState_DIRECT_VALUE);
    const uno::Reference<css::lang::XComponent> doc = TestOffice::instance().bridge().Desktop()->loadComponentFromURL(
        OUString("private:factory/scalc"), OUString("_blank"), 0, uno::Sequence<css::beans::PropertyValue>(&hidden, 1));
    const uno::Reference<css::sheet::XSpreadsheetDocument> sheets(doc, uno::UNO_QUERY_THROW);
    const uno::Reference<css::container::XIndexAccess> list(sheets->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<css::container::XNamed>(list->getByIndex(0), uno::UNO_QUERY_THROW)->setName(OUString("First"));
    // Position 1 puts the new sheet directly behind "First", which is at position 0.
    sheets->getSheets()->insertNewByName(OUString("Second"), 1);
    fill(sheets);
    const css::beans::PropertyValue filter(OUString("FilterName"), 0, uno::Any(OUString::createFromAscii(filterName)),
                                           css::beans::PropertyState_DIRECT_VALUE);
    // With an empty filter name the sequence has length 0, so no FilterName is passed at all. The
    // pointer is dereferenced for this check and must not be null.
    uno::Reference<css::frame::XStorable>(doc, uno::UNO_QUERY_THROW)
        ->storeToURL(ToOUString(TLiveOpenCalcExport::FileUrl(fileName)),
                     uno::Sequence<css::beans::PropertyValue>(&filter, *filterName ? 1 : 0));
    uno::Reference<css::util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
}

// Only the program's own Exception type is caught. One with an empty message would look like
// success.
std::string exportMessage(TLiveOpenCalcExport &w)
{
    try {
        w.Execute();
    } catch (const Exception &e) {
        return e.message().toStdString();
    }
    return {};
}

// True says that an office answered, not that it has already ended; officeEnds() does the waiting.
// An exception from terminate() is ignored because the connection can break as the office goes
// down.
bool terminateOfficeOn(const QString &pipe)
{
    std::unique_ptr<TCalcOffice> office = tryConnect(pipe);
    if (!office)
        return false;
    try {
        office->Desktop()->terminate();
    } catch (const uno::Exception &) {
    }
    return true;
}

bool officeEnds(const QString &pipe)
{
    const QDeadlineTimer deadline(20000);
    // Polls five times a second. After the deadline the office is still asked to end, but the
    // result stays false so that the caller's check fails.
    while (QFileInfo::exists(TCalcOffice::PipeSocketPath(pipe))) {
        if (deadline.hasExpired()) {
            terminateOfficeOn(pipe);
            return false;
        }
        QThread::msleep(200);
    }
    return true;
}

LoadedDocument::LoadedDocument(const QString &fileName)
{
    const css::beans::PropertyValue hidden(OUString("Hidden"), 0, uno::Any(true), css::beans::PropertyState_DIRECT_VALUE);
    const uno::Sequence<css::beans::PropertyValue> args(&hidden, 1);
    const uno::Reference<css::lang::XComponent> component = TestOffice::instance().bridge().Desktop()->loadComponentFromURL(
        ToOUString(TLiveOpenCalcExport::FileUrl(fileName)), OUString("_blank"), 0, args);
    // A file that does not load as a spreadsheet throws here, so a finished object has a usable
    // document.
    FDocument.set(component, uno::UNO_QUERY_THROW);
}

LoadedDocument::~LoadedDocument()
{
    // Exceptions are swallowed because one leaving a destructor would end the program.
    try {
        uno::Reference<css::util::XCloseable>(FDocument, uno::UNO_QUERY_THROW)->close(true);
    } catch (const uno::Exception &) {
    }
}

QStringList LoadedDocument::sheetNames() const
{
    QStringList names;
    // The sheets are read by position, which gives the names in tab order.
    const uno::Reference<css::container::XIndexAccess> sheets(FDocument->getSheets(), uno::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
        names << FromOUString(
            uno::Reference<css::container::XNamed>(sheets->getByIndex(i), uno::UNO_QUERY_THROW)->getName());
    return names;
}

// An unknown name throws instead of giving a null reference.
uno::Reference<css::sheet::XSpreadsheet> LoadedDocument::sheet(const QString &name) const
{
    return uno::Reference<css::sheet::XSpreadsheet>(FDocument->getSheets()->getByName(ToOUString(name)),
                                                    uno::UNO_QUERY_THROW);
}

// The key belongs to this document's own number formats, so compare it with cellFormat() of a cell
// in the same document.
int LoadedDocument::standardDateTimeFormat() const
{
    const uno::Reference<css::util::XNumberFormatsSupplier> formats(FDocument, uno::UNO_QUERY_THROW);
    return uno::Reference<css::util::XNumberFormatTypes>(formats->getNumberFormats(), uno::UNO_QUERY_THROW)
        ->getStandardFormat(css::util::NumberFormat::DATETIME, css::lang::Locale());
}

// Column comes before row and both count from zero: (1, 0) is B1. Fifteen significant digits hide
// binary rounding, so 0.1 + 0.2 gives "n:0.3". A formula cell takes the default branch and gives
// its displayed text.
std::string cellText(const uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row)
{
    const uno::Reference<css::table::XCell> cell = sheet->getCellByPosition(col, row);
    switch (cell->getType()) {
    case css::table::CellContentType_EMPTY: return "";
    case css::table::CellContentType_VALUE: return "n:" + QString::number(cell->getValue(), 'g', 15).toStdString();
    default:
        return "t:"
            + FromOUString(uno::Reference<css::text::XTextRange>(cell, uno::UNO_QUERY_THROW)->getString()).toStdString();
    }
}

// Text and empty cells give 0 here; cellText() tells them apart from a real zero.
double cellValue(const uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row)
{
    return sheet->getCellByPosition(col, row)->getValue();
}

int cellFormat(const uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row)
{
    // Stays -1 when the property does not hold a number that fits.
    sal_Int32 format = -1;
    uno::Reference<css::beans::XPropertySet>(sheet->getCellByPosition(col, row), uno::UNO_QUERY_THROW)
            ->getPropertyValue(OUString("NumberFormat"))
        >>= format;
    return format;
}

int columnWidth(const uno::Reference<css::sheet::XSpreadsheet> &sheet, int col)
{
    // A column is reached through a range, so a single cell of it is taken and its only column is
    // asked. The width is in hundredths of a millimetre: 2540 is one inch.
    const uno::Reference<css::table::XColumnRowRange> range(sheet->getCellRangeByPosition(col, 0, col, 0),
                                                           uno::UNO_QUERY_THROW);
    sal_Int32 width = -1;
    uno::Reference<css::beans::XPropertySet>(range->getColumns()->getByIndex(0), uno::UNO_QUERY_THROW)
            ->getPropertyValue(OUString("Width"))
        >>= width;
    return width;
}

} // namespace CalcTest
