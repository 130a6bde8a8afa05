#include "platform/ui/appsetup.h"
#include "platform/ui/longworkwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// The system's locale when it is a Spanish one, else Spanish (Spain).
QLocale programLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Spanish ? system : QLocale(QLocale::Spanish, QLocale::Spain);
}
class EnterClicksButtons : public ApplicationKeyFilter {
public:
    using ApplicationKeyFilter::ApplicationKeyFilter;

protected:
    bool takes(QObject* watched, const QKeyEvent& key) const override
    {
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
        if (key.modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Keys reach a button only while it has the focus. A dialog has Enter for its default
        // button, or for the focused one where it is made so (auto-default).
        if (!button || !button->isEnabled() || !button->isVisible()) return false;
        return !qobject_cast<QDialog*>(button->window());
    }
    void answer(QObject* watched) override { static_cast<QPushButton*>(watched)->click(); }
};
// An access key of a button: the focus moves to the button first, as it does on the desktop the
// program was made for; the click follows a moment later (the button shown pressed meanwhile)
// unless a box's leaving check took the focus back.
class AccessKeysMoveFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Tool buttons (the toolbar's keys) take no focus.
        if (!button || qobject_cast<QToolButton*>(button)) return false;
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->isAmbiguous() || shortcut->key() != button->shortcut()) return false;
        if (!button->isEnabled() || !button->isVisible() || button->isDown()) return true;
        if (!button->hasFocus()) {
            button->setFocus(Qt::ShortcutFocusReason);
            if (!button->hasFocus()) return true;
        }
        button->setDown(true);
        QPointer<QAbstractButton> pressed(button);
        QTimer::singleShot(kPressedMs, button, [pressed] {
            if (!pressed) return;
            pressed->setDown(false);
            // A check that refused a moment later has taken the focus back to its box.
            if (pressed->hasFocus() && pressed->isEnabled() && pressed->isVisible()) pressed->click();
        });
        return true;
    }

private:
    static constexpr int kPressedMs = 100;
};
// An Alt+character still pressed on a widget is no access key of the window (a matching one has
// acted through the shortcut map and never arrives as a key press): it goes no further.
class UnmatchedAccessKeys : public ApplicationKeyFilter {
public:
    using ApplicationKeyFilter::ApplicationKeyFilter;

protected:
    bool takes(QObject* watched, const QKeyEvent& key) const override
    {
        const Qt::KeyboardModifiers held = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (held != Qt::AltModifier || key.text().isEmpty() || !key.text().at(0).isPrint()) return false;
        // The window's own delivery passes it on to the focused widget, where it is taken; an
        // open menu chooses its entries by their letters.
        return watched->isWidgetType() && !qobject_cast<QMenu*>(watched);
    }
    void answer(QObject*) override {}
};
bool hasTitleBar(const QWidget* window)
{
    if (!window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
    }
}

class TitleWidthKeeper : public QObject {
public:
    using QObject::QObject;

private:
    // A window laid out by a layout opens at least as large as the layout asks, so that no
    // caption, key or box of it is cut (a size given before its texts or font were known).
    static void growToItsLayout(QWidget* window)
    {
        const QLayout* layout = window->layout();
        if (!layout || window->isMaximized() || window->isFullScreen()) return;
        QSize hint = window->sizeHint();
        if (!hint.isValid()) return;
        // Wrapped texts ask their height for the width they get.
        const int width = qMax(window->width(), hint.width());
        if (layout->hasHeightForWidth()) hint.setHeight(layout->totalHeightForWidth(width));
        if (window->width() >= hint.width() && window->height() >= hint.height()) return;
        const QSize wanted = window->size().expandedTo(hint);
        window->setMaximumSize(window->maximumSize().expandedTo(wanted));
        window->resize(wanted);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowTitleChange && type != QEvent::Resize) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !hasTitleBar(window)) return false;
        if (type == QEvent::Show) QTimer::singleShot(0, window, [window] { growToItsLayout(window); });
        if (window->windowTitle().isEmpty()) return false;
        if (type != QEvent::Show && !window->isVisible()) return false; // widened when shown
        const int needed = TitleBarWidth(window->windowTitle());
        if (window->width() >= needed || window->isMaximized() || window->isFullScreen()) return false;
        // A layout of fixed size (or a fixed-size window) narrower than its title gets the
        // extra room on its right.
        window->setMaximumWidth(qMax(window->maximumWidth(), needed));
        window->setMinimumWidth(needed);
        window->resize(needed, window->height());
        return false;
    }
};
} // namespace

bool ApplicationKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!takes(watched, *key)) return false;
    if (!key->isAutoRepeat()) answer(watched);
    return true;
}

int TitleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The window's icon and its three buttons, each about as wide as the bar is high, and the
    // bar's margins.
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * button + 24;
}

void KeepWindowsAsWideAsTheirTitles()
{
    InstallApplicationFilterOnce<TitleWidthKeeper>();
}

void ClickFocusedButtonsOnEnter()
{
    InstallApplicationFilterOnce<EnterClicksButtons>();
}

void MoveFocusOnAccessKeys()
{
    InstallApplicationFilterOnce<AccessKeysMoveFocus>();
}

void IgnoreUnmatchedAccessKeys()
{
    InstallApplicationFilterOnce<UnmatchedAccessKeys>();
}

void SetUpSpanishApplication()
{
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    QLocale::setDefault(programLocale());
    static QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);
    ClickFocusedButtonsOnEnter();
    MoveFocusOnAccessKeys();
    IgnoreUnmatchedAccessKeys();
    KeepWindowsAsWideAsTheirTitles();
    ShowLongWorkProgress();
}
