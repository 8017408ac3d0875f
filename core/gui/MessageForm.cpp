#include "core/gui/MessageForm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QPushButton>

namespace {

constexpr int CaptionPadding = 40;
constexpr int ButtonGap = 10;
constexpr int DialogMargin = 50;

QMessageBox::ButtonRole roleOf(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes:
    case mbYesToAll:
    case mbAll: return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll: return QMessageBox::NoRole;
    case mbCancel:
    case mbAbort:
    case mbClose: return QMessageBox::RejectRole;
    case mbHelp: return QMessageBox::HelpRole;
    case mbOK:
    case mbRetry:
    case mbIgnore: break;
    }
    return QMessageBox::AcceptRole;
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// Escape and the close box answer as the class library's dialogs do: with
// Cancel, else No, else OK, else the last button.
TMsgDlgBtn cancelButtonOf(const QList<TMsgDlgBtn> &buttons)
{
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (buttons.contains(b))
            return b;
    return buttons.isEmpty() ? mbOK : buttons.last();
}

} // namespace

TOLMessageBox::TOLMessageBox(const TMessageDialogRequest &request, QWidget *placeOn, QWidget *parent)
    : QMessageBox(parent), FPlaceOn(placeOn)
{
    setIcon(iconOf(request.DlgType));
    setWindowTitle(request.Caption.isEmpty() ? MsgDlgTypeTitle(request.DlgType) : request.Caption);
    setText(request.Message);
    setTextFormat(Qt::PlainText);

    QList<TMsgDlgBtn> order = ButtonsInOrder(request.Buttons);
    if (order.isEmpty())
        order.append(mbOK);
    FCustomWidths = !request.ButtonCaptions.isEmpty();
    for (int i = 0; i < order.size(); ++i) {
        const TMsgDlgBtn b = order[i];
        QString caption = ButtonCaption(b);
        if (i < request.ButtonCaptions.size() && !request.ButtonCaptions[i].isEmpty())
            caption = request.ButtonCaptions[i];
        QPushButton *button = addButton(caption, roleOf(b));
        FButtons.insert(button, b);
        if (b == request.DefaultButton)
            setDefaultButton(button);
    }
    FCancelButton = cancelButtonOf(order);
    setEscapeButton(Button(FCancelButton));

    if (FCustomWidths) {
        const QFontMetrics fm(font());
        for (auto it = FButtons.cbegin(); it != FButtons.cend(); ++it) {
            const int w = fm.horizontalAdvance(StripAccelerators(it.key()->text())) + CaptionPadding;
            it.key()->setFixedWidth(w);
        }
        if (auto *box = findChild<QDialogButtonBox *>(); box && box->layout())
            box->layout()->setSpacing(ButtonGap);
    }
}

QPushButton *TOLMessageBox::Button(TMsgDlgBtn button) const
{
    for (auto it = FButtons.cbegin(); it != FButtons.cend(); ++it)
        if (it.value() == button)
            return qobject_cast<QPushButton *>(it.key());
    return nullptr;
}

TModalResult TOLMessageBox::ModalResult() const
{
    const auto it = FButtons.constFind(clickedButton());
    return ModalResultOfButton(it != FButtons.cend() ? it.value() : FCancelButton);
}

void TOLMessageBox::widenForButtons()
{
    int row = 0;
    for (auto it = FButtons.cbegin(); it != FButtons.cend(); ++it)
        row += it.key()->width();
    row += ButtonGap * (int(FButtons.size()) - 1);
    const int margins = layout() ? layout()->contentsMargins().left() : 0;
    const int needed = margins + row + DialogMargin;
    if (needed > width())
        setFixedWidth(needed);
}

void TOLMessageBox::showEvent(QShowEvent *event)
{
    // QMessageBox fixes its size only when it is shown, so placement waits
    // for that too.
    QMessageBox::showEvent(event);
    if (FCustomWidths)
        widenForButtons();
    if (FPlaceOn)
        move(CenterPositionInWorkArea(width(), height(), FPlaceOn));
    MakeFullyVisible(this);
}

QWidget *DialogPlacementForm(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w->window();
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return MainForm();
}

TModalResult ExecuteMessageDialog(const TMessageDialogRequest &request)
{
    QWidget *placeOn = DialogPlacementForm(request.Owner);
    QPointer<TOLMessageBox> box =
        new TOLMessageBox(request, placeOn, request.OwnerIsPopupParent ? placeOn : nullptr);
    box->exec();
    // The owner may have been destroyed while the box was open, and the box
    // with it.
    if (!box)
        return ModalResultOfButton(cancelButtonOf(ButtonsInOrder(request.Buttons)));
    const TModalResult result = box->ModalResult();
    delete box;
    return result;
}
