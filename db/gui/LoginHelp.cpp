#include "db/gui/LoginHelp.h"

#include "core/dialogs/Dialogs.h"
#include "db/QueryWorker.h"
#include "platform/Exception.h"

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
    std::swap(handler(), AHandler);
    return AHandler;
}

void ShowLoginHelp(const QString &ATopic, QWidget *AOwner)
{
    try {
        if (!handler())
            throw Exception(QStringLiteral("Help system not available."));
        handler()(ATopic);
    } catch (const std::exception &) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, AOwner);
    }
}
