#pragma once

// Whether a modifier key is down. The plain forms give the state that came with
// the event being handled (QGuiApplication::keyboardModifiers); the Async forms
// ask the window system at the moment of the call (queryKeyboardModifiers).
// GUI thread only. Platforms that cannot ask the keyboard (offscreen) answer
// the Async forms with the last state they saw.

bool IsShiftDown();
bool IsCtrlDown();
bool IsAltDown();

bool IsShiftDownAsync();
bool IsCtrlDownAsync();
