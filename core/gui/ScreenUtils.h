#pragma once

#include <QCursor>

#include <memory>

class QWidget;

// The temporary wait cursor and the fade-in of forms. UI thread only.

// The message that ends a form's fade-in (an event of type
// TWindowMessageEvent::typeOf(WM_FORMFADEIN)).
inline constexpr uint WM_FORMFADEIN = 0x8063;

// Holding one keeps a cursor in force; the last reference restores the one
// before it. Nested cursors restore in reverse order when released in
// reverse order. Releasing after the application object is gone does nothing.
class ITempCursor
{
public:
    virtual ~ITempCursor() = default;
};

[[nodiscard]] std::shared_ptr<ITempCursor> TempCursor(const QCursor &cursor = Qt::WaitCursor);

// Fading forms, while a custom theme (TOLStyleSimpleMenu) is active: the form
// starts transparent, shows, and becomes opaque when the fade-in message
// arrives. The protocol: PrepareFormFadeIn on creation, StartFormFadeIn on
// show, FinishFormFadeIn on the message (a prepared form answers it by
// itself), ResetFormFadeIn on hide or close. Without a compositor the
// opacity changes are not visible and nothing else changes.

// With `noFade` the form is opaque; otherwise, under a custom theme, it is made
// transparent for its next show.
void PrepareFormFadeIn(QWidget *form, bool noFade = false);
// Posts the fade-in message to the form after `delayMs`.
void StartFormFadeIn(QWidget *form, uint delayMs);
// A transparent form is repainted and made opaque.
void FinishFormFadeIn(QWidget *form);
// Under a custom theme the form is made transparent again for its next show.
void ResetFormFadeIn(QWidget *form, bool disableTransitions = false);
// The window system's open and close animations cannot be switched off per
// window here: this does nothing, and is kept for the callers' protocol.
void DisableWindowTransitions(QWidget *window);
