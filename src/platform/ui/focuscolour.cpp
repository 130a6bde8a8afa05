#include "platform/ui/focuscolour.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

FocusColour::FocusColour(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this] { repaint(); });
}

void FocusColour::watch(QWidget* box)
{
    m_boxes.append(box);
    repaint();
}

void FocusColour::repaint()
{
    for (const QPointer<QWidget>& box : m_boxes) {
        if (!box) continue;
        // The window's focus stays with the box while another window is active.
        const bool focused = box->window()->focusWidget() == box;
        const QColor normal = QApplication::palette(box).color(QPalette::Base);
        const QColor current = box->palette().color(QPalette::Base);
        // A box tinted while it holds the focus (a spell-checked note) keeps its tint until it loses it.
        if (focused && current != normal) continue;
        const QColor colour = focused ? Focused : normal;
        if (current == colour) continue;
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour);
        box->setPalette(palette);
    }
}
