#include "grid/TextEdFrm.h"

#include "core/gui/FontAdapter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QFont editorFont()
{
    // "Courier New" where it is installed, else an installed fixed-pitch face.
    QFont font(InstalledFamily(QStringLiteral("Courier New"), QFontDatabase::FixedFont));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

} // namespace

TTextEditorForm::TTextEditorForm(QWidget *parent, IFormStateKeeper *formStates)
    : QDialog(parent), FFormStates(formStates)
{
    setObjectName(QStringLiteral("TextEditorForm"));
    setWindowTitle(QStringLiteral("Text Editor"));
    setSizeGripEnabled(true);

    FEditor = new QPlainTextEdit(this);
    FEditor->setObjectName(QStringLiteral("SynEdit1"));
    FEditor->setFont(editorFont());
    FEditor->installEventFilter(this);

    FOkButton = new QPushButton(QStringLiteral("Ok"), this);
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    FOkButton->setDefault(true);
    FCancelButton->setAutoDefault(false);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *eolLabel = new QLabel(QStringLiteral("EndofLine Char:"), this);
    FEOLComboBox = new QComboBox(this);
    FEOLComboBox->setObjectName(QStringLiteral("EOLComboBox"));
    FEOLComboBox->addItems({QStringLiteral("CR"), QStringLiteral("LF"), QStringLiteral("CRLF")});
    FEOLComboBox->setCurrentIndex(1);
    eolLabel->setBuddy(FEOLComboBox);

    FWrapCheckBox = new QCheckBox(QStringLiteral("Wordwrap"), this);
    FWrapCheckBox->setObjectName(QStringLiteral("WrapEditorCheckBox"));
    FWrapCheckBox->setChecked(true);
    connect(FWrapCheckBox, &QCheckBox::toggled, this, &TTextEditorForm::applyWordWrap);
    applyWordWrap(true);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(FOkButton);
    bottom->addWidget(FCancelButton);
    bottom->addSpacing(12);
    bottom->addWidget(eolLabel);
    bottom->addWidget(FEOLComboBox);
    bottom->addSpacing(12);
    bottom->addWidget(FWrapCheckBox);
    bottom->addStretch();
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 6);
    main->addWidget(FEditor, 1);
    auto *bottomMargins = new QHBoxLayout;
    bottomMargins->setContentsMargins(6, 0, 6, 0);
    bottomMargins->addLayout(bottom);
    main->addLayout(bottomMargins);

    resize(469, 186);
    if (FFormStates)
        FFormStates->LoadFormState(this);
}

TTextEditorForm::~TTextEditorForm()
{
    if (FFormStates)
        FFormStates->SaveFormState(this);
}

QString TTextEditorForm::EditorText() const
{
    return FEditor->toPlainText();
}

void TTextEditorForm::SetEditorText(const QString &text)
{
    FEditor->setPlainText(text);
}

QString TTextEditorForm::EOLChar() const
{
    return FEOLComboBox->currentText();
}

void TTextEditorForm::SetEOLChar(const QString &eol)
{
    const int index = FEOLComboBox->findText(eol, Qt::MatchFixedString);
    if (index >= 0)
        FEOLComboBox->setCurrentIndex(index);
}

bool TTextEditorForm::WordWrap() const
{
    return FWrapCheckBox->isChecked();
}

void TTextEditorForm::SetWordWrap(bool wrap)
{
    FWrapCheckBox->setChecked(wrap);
}

void TTextEditorForm::applyWordWrap(bool wrap)
{
    FEditor->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    FEditor->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TTextEditorForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FEditor->setFocus();
}

bool TTextEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        switch (key->key()) {
        case Qt::Key_Tab:
            if (mods & Qt::ControlModifier) {
                FEditor->insertPlainText(QStringLiteral("\t"));
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods & (Qt::ControlModifier | Qt::ShiftModifier)) {
                accept();
                return true;
            }
            break;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
