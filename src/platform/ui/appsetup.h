#pragma once
#include <QApplication>
#include <QObject>
#include <QString>

class QKeyEvent;

// The application set-up both programs share: organisation and application name "MIRVO" (so
// that both meet in one program folder and one settings store), the Spanish locale and Qt's
// own texts in Spanish. Call once, right after the QApplication is made.
void SetUpSpanishApplication();
// Every window with a title bar is at least as wide as its title needs (TitleBarWidth), so
// that the desktop never cuts a title: widened when it is shown, retitled or made narrower. A
// window laid out by a layout (Qt's own dialogs too) grows, once shown, to what its layout asks.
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

// An Alt+letter (or digit, or sign) that is no access key of the window does nothing: no box
// types its character. Open menus keep their own letters. Part of SetUpSpanishApplication.
void IgnoreUnmatchedAccessKeys();

// A key that the whole application answers in one way, whatever widget it is pressed on.
class ApplicationKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Whether this filter answers the key pressed on `watched`; a key it answers goes no further.
    virtual bool takes(QObject* watched, const QKeyEvent& key) const = 0;
    // The answer, once a press (not again for the repeats of a held key).
    virtual void answer(QObject* watched) = 0;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs a filter of type `Filter` (made with the application as its parent) on the whole
// application, the first time only.
template <class Filter> void InstallApplicationFilterOnce()
{
    static Filter* filter = nullptr;
    if (filter) return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}
