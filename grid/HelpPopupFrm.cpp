#include "grid/HelpPopupFrm.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

THelpPopupForm::THelpPopupForm(QWidget *parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);

    FPanel = new QFrame(this);
    FPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    FPanel->setLineWidth(1);
    FPanel->installEventFilter(this);

    FLabel = new QLabel(FPanel);
    FLabel->setObjectName(QStringLiteral("HelpTextLabel"));
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(true);
    FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLabel->installEventFilter(this);
    resize(2 * TextMargin + BorderAllowance, 2 * TextMargin + BorderAllowance);
}

void THelpPopupForm::SetText(const QString &text)
{
    const QFontMetrics fm(FLabel->font());
    const QRect textRect = fm.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                           Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop, text);
    resize(textRect.width() + 2 * TextMargin + BorderAllowance,
           textRect.height() + 2 * TextMargin + BorderAllowance);
    FLabel->setText(text);
}

QString THelpPopupForm::Text() const
{
    return FLabel->text();
}

void THelpPopupForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FPanel->setGeometry(rect());
    // The text starts TextMargin from the window's edges; the allowance is
    // left as slack, so the measured text never wraps.
    const int border = FPanel->frameWidth();
    FLabel->setGeometry(FPanel->rect().adjusted(border, border, -border, -border));
    FLabel->setMargin(TextMargin - border);
}

void THelpPopupForm::mousePressEvent(QMouseEvent *event)
{
    hide();
    event->accept();
}

bool THelpPopupForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == FPanel || watched == FLabel) && event->type() == QEvent::MouseButtonPress) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
