#pragma once
// The application set-up both programs share: organisation and application name "MIRVO" (so
// that both meet in one program folder and one settings store), the Spanish locale and Qt's
// own texts in Spanish. Call once, right after the QApplication is made.
void SetUpSpanishApplication();
// Enter on a focused push button clicks it, in every window (as Space does), as the front
// desk expects of a keyboard-driven form; part of SetUpSpanishApplication.
void ClickFocusedButtonsOnEnter();
