// The main window's layout at its design size: in every frame the controls placed side by
// side do not overlap, and every caption fits its control. Panels that stand in for each
// other (hidden until their command shows them) are checked inside, not against the rest.
#include "records/frmhistoria.h"

#include "core/globals.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {
// Names a control in a failure message. A widget without an object name goes by its class, so an
// unnamed label at 10,20 of 80 by 24 pixels reads "QLabel (10,20 80x24)". The position is relative
// to the parent.
QString describe(const QWidget* w)
{
    const QRect r = w->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Children placed in the design (not hidden until a command shows them).
QList<QWidget*> placedChildren(const QWidget* container)
{
    QList<QWidget*> list;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // This test does not show the window, so isVisible() would be false for its controls;
        // isHidden() tells apart those hidden on their own account. Separators one pixel thick and
        // controls without a size are left out too.
        if (w && !w->isWindow() && !w->isHidden() && w->width() > 1 && w->height() > 1) list << w;
    }
    return list;
}

// The & marks a shortcut letter and takes no room on screen: "&Nuevo" is measured as "Nuevo".
QString visibleText(QString text) { return text.remove(QLatin1Char('&')); }
} // namespace

// One window serves both tests, which only read its geometry and captions, so they can run in
// either order.
class MainLayoutTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FrmHistoria> m_window;

private slots:
    void initTestCase()
    {
        ResetProgramState();
        m_window = std::make_unique<FrmHistoria>();
    }
    // The window is destroyed here, not with the test object, because a widget has to go before
    // its QApplication.
    void cleanupTestCase() { m_window.reset(); }

    void nothingOverlaps()
    {
        QStringList problems;
        QList<QWidget*> containers{m_window->centralWidget()};
        // The class name is compared exactly because QLabel and the text boxes derive from QFrame;
        // a cast would take them for containers as well.
        for (QWidget* w : m_window->centralWidget()->findChildren<QWidget*>())
            if (qobject_cast<QGroupBox*>(w) || qstrcmp(w->metaObject()->className(), "QFrame") == 0) containers << w;
        for (QWidget* container : containers) {
            const QList<QWidget*> children = placedChildren(container);
            for (int i = 0; i < children.size(); ++i) {
                // Inside its frame.
                if (!container->rect().contains(children[i]->geometry()))
                    problems << describe(children[i]) + QStringLiteral(" leaves ") + describe(container);
                // Starting at i + 1 meets each pair once. Edges that merely touch pass: a control
                // at x 0 of width 10 and a neighbour at x 10 share no pixel.
                for (int j = i + 1; j < children.size(); ++j) {
                    if (children[i]->geometry().intersects(children[j]->geometry()))
                        problems << describe(children[i]) + QStringLiteral(" overlaps ") + describe(children[j]);
                }
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    void captionsFit()
    {
        QStringList problems;
        // The search goes through all levels, so captions in panels that are still hidden are
        // measured as well.
        for (QWidget* w : m_window->centralWidget()->findChildren<QWidget*>()) {
            const QFontMetrics fm(w->font());
            int needed = 0;
            QString text;
            // A label that wraps its words or shows a picture has no single line to measure. Its
            // text stays empty and the loop passes over it below.
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && label->pixmap().isNull()) {
                text = visibleText(label->text());
                needed = fm.horizontalAdvance(text) + 2 * label->indent() + 2 * label->frameWidth();
            } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                text = static_cast<QAbstractButton*>(w)->text();
                // The style decides the room for the indicator and its gap, so the size hint is
                // asked instead of adding up the parts.
                needed = w->sizeHint().width();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = visibleText(button->text());
                needed = fm.horizontalAdvance(text) + 8;
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                text = group->title();
                needed = fm.horizontalAdvance(text) + 16;
            }
            if (text.isEmpty()) continue;
            if (needed > w->width())
                problems << QStringLiteral("\"%1\" needs %2 in %3").arg(text).arg(needed).arg(describe(w));
            // A group box is as tall as the controls it encloses, so its height would say nothing
            // about its title.
            if (!qobject_cast<QGroupBox*>(w) && fm.height() > w->height())
                problems << QStringLiteral("\"%1\" is cut at the height of %2").arg(text, describe(w));
        }
        // The problems are gathered first and reported together, so one run lists every caption to
        // correct.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }
};

MIRVO_TEST_CLASS(MainLayoutTest)
#include "tst_mainlayout.moc"
