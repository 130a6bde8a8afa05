/*
 * Breaks typed and composed text into single characters, asks the owner's callbacks about each one
 * and shows only asterisks. The characters themselves are not stored here, so the two sides stay
 * in step only if a callback's answer matches what it did with its own copy. Without onCharacter
 * every character is dropped.
 */
#include "access/passwordentry.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

PasswordEntry::PasswordEntry(QWidget* parent) : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    setMaxLength(64);
}

void PasswordEntry::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: event->ignore(); return;
    case Qt::Key_Backspace:
        // Removes one asterisk even when the whole text is selected, matching the single character
        // the owner drops.
        if ((!onBackspace || onBackspace()) && !text().isEmpty()) setText(text().left(text().size() - 1));
        event->accept();
        return;
    default: break;
    }
    const QString typed = event->text();
    // Arrow keys carry no text and Delete carries an unprintable character, so both tests are
    // needed.
    if (typed.size() != 1 || !typed[0].isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Movement, deletion, clipboard keys: nothing reaches the box.
        event->accept();
        return;
    }
    const bool keep = onCharacter ? onCharacter(typed[0]) : false;
    // setText() appends whatever the selection; insert() would replace the asterisks selected by
    // focusInEvent().
    if (keep) setText(text() + QLatin1Char('*'));
    event->accept();
}

void PasswordEntry::inputMethodEvent(QInputMethodEvent* event)
{
    QPointer<PasswordEntry> self(this);
    for (const QChar ch : event->commitString()) {
        const bool keep = onCharacter ? onCharacter(ch) : false;
        if (!self) return; // the window went away (the program ended)
        if (keep) setText(text() + QLatin1Char('*'));
    }
    event->accept();
}

void PasswordEntry::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(255, 255, 192));
    setPalette(p);
    // Deferred to the event loop, because the mouse click that gives the focus would otherwise
    // clear the selection again.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void PasswordEntry::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}
