#pragma once
#include <QString>

// The application set-up both programs share: organisation and application name "MIRVO" (so
// that both meet in one program folder and one settings store), the Spanish locale and Qt's
// own texts in Spanish. Call once, right after the QApplication is made.
void SetUpSpanishApplication();
// Every window with a title bar is at least as wide as its title needs (TitleBarWidth), so
// that the desktop never cuts a title: widened when it is shown, retitled or made narrower.
// Part of SetUpSpanishApplication.
void KeepWindowsAsWideAsTheirTitles();
// The width a window needs for the desktop to show `title` whole in its title bar, with the
// bar's icon and buttons.
int TitleBarWidth(const QString& title);
// Enter on a focused push button clicks it (as Space does) in windows that are not dialogs,
// where Qt gives Enter to no button; dialogs keep it for their default button. Part of
// SetUpSpanishApplication.
void ClickFocusedButtonsOnEnter();
// An access key (Alt and the underlined letter) of a button first moves the focus to the
// button, so that the box left runs its leaving checks; a check that keeps the focus in its box
// (now or once the event loop runs again) stops the click. Part of SetUpSpanishApplication.
void MoveFocusOnAccessKeys();
