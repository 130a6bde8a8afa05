#pragma once
// A window timer as the program's windows use it: Interval in milliseconds, Enabled, and the
// Timer event, emitted on the window thread. An interval of 0 keeps it from firing, as in VB.
// Tests stop every timer at once (StopAllForTests) so that nothing fires behind their back,
// and fire one by hand with fire().
#include <QObject>
#include <QTimer>

class VbTimer : public QObject {
    Q_OBJECT
public:
    explicit VbTimer(QObject* parent = nullptr, int interval = 0, bool enabled = false);

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Runs the Timer event now when the timer is enabled (tests); returns whether it ran.
    bool fire();
    // How many times the Timer event ran.
    int firedCount() const { return m_fired; }

    // While true, no timer runs on its own; fire() still works.
    static void StopAllForTests(bool stopped);

signals:
    void Timer();

private:
    void update();
    void tick();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    int m_fired = 0;
};
