#include "platform/ui/appsetup.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// The system's locale when it is a Spanish one, else Spanish (Spain).
QLocale programLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Spanish ? system : QLocale(QLocale::Spanish, QLocale::Spain);
}
class EnterClicksButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Keys reach a button only while it has the focus. A dialog has Enter for its default
        // button, or for the focused one where it is made so (auto-default).
        if (!button || !button->isEnabled() || !button->isVisible()) return false;
        if (qobject_cast<QDialog*>(button->window())) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};
} // namespace

void ClickFocusedButtonsOnEnter()
{
    static EnterClicksButtons* filter = nullptr;
    if (filter) return;
    filter = new EnterClicksButtons(qApp);
    qApp->installEventFilter(filter);
}

void SetUpSpanishApplication()
{
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    QLocale::setDefault(programLocale());
    static QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);
    ClickFocusedButtonsOnEnter();
}
