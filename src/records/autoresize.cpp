/*
 * Scales the children of a canvas widget whenever the window is resized. CaptureLayout records the
 * canvas size and the geometry and font size of the children, and has to run first: with no base
 * size ResizeLayout returns at once. The event filter then leads resize events to parentResize or
 * ResizeLayout. Sizes are computed from the recorded values, not from the present ones, so
 * rounding errors do not add up over many resizes.
 */
#include "records/autoresize.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QWidget>

AutoResize::AutoResize(QWidget* host, QWidget* canvas) : QObject(host), m_host(host), m_canvas(canvas ? canvas : host)
{
    setObjectName(QStringLiteral("Resize"));
    m_host->installEventFilter(this);
    // With a separate canvas, the host's resize only enforces the minimum and the canvas's own
    // resize event moves the controls.
    if (m_canvas != m_host) m_canvas->installEventFilter(this);
}

void AutoResize::setEnabled(bool on)
{
    m_enabled = on;
    applyMinimum();
}

void AutoResize::setKeepAspectRatio(bool on)
{
    m_keepAspect = on;
    const QRect outer = m_host->frameGeometry();
    // Height per unit of width: an outer size of 800 by 600 gives 0.75.
    m_aspect = (on && outer.width() > 0) ? double(outer.height()) / outer.width() : 0;
}

void AutoResize::setHMin(int twips)
{
    m_hMin = twips;
    applyMinimum();
}

void AutoResize::setWMin(int twips)
{
    m_wMin = twips;
    applyMinimum();
}

// The minimum is kept as the window's minimum size, so that the desktop refuses a smaller
// window; the resize handler also puts back a window that became smaller all the same.
void AutoResize::applyMinimum()
{
    if (!m_enabled) {
        m_host->setMinimumSize(0, 0);
        return;
    }
    // The minimums are for the outer window but setMinimumSize takes the inner size, so the frame
    // is taken off. 12030 twips are 802 pixels; with a frame 10 wide the inner minimum is 792.
    const QSize frame = m_host->frameGeometry().size() - m_host->geometry().size();
    m_host->setMinimumSize(qMax(0, m_wMin / TwipsPerPixel - frame.width()),
                           qMax(0, m_hMin / TwipsPerPixel - frame.height()));
}

// Containers whose children are placed by position (frames, group boxes, plain panels) are
// walked into; a widget with a layout of its own, or a compound control, keeps its inside.
static bool walksInto(QWidget* widget)
{
    if (widget->layout()) return false;
    if (qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QStackedWidget*>(widget)) return false;
    const char* type = widget->metaObject()->className();
    return qobject_cast<QGroupBox*>(widget) || qstrcmp(type, "QWidget") == 0 || qstrcmp(type, "QFrame") == 0;
}

void AutoResize::capture(QWidget* container)
{
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow()) continue;
        if (qobject_cast<QStatusBar*>(widget)) continue;
        // Skipping here comes before the walk inside, so the contents of a control tagged "NO" are
        // not recorded either.
        if (widget->property(TagProperty).toString() == QLatin1String("NO")) continue;
        // The geometry is relative to the control's own parent. Parent and child are scaled by the
        // same ratios, so nested controls keep their proportions.
        m_layouts.append({widget, widget->geometry(), widget->font().pointSizeF()});
        if (walksInto(widget)) capture(widget);
    }
}

void AutoResize::CaptureLayout()
{
    m_layouts.clear();
    m_baseWidth = m_canvas->width();
    m_baseHeight = m_canvas->height();
    // A canvas with a layout places its children itself, so nothing is recorded for it.
    if (!m_canvas->layout()) capture(m_canvas);
    applyMinimum();
}

void AutoResize::parentResize()
{
    if (!m_enabled || m_host->isMinimized()) return;
    const QRect outer = m_host->frameGeometry();
    const int hMin = m_hMin / TwipsPerPixel, wMin = m_wMin / TwipsPerPixel;
    const QSize frame = outer.size() - m_host->geometry().size();
    if (!m_host->isMaximized() && !m_host->isFullScreen()) {
        if (outer.height() < hMin) m_host->resize(m_host->width(), hMin - frame.height());
        // Takes the height as it is now, so the height corrected just above is kept.
        if (m_host->frameGeometry().width() < wMin) m_host->resize(wMin - frame.width(), m_host->height());
    }
    if (m_canvas == m_host) ResizeLayout();
}

void AutoResize::ResizeLayout()
{
    if (m_inAspectAdjust || m_baseWidth <= 0 || m_baseHeight <= 0) return;
    if (m_keepAspect && m_aspect > 0 && !m_host->isMinimized() && !m_host->isMaximized() && !m_host->isFullScreen()) {
        // Resizing the host can send a resize event that leads back here. The flag makes that
        // nested call return, and this call then lays out the controls for the final size.
        m_inAspectAdjust = true;
        const QSize frame = m_host->frameGeometry().size() - m_host->geometry().size();
        const int outerHeight = int(m_host->frameGeometry().width() * m_aspect + 0.5);
        m_host->resize(m_host->width(), qMax(1, outerHeight - frame.height()));
        m_inAspectAdjust = false;
    }
    const double wRatio = double(m_canvas->width()) / m_baseWidth;
    const double hRatio = double(m_canvas->height()) / m_baseHeight;
    const double fRatio = qMin(wRatio, hRatio);
    for (const ControlLayout& layout : std::as_const(m_layouts)) {
        QWidget* control = layout.control;
        // The pointer is null once the control has been deleted.
        if (!control) continue;
        // pointSizeF() is -1 for a font set in pixels; such fonts are left alone.
        if (m_fontResizable && layout.fontSize > 0 && control->objectName() != QLatin1String("txtHistory")) {
            QFont font = control->font();
            font.setPointSizeF(qMax(1.0, fRatio * layout.fontSize));
            control->setFont(font);
        }
        const QRect& r = layout.geometry;
        // Edges are rounded, not widths, so neighbours still meet. At ratio 1.5 a control at x 1,
        // width 1, spans 2 to 3, and its neighbour at x 2 starts at 3.
        const int left = int(wRatio * r.x() + 0.5), top = int(hRatio * r.y() + 0.5);
        const int right = int(wRatio * (r.x() + r.width()) + 0.5);
        const int bottom = int(hRatio * (r.y() + r.height()) + 0.5);
        control->setGeometry(left, top, qMax(0, right - left), qMax(0, bottom - top));
    }
}

bool AutoResize::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_host)
            parentResize();
        else if (watched == m_canvas && m_enabled && !m_host->isMinimized())
            ResizeLayout();
    }
    return QObject::eventFilter(watched, event);
}
