#include "grid/FormatNumberFrm.h"

#include "core/gui/DialogPlacement.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

const char *const UseInFutureHint =
    "Check to define a column format and use it for any future columns with the same name and type.";

TFormatNumberForm::TFormatNumberForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormatNumberForm"));
    setWindowTitle(QStringLiteral("Number format"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FDecimalPlaces = new QSpinBox(this);
    FDecimalPlaces->setRange(0, 100);
    auto *placesLabel = new QLabel(QStringLiteral("Decimal Places:"), this);
    placesLabel->setBuddy(FDecimalPlaces);
    FThousandSeparator = new QCheckBox(QStringLiteral("Display Thousand Separator"), this);
    FCurrencySymbol = new QCheckBox(QStringLiteral("Display Currency Symbol"), this);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    FPersistent = new QCheckBox(QStringLiteral("Use for future columns with this name"), this);
    FPersistent->setObjectName(QStringLiteral("PersistentCheckbox"));
    FPersistent->setToolTip(QString::fromLatin1(UseInFutureHint));

    FOkButton = new QPushButton(QStringLiteral("OK"), this);
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    FOkButton->setDefault(true);
    FCancelButton->setAutoDefault(false);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *places = new QHBoxLayout;
    places->addWidget(placesLabel);
    places->addWidget(FDecimalPlaces);
    places->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto *main = new QVBoxLayout(this);
    main->addLayout(places);
    main->addWidget(FThousandSeparator);
    main->addWidget(FCurrencySymbol);
    main->addWidget(line);
    main->addWidget(FPersistent);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormatNumberForm::SetCurrentFormat(const TColumnFormatNumeric &format)
{
    FDecimalPlaces->setValue(format.DecimalPlaces);
    FThousandSeparator->setChecked(format.ThousandSeparator);
    FCurrencySymbol->setChecked(format.CurrencySymbol);
}

void TFormatNumberForm::GetCurrentFormat(TColumnFormatNumeric &format) const
{
    // A number still being typed counts as it reads.
    FDecimalPlaces->interpretText();
    format.DecimalPlaces = FDecimalPlaces->value();
    format.ThousandSeparator = FThousandSeparator->isChecked();
    format.CurrencySymbol = FCurrencySymbol->isChecked();
}

TColumnFormatNumeric TFormatNumberForm::GetFormatObject() const
{
    TColumnFormatNumeric format;
    GetCurrentFormat(format);
    return format;
}

void TFormatNumberForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterFormOnForm(this, parentWidget(), true);
}
