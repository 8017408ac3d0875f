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
    const QString caption = text();
    auto known = FWidths.constFind(caption);
    if (known == FWidths.constEnd()) {
        if (FWidths.size() >= 256)
            FWidths.clear();
        known = FWidths.insert(caption, QFontMetrics(font()).horizontalAdvance(caption) + 15);
    }
    setFixedWidth(qMax(known.value(), MinWidth));
}

void TStatusPane::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::FontChange)
        FWidths.clear();
    QLabel::changeEvent(Event);
}

void TStatusPane::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}
