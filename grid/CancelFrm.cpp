#include "grid/CancelFrm.h"

#include "core/text/ConvertUtils.h"
#include "core/gui/DialogPlacement.h"
#include "db/access/ZConnectionLock.h"
#include "platform/SoftAssert.h"
#include "platform/WindowMessage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

bool isStopKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Pause:
        return true;
    case Qt::Key_Cancel:
        // Ctrl+Break reaches some platforms as "Cancel", others as Ctrl+Pause.
        return event->modifiers().testFlag(Qt::ControlModifier);
    default:
        return false;
    }
}

} // namespace

int RunWithCancelForm(const TWorkFunction &workFunction)
{
    TCancelForm form(MainForm());
    form.SetWorkFunction(workFunction);
    form.exec();
    if (form.WorkError())
        std::rethrow_exception(form.WorkError());
    return form.Result();
}

TCancelForm::TCancelForm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Working..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(355, 74);
    FTextPanel = new QLabel(QStringLiteral("Working.  Press Escape to stop."), this);
    FTextPanel->setGeometry(8, 8, 339, 57);
    FTextPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FTextPanel->setAlignment(Qt::AlignCenter);
    FTextPanel->installEventFilter(this);
    FBreakFunction = [this](QElapsedTimer &stopwatch, int count) { return breakCheck(stopwatch, count); };
}

QString TCancelForm::ProgressText(int count)
{
    return QStringLiteral("Fetched: ") + FormatIntThousands(count)
           + QStringLiteral(".  Click or Escape to stop.");
}

bool TCancelForm::breakCheck(QElapsedTimer &stopwatch, int count)
{
    const bool stop = FCancelRequested;
    if (stopwatch.elapsed() <= RefreshIntervalMs)
        return stop;
    stopwatch.restart();
    FTextPanel->setText(ProgressText(count));
    OL_ASSERT(!TZConnectionLock::anyHeldByCurrentThread(), return stop);
    QCoreApplication::processEvents();
    return stop;
}

void TCancelForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FFirstTime) {
        FFirstTime = false;
        CenterFormOnForm(this, parentWidget(), true);
        PostWindowMessage(this, WM_STARTWORK);
    }
}

void TCancelForm::customEvent(QEvent *event)
{
    if (event->type() == TWindowMessageEvent::typeOf(WM_STARTWORK)) {
        runWork();
        return;
    }
    QDialog::customEvent(event);
}

void TCancelForm::runWork()
{
    FWorking = true;
    try {
        FResult = FWorkFunction ? FWorkFunction(FBreakFunction) : 0;
    } catch (...) {
        // An exception must not cross the event loop: it travels to the
        // runner's caller instead.
        FWorkError = std::current_exception();
    }
    FWorking = false;
    FCancelRequested = false;
    done(QDialog::Accepted);
}

void TCancelForm::reject()
{
    if (FWorking) {
        FCancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TCancelForm::keyPressEvent(QKeyEvent *event)
{
    if (isStopKey(event)) {
        FCancelRequested = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCancelForm::mousePressEvent(QMouseEvent *event)
{
    FCancelRequested = true;
    event->accept();
}

void TCancelForm::closeEvent(QCloseEvent *event)
{
    if (FWorking) {
        FCancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TCancelForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTextPanel && event->type() == QEvent::MouseButtonPress)
        FCancelRequested = true;
    return QDialog::eventFilter(watched, event);
}
