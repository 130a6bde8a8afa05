/*
 * Shows a hint in the status bar when the mouse enters a control, or is pressed on it for names
 * given to addOnClick. Adding a row puts this object as event filter on the matching controls that
 * exist at that moment; the hint itself is looked up by object name when the event comes, so a
 * replaced hint works at once. m_hints serves that lookup, while m_fixed and m_order serve the
 * list of fixed hints.
 */
#include "platform/ui/statushints.h"

#include <QEvent>
#include <QStatusBar>
#include <QWidget>

StatusHints::StatusHints(QWidget* window, QStatusBar* bar) : QObject(window), m_window(window), m_bar(bar)
{
    setObjectName(QStringLiteral("StatusHints"));
}

void StatusHints::add(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    for (const auto& row : rows)
        add(QString::fromUtf8(row.first), QString::fromUtf8(row.second));
}

void StatusHints::add(const QString& name, const QString& hint)
{
    add(name, HintFunction([hint] { return hint; }));
    // Must follow the call above, which removes the name from m_fixed.
    m_fixed.insert(name, hint);
}

void StatusHints::add(const QString& name, HintFunction hint)
{
    // A replaced hint keeps its first place in the order.
    if (!m_hints.contains(name)) m_order.append(name);
    m_hints.insert(name, std::move(hint));
    m_fixed.remove(name);
    install(name);
}

QList<std::pair<QString, QString>> StatusHints::fixedHints() const
{
    QList<std::pair<QString, QString>> rows;
    for (const QString& key : m_order) {
        const auto fixed = m_fixed.constFind(key);
        if (fixed != m_fixed.cend()) rows.append({key, fixed.value()});
    }
    return rows;
}

void StatusHints::addOnClick(const QString& name, const QString& hint)
{
    // The name stays click-only even if its hint is replaced later through add().
    m_onClick.insert(name);
    add(name, hint);
}

void StatusHints::install(const QString& key)
{
    const bool prefix = key.endsWith(QLatin1Char('*'));
    // The key "lbl*" gives the stem "lbl" and covers "lbl1" and "lblName".
    const QString stem = prefix ? key.chopped(1) : key;
    const auto widgets = m_window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QString name = widget->objectName();
        if (prefix ? name.startsWith(stem) : name == stem) {
            widget->removeEventFilter(this); // at most once
            widget->installEventFilter(this);
        }
    }
}

// An exact name wins over a prefix. Where several prefixes fit, the hash's order decides. The
// pointer is valid only until the table changes.
const StatusHints::HintFunction* StatusHints::find(const QString& objectName) const
{
    auto exact = m_hints.constFind(objectName);
    if (exact != m_hints.cend()) return &exact.value();
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it) {
        if (it.key().endsWith(QLatin1Char('*')) && objectName.startsWith(it.key().chopped(1))) return &it.value();
    }
    return nullptr;
}

QString StatusHints::hintFor(const QObject* control) const
{
    const HintFunction* hint = control ? find(control->objectName()) : nullptr;
    return hint ? (*hint)() : QString();
}

void StatusHints::show(const QString& text)
{
    if (!m_bar) return;
    if (text.isEmpty())
        m_bar->clearMessage();
    else
        m_bar->showMessage(text);
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type shownOn =
        m_onClick.contains(watched->objectName()) ? QEvent::MouseButtonPress : QEvent::Enter;
    if (event->type() == shownOn) {
        // A control without a hint leaves the bar as it is, while an empty hint clears it. The
        // event goes on to the control either way.
        if (const HintFunction* hint = find(watched->objectName())) show((*hint)());
    }
    return QObject::eventFilter(watched, event);
}
