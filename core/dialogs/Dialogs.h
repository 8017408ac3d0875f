#pragma once

#include "core/dialogs/DialogService.h"

#include <QString>
#include <QStringList>

class QObject;

// The standard dialogs of both programs, for widget-free code and forms alike.
// Each builds a request and hands it to the current dialog service
// (core/dialogs/DialogService.h), which shows it (or, in tests, answers from a script).
// `parent` / `owner`: the form a dialog belongs to, or null. UI thread only.

// A modal message dialog centred on `parent` (null: the active form, else the
// main form), which also becomes its parent window. Returns the modal result.
TModalResult ShowMessageDialog(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                               TMsgDlgBtn defaultButton, QObject *parent = nullptr,
                               int helpContext = 0);

// The same with custom button captions (the n-th non-empty entry renames the
// n-th button, in dialog order; the buttons widen to fit) and a custom caption
// (empty: the standard one). The parent is only centred on, not made the
// dialog's parent window.
TModalResult ShowMessageDialogEx(const QString &message, TMsgDlgType dlgType,
                                 TMsgDlgButtons buttons, const QStringList &buttonCaptions,
                                 TMsgDlgBtn defaultButton, const QString &caption = {},
                                 QObject *parent = nullptr, int helpContext = 0);

// A caption as shown: each "&" accelerator marker removed, "&&" giving "&".
QString StripAccelerators(const QString &caption);

// A Yes/No confirmation; true when the user answers Yes.
bool ShowQuestion(const QString &message, TMsgDlgBtn defaultButton = mbYes,
                  QObject *parent = nullptr);

// The one-line input dialog: true and `value` replaced on OK, false and
// `value` unchanged on Cancel.
bool ShowInputQuery(const QString &caption, const QString &prompt, QString &value,
                    QObject *owner = nullptr);

// The same with the typed text hidden (the edit shows a mask character per
// character) and at most `maxLength` characters (0: no limit); the proposed
// value is selected, so typing replaces it.
bool ShowHiddenInputQuery(const QString &caption, const QString &prompt, QString &value,
                          QObject *owner = nullptr, int maxLength = 0);

// A pick list of `items` with `itemIndex` selected; the chosen index, or -1.
int ShowPickList(const QString &caption, const QStringList &items, int itemIndex,
                 QObject *owner = nullptr);

// The folder picker: true and `folder` set when the user picks one. With a
// non-empty `clientGuid` the dialog remembers its last folder under that id.
bool SelectFolder(const QString &title, const QString &startFolder, QString &folder,
                  const QString &clientGuid = {}, QObject *parent = nullptr);
