#pragma once

#include "querytab/TabPopups.h"

// The query tab's popups as the program's shared windows: the completion
// popup TTypingPopupForm and the argument popup TArgPopupForm of the SQL
// editor side (each created on first use). The completion popup reads the
// session's names through its own source (the program's session unless a
// caller set another).
//
// Place moves a popup to the point of the window given; the popups keep
// their own owner (a popup must outlive any one tab's window). A kind whose
// window was never made counts as hidden, and hiding it makes nothing.
//
// Stateless: one object serves every tab (ProgramTabPopups). UI thread only.
class TTabPopupWindows : public ITabPopups
{
public:
    bool IsVisible(TTabPopupKind Kind) const override;
    void Hide(TTabPopupKind Kind, const QString &Reason) override;
    void SetTriggerChar(TTabPopupKind Kind, QChar Value) override;
    void SetTablesListType() override;
    void Place(TTabPopupKind Kind, const QPoint &Point, QWidget *ParentWindow) override;
    void SetContext(const TTabPopupContext &Context) override;
    bool Setup(TEditorControl &Editor, bool Forced) override;
    void Show(TTabPopupKind Kind) override;
    bool KeyDown(TTabPopupKind Kind, QKeyEvent &Event) override;
    bool KeyPress(TTabPopupKind Kind, QChar Char) override;
};

// The one instance every tab uses by default; lives as long as the process.
ITabPopups *ProgramTabPopups();
