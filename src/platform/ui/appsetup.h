#pragma once
// The application set-up both programs share: organisation and application name "MIRVO" (so
// that both meet in one program folder and one settings store), the Spanish locale and Qt's
// own texts in Spanish. Call once, right after the QApplication is made.
void SetUpSpanishApplication();
// Enter on a focused push button clicks it (as Space does) in windows that are not dialogs,
// where Qt gives Enter to no button; dialogs keep it for their default button. Part of
// SetUpSpanishApplication.
void ClickFocusedButtonsOnEnter();
