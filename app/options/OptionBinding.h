#pragma once

#include <QList>

class QWidget;
class TBaseOptionHandler;

// Binding of controls to options by name: a control whose dynamic property
// "Tag" is above 0 edits the option named like the control (letter case
// ignored, as option names are). The control's class decides how, tested in
// this order:
//   colour combo (TColorComboBox)  the colour; written as its name or "$00BBGGRR"
//   memo (QPlainTextEdit)          one comma-text item a line
//   check box                      "1" / "0"
//   font edit (TRzFontButtonEdit)  its SelectedFontString
//   spin box                       the decimal value
//   radio group (TRadioGroup)      the item index (-1 none)
//   combo box                      a text of digits only is an item index; any
//                                  other text selects the entry equal to it
//                                  (case ignored, -1 none). Written back as the
//                                  index when the option's current text is
//                                  digits only, else as the entry's text
//   other edit (QLineEdit)         the text
// A control of any other class is reported through the dialog service with
// "Skipping component <name> Type: <class>" and left alone.
//
// A spin box whose option text is no decimal integer takes the option's
// default instead (and keeps its value when that is no integer either), so
// one bad stored value never keeps the controls from being filled.
// UI thread only.

inline constexpr const char *OptionTagProperty = "Tag";

// Every control under `form` with a Tag above 0, parents before children,
// siblings in creation order.
QList<QWidget *> OptionBoundControls(QWidget *form);

void SetControlFromOption(QWidget *control, const TBaseOptionHandler &options);
// The option is set in memory only (TBaseOptionHandler::SetOption).
void SetOptionFromControl(QWidget *control, TBaseOptionHandler &options);

// True when a text is one or more ASCII digits and nothing else.
bool IsDigitsOnly(const QString &text);
