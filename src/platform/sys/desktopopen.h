#pragma once
// Opening a file or address with the desktop's program for it (the help viewer, the word
// processor for a written document). Tests install an opener that records the URL.
#include <QUrl>
#include <functional>

// True when the desktop (or the installed opener) took the URL.
bool OpenWithDesktop(const QUrl& url);
// Replaces the desktop (QDesktopServices::openUrl); nullptr: back to the desktop.
void SetDesktopOpener(std::function<bool(const QUrl&)> opener);
