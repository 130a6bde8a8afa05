#pragma once
// A password box that shows one "*" per accepted character and leaves the typed characters
// to its window: each character key is offered to `onCharacter`, which keeps the character
// (true: the box shows a "*") or drops it; Backspace is offered to `onBackspace`, which
// lets the box remove its last "*" or drops the key. Paste, cut, drag and the context menu are off, so the box never
// holds anything its window did not accept, composed letters included. Enter, Escape and Tab
// go on to the window.
#include <QLineEdit>
#include <functional>

class PasswordEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEntry(QWidget* parent = nullptr);
    std::function<bool(QChar)> onCharacter;
    std::function<bool()> onBackspace; // false: the box keeps its "*"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Letters composed by the desktop (dead keys: ´ then a gives "á") arrive as committed
    // text: each character is offered to onCharacter as a typed key is; nothing is shown
    // while a letter is being composed.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
