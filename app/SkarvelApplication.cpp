#include "app/SkarvelApplication.h"

#include "app/SilentAbort.h"
#include "core/log/Logger.h"

TSkarvelApplication::TSkarvelApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TSkarvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        try {
            if (ExceptionHandler)
                ExceptionHandler(e);
            else
                Log(QStringLiteral("Unhandled error: ") + QString::fromUtf8(e.what()));
        } catch (const std::exception &) {
            // The handler itself failed (no dialog service): nothing is left
            // that could tell the user.
        }
        return false;
    }
}
