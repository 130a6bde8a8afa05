#pragma once
// Watched boxes show light yellow while they hold the focus of their window and
// the system colour otherwise. All the boxes are repainted on every focus change of the program,
// whatever moved the focus (a key, a click, a rule that sent it back, a view read again, a move
// made while a message box had the window inactive): no path leaves a box yellow without it.
// A box given another colour while it holds the focus keeps it until the focus leaves.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class FocusColour : public QObject {
public:
    static inline const QColor Focused{255, 255, 192};

    explicit FocusColour(QObject* parent);
    void watch(QWidget* box);

private:
    void repaint();
    QList<QPointer<QWidget>> m_boxes;
};
