#pragma once
// The one way the program tells that another workstation changed what a window showed between
// the moment it showed it and the save, and what was kept. Every window that stores a record
// it showed earlier uses these words (exclamation icon, title "Mirvo"):
//     "Otra estación de trabajo cambió " what " mientras tanto."  CR LF  kept
// `what` names the record as the user knows it ("este fármaco", "la lista de usuarios");
// `kept` says what was stored and what stays on screen.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

QString ChangedElsewhereText(const QString& what, const QString& kept);

// The usual `kept` of a refused save: nothing of this window was written, the other
// workstation's change stays, the typed text stays on screen, and `reload` (the window's own
// command, as captioned: "Refrescar datos") shows what is stored.
QString KeptElsewhereText(const QString& reload);
// Its first line alone, for a window whose way back to what is stored is no single command.
QString NothingWrittenText();

// Shows ChangedElsewhereText in a box (through MessageText, as the program's messages go).
void TellChangedElsewhere(const QString& what, const QString& kept);

// The text of line and multi-line boxes as typed, to be put back on screen after a refused save,
// whatever a reading of the stored record showed in them meanwhile.
class KeptTyping {
public:
    explicit KeptTyping(const QList<QWidget*>& boxes);
    ~KeptTyping();
    void putBack() const;

private:
    struct Box;
    QList<Box> m_boxes;
};

// Runs `store`, a save of what the user typed in `typed` (line and multi-line boxes). When another
// workstation changed the record meanwhile (3197), nothing was written: that is told as
// TellChangedElsewhere does, with `kept` read after the refusal (what is stored now may be part of
// it), and each box shows again the text typed in it, whatever the save's reading put there.
// False then; other errors are raised.
bool StoreKeepingTyping(const QList<QWidget*>& typed, const QString& what, const std::function<QString()>& kept,
                        const std::function<void()>& store);
