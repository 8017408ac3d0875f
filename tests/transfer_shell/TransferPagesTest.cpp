// The transfer pages of the import/export window on a SQLite session: the
// whole road of an import through the page and the mapping dialog, the export
// of the same table, the start checks, stored page settings, and bad input
// that must end with a clear message and an idle window.
#include "tests/transfer_shell/TransferPagesFixture.h"

#include "core/io/EncodingMngr.h"
#include "grid/DataGrid.h"
#include "grid/DateFormatFrm.h"
#include "transfer/TranvexOptions.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using namespace Tranvex;

namespace {

TEST_F(TransferPages, ImportThroughThePageThenExportTheTable)
{
    exec(QStringLiteral("create table people (id integer, name text, born date)"));
    const QString csv = writeFile(QStringLiteral("people.csv"),
                                  "name,id,born,note\r\n\"Smith, John\",1,29.02.2024,x\r\nAnn,2,31.12.2023,y\r\n");
    TMainForm form;
    TImportPageFrame &page = *form.ImportFrame();
    page.ImportFilename->setText(csv);
    page.IgnoreFirstLine->setChecked(true);
    page.ImportTableName->setText(QStringLiteral("people"));
    form.PageControl()->setCurrentWidget(form.ImportPage());
    QList<int> progress;
    QObject::connect(page.ProgressBar, &QProgressBar::valueChanged, [&](int v) { progress.append(v); });

    // The mapping: names found by header, "note" has no column, and the
    // date column gets a format through the format dialog.
    QStringList proposed;
    OLTest::WhenModal([&](QWidget *w) {
        auto *map = qobject_cast<TColMapForm *>(w);
        ASSERT_NE(map, nullptr);
        proposed = rowsOf(map->GridStrings());
        map->MapGrid->SetCol(4);
        map->MapGrid->SetRow(3);
        OLTest::WhenModal([](QWidget *f) {
            auto *formats = qobject_cast<TDateFormatForm *>(f);
            ASSERT_NE(formats, nullptr);
            formats->DateFormatCB()->setEditText(QStringLiteral("dd.mm.yyyy"));
            formats->accept();
        });
        map->EditFormat();
        map->accept();
    });
    form.StartImport();
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("File Col 1(name)|Smith, John|name|"),
                                     QStringLiteral("File Col 2(id)|1|id|"),
                                     QStringLiteral("File Col 3(born)|29.02.2024|born|"),
                                     QStringLiteral("File Col 4(note)|x||")}));
    ASSERT_TRUE(form.Running);
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->Options().FColumnNameList,
              (QStringList{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("born"),
                           QStringLiteral("-IGNORE-")}));
    EXPECT_EQ(form.Task()->Options().FColumnFormatList.value(2), QStringLiteral("dd.mm.yyyy"));
    EXPECT_FALSE(page.ImportFilename->isEnabled());
    EXPECT_FALSE(page.StartImportButton->isEnabled());
    EXPECT_FALSE(page.ImportStatus->isEnabled());
    EXPECT_TRUE(page.CancelImportButton->isEnabled());
    form.PageControl()->setCurrentWidget(form.OptionsPage());
    EXPECT_EQ(form.PageControl()->currentWidget(), form.ImportPage());

    waitIdle(form);
    EXPECT_TRUE(page.ImportFilename->isEnabled());
    EXPECT_TRUE(page.StartImportButton->isEnabled());
    EXPECT_FALSE(page.CancelImportButton->isEnabled());
    EXPECT_EQ(progress.value(progress.size() - 1), 100);
    const QString status = page.ImportStatus->toPlainText();
    EXPECT_TRUE(status.contains(QStringLiteral("Importing Records into table people from file ") + csv))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Records Read: 2"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Records Commited: 2"))) << status.toStdString();
    EXPECT_EQ(query(QStringLiteral("select id, name, born from people order by id")),
              (QStringList{QStringLiteral("1|Smith, John|2024-02-29"), QStringLiteral("2|Ann|2023-12-31")}));
    EXPECT_EQ(form.ColumnFormatCache.value(QStringLiteral("born")), QStringLiteral("dd.mm.yyyy"));

    // A second mapping of the same column proposes the format again.
    form.PageControl()->setCurrentWidget(form.ImportPage());
    QString proposedFormat;
    OLTest::WhenModal([&](QWidget *w) {
        auto *map = qobject_cast<TColMapForm *>(w);
        ASSERT_NE(map, nullptr);
        proposedFormat = map->GridStrings().GetCell(3, 2);
        map->reject();
    });
    form.StartImport();
    EXPECT_EQ(proposedFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_FALSE(form.Running);

    // The table goes back out to a file, its query built from the name.
    form.PageControl()->setCurrentWidget(form.ExportPage());
    TExportPageFrame &out = *form.ExportFrame();
    out.ExportTableName->setText(QStringLiteral("people"));
    form.BuildExportQueryFromTable();
    EXPECT_EQ(out.Script->toPlainText(), QStringLiteral("SELECT \n    id,\n    name,\n    born\nFROM people"));
    out.Script->setPlainText(out.Script->toPlainText() + QStringLiteral("\norder by id"));
    const QString target = FDir + QStringLiteral("/people-out.csv");
    out.ExportFilename->setText(target);
    out.ExpColumnHeadersCheckBox->setChecked(true);
    form.StartExport();
    EXPECT_TRUE(form.Running);
    EXPECT_FALSE(out.StartExportButton->isEnabled());
    EXPECT_EQ(out.ActivityIndicator->maximum(), 0);
    waitIdle(form);
    EXPECT_EQ(out.ActivityIndicator->maximum(), 1);
    EXPECT_EQ(readFile(target), QByteArray("id,name,born\r\n1,\"Smith, John\",2024-02-29\r\n2,Ann,2023-12-31\r\n"));
    EXPECT_TRUE(out.ExportStatus->toPlainText().contains(QStringLiteral("Wrote: 2 Records")))
        << out.ExportStatus->toPlainText().toStdString();
}

} // namespace
