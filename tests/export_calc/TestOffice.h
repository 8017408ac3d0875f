#pragma once

#include "export/calc/CalcOffice.h"
#include "export/calc/LiveOpenCalcExport.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace CalcTest {

// One headless office for the whole test program, on a private pipe and a
// private profile folder, started on first use. It is stopped by the test
// environment's tear-down (also after failures) and, should the test program
// die, by the kernel: the office is started with a parent-death signal.
class TestOffice
{
public:
    static TestOffice &instance();
    // Stops the office when it was started; waits for its end.
    static void stopInstance();

    const QString &pipeName() const { return FPipe; }
    // A bridge to the office, for reading documents back.
    TCalcOffice &bridge();

private:
    TestOffice();
    ~TestOffice();
    void stop();

    QString FPipe;
    QProcess FProcess;
    std::unique_ptr<TCalcOffice> FBridge;
};

// Sets a writer to the test office's pipe, never starting an office of its
// own, with its document hidden and closed after saving (a headless office
// of this version aborts when it is asked to show a document), on `grid`.
void attach(TLiveOpenCalcExport &w, IOLGridInterface *grid);

// Saves a new document of two sheets, "First" (shown first) and "Second",
// after `fill` has worked on it, with the office's filter `filterName` (empty:
// its own format).
void writeTwoSheetTemplate(const QString &fileName, const char *filterName,
                           const std::function<void(const css::uno::Reference<css::sheet::XSpreadsheetDocument> &)> &fill);

// The message of a failed export; empty when it worked.
std::string exportMessage(TLiveOpenCalcExport &w);

// Tries to end an office answering on `pipe` (one a test made the writer
// start); true when one answered.
bool terminateOfficeOn(const QString &pipe);

// Waits up to 20 s for the office on `pipe` to end (its pipe socket to go);
// true when it ended. One still there is ended with terminateOfficeOn.
bool officeEnds(const QString &pipe);

// A document of the test office, loaded hidden; closed when this ends.
class LoadedDocument
{
public:
    explicit LoadedDocument(const QString &fileName);
    ~LoadedDocument();
    LoadedDocument(const LoadedDocument &) = delete;
    LoadedDocument &operator=(const LoadedDocument &) = delete;

    css::uno::Reference<css::sheet::XSpreadsheetDocument> document() const { return FDocument; }
    QStringList sheetNames() const;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet(const QString &name) const;
    // The office's standard date-time format of this document.
    int standardDateTimeFormat() const;

private:
    css::uno::Reference<css::sheet::XSpreadsheetDocument> FDocument;
};

// What a cell holds, for comparisons: "" for an empty cell, "n:<value>" for a
// number, "t:<text>" for a text.
std::string cellText(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row);
double cellValue(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row);
int cellFormat(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet, int col, int row);
int columnWidth(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet, int col);

} // namespace CalcTest
