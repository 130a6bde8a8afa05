/*
 * Saves what the user typed and, when another workstation got there first, says so without losing
 * the typing. StoreKeepingTyping takes a KeptTyping copy of the boxes, runs the store, and on the
 * one error number meaning changed data shows the message and puts the copy back. The message text
 * is left in Prog().MessageText, which all callers share.
 */
#include "core/changedelsewhere.h"

#include "core/globals.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

QString ChangedElsewhereText(const QString& what, const QString& kept)
{
    return QStringLiteral("Otra estación de trabajo cambió ") + what + QStringLiteral(" mientras tanto.\r\n") + kept;
}

QString NothingWrittenText()
{
    return QStringLiteral("No se guardó nada: se conserva lo que guardó la otra estación, y lo que usted "
                          "escribió sigue en pantalla.");
}

QString KeptElsewhereText(const QString& reload)
{
    return NothingWrittenText() + QStringLiteral("\r\n«") + reload + QStringLiteral("» muestra lo guardado.");
}

void TellChangedElsewhere(const QString& what, const QString& kept)
{
    Prog().MessageText = ChangedElsewhereText(what, kept);
    MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, QStringLiteral("Mirvo"));
}

// The QPointer turns null when its widget is destroyed, so putBack passes over a box that went
// away during the save.
struct KeptTyping::Box {
    QPointer<QWidget> widget;
    QString text;
};

// Widgets that are neither a line box nor a plain multi-line box are left out of the copy, and
// putBack never touches them.
KeptTyping::KeptTyping(const QList<QWidget*>& boxes)
{
    for (QWidget* box : boxes) {
        if (auto* line = qobject_cast<QLineEdit*>(box)) m_boxes.append({box, line->text()});
        if (auto* multi = qobject_cast<QPlainTextEdit*>(box)) m_boxes.append({box, multi->toPlainText()});
    }
}

// Defined here because destroying the list needs the full Box type, which the header only
// declares.
KeptTyping::~KeptTyping() = default;

void KeptTyping::putBack() const
{
    for (const Box& box : m_boxes) {
        // Boxes that still hold the typed text are left alone: setText would move the caret and
        // clear the undo history even for equal text.
        if (auto* line = qobject_cast<QLineEdit*>(box.widget.data()); line && line->text() != box.text)
            line->setText(box.text);
        if (auto* multi = qobject_cast<QPlainTextEdit*>(box.widget.data()); multi && multi->toPlainText() != box.text) {
            multi->setPlainText(box.text);
            // setPlainText leaves the caret at the start, so it is moved to the end of the text.
            multi->moveCursor(QTextCursor::End);
        }
    }
}

bool StoreKeepingTyping(const QList<QWidget*>& typed, const QString& what, const std::function<QString()>& kept,
                        const std::function<void()>& store)
{
    // Must be taken before store runs, since store may reload the boxes with the stored record.
    const KeptTyping typing(typed);
    try {
        store();
        return true;
    } catch (const VbError& e) {
        if (e.number() != jet::DataChanged) throw;
    }
    TellChangedElsewhere(what, kept());
    typing.putBack();
    return false;
}
