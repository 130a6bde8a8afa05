#pragma once
// A window runner for tests: each modal window is shown (without blocking) and handed to
// the next script step for its object name; the step fills it and presses its buttons.
// A window the script did not expect, one still open after its step, or one narrower than its
// title needs (TitleBarWidth) when shown, fails the test.
#include "platform/ui/modal.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

class ScriptedWindows : public WindowRunner {
public:
    using Step = std::function<void(QDialog*)>;
    // Expects a modal window whose objectName is `name`; `step` drives it to close.
    ScriptedWindows& expect(const QString& name, Step step);
    QStringList pending() const;
    // Object names of every modal window run and modeless window shown, in order.
    const QStringList& shown() const { return m_shown; }
    // Modeless windows shown so far that are still alive.
    QList<QWidget*> modeless() const;
    // Forgets the script; what was still expected is kept for takeDropped().
    void reset();
    // The expectations that reset() dropped unshown, each with the test function that expected
    // it; then none.
    QStringList takeDropped();

    int runModal(QDialog* dialog) override;
    void showModeless(QWidget* window) override;

private:
    struct Expected {
        QString name;
        Step step;
        QString expectedIn; // the test function that expected it
    };
    QList<Expected> m_script;
    QStringList m_shown;
    QStringList m_dropped;
    QList<QPointer<QWidget>> m_modeless;
};
