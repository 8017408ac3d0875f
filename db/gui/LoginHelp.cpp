/*
 * Shows help topics through one replaceable handler shared by the whole program, and builds the
 * button row of the login forms. The Help button made here leads to ShowLoginHelp, which looks the
 * handler up at each click, so a handler installed after the dialog was built is still used.
 */
#include "db/gui/LoginHelp.h"

#include "core/dialogs/Dialogs.h"
#include "db/QueryWorker.h"
#include "platform/Exception.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace {

TLoginHelpHandler &handler()
{
    static TLoginHelpHandler current;
    return current;
}

} // namespace

TLoginHelpHandler SetLoginHelpHandler(TLoginHelpHandler AHandler)
{
    // After the swap the parameter holds the previous handler, which a caller can pass back later
    // to restore it.
    std::swap(handler(), AHandler);
    return AHandler;
}

void ShowLoginHelp(const QString &ATopic, QWidget *AOwner)
{
    try {
        // Raised here so that a missing handler and a failing one end in the same error message.
        if (!handler())
            throw Exception(QStringLiteral("Help system not available."));
        handler()(ATopic);
    } catch (const std::exception &) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, AOwner);
    }
}

TLoginDialogButtons MakeLoginDialogButtons(QDialog *ADialog, const QString &AHelpTopic)
{
    TLoginDialogButtons b;
    b.Ok = new QPushButton(QStringLiteral("OK"), ADialog);
    b.Cancel = new QPushButton(QStringLiteral("Cancel"), ADialog);
    b.Ok->setDefault(true);
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // reject.
    b.Cancel->setAutoDefault(false);
    QObject::connect(b.Ok, &QPushButton::clicked, ADialog, &QDialog::accept);
    QObject::connect(b.Cancel, &QPushButton::clicked, ADialog, &QDialog::reject);
    b.Row = new QHBoxLayout;
    if (!AHelpTopic.isEmpty()) {
        b.Help = new QPushButton(QStringLiteral("&Help"), ADialog);
        b.Help->setAutoDefault(false);
        QObject::connect(b.Help, &QPushButton::clicked, ADialog,
                         [ADialog, AHelpTopic] { ShowLoginHelp(AHelpTopic, ADialog); });
        b.Row->addWidget(b.Help);
    }
    b.Row->addStretch();
    b.Row->addWidget(b.Ok);
    b.Row->addWidget(b.Cancel);
    return b;
}
