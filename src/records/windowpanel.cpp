/*
 * Keeps the focus, the mouse and typing away from controls that lie under an open panel.
 * PanelCovers asks its panels whether they are open and what they cover, and applies the answer in
 * three places: an event filter on the application, the Tab move, and changed(), which runs when a
 * panel opens or closes. The answer is worked out anew at each call, so there is no list of
 * covered controls to keep in step.
 */
#include "records/windowpanel.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <utility>

bool FramePanel::isOpen() const { return !m_frame->isHidden(); }

QList<QWidget*> FramePanel::ownControls() const
{
    QList<QWidget*> controls;
    // The search goes through nested containers too, so a control inside a group box of the frame
    // is found.
    for (QWidget* w : m_frame->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::ClickFocus) controls << w;
    return controls;
}

void FramePanel::open()
{
    m_frame->show();
    m_frame->raise();
}

void FramePanel::close() { m_frame->hide(); }

PanelCovers::PanelCovers(QWidget* window, QList<QWidget*> noteKeys)
    : QObject(window), m_window(window), m_noteKeys(std::move(noteKeys))
{
    // On the whole application, ahead of its own handling of access keys.
    qApp->installEventFilter(this);
}

PanelCovers::~PanelCovers() { qApp->removeEventFilter(this); }

// The panel is held by pointer and not deleted here, so it must outlive the use of this object.
void PanelCovers::add(WindowPanel* panel) { m_panels << panel; }

// The frame is listed as well, so that eventFilter knows its shows and hides. Passed as a
// WindowPanel pointer, the same panel would take the other overload and changed() would not run
// for it.
void PanelCovers::add(FramePanel* panel)
{
    m_panels << panel;
    m_frames << panel->frame();
}

WindowPanel* PanelCovers::coveringPanel(const QWidget* control) const
{
    if (!control) return nullptr;
    for (WindowPanel* panel : m_panels) {
        if (!panel->isOpen()) continue;
        for (const QWidget* covered : panel->covered())
            if (covered == control || covered->isAncestorOf(control)) return panel;
    }
    return nullptr;
}

bool PanelCovers::covers(const QWidget* control) const { return coveringPanel(control) != nullptr; }

// Qt's focus move goes by each control's focus policy, so the policies are altered for the length
// of one move and then put back. An own control with ClickFocus (2) becomes 3 with TabFocus (1)
// added; a covered one with 3 drops to 2.
bool PanelCovers::moveFocus(bool next, const std::function<bool(bool)>& move) const
{
    QList<std::pair<QWidget*, Qt::FocusPolicy>> kept;
    const auto setPolicy = [&](QWidget* control, Qt::FocusPolicy policy) {
        kept.append({control, control->focusPolicy()});
        control->setFocusPolicy(policy);
    };
    for (WindowPanel* panel : m_panels) {
        if (!panel->isOpen()) continue;
        for (QWidget* own : panel->ownControls()) {
            const Qt::FocusPolicy policy = own->focusPolicy();
            // An own control that another open panel covers is not made reachable.
            if (!(policy & Qt::TabFocus) && own->isVisible() && own->isEnabled() && !covers(own))
                setPolicy(own, Qt::FocusPolicy(policy | Qt::TabFocus));
        }
    }
    for (QWidget* control : m_window->findChildren<QWidget*>()) {
        const Qt::FocusPolicy policy = control->focusPolicy();
        if ((policy & Qt::TabFocus) && control->isVisible() && covers(control))
            setPolicy(control, Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
    move(next);
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        it->first->setFocusPolicy(it->second);
    // With nowhere else to go the focus stays: Tab never types into the box it is in.
    return true;
}

void PanelCovers::changed()
{
    bool noteCovered = false;
    // With two open panels over the note, closing one leaves the keys off until the other closes.
    for (WindowPanel* panel : m_panels)
        noteCovered = noteCovered || (panel->isOpen() && panel->coversNote());
    for (QWidget* key : m_noteKeys)
        key->setEnabled(!noteCovered);
    QWidget* const focus = QApplication::focusWidget();
    if (focus && m_window->isAncestorOf(focus))
        if (WindowPanel* panel = coveringPanel(focus)) focusPanel(panel);
}

void PanelCovers::focusPanel(WindowPanel* panel)
{
    // The first control that can take the focus wins. It must not be covered itself, or its
    // FocusIn would lead eventFilter back here.
    for (QWidget* own : panel->ownControls())
        if (own->isVisible() && own->isEnabled() && !covers(own)) {
            own->setFocus(Qt::TabFocusReason);
            return;
        }
    // Nothing of the panel takes the focus: it leaves the covered control all the same.
    if (QWidget* focus = QApplication::focusWidget(); focus && covers(focus)) focus->clearFocus();
}

bool PanelCovers::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // These events follow the frame's own shown or hidden state, the one isOpen reads, even while
    // the window itself is not visible.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (m_frames.contains(watched)) changed();
        return false;
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::FocusIn: break;
    default: return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* control = static_cast<QWidget*>(watched);
    // The window itself and separate dialogs are no descendants within this window, so their
    // events pass.
    if (!m_window->isAncestorOf(control)) return false;
    if (event->type() == QEvent::Shortcut) {
        // A caption's access key acts on the control it names.
        if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy() && covers(label->buddy()))
            return true;
        return covers(control);
    }
    WindowPanel* const panel = coveringPanel(control);
    if (!panel) return false;
    if (event->type() == QEvent::FocusIn) {
        focusPanel(panel);
        return false;
    }
    return true;
}
