#pragma once

#include <QHash>
#include <QLabel>

// One pane of a query tab's status bar: a label that reports clicks.
// UI thread only; owned by its parent.
class TStatusPane : public QLabel
{
    Q_OBJECT

public:
    explicit TStatusPane(QWidget *Parent = nullptr);

    // The pane's width for its caption: the text width plus 15 pixels, at
    // least MinWidth.
    void FitToCaption(int MinWidth = 0);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    // Caption widths measured in the pane's font, each with its digits as
    // the font's widest digit: a run writes the same few texts over and over
    // with other numbers in them, and no caption is wider than its pane.
    QHash<QString, int> FWidths;
    QChar FWidestDigit;
};
