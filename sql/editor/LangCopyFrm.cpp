/*
 * Shows one copy style in a set of controls and previews it by running the sample SQL through
 * LangCopyWrapLines. Choosing a language leads to LanguageChanged, which copies that style into
 * the controls and redraws once. Typing in the controls leads to ControlChanged and the same
 * redraw. The flag ignoreChanges separates the two paths, as Qt signals changes made by code just
 * like those made by the user. SetLangList has to run before SelectLanguage, which looks names up
 * in the filled combo box.
 */
#include "sql/editor/LangCopyFrm.h"

#include "core/gui/DialogPlacement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLangCopyForm::TLangCopyForm(QWidget *parent) : QDialog(parent), sSampSQL(SampleSQL())
{
    setObjectName(QStringLiteral("LangCopyForm"));
    setWindowTitle(QStringLiteral("Language Copy/Paste Options"));

    FormatGroup = new QGroupBox(QStringLiteral("Format Options"), this);
    LanguageCombo = new QComboBox(FormatGroup);
    LanguageCombo->setObjectName(QStringLiteral("LanguageCombo"));
    StringDelimEdit = new QLineEdit(FormatGroup);
    StringDelimEdit->setObjectName(QStringLiteral("StringDelimEdit"));
    // The limit holds for setText too, so a longer delimiter in a style appears here cut to its
    // first three characters.
    StringDelimEdit->setMaxLength(3);
    EscapingCombo = new QComboBox(FormatGroup);
    EscapingCombo->setObjectName(QStringLiteral("EscapingCombo"));
    // LanguageChanged uses the numeric value of TEscaping as an index into this list, so
    // EscapingNames has to keep the order of the enum. The items go in before the signals are
    // connected, so filling the box triggers no redraw.
    EscapingCombo->addItems(EscapingNames());
    LineContinuationEdit = new QLineEdit(FormatGroup);
    LineContinuationEdit->setObjectName(QStringLiteral("LineContinuationEdit"));
    LineContinuationEdit->setMaxLength(20);
    SampleMemo = new QPlainTextEdit(FormatGroup);
    SampleMemo->setObjectName(QStringLiteral("SampleMemo"));
    SampleMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SampleMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SampleMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *grid = new QGridLayout(FormatGroup);
    grid->addWidget(new QLabel(QStringLiteral("Language:"), FormatGroup), 0, 0);
    grid->addWidget(LanguageCombo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("String delimiter:"), FormatGroup), 1, 0);
    grid->addWidget(StringDelimEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Escaping:"), FormatGroup), 2, 0);
    grid->addWidget(EscapingCombo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line Continuation:"), FormatGroup), 3, 0);
    grid->addWidget(LineContinuationEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sample SQL:"), FormatGroup), 4, 0, 1, 2);
    grid->addWidget(SampleMemo, 5, 0, 1, 2);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FormatGroup);
    layout->addLayout(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(LanguageCombo, &QComboBox::currentIndexChanged, this, [this] { LanguageChanged(); });
    connect(EscapingCombo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    connect(StringDelimEdit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    connect(LineContinuationEdit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
}

// The sample holds both double quotes and a doubled single quote, so either kind of delimiter
// meets characters in the text that its escaping must deal with.
QStringList TLangCopyForm::SampleSQL()
{
    return {QStringLiteral("SELECT "), QStringLiteral("  ORDER_ID AS \"Order Id\", "),
            QStringLiteral("  'Data''s Literal' AS \"Column 2\" "), QStringLiteral("FROM SOME_TABLE")};
}

// A null list just leaves the combo box empty. The earlier flag value is put back at the end, not
// simply cleared, so a call made while changes are already ignored keeps them ignored.
void TLangCopyForm::SetLangList(QList<TLangOptions> *langList)
{
    FLangList = langList;
    const bool was = ignoreChanges;
    ignoreChanges = true;
    LanguageCombo->clear();
    if (FLangList)
        for (const TLangOptions &lang : *FLangList)
            LanguageCombo->addItem(lang.LangName);
    // A combo box selects row 0 by itself when its first item arrives. Going back to -1 leaves no
    // style chosen until SelectLanguage is called.
    LanguageCombo->setCurrentIndex(-1);
    ignoreChanges = was;
}

void TLangCopyForm::SelectLanguage(const QString &name)
{
    const int i = LanguageCombo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // setCurrentIndex emits nothing when the index stays the same, so the controls are refreshed
    // directly in that case. An unknown name gives -1, which clears the choice and leaves the
    // other controls as they were.
    if (i == LanguageCombo->currentIndex())
        LanguageChanged();
    else
        LanguageCombo->setCurrentIndex(i);
}

QString TLangCopyForm::SelectedLangName() const
{
    return LanguageCombo->currentText();
}

void TLangCopyForm::LanguageChanged()
{
    if (ignoreChanges)
        return;
    // The combo index serves as the list index, which works because SetLangList adds the names in
    // list order. The bounds test covers a list that has become shorter since then.
    const int i = LanguageCombo->currentIndex();
    if (!FLangList || i < 0 || i >= FLangList->size())
        return;
    const TLangOptions &lang = FLangList->at(i);
    // Without the flag each setter would redraw with a mix of two styles: going from Delphi to PHP
    // Double Quote would first show the new delimiter with the old " +".
    ignoreChanges = true;
    StringDelimEdit->setText(lang.StringDelim);
    LineContinuationEdit->setText(lang.LineContinuation);
    EscapingCombo->setCurrentIndex(int(lang.Escaping));
    ignoreChanges = false;
    const bool editable = lang.LangName.startsWith(QLatin1String("Custom"), Qt::CaseSensitive);
    StringDelimEdit->setEnabled(editable);
    LineContinuationEdit->setEnabled(editable);
    EscapingCombo->setEnabled(editable);
    RedrawSample();
}

void TLangCopyForm::ControlChanged()
{
    if (!ignoreChanges)
        RedrawSample();
}

void TLangCopyForm::RedrawSample()
{
    SampleMemo->clear();
    SampleMemo->setToolTip(QStringLiteral("Original:\n") + sSampSQL.join(QLatin1Char('\n')).trimmed());
    // The preview is built from a temporary style, so unsaved edits show at once while the list
    // stays as it is.
    TLangOptions shown;
    shown.StringDelim = StringDelimEdit->text();
    shown.LineContinuation = LineContinuationEdit->text();
    // Given a starting value because the result of EscapingFromName is not checked here.
    TEscaping escaping = lceNone;
    EscapingFromName(EscapingCombo->currentText(), escaping);
    shown.Escaping = escaping;
    SampleMemo->setPlainText(LangCopyWrapLines(sSampSQL, shown).join(QLatin1Char('\n')));
}

void TLangCopyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MakeFullyVisible(this);
}
