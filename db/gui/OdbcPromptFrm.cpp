/*
 * Builds a dialog in which picking a list entry writes a connection string template into an edit
 * field. Data sources are listed first and drivers after them, and the row number is the sole link
 * between an entry and its record. The row-change handler hands that number to ProposalFor, which
 * splits it back into one of the two lists, so the filling order and that arithmetic must change
 * together.
 */
#include "db/gui/OdbcPromptFrm.h"

#include "db/gui/LoginHelp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOdbcPromptForm::TOdbcPromptForm(const QList<TOdbcSource> &ADataSources, const QList<TOdbcSource> &ADrivers,
                                 const QString &AConnString, QWidget *AOwner)
    : QDialog(AOwner)
    , FDataSources(ADataSources)
    , FDrivers(ADrivers)
{
    setObjectName(QStringLiteral("OdbcPromptForm"));
    setWindowTitle(QStringLiteral("ODBC Data Source"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    for (const TOdbcSource &source : FDataSources) {
        // Both texts go into one arg call, so a "%2" inside a source name is not taken for a
        // placeholder.
        auto *item = new QListWidgetItem(QStringLiteral("Data source: %1 (%2)").arg(source.Name, source.Description));
        SourceList->addItem(item);
    }
    for (const TOdbcSource &driver : FDrivers)
        SourceList->addItem(QStringLiteral("Driver: %1").arg(driver.Name));
    auto *listLabel = new QLabel(QStringLiteral("&Data sources and drivers:"), this);
    listLabel->setBuddy(SourceList);

    ConnStringEdit = new QLineEdit(AConnString, this);
    ConnStringEdit->setObjectName(QStringLiteral("ConnStringEdit"));
    auto *stringLabel = new QLabel(QStringLiteral("&Connection string:"), this);
    stringLabel->setBuddy(ConnStringEdit);

    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this);
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;
    // A new current row replaces the whole text, including what the user has typed; row -1,
    // meaning no current row, leaves it alone.
    connect(SourceList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ConnStringEdit->setText(ProposalFor(row));
    });
    // The first click has already made the row current and proposed its string, so the double
    // click just moves on to editing it.
    connect(SourceList, &QListWidget::itemDoubleClicked, this, [this] { ConnStringEdit->setFocus(); });

    QHBoxLayout *buttons = dialogButtons.Row;
    auto *main = new QVBoxLayout(this);
    main->addWidget(listLabel);
    main->addWidget(SourceList, 1);
    main->addWidget(stringLabel);
    main->addWidget(ConnStringEdit);
    main->addLayout(buttons);
    resize(480, 360);
}

QString TOdbcPromptForm::ProposalFor(int ARow) const
{
    if (ARow < 0)
        return QString();
    if (ARow < FDataSources.size())
        return QStringLiteral("DSN=%1;UID=;PWD=").arg(FDataSources.at(ARow).Name);
    // With 2 data sources and 3 drivers, row 3 is driver 1, while row 5 gives 3, which is past the
    // end and yields an empty string.
    const int driver = ARow - int(FDataSources.size());
    if (driver >= FDrivers.size())
        return QString();
    // Braces keep a driver name with blanks or ";" whole.
    return QStringLiteral("DRIVER={%1};SERVER=;PORT=;DATABASE=;UID=;PWD=").arg(FDrivers.at(driver).Name);
}
