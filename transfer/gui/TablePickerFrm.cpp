/*
 * Runs a modal dialog that turns a choice of schema and table into one name for the caller.
 * PickTable drives it: it builds the form, fills the table list once, runs the dialog and sets the
 * caller's string only on success. Later choices in the schema combo refill the list through
 * ShowSelectedSchema. The form keeps only a reference to the connection, which must outlive it.
 */
#include "transfer/gui/TablePickerFrm.h"

#include "db/SchemaLists.h"
#include "db/ZConnMngr.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TTablePickerForm::TTablePickerForm(TZConnManager &conn, QWidget *parent)
    : QDialog(parent)
    , FConn(conn)
{
    setObjectName(QStringLiteral("TablePickerForm"));
    setWindowTitle(QStringLiteral("Table Picker"));
    setMinimumSize(200, 120);
    resize(320, 360);

    SchemaCombo = new QComboBox(this);
    SchemaCombo->setObjectName(QStringLiteral("SchemaCombo"));
    SchemaCombo->setEditable(true);
    SchemaCombo->setInsertPolicy(QComboBox::NoInsert);
    TableList = new QListWidget(this);
    TableList->setObjectName(QStringLiteral("TableList"));
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Schema / Catalog"), this));
    layout->addWidget(SchemaCombo);
    layout->addWidget(new QLabel(QStringLiteral("Table"), this));
    layout->addWidget(TableList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Adding items to an empty combo selects the first one, so the index goes back to -1 and the
    // text is cleared; ShowSelectedSchema then uses the session's schema. The change signal is
    // connected further down, so none of this queries tables.
    SchemaCombo->addItems(FConn.GetSchemaList());
    SchemaCombo->setCurrentIndex(-1);
    SchemaCombo->setEditText(QString());

    // The user comes for a table: typing its first letters finds it in the
    // list, the arrow keys move in it.
    TableList->setFocus();

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TableList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(SchemaCombo, &QComboBox::currentIndexChanged, this, [this] { ShowSelectedSchema(); });
}

void TTablePickerForm::ShowSelectedSchema()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor also when the dictionary query throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QString schema = FConn.Schema();
    if (SchemaCombo->currentIndex() >= 0)
        schema = SchemaCombo->currentText();
    TableList->clear();
    const std::unique_ptr<TZTableDictionary> tables = FConn.GetZTableDictionary(FConn.Catalog(), schema);
    for (int i = 0; i < tables->Count(); ++i)
        TableList->addItem(tables->At(i).Name());
}

QString TTablePickerForm::PickedName() const
{
    // A list can have a current row that is not selected, so both are checked. With HR in the
    // combo the result is "HR." plus the quoted table name.
    const QListWidgetItem *item = TableList->currentItem();
    if (!item || !item->isSelected())
        return QString();
    const QString schema = SchemaCombo->currentText();
    return (schema.isEmpty() ? QString() : schema + QLatin1Char('.'))
        + FConn.IdentQuote(item->text(), ikOther, ccUnchanged);
}

bool PickTable(TZConnManager &conn, QWidget *parent, QString &name)
{
    TTablePickerForm picker(conn, parent);
    // Filling before exec lets a server error leave here before the dialog appears, with `name`
    // untouched.
    picker.ShowSelectedSchema();
    if (picker.exec() != QDialog::Accepted)
        return false;
    const QString picked = picker.PickedName();
    if (picked.isEmpty())
        return false;
    name = picked;
    return true;
}
