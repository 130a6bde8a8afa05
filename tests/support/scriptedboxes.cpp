/*
 * Answers the program's boxes from one queue shared by all kinds, so the order in which a test
 * expects them is the order in which they must come. The expect calls append steps through add();
 * a box or dialog call records itself, asks next() for the front step, copies the answer or
 * handler out, removes the step and replies. A box that does not fit fails the test, gets a
 * fallback reply and leaves the queue as it was. What reset() finds unused waits in a dropped list
 * until takeDropped().
 */
#include "support/scriptedboxes.h"

#include <QTest>
#include <utility>

namespace {
QString currentFunction()
{
    // Null when no test function is running, which gives an empty name.
    const char* function = QTest::currentTestFunction();
    return function ? QString::fromUtf8(function) : QString();
}

const char* kindName(RecordedBox::Kind kind)
{
    switch (kind) {
    case RecordedBox::Message: return "message box";
    case RecordedBox::Input: return "input box";
    case RecordedBox::Beep: return "beep";
    case RecordedBox::File: return "file dialog";
    case RecordedBox::Font: return "font dialog";
    case RecordedBox::Printer: return "printer dialog";
    }
    return "box";
}
} // namespace

ScriptedBoxes& ScriptedBoxes::expectMessage(const QString& text, int answer)
{
    return add({RecordedBox::Message, text, answer, std::nullopt, {}, {}, {}, {}});
}

ScriptedBoxes& ScriptedBoxes::expectInput(const QString& prompt, std::optional<QString> answer)
{
    return add({RecordedBox::Input, prompt, 0, std::move(answer), {}, {}, {}, {}});
}

ScriptedBoxes& ScriptedBoxes::expectFileDialog(std::function<bool(FileDialogRequest&)> handler)
{
    return add({RecordedBox::File, QString(), 0, std::nullopt, std::move(handler), {}, {}, {}});
}

ScriptedBoxes& ScriptedBoxes::expectFontDialog(std::function<bool(FontDialogRequest&)> handler)
{
    return add({RecordedBox::Font, QString(), 0, std::nullopt, {}, std::move(handler), {}, {}});
}

ScriptedBoxes& ScriptedBoxes::expectPrinterDialog(std::function<bool(PrinterDialogRequest&)> handler)
{
    return add({RecordedBox::Printer, QString(), 0, std::nullopt, {}, {}, std::move(handler), {}});
}

ScriptedBoxes& ScriptedBoxes::add(Step step)
{
    // Noted now, because another test function may be running by the time reset() drops the step.
    step.expectedIn = currentFunction();
    m_script.append(std::move(step));
    return *this;
}

QStringList ScriptedBoxes::pending() const
{
    QStringList out;
    for (const Step& step : m_script)
        out << QStringLiteral("%1: %2").arg(kindName(step.kind), step.text);
    return out;
}

void ScriptedBoxes::reset()
{
    // Appended, not assigned, so the leftovers of several resets add up until they are taken.
    for (const Step& step : m_script)
        m_dropped << QStringLiteral("%1: %2 (expected in %3)").arg(kindName(step.kind), step.text, step.expectedIn);
    m_script.clear();
    m_shown.clear();
    // A test that wants beeps to pass has to allow them again after a reset.
    m_allowBeeps = false;
}

QStringList ScriptedBoxes::takeDropped() { return std::exchange(m_dropped, {}); }

bool ScriptedBoxes::matches(const QString& pattern, const QString& text)
{
    // The pattern "Delete*" fits the prompt "Delete photo?"; a lone "*" is chopped to nothing and
    // fits any text.
    if (pattern.endsWith('*')) return text.startsWith(pattern.chopped(1));
    return pattern == text;
}

ScriptedBoxes::Step* ScriptedBoxes::next(RecordedBox::Kind kind, const QString& text)
{
    // Only message and input boxes are compared by text; for the dialogs the kind is enough. The
    // pointer returned lies inside m_script and holds only until that list changes.
    if (!m_script.isEmpty() && m_script.front().kind == kind &&
        (kind != RecordedBox::Message && kind != RecordedBox::Input ? true : matches(m_script.front().text, text)))
        return &m_script.front();
    const QString expected = m_script.isEmpty() ? QStringLiteral("nothing") : pending().front();
    const QByteArray message =
        QStringLiteral("Unexpected %1 \"%2\" (expected %3)").arg(kindName(kind), text, expected).toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return nullptr;
}

int ScriptedBoxes::messageBox(const MessageBoxRequest& request)
{
    m_shown.append({RecordedBox::Message, request.prompt, request.title, request.style});
    Step* step = next(RecordedBox::Message, request.prompt);
    // The program goes on after the failure and needs a reply: OK from a box with only that
    // button, Cancel from any other.
    if (!step) return (request.buttons() == vb::OKOnly) ? vb::OK : vb::Cancel;
    const int answer = step->answer;
    m_script.removeFirst();
    return answer;
}

std::optional<QString> ScriptedBoxes::inputBox(const InputBoxRequest& request)
{
    m_shown.append({RecordedBox::Input, request.prompt, request.title, 0});
    Step* step = next(RecordedBox::Input, request.prompt);
    if (!step) return std::nullopt;
    auto answer = step->input;
    m_script.removeFirst();
    return answer;
}

void ScriptedBoxes::beep()
{
    m_shown.append({RecordedBox::Beep, QString(), QString(), 0});
    if (m_allowBeeps) return;
    if (!m_script.isEmpty() && m_script.front().kind == RecordedBox::Beep) {
        m_script.removeFirst();
        return;
    }
    QTest::qFail("Unexpected beep", __FILE__, __LINE__);
}

bool ScriptedBoxes::fileDialog(FileDialogRequest& request)
{
    // The record's style field holds the request's action here.
    m_shown.append({RecordedBox::File, request.title, request.title, request.action});
    Step* step = next(RecordedBox::File, request.title);
    if (!step) return false;
    // Copied out and removed before the call, so a box opened from inside the handler meets the
    // next step, and the handler may itself add steps.
    auto handler = step->file;
    m_script.removeFirst();
    return handler(request);
}

bool ScriptedBoxes::fontDialog(FontDialogRequest& request)
{
    m_shown.append({RecordedBox::Font, QString(), QString(), 0});
    Step* step = next(RecordedBox::Font, QString());
    if (!step) return false;
    auto handler = step->font;
    m_script.removeFirst();
    return handler(request);
}

bool ScriptedBoxes::printerDialog(PrinterDialogRequest& request)
{
    m_shown.append({RecordedBox::Printer, QString(), QString(), 0});
    Step* step = next(RecordedBox::Printer, QString());
    if (!step) return false;
    auto handler = step->printer;
    m_script.removeFirst();
    return handler(request);
}
