/*
 * Stores, restores and locks the controls below a root widget by an integer tag kept on the widget
 * as a dynamic property. Loading and saving walk the same descendants with the same filter and the
 * same type checks, so what one writes under a control's object name the other reads back. Locking
 * goes by the tag alone and touches no stored value.
 */
#include "transfer/gui/TaggedControls.h"

#include "core/app/AppManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kTagProperty[] = "tag";

bool IsStored(const QWidget *control)
{
    const int tag = ControlTag(control);
    return tag == -1 || tag == 3;
}

} // namespace

void SetControlTag(QWidget *control, int tag)
{
    control->setProperty(kTagProperty, tag);
}

int ControlTag(const QWidget *control)
{
    // A missing property gives an invalid QVariant, which toInt turns into 0.
    return control->property(kTagProperty).toInt();
}

void LoadTaggedControls(QWidget *root, TOlvarinAppManager &app, const QString &section)
{
    const auto controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // The line edit inside an editable combo box is found too, but it has no tag of its own
        // and is passed over. A tagged control without an object name has no key to read.
        if (!IsStored(control) || control->objectName().isEmpty())
            continue;
        const QString name = control->objectName();
        try {
            if (auto *check = qobject_cast<QCheckBox *>(control)) {
                check->setChecked(app.ReadBool(section, name, check->isChecked()));
            } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
                radio->setChecked(app.ReadBool(section, name, radio->isChecked()));
            } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
                edit->setText(app.ReadString(section, name, edit->text()));
            } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
                const QString text = app.ReadString(section, name, combo->currentText());
                if (combo->isEditable()) {
                    combo->setEditText(text);
                } else if (const int index = combo->findText(text); index >= 0) {
                    // Needs an exact, case-sensitive match: a stored "utf-8" does not select an
                    // item "UTF-8".
                    combo->setCurrentIndex(index);
                }
            }
        } catch (const std::exception &) {
            // A value that cannot be read leaves the control as it was made.
        }
    }
}

void SaveTaggedControls(QWidget *root, TOlvarinAppManager &app, const QString &section)
{
    // Nothing is caught here: a write that throws ends the loop, with the earlier controls already
    // written.
    const auto controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (!IsStored(control) || control->objectName().isEmpty())
            continue;
        const QString name = control->objectName();
        if (auto *check = qobject_cast<QCheckBox *>(control))
            app.WriteBool(section, name, check->isChecked());
        else if (auto *radio = qobject_cast<QRadioButton *>(control))
            app.WriteBool(section, name, radio->isChecked());
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            app.WriteString(section, name, edit->text());
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            app.WriteString(section, name, combo->currentText());
    }
}

void SetTaggedControlsRunning(QWidget *root, bool running)
{
    const auto controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (ControlTag(control) <= 1)
            continue;
        // The end of a run enables these controls whatever their state was before, so one that is
        // disabled for another reason must be disabled again afterwards.
        control->setEnabled(!running);
        if (running)
            control->setCursor(Qt::WaitCursor);
        else
            control->unsetCursor();
    }
}
