#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The import/export program's about box: the program's label, a read-only
// version line ("Version: <major.minor>  Build: <build> 64bit"), the release
// date and the legal notice of the version block, and the web link; no
// support address. UI thread only.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *owner);

    QLineEdit *VersionField() const { return FVersion; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Sizes the box to the texts set when it is shown.
    void fitToTexts();

    QLineEdit *FVersion = nullptr;
    QLabel *FReleaseDate = nullptr;
    QLabel *FWebLink = nullptr;
    QLabel *FLegal = nullptr;
};

// Shows the about box modally over `owner` and frees it.
void ShowAboutBox(QWidget *owner);
