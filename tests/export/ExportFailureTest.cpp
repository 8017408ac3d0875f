// A failed export never replaces the file that was there: the grid failing
// half way, a character the encoding cannot hold and a full disk all end with
// the caller's exception and the old file as it was.

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "export/DelimExport.h"
#include "export/HTMLExport.h"
#include "export/InsertStmtExport.h"
#include "export/NativeExcelExport.h"
#include "export/XMLExport.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/support/ScopedFileSizeLimit.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace ExportTest;

namespace {

enum Kind { Csv, Html, Xml, Insert };
const Kind kAllKinds[] = {Csv, Html, Xml, Insert};

const char *kindName(Kind kind)
{
    switch (kind) {
    case Csv: return "CSV";
    case Html: return "HTML";
    case Xml: return "XML";
    case Insert: return "INSERT";
    }
    return "?";
}

void runWriter(Kind kind, FakeGrid &grid, const QString &file, const TEncoding *encoding)
{
    switch (kind) {
    case Csv: {
        TCSVExport w;
        w.Encoding = encoding;
        w.SetGrid(&grid);
        w.Execute(file);
        break;
    }
    case Html: {
        THTMLExport w;
        w.Encoding = encoding;
        w.SetGrid(&grid);
        w.Execute(file);
        break;
    }
    case Xml: {
        TXMLExport w;
        w.Encoding = encoding;
        w.SetGrid(&grid);
        w.Execute(file, QStringLiteral("DATA"));
        break;
    }
    case Insert: {
        TInsertStmtExport w;
        w.Encoding = encoding;
        w.SetGrid(&grid);
        w.Execute(file, QStringLiteral("t"));
        break;
    }
    }
}

// Runs one export over an existing target and returns the message it raised
// (empty when it raised none), checking that the target kept its bytes and
// that no new file was left beside it.
QString failedExport(Kind kind, FakeGrid &grid, const TEncoding *encoding)
{
    const QString dir = OLTest::makeTempDir();
    const QString file = dir + QStringLiteral("/target.out");
    const QByteArray before = "the user's good file\r\n";
    writeFile(file, before);
    QString message;
    try {
        runWriter(kind, grid, file, encoding);
    } catch (const Exception &e) {
        message = e.message();
    }
    EXPECT_EQ(fileBytes(file), before) << kindName(kind);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"target.out"}) << kindName(kind);
    return message;
}

FakeGrid textGrid(int rows)
{
    FakeGrid grid({{"ID"}, {"Name"}, {"Note"}}, {});
    for (int r = 1; r <= rows; ++r)
        grid.Rows.append({r, QStringLiteral("name %1").arg(r), QStringLiteral("note")});
    return grid;
}

} // namespace

TEST(ExportFailure, GridFailingAtRowThree)
{
    for (const Kind kind : kAllKinds) {
        FakeGrid grid = textGrid(5);
        grid.FailAtRow = 3;
        EXPECT_EQ(failedExport(kind, grid, TEncoding::UTF8()), "The connection was lost while row 3 was fetched.")
            << kindName(kind);
    }
}

TEST(ExportFailure, CharacterAnsiCannotHold)
{
    struct Case
    {
        Kind kind;
        int row;
        int col;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {Csv, 2, 3, "\u03a9 ohm",
         "Row 2, column 3: the character \"\u03a9\" (U+03A9) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Csv, 0, 2, "Name \u2713",
         "Row 0, column 2: the character \"\u2713\" (U+2713) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Html, 4, 1, "x \U0001F600",
         "Row 4, column 1: the character \"\U0001F600\" (U+1F600) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Html, 0, 3, "\u4e2d",
         "Row 0, column 3: the character \"\u4e2d\" (U+4E2D) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Xml, 5, 2, "ok \u0100",
         "Row 5, column 2: the character \"\u0100\" (U+0100) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Xml, 0, 1, "\u0100D",
         "Row 0, column 1: the character \"\u0100\" (U+0100) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Insert, 3, 2, "\u0141\u00f3d\u017a",
         "Row 3, column 2: the character \"\u0141\" (U+0141) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
        {Insert, 0, 3, "\u2116",
         "Row 0, column 3: the character \"\u2116\" (U+2116) cannot be written in ANSI (Windows-1252). "
         "Choose a Unicode encoding."},
    };
    for (const Case &c : cases) {
        FakeGrid grid = textGrid(5);
        // Windows-1252 holds these, so they must come through untouched.
        grid.Rows[0][2] = QStringLiteral("\u20ac \u201c\u00e9\u201d");
        if (c.row == 0)
            grid.Columns[c.col - 1].Heading = c.text;
        else
            grid.Rows[c.row - 1][c.col - 1] = c.text;
        EXPECT_EQ(failedExport(c.kind, grid, TEncoding::ANSI()), c.message) << kindName(c.kind) << " " << c.row;
    }
}

TEST(ExportFailure, FullDisk)
{
    for (const Kind kind : kAllKinds) {
        FakeGrid grid({{"ID"}, {"Text"}}, {});
        grid.Cell = [](int col, int row) { return col == 1 ? QVariant(row) : QVariant(QString(40, u'x')); };
        grid.RowCount = 20000;
        QString message;
        {
            const OLTest::ScopedFileSizeLimit limit(100000);
            message = failedExport(kind, grid, TEncoding::UTF8());
        }
        // The system's own reason, also when the disk took part of a write.
        EXPECT_TRUE(message.startsWith("Cannot write file")) << kindName(kind) << ": " << message.toStdString();
        EXPECT_TRUE(message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << kindName(kind) << ": " << message.toStdString();
        EXPECT_LT(grid.CellReads, 2 * 20000) << kindName(kind) << ": the export stops at the failing write";
    }
}

TEST(ExportFailure, TargetThatCannotBeCreated)
{
    for (const Kind kind : kAllKinds) {
        FakeGrid grid = textGrid(2);
        const QString file = OLTest::makeTempDir() + QStringLiteral("/no such folder/out.txt");
        try {
            runWriter(kind, grid, file, TEncoding::UTF8());
            ADD_FAILURE() << kindName(kind) << ": no error";
        } catch (const EFCreateError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
        EXPECT_EQ(grid.CellReads, 0);
    }
}

// The written file ends with every row, and only a complete file takes the
// target's name.
TEST(ExportFailure, SuccessReplacesTheOldFile)
{
    for (const Kind kind : kAllKinds) {
        const QString file = OLTest::makeTempDir() + QStringLiteral("/target.out");
        writeFile(file, QByteArray(100000, 'o'));
        FakeGrid grid = textGrid(3);
        runWriter(kind, grid, file, TEncoding::UTF8NoBOM());
        const QByteArray bytes = fileBytes(file);
        EXPECT_FALSE(bytes.contains('o' + QByteArray(10, 'o'))) << kindName(kind);
        EXPECT_TRUE(bytes.contains("name 3")) << kindName(kind);
    }
}

// A target the user may not write is refused before anything is written, by
// the text exports and the workbook writer alike, and stays as it was
// (replacing it by renaming would need only the right to change its folder).
TEST(ExportFailure, ReadOnlyTargetIsRefused)
{
    FakeGrid grid = textGrid(2);
    const auto refused = [](const QString &file, const std::string &writer, const std::function<void()> &run) {
        try {
            run();
            ADD_FAILURE() << writer << ": no error";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot create file \"%1\". Existing file %1 is not writable")
                                       .arg(file))
                << writer;
        }
    };
    for (const Kind kind : kAllKinds) {
        const ReadOnlyTarget target(QStringLiteral("target.out"));
        refused(target.File, kindName(kind), [&] { runWriter(kind, grid, target.File, TEncoding::UTF8()); });
        target.expectKept(kindName(kind));
    }
    for (const char *name : {"book.xlsx", "book.xls"}) {
        // An .xls target is written as the .xlsx beside it.
        const ReadOnlyTarget target(QStringLiteral("book.xlsx"));
        refused(target.File, name, [&] {
            TNativeExcelExport w;
            w.SetGrid(&grid);
            w.SaveToFilename = QFileInfo(target.File).path() + u'/' + QString::fromLatin1(name);
            w.NoSaveOverwriteWarning = true;
            w.Execute();
        });
        target.expectKept(name);
    }
    EXPECT_EQ(grid.CellReads, 0);
}
