#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class TZConnManager;

// The "Table Picker": an editable "Schema / Catalog" combo with the session's
// schema names and a "Table" list with the tables, views and sequences of
// the chosen schema (the session's current one until a schema is chosen).
// It opens with the focus in the table list; a double click on the list
// confirms. The lists are read from the session on the UI thread, with the
// hourglass cursor; server errors reach the caller. UI thread only.
class TTablePickerForm : public QDialog
{
    Q_OBJECT

public:
    TTablePickerForm(TZConnManager &conn, QWidget *parent = nullptr);

    // Fills the table list for the schema the combo selects.
    void ShowSelectedSchema();
    // The name the picker gives after OK with a table selected: the combo's
    // text and "." (when the text is not empty) followed by the table name
    // quoted by the session's rules where needed; the schema is not quoted.
    // Empty when no table is selected.
    QString PickedName() const;

    QComboBox *SchemaCombo;
    QListWidget *TableList;
    QPushButton *OkButton;
    QPushButton *CancelButton;

private:
    TZConnManager &FConn;
};

// Runs the picker above `parent`: true and `name` set to PickedName() when
// the user confirms with a table selected; false and `name` unchanged
// otherwise.
bool PickTable(TZConnManager &conn, QWidget *parent, QString &name);
