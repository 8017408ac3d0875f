#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line input dialog ("Input", 339 x 105): a prompt above an edit,
// OK and Cancel. It is centred on the form given to OzInputQuery and widens
// (up to half the work area) for a long prompt.
class TInputForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInputForm(QWidget *parent = nullptr);

    // Shows the dialog modally over `centerOn` (null: the main form): true
    // and `value` replaced by the edit's text on OK, false and `value`
    // unchanged otherwise. `masked` hides the typed text (password echo);
    // `maxLength` > 0 limits its length.
    static bool OzInputQuery(const QString &caption, const QString &prompt, QString &value,
                             QWidget *centerOn, bool masked = false, int maxLength = 0);

    QLabel *InputLabel;
    QLineEdit *InputEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *FCenterOn = nullptr;
};
