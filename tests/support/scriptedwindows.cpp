#include "support/scriptedwindows.h"

#include <QDialog>
#include <QTest>
#include <utility>

ScriptedWindows& ScriptedWindows::expect(const QString& name, Step step)
{
    const char* function = QTest::currentTestFunction();
    m_script.append({name, std::move(step), function ? QString::fromUtf8(function) : QString()});
    return *this;
}

QStringList ScriptedWindows::pending() const
{
    QStringList out;
    for (const Expected& entry : m_script)
        out << entry.name;
    return out;
}

QList<QWidget*> ScriptedWindows::modeless() const
{
    QList<QWidget*> out;
    for (const auto& window : m_modeless)
        if (window) out << window.data();
    return out;
}

void ScriptedWindows::reset()
{
    for (const Expected& entry : m_script)
        m_dropped << QStringLiteral("modal window %1 (expected in %2)").arg(entry.name, entry.expectedIn);
    m_script.clear();
    m_shown.clear();
    m_modeless.clear();
}

QStringList ScriptedWindows::takeDropped() { return std::exchange(m_dropped, {}); }

int ScriptedWindows::runModal(QDialog* dialog)
{
    const QString name = dialog->objectName();
    m_shown << name;
    if (m_script.isEmpty() || m_script.front().name != name) {
        const QByteArray message =
            QStringLiteral("Unexpected modal window \"%1\" (expected %2)")
                .arg(name, m_script.isEmpty() ? QStringLiteral("nothing") : m_script.front().name)
                .toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        dialog->reject();
        return QDialog::Rejected;
    }
    Step step = m_script.takeFirst().step;
    dialog->setModal(true);
    dialog->show();
    QPointer<QDialog> guard(dialog);
    step(dialog);
    if (guard && guard->isVisible()) {
        const QByteArray message =
            QStringLiteral("Modal window \"%1\" still open after its script step").arg(name).toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        guard->reject();
    }
    return guard ? guard->result() : QDialog::Rejected;
}

void ScriptedWindows::showModeless(QWidget* window)
{
    m_shown << window->objectName();
    m_modeless << window;
    window->show();
}
