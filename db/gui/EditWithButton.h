#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An edit with a "..." button at its right end, the way the login forms
// offer a chooser beside a text (a file, a database field, driver
// properties). The button only emits; the owner decides what it opens.
// UI thread only.
class TEditWithButton : public QWidget
{
    Q_OBJECT
public:
    explicit TEditWithButton(QWidget *parent = nullptr);

    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }

    QString text() const;
    void setText(const QString &text);

signals:
    void buttonClicked();

private:
    QLineEdit *FEdit;
    QToolButton *FButton;
};
