#pragma once
// A box host for tests: every message box, input box, beep and common dialog is recorded
// and answered from a script. A box the script did not expect fails the running test with
// its text.
#include "platform/ui/boxes.h"

#include <QList>
#include <QString>
#include <functional>

struct RecordedBox {
    enum Kind { Message, Input, Beep, File, Font, Printer };
    Kind kind = Message;
    QString text; // prompt (message, input) or dialog title
    QString title;
    int style = 0; // message style bits
};

class ScriptedBoxes : public BoxHost {
public:
    // Expects a message box whose text equals `text` (or, with a trailing "*", starts with it)
    // and answers it.
    ScriptedBoxes& expectMessage(const QString& text, int answer = vb::OK);
    // Expects an input box and answers text (nullopt: Cancel).
    ScriptedBoxes& expectInput(const QString& prompt, std::optional<QString> answer);
    // Expects a file dialog; the handler fills the request and returns false to cancel.
    ScriptedBoxes& expectFileDialog(std::function<bool(FileDialogRequest&)> handler);
    ScriptedBoxes& expectFontDialog(std::function<bool(FontDialogRequest&)> handler);
    ScriptedBoxes& expectPrinterDialog(std::function<bool(PrinterDialogRequest&)> handler);
    // Lets beeps pass unscripted (they are still recorded).
    void allowBeeps(bool allow = true) { m_allowBeeps = allow; }

    // Everything shown so far, in order.
    const QList<RecordedBox>& shown() const { return m_shown; }
    // Boxes expected but never shown.
    QStringList pending() const;
    // Forgets the script and the record; what was still expected is kept for takeDropped().
    void reset();
    // The expectations that reset() dropped unshown, each with the test function that expected
    // it; then none.
    QStringList takeDropped();

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<QString> inputBox(const InputBoxRequest& request) override;
    void beep() override;
    bool fileDialog(FileDialogRequest& request) override;
    bool fontDialog(FontDialogRequest& request) override;
    bool printerDialog(PrinterDialogRequest& request) override;

private:
    struct Step {
        RecordedBox::Kind kind;
        QString text;
        int answer = 0;
        std::optional<QString> input;
        std::function<bool(FileDialogRequest&)> file;
        std::function<bool(FontDialogRequest&)> font;
        std::function<bool(PrinterDialogRequest&)> printer;
        QString expectedIn; // the test function that expected it
    };
    ScriptedBoxes& add(Step step);
    Step* next(RecordedBox::Kind kind, const QString& text);
    static bool matches(const QString& pattern, const QString& text);

    QList<Step> m_script;
    QList<RecordedBox> m_shown;
    QStringList m_dropped;
    bool m_allowBeeps = false;
};
