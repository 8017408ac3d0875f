#include "querytab/StatusPane.h"

#include <QFontMetrics>
#include <QMouseEvent>

TStatusPane::TStatusPane(QWidget *Parent) : QLabel(Parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void TStatusPane::FitToCaption(int MinWidth)
{
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + 15;
    setFixedWidth(qMax(width, MinWidth));
}

void TStatusPane::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}
