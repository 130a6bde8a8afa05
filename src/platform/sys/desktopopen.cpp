/*
 * Passes a URL to the installed opener, or to Qt's desktop services when none is set; an installed
 * opener stays until replaced.
 */
#include "platform/sys/desktopopen.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl&)>& installedOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
} // namespace

bool OpenWithDesktop(const QUrl& url)
{
    return installedOpener() ? installedOpener()(url) : QDesktopServices::openUrl(url);
}

void SetDesktopOpener(std::function<bool(const QUrl&)> opener) { installedOpener() = std::move(opener); }
