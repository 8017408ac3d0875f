#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

enum TFindInGridSearchMethod { figSearchCurrentColOnly, figSearchByColumns, figSearchByRows };

// The "Find in Results" tool window. It only collects what to search for;
// the handler set by its creator does the search (the query tab searches its
// grid). Before each search the options are read from the controls and the
// text goes to the top of the combo's history (20 entries, most recent first,
// no two equal without regard to case).
//
// Keys in the text combo: Enter with Shift or Ctrl is "F&ind First"; a plain
// Enter presses the default button "&Find Next". Escape and "Close" hide the
// window. UI thread only.
class TFindInGridForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxHistory = 20;

    // Called with the form for every search request.
    using TFindNextHandler = std::function<void(TFindInGridForm *sender)>;

    explicit TFindInGridForm(QWidget *parent = nullptr);

    // The options as read at the last search request.
    QString TextToFind() const { return FTextToFind; }
    TFindInGridSearchMethod SearchMethod() const { return FSearchMethod; }
    bool MatchCase() const { return FMatchCase; }
    bool MatchWholeCellOnly() const { return FMatchWholeCellOnly; }
    // True for "F&ind First", false for "&Find Next".
    bool StartFromTop() const { return FStartFromTop; }

    void SetFindNextHandler(TFindNextHandler handler) { FFindNextHandler = std::move(handler); }

    QComboBox *FindTextComboBox() const { return FFindTextComboBox; }
    QPushButton *FindFirstButton() const { return FFindFirstButton; }
    QPushButton *FindNextButton() const { return FFindNextButton; }
    QPushButton *CloseButton() const { return FCloseButton; }
    QRadioButton *SearchMethodButton(TFindInGridSearchMethod method) const;
    QCheckBox *MatchCaseCheckBox() const { return FMatchCaseCheckBox; }
    QCheckBox *MatchWholeCellCheckBox() const { return FMatchWholeCellCheckBox; }

public slots:
    void FindFirst();
    void FindNext();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readOptions();
    void search(bool fromTop);

    QComboBox *FFindTextComboBox;
    QPushButton *FFindFirstButton;
    QPushButton *FFindNextButton;
    QPushButton *FCloseButton;
    QButtonGroup *FSearchGroup;
    QCheckBox *FMatchCaseCheckBox;
    QCheckBox *FMatchWholeCellCheckBox;

    QString FTextToFind;
    TFindInGridSearchMethod FSearchMethod = figSearchByColumns;
    bool FMatchCase = false;
    bool FMatchWholeCellOnly = false;
    bool FStartFromTop = false;
    TFindNextHandler FFindNextHandler;
};
