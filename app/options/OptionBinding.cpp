/*
 * Moves values between option texts and the controls of a form, matching them by object name. A
 * form first gathers its controls with OptionBoundControls, then passes each one to
 * SetControlFromOption to load or SetOptionFromControl to store. Both directions test the
 * control's class in the same order, so a new class needs a branch in each.
 */
#include "app/options/OptionBinding.h"

#include "app/options/ColorComboBox.h"
#include "app/options/FontButtonEdit.h"
#include "app/options/RadioGroup.h"
#include "core/dialogs/Dialogs.h"
#include "core/format/NumberParse.h"
#include "core/options/BaseOptionHandler.h"
#include "core/text/DelimitedText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

void skipping(QWidget *control)
{
    ShowMessageDialog(QStringLiteral("Skipping component %1 Type: %2")
                          .arg(control->objectName(), QString::fromLatin1(control->metaObject()->className())),
                      mtInformation, mbOK, mbOK, control->window());
}

// A memo's lines as the class library's string list reads them: a final line
// break ends the last line rather than starting an empty one.
QStringList memoLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    // "a\nb\n" splits into a, b and an empty piece, which is dropped; "a\n\n" keeps one empty line
    // after a.
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void collect(QWidget *parent, QList<QWidget *> &into)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        // An unset property converts to 0, so an untagged widget is passed over, yet its children
        // are still searched: scroll areas and group boxes may hold bound controls.
        if (w->property(OptionTagProperty).toInt() > 0)
            into.append(w);
        collect(w, into);
    }
}

} // namespace

bool IsDigitsOnly(const QString &text)
{
    // Empty text and "-1" give false, so a combo box treats them as entry text, not as an index.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QList<QWidget *> OptionBoundControls(QWidget *form)
{
    QList<QWidget *> controls;
    collect(form, controls);
    return controls;
}

void SetControlFromOption(QWidget *control, const TBaseOptionHandler &options)
{
    const QString name = control->objectName();
    // The derived classes come before their bases: a TColorComboBox is also a QComboBox and a
    // TRzFontButtonEdit is also a QLineEdit, so the general branch placed first would take them.
    if (auto *colour = qobject_cast<TColorComboBox *>(control)) {
        colour->SetSelectedColor(options.GetColorOption(name));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        QStringList items;
        options.FillListOption(name, items);
        memo->setPlainText(items.join(u'\n'));
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        box->setChecked(options.GetBooleanOption(name));
    } else if (auto *font = qobject_cast<TRzFontButtonEdit *>(control)) {
        font->SetSelectedFontString(options.GetOption(name));
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        int value = 0;
        // setValue clamps to the spin box's range: with a range of 0 to 99, a stored 150 shows as
        // 99 and is later written back as 99.
        if (TryStrToInt(options.GetOption(name), value) || TryStrToInt(options.GetOptionDefault(name), value))
            spin->setValue(value);
    } else if (auto *radio = qobject_cast<TRadioGroup *>(control)) {
        radio->SetItemIndex(options.GetIntegerOption(name, -1));
    } else if (auto *list = qobject_cast<QComboBox *>(control)) {
        const QString text = options.GetOption(name);
        int index = -1;
        if (IsDigitsOnly(text)) {
            bool ok = false;
            index = text.toInt(&ok);
            // Digits can still overflow int or point past the last entry; with three entries, "3"
            // selects nothing.
            if (!ok || index >= list->count())
                index = -1;
        } else {
            index = list->findText(text, Qt::MatchFixedString);
        }
        list->setCurrentIndex(index);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(options.GetOption(name));
    } else {
        skipping(control);
    }
}

void SetOptionFromControl(QWidget *control, TBaseOptionHandler &options)
{
    const QString name = control->objectName();
    if (auto *colour = qobject_cast<TColorComboBox *>(control)) {
        options.SetOption(name, ColorToString(colour->SelectedColor()));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        options.SetOption(name, StringsToCommaText(memoLines(memo)));
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        options.SetOption(name, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *font = qobject_cast<TRzFontButtonEdit *>(control)) {
        options.SetOption(name, font->SelectedFontString());
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        options.SetOption(name, QString::number(spin->value()));
    } else if (auto *radio = qobject_cast<TRadioGroup *>(control)) {
        options.SetOption(name, QString::number(radio->ItemIndex()));
    } else if (auto *list = qobject_cast<QComboBox *>(control)) {
        // The option's text before this call decides the form: if it was "2", the index is
        // written; if it was "Bold", the entry's text is, so a stored option keeps its form.
        options.SetOption(name, IsDigitsOnly(options.GetOption(name)) ? QString::number(list->currentIndex())
                                                                      : list->currentText());
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        options.SetOption(name, edit->text());
    } else {
        skipping(control);
    }
}
