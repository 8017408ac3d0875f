#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// A borderless window in the tooltip colours that explains a field and hides
// when it is clicked (window, panel or text). It takes no focus. Callers give
// it a parent window, place it below the control it explains and toggle it
// shown or hidden on each request. UI thread only.
class THelpPopupForm : public QWidget
{
    Q_OBJECT
public:
    // Space between the text and the window's edges, on every side.
    static constexpr int TextMargin = 8;
    // What the window adds to the text and its margins (the panel's border).
    static constexpr int BorderAllowance = 4;

    explicit THelpPopupForm(QWidget *parent = nullptr);

    // Sizes the window to the text (measured unwrapped, tabs expanded, line
    // breaks kept, "&" shown as it is) plus margins and shows it in the label.
    void SetText(const QString &text);
    QString Text() const;
    QLabel *HelpTextLabel() const { return FLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *FPanel;
    QLabel *FLabel;
};
