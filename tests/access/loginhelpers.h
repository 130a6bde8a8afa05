#pragma once
// Small helpers shared by the tests of the login windows.
#include "access/credentials.h"
#include "core/globals.h"
#include "support/programtest.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <functional>

namespace logintest {
// A fresh program for each test function, with the credentials written as the program writes
// them (no write fault left by another test).
class LoginTest : public mirvotest::ProgramTest {
    Q_OBJECT
protected slots:
    void init()
    {
        ProgramTest::init();
        login::SetCredentialWriteHookForTests(nullptr);
    }
    void cleanup()
    {
        login::SetCredentialWriteHookForTests(nullptr);
        ProgramTest::cleanup();
    }
};

template <class T> T* child(QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

// The user window's list of registered users, and its lines.
inline QListWidget* list(QDialog* d) { return child<QListWidget>(d, "lstRegisteredUsers"); }
inline QStringList lines(QDialog* d)
{
    QStringList out;
    for (int i = 0; i < list(d)->count(); ++i)
        out << list(d)->item(i)->text();
    return out;
}

// Types text as key presses (any character, accented ones included) into the widget.
inline void type(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const int key = ch.unicode() < 128 && ch.isLetterOrNumber() ? ch.toUpper().unicode() : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Types text as the desktop's compose input does for dead keys (´ then a gives "á"): each
// character arrives as the committed text of an input-method event, not as a key press.
inline void compose(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(QString(ch));
        QApplication::sendEvent(widget, &event);
    }
}

inline void storeMaster(const QString& password)
{
    Prog().MasterKey = password;
    login::SaveMainKey();
    Prog().MasterKey.clear();
}

inline void storeUsers(const QStringList& records) { login::WriteUserSection(records); }

// A step for the new-password dialog: types the password twice and accepts it.
inline std::function<void(QDialog*)> confirmPassword(const QString& password)
{
    return [password](QDialog* d) {
        type(child<QWidget>(d, "TextPsWrd1"), password);
        type(child<QWidget>(d, "TextPsWrd2"), password);
        QTest::mouseClick(child<QWidget>(d, "cmdOK"), Qt::LeftButton);
    };
}
// A step for the new-password dialog: cancels it.
inline std::function<void(QDialog*)> cancelPassword()
{
    return [](QDialog* d) { QTest::mouseClick(child<QWidget>(d, "cmdCancel"), Qt::LeftButton); };
}

inline const QString kImportant = QStringLiteral(
    "IMPORTANTE: Recuerde guardar en un lugar seguro la contraseña maestra \r\nya que la necesitará para agregar o "
    "editar los usuarios.");
inline const QString kWrongOnce = QStringLiteral("La contraseña es inválida. Inténtalo nuevamente.");
inline const QString kWrongLast =
    QStringLiteral("La contraseña es inválida. Le sugiero la trate de recordarla y se le permitirá el acceso la "
                   "próxima ocasión. Gracias por intentar usar Mirvo.");
} // namespace logintest
