#include "grid/FindInGridFrm.h"

#include "core/gui/DialogPlacement.h"
#include "grid/ComboHistory.h"
#include "grid/GridKeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindInGridForm::TFindInGridForm(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FindInGridForm"));
    setWindowTitle(QStringLiteral("Find in Results"));

    auto *findLabel = new QLabel(QStringLiteral("Fi&nd:"), this);
    FFindTextComboBox = new QComboBox(this);
    FFindTextComboBox->setObjectName(QStringLiteral("FindTextComboBox"));
    FFindTextComboBox->setEditable(true);
    FFindTextComboBox->setInsertPolicy(QComboBox::NoInsert);
    FFindTextComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    findLabel->setBuddy(FFindTextComboBox);
    FFindTextComboBox->installEventFilter(this);
    FFindTextComboBox->lineEdit()->installEventFilter(this);

    auto *searchBox = new QGroupBox(QStringLiteral("&Search"), this);
    auto *searchLayout = new QVBoxLayout(searchBox);
    FSearchGroup = new QButtonGroup(this);
    const QString methods[] = {QStringLiteral("Current Column Only"), QStringLiteral("By Columns"),
                               QStringLiteral("By Rows")};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(methods[i], searchBox);
        FSearchGroup->addButton(radio, i);
        searchLayout->addWidget(radio);
    }
    FSearchGroup->button(figSearchByColumns)->setChecked(true);

    auto *optionsBox = new QGroupBox(QStringLiteral("&Options"), this);
    auto *optionsLayout = new QVBoxLayout(optionsBox);
    FMatchCaseCheckBox = new QCheckBox(QStringLiteral("Match &case"), optionsBox);
    FMatchWholeCellCheckBox = new QCheckBox(QStringLiteral("Match entire cell &only"), optionsBox);
    optionsLayout->addWidget(FMatchCaseCheckBox);
    optionsLayout->addWidget(FMatchWholeCellCheckBox);
    optionsLayout->addStretch();

    FFindFirstButton = new QPushButton(QStringLiteral("F&ind First"), this);
    FFindNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
    FCloseButton = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *b : {FFindFirstButton, FCloseButton})
        b->setAutoDefault(false);
    FFindNextButton->setDefault(true);
    connect(FFindFirstButton, &QPushButton::clicked, this, &TFindInGridForm::FindFirst);
    connect(FFindNextButton, &QPushButton::clicked, this, &TFindInGridForm::FindNext);
    connect(FCloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(FFindTextComboBox);
    auto *groups = new QHBoxLayout;
    groups->addWidget(searchBox);
    groups->addWidget(optionsBox);
    auto *left = new QVBoxLayout;
    left->addLayout(findRow);
    left->addLayout(groups);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FFindFirstButton);
    buttons->addWidget(FFindNextButton);
    buttons->addWidget(FCloseButton);
    buttons->addStretch();
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    resize(465, 155);
    CenterFormOnForm(this, nullptr, true);
}

QRadioButton *TFindInGridForm::SearchMethodButton(TFindInGridSearchMethod method) const
{
    return qobject_cast<QRadioButton *>(FSearchGroup->button(method));
}

void TFindInGridForm::readOptions()
{
    FTextToFind = FFindTextComboBox->currentText();
    AddToComboHistory(FFindTextComboBox, FTextToFind, MaxHistory);
    FMatchCase = FMatchCaseCheckBox->isChecked();
    FMatchWholeCellOnly = FMatchWholeCellCheckBox->isChecked();
    const int method = FSearchGroup->checkedId();
    FSearchMethod = method < 0 ? figSearchByColumns : TFindInGridSearchMethod(method);
}

void TFindInGridForm::search(bool fromTop)
{
    readOptions();
    FStartFromTop = fromTop;
    if (FFindNextHandler)
        FFindNextHandler(this);
}

void TFindInGridForm::FindFirst()
{
    search(true);
}

void TFindInGridForm::FindNext()
{
    search(false);
}

void TFindInGridForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FFindTextComboBox->setFocus();
}

bool TFindInGridForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool inCombo = watched == FFindTextComboBox || watched == FFindTextComboBox->lineEdit();
    if (inCombo && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (GridKeys::IsEnter(key->key()) && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            if (event->type() == QEvent::KeyPress)
                FindFirst();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
