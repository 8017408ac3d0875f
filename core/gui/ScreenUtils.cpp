#include "core/gui/ScreenUtils.h"

#include "core/events/DelayPostMsg.h"
#include "core/gui/StyleMenu.h"
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

class TTempCursor final : public ITempCursor
{
public:
    explicit TTempCursor(const QCursor &cursor) { QGuiApplication::setOverrideCursor(cursor); }
    ~TTempCursor() override
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

// Makes a prepared form answer the fade-in message itself, so a form that
// forgets to handle it never stays invisible.
class TFadeInFilter final : public QObject
{
public:
    explicit TFadeInFilter(QWidget *form) : QObject(form)
    {
        setObjectName(QStringLiteral("ol_fadeInFilter"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == TWindowMessageEvent::typeOf(WM_FORMFADEIN)) {
            FinishFormFadeIn(static_cast<QWidget *>(watched));
            return true;
        }
        return false;
    }
};

bool customThemeActive()
{
    return !TOLStyleSimpleMenu::ThemeIsNone();
}

} // namespace

std::shared_ptr<ITempCursor> TempCursor(const QCursor &cursor)
{
    return std::make_shared<TTempCursor>(cursor);
}

void PrepareFormFadeIn(QWidget *form, bool noFade)
{
    if (!form)
        return;
    if (!form->findChild<TFadeInFilter *>(QString(), Qt::FindDirectChildrenOnly))
        new TFadeInFilter(form);
    if (noFade)
        form->setWindowOpacity(1.0);
    else if (customThemeActive())
        form->setWindowOpacity(0.0);
}

void StartFormFadeIn(QWidget *form, uint delayMs)
{
    TOLDelayPostMessageThread::PostDelayedMessageToWindow(WM_FORMFADEIN, form, delayMs);
}

void FinishFormFadeIn(QWidget *form)
{
    if (!form || form->windowOpacity() > 0.0)
        return;
    form->repaint();
    form->setWindowOpacity(1.0);
}

void ResetFormFadeIn(QWidget *form, bool disableTransitions)
{
    if (!form)
        return;
    if (customThemeActive())
        form->setWindowOpacity(0.0);
    if (disableTransitions)
        DisableWindowTransitions(form);
}

void DisableWindowTransitions(QWidget *)
{
}
