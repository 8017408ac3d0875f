#pragma once

#include "db/OdbcPrompt.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QListWidget;
class QPushButton;

// "ODBC Data Source": the driver manager's data sources and drivers in one
// list and the connection string to connect with. Choosing an entry proposes
// a string for it ("DSN=name;UID=;PWD=" for a data source,
// "DRIVER={name};SERVER=;PORT=;DATABASE=;UID=;PWD=" for a driver) that the
// user completes; the caller reads ConnStringEdit on OK. The password typed
// here goes to the driver manager only; the database field drops it. UI
// thread only.
class TOdbcPromptForm : public QDialog
{
    Q_OBJECT
public:
    TOdbcPromptForm(const QList<TOdbcSource> &ADataSources, const QList<TOdbcSource> &ADrivers,
                    const QString &AConnString, QWidget *AOwner = nullptr);

    // The string proposed for list row ARow (data sources first).
    QString ProposalFor(int ARow) const;

    QListWidget *SourceList;
    QLineEdit *ConnStringEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

private:
    QList<TOdbcSource> FDataSources;
    QList<TOdbcSource> FDrivers;
};
