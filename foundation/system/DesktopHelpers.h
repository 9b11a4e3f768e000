#pragma once
// Helpers for the suite's windowed programs: keeping a window rectangle on a
// visible screen, plain text on the clipboard, a message box that is not
// stacked twice with the same text, and bringing a running program's window
// to the front. They work on the desktop stand-ins of platform/ui/Desktop.h
// and the message box of platform/ui/MessageBox.h.

#include "platform/ui/Desktop.h"

#include <string>

// out is emptied, then becomes the desktop window's normal-position
// rectangle; 0 when there is no desktop window.
int GetDesktopRect(Orv::Platform::Rect& out);

// 1 when the point lies on a monitor (no nearest-monitor fallback).
int IsPointOnMonitor(Orv::Platform::Point point);
int IsPointOnMonitor(int x, int y);

// When the top-left corner lies on no monitor, moves the rectangle so that it
// starts (or ends) within the primary screen, each axis on its own; its size
// never changes. The pointer form works through a copy.
void MoveRectOntoScreen(Orv::Platform::Rect& rect);
void MoveRectOntoScreen(Orv::Platform::Rect* rect);

// The text up to its first zero is what the clipboard then offers.
void CopyTextToClipboard(const std::string& text);
// out becomes the clipboard's text (up to its first zero); unchanged when the
// clipboard holds no text.
void GetTextFromClipboard(std::string& out);

// Shows the message box unless one with the same text is open already from
// here (then 0 at once); the box's result otherwise. The caption is the
// executable's name.
int ShowMessageOnce(const std::string& text, unsigned style);
// The same with the product's string resource of that id.
int ShowMessageOnce(unsigned stringId, unsigned style);

// 0 when no top-level window of the class exists, else 1; with activate a
// minimised window is restored and its last active pop-up brought to the front.
int ActivateWindowOfClass(const std::string& className, bool activate);
