/*
 * Gives a watched box that holds its window's focus a distinct background, and the other boxes the
 * normal base colour, on every focus change of the application.
 */
#include "records/focuscolour.h"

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
        // Deleted boxes stay in the list as null pointers.
        if (!box) continue;
        // The window's focus stays with the box while another window is active.
        const bool focused = box->window()->focusWidget() == box;
        const QColor colour = focused ? Focused : QApplication::palette(box).color(QPalette::Base);
        // Avoids setting a palette that would change nothing.
        if (box->palette().color(QPalette::Base) == colour) continue;
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour);
        box->setPalette(palette);
    }
}
