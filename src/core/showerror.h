#pragma once
// The one error reporter, and the trap that every slot and event handler ends in.
//
// ShowError(location, number, description) shows one warning box (exclamation icon, OK,
// title "Mirvo") whose text is
//     "Error no. " number " en " location "."  CR LF  description  CR LF  advice
// where the advice is chosen by the error number (7, 48, 52/64, 53, 54, 55, 57, 58, 61, 67,
// 71, 3024 ...; empty for every other number, so the text then ends with CR LF). The location
// is shown exactly as passed (a trailing "() " or blank included). Nothing is logged; no
// program variable (MessageText, LastAnswer) and not the mouse pointer are touched.
// Error numbers come as the platform gives them; numbers outside the 16-bit range (automation
// errors) are shown whole rather than cut.
#include <QString>
#include <exception>
#include <utility>

class VbError;

// An error's text for the user: for a file that is not the program's (3343) the plain message
// naming it and the way to its repair, otherwise the description as it is.
QString UserErrorText(int number, const QString& description);

void ShowError(const QString& location, int number, const QString& description);
// The box text ShowError shows (exposed for callers that build the same text elsewhere).
QString ShowErrorText(const QString& location, int number, const QString& description);
// "Error Nº <number> = <description>.": the line that closes the program's own failure messages.
QString ErrorNumberLine(int number, const QString& description);

// The advice lines for an error number ("" for most numbers), lines joined by CR LF.
QString ErrorAdvice(int number);

// Reports an exception caught in a trap: a VbError with its number and description; any other
// std::exception as run-time error 5 with its message; anything else as error 5.
void ShowCaughtError(const QString& location, std::exception_ptr error);

// Runs `body` as the body of a Qt slot or event handler: no exception escapes. A VbError (or
// any other exception) is reported through ShowError with `location`, then the handler ends.
// Returns true when the body ran to its end.
//     connect(btn, &QPushButton::clicked, this, [this] { Trapped("frmX/cmdOK_Click", [&] { ... }); });
template <class Body> bool Trapped(const QString& location, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        try {
            ShowCaughtError(location, std::current_exception());
        } catch (...) {
            // The reporter itself failed (no box could be shown): nothing more can be done here.
        }
        return false;
    }
}

// Runs `body` with every error ignored (the steps whose failure does not matter).
// Returns true when the body ran to its end.
template <class Body> bool IgnoringErrors(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        return false;
    }
}
