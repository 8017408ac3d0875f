#pragma once

#include "grid/ColumnFormatNumeric.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

// The "Number format" dialog: decimal places, thousand separator, currency
// symbol and the use-for-future-columns check. The caller loads a format,
// shows the form modally and reads the format back on OK. UI thread only.
class TFormatNumberForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFormatNumberForm(QWidget *owner = nullptr);

    void SetCurrentFormat(const TColumnFormatNumeric &format);
    void GetCurrentFormat(TColumnFormatNumeric &format) const;
    // A format read from the controls.
    TColumnFormatNumeric GetFormatObject() const;

    QSpinBox *DecimalPlacesEdit() const { return FDecimalPlaces; }
    QCheckBox *ThousandSeparatorCheckBox() const { return FThousandSeparator; }
    QCheckBox *CurrencySymbolCheckBox() const { return FCurrencySymbol; }
    QCheckBox *PersistentCheckbox() const { return FPersistent; }
    QPushButton *OkButton() const { return FOkButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSpinBox *FDecimalPlaces;
    QCheckBox *FThousandSeparator;
    QCheckBox *FCurrencySymbol;
    QCheckBox *FPersistent;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
};

// The hint of the use-for-future-columns check boxes of the format dialogs.
extern const char *const UseInFutureHint;
