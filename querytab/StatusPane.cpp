/*
 * Sizes a status-bar label to its caption and turns left clicks into a signal, keeping measured
 * widths until the font changes.
 */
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
    if (FWidestDigit.isNull()) {
        const QFontMetrics metrics(font());
        FWidestDigit = u'0';
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(FWidestDigit))
                FWidestDigit = QChar(digit);
    }
    QString caption = text();
    // If 0 is the widest digit, "12 rows" and "97 rows" both become "00 rows" and share one entry,
    // so a changing count neither measures again nor moves the pane.
    for (QChar &c : caption)
        if (c >= u'0' && c <= u'9')
            c = FWidestDigit;
    auto known = FWidths.constFind(caption);
    if (known == FWidths.constEnd()) {
        // Cleared before the insert, so known points into the live table.
        if (FWidths.size() >= 256)
            FWidths.clear();
        known = FWidths.insert(caption, QFontMetrics(font()).horizontalAdvance(caption) + 15);
    }
    setFixedWidth(qMax(known.value(), MinWidth));
}

void TStatusPane::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::FontChange) {
        FWidths.clear();
        FWidestDigit = QChar();
    }
    QLabel::changeEvent(Event);
}

void TStatusPane::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    // A button released outside the pane does not count as a click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}
