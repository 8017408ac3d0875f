#include "core/gui/DialogPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

QPointer<QWidget> &mainFormRef()
{
    static QPointer<QWidget> form;
    return form;
}

QScreen *screenOf(const QWidget *w)
{
    if (w) {
        if (QScreen *s = QGuiApplication::screenAt(w->frameGeometry().center()))
            return s;
        if (QScreen *s = w->screen())
            return s;
    }
    return QGuiApplication::primaryScreen();
}

// Centre plus the two corrections of one axis (see CenterRectInWorkArea).
int placeOnAxis(int targetStart, int targetLength, int length, int areaStart, int areaLength)
{
    const int centred = targetStart + (targetLength - length) / 2;
    int pos = centred;
    if (centred + length > areaStart + areaLength)
        pos = areaStart + areaLength - length;
    if (centred < areaStart)
        pos = areaStart;
    return pos;
}

} // namespace

QWidget *MainForm()
{
    return mainFormRef().data();
}

void SetMainForm(QWidget *form)
{
    mainFormRef() = form;
}

QPoint CenterRectInWorkArea(QSize box, const QRect &target, const QRect &workArea)
{
    return {placeOnAxis(target.x(), target.width(), box.width(), workArea.x(), workArea.width()),
            placeOnAxis(target.y(), target.height(), box.height(), workArea.y(), workArea.height())};
}

QPoint CenterPositionInWorkArea(int width, int height, QWidget *form)
{
    if (!form)
        form = MainForm();
    if (form)
        form = form->window();
    QScreen *screen = screenOf(form);
    if (!screen)
        return {};
    const QRect target = form ? form->frameGeometry() : screen->geometry();
    return CenterRectInWorkArea(QSize(width, height), target, screen->availableGeometry());
}

QPoint CenterFormOnForm(QWidget *form, QWidget *onForm, bool move)
{
    if (!form)
        return {};
    const QSize size = form->frameGeometry().size();
    const QPoint pos = CenterPositionInWorkArea(size.width(), size.height(), onForm);
    if (move)
        form->move(pos);
    return pos;
}

QRect FitRectIntoArea(const QRect &rect, const QRect &area)
{
    QRect r = rect;
    if (r.x() + r.width() > area.x() + area.width())
        r.moveLeft(area.x() + area.width() - r.width());
    if (r.y() + r.height() > area.y() + area.height())
        r.moveTop(area.y() + area.height() - r.height());
    if (r.x() < area.x())
        r.moveLeft(area.x());
    if (r.y() < area.y())
        r.moveTop(area.y());
    return r;
}

void MakeFullyVisible(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = FitRectIntoArea(frame, screen->availableGeometry());
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}
