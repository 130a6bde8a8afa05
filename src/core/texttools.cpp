/*
 * Changes the case of the selected text or of the word at the caret, finds word limits, and turns
 * search terms into LIKE patterns. TextTool works on the focused editor: it takes the selection or
 * looks for a word, converts it with ConvertCase, puts it back and selects it again.
 * MarkWordLimits hands its result over through WordStart and WordEnd in the shared program state,
 * so callers must read them before another call replaces them. The pattern builders share
 * vowelClass, so a search can ignore accents.
 */
#include "core/texttools.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QLineEdit>
#include <QStringView>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <utility>

bool IsWordLetter(QChar c)
{
    const char16_t u = c.unicode();
    // 193 is "Á" and 252 is "ü", so "ñ" and the accented Spanish vowels count as letters; digits,
    // hyphens and apostrophes end a word.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 193 && u <= 252);
}

QString OneLineText(QString text)
{
    // The pair must go first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString ConvertCase(const QString& text, int mode)
{
    switch (mode) {
    case UpperCaseMode: return text.toUpper();
    case LowerCaseMode: return text.toLower();
    case ProperCaseMode: {
        QString out = text;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const QChar before = i == 0 ? QChar() : out[i - 1];
            // A selection of a text box hands its line breaks over as paragraph or line
            // separators.
            const bool startsWord = i == 0 || before == QChar(0) || before == '\t' || before == '\n' ||
                                    before == '\v' || before == '\f' || before == '\r' || before == ' ' ||
                                    before == QChar::ParagraphSeparator || before == QChar::LineSeparator;
            // Only the blanks and breaks listed above start a word, so "ana-luz PAZ" becomes
            // "Ana-luz Paz".
            out[i] = startsWord ? out[i].toUpper() : out[i].toLower();
        }
        return out;
    }
    default: return text;
    }
}

namespace {
bool isRichDelimiter(QChar c)
{
    // A looser rule than IsWordLetter: digits, hyphens and quotes stay inside a word here, so
    // "b-12" is converted whole in a rich text box.
    return c == ' ' || c == ',' || c == ';' || c == ':' || c == '.' || c == '?' || c == '!' || c == '\r' || c == '\n' ||
           c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

void selectRange(QTextCursor& cursor, int start, int length)
{
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
}
} // namespace

void TextTool(int mode, QWidget* window)
{
    Trapped(QStringLiteral("Error al seleccionar texto/modMain/TextTool"), [&] {
        // With no window or no focused widget both casts below fail, and the error raised there is
        // shown by Trapped.
        QWidget* control = window ? window->focusWidget() : nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            int start = line->selectionStart();
            int length = int(line->selectedText().size());
            if (length == 0) {
                int caret = line->cursorPosition();
                MarkWordLimits(line->text(), caret);
                start = Prog().WordStart;
                length = Prog().WordEnd - Prog().WordStart;
            }
            // Without a selection, start and length have been replaced by the word's limits,
            // because selectionStart gives -1 then.
            const QString converted = ConvertCase(line->text().mid(start, length), mode);
            line->setSelection(start, length);
            // insert replaces the selection just set. The new length is used to select again,
            // since upper case can lengthen the text.
            line->insert(converted);
            line->setSelection(start, int(converted.size()));
            return;
        }
        QTextCursor cursor;
        QString text;
        const bool rich = qobject_cast<QTextEdit*>(control) != nullptr;
        if (auto* edit = qobject_cast<QTextEdit*>(control)) {
            cursor = edit->textCursor();
            text = edit->toPlainText();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            cursor = plain->textCursor();
            text = plain->toPlainText();
        } else {
            RaiseVbError(vberr::NoSuchPropertyOrMethod);
        }
        // selectionStart and selectionEnd are in text order even when the user selected backwards,
        // unlike anchor and position.
        int start = cursor.selectionStart();
        int length = cursor.selectionEnd() - start;
        if (length == 0) {
            if (rich) {
                int from = cursor.position();
                int to = from;
                while (from > 0 && !isRichDelimiter(text[from - 1]))
                    --from;
                while (to < text.size() && !isRichDelimiter(text[to]))
                    ++to;
                start = from;
                length = to - from;
            } else {
                int caret = cursor.position();
                MarkWordLimits(text, caret);
                start = Prog().WordStart;
                length = Prog().WordEnd - Prog().WordStart;
            }
        }
        selectRange(cursor, start, length);
        const QString converted = ConvertCase(cursor.selectedText(), mode);
        // insertText makes new blocks of the paragraph separators selectedText delivers, so a
        // selection over several paragraphs keeps its breaks.
        cursor.insertText(converted);
        // The converted text may be longer or shorter ("ß" becomes "SS"): all of it stays selected.
        selectRange(cursor, start, int(converted.size()));
        // The cursor is a copy: the edit reaches the document through it, but the visible
        // selection changes only when it is set back.
        if (auto* edit = qobject_cast<QTextEdit*>(control))
            edit->setTextCursor(cursor);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            plain->setTextCursor(cursor);
    });
}

void MarkWordLimits(const QString& text, int& caret)
{
    ProgramState& p = Prog();
    p.StopSpelling = true;
    try {
        if (text.isEmpty()) return;
        if (text.size() <= 2) {
            p.WordStart = 0;
            p.WordEnd = 1;
            return;
        }
        // caret is passed by reference and ends at the start of the word; TextTool hands over a
        // local copy, so the editor's own caret does not move. In "el perro" with the caret at 5,
        // the start is 3 and the end 8, which gives "perro".
        p.WordStart = SearchStartOfWord(text, caret);
        p.WordEnd = SearchEndOfWord(text, p.WordStart);
    } catch (const VbError& e) {
        p.MessageText = QStringLiteral("Error al marcar límites de la palabra: ") + e.description() +
                        QStringLiteral("\r\nInténtalo de nuevo.");
        MsgBox(p.MessageText, vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
    }
}

int SearchStartOfWord(const QString& text, int& caret)
{
    // "The character at p" is the p-th counted from 1: the one just before the caret.
    if (caret <= 0) return 0;
    if (caret > text.size()) caret = int(text.size());
    // After a character that is no letter the caret itself is the start, so at 3 in "el perro" the
    // word that follows is taken.
    if (!IsWordLetter(text[caret - 1])) return caret;
    while (caret > 0 && IsWordLetter(text[caret - 1]))
        --caret;
    return caret;
}

int SearchEndOfWord(const QString& text, int start)
{
    const int length = int(text.size());
    int i = start + 1;
    if (i >= length) return i;
    while (IsWordLetter(text[i - 1])) {
        ++i;
        // Must come before the loop reads text[i - 1] again: a word that runs to the end of the
        // text would otherwise be read past it.
        if (i > length) return length;
    }
    return i - 1;
}

namespace {
// The class matching a vowel with or without its accent, or nothing for any other character.
QString vowelClass(QChar c)
{
    // Both cases lead to the same lower-case class, so "A" and "á" each give "[aá]". "ñ" is not
    // listed and stays a letter of its own.
    static const std::pair<QStringView, QStringView> classes[] = {
        {u"aáAÁ", u"[aá]"}, {u"eéEÉ", u"[eé]"}, {u"iíIÍ", u"[ií]"}, {u"oóOÓ", u"[oó]"}, {u"uúüUÚÜ", u"[uúü]"}};
    for (const auto& [letters, matching] : classes)
        if (letters.contains(c)) return matching.toString();
    return QString();
}

// The index of the "]" closing the class opened at open, or -1; as the database reads
// classes, a "]" right after "[" or "[!" belongs to the class.
qsizetype classEnd(const QString& text, qsizetype open)
{
    qsizetype first = open + 1;
    if (first < text.size() && text[first] == QLatin1Char('!')) ++first;
    // Starts one past the first member, so a "]" there is skipped: "[]a]" closes at 3, while "[]"
    // has no end and gives -1.
    for (qsizetype k = first + 1; k < text.size(); ++k)
        if (text[k] == QLatin1Char(']')) return k;
    return -1;
}
} // namespace

QString AccentLikePattern(const QString& term)
{
    // Quotes are written for a pattern placed inside a quoted SQL literal: "D'Ana" becomes
    // "D''[aá]n[aá]". Wildcards in the term pass through and keep their effect.
    QString out;
    for (const QChar c : term) {
        const QString vowel = vowelClass(c);
        if (!vowel.isEmpty())
            out += vowel;
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("''");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("[\"]");
        else
            out += c;
    }
    return out;
}

QString BoundLikePattern(const QString& term, LikeWildcards wildcards, bool vowelClasses)
{
    QString out;
    out.reserve(term.size() * 2);
    for (qsizetype i = 0; i < term.size(); ++i) {
        const QChar c = term[i];
        if (c == QLatin1Char('[') && wildcards == LikeWildcards::Typed) {
            const qsizetype close = classEnd(term, i);
            if (close >= 0) {
                // A closed class is copied whole, without widening its vowels: "[ab]a" becomes
                // "[ab][aá]". Moving i to the bracket lets the loop go on after it.
                out += term.mid(i, close - i + 1);
                i = close;
            } else {
                // An unclosed "[" is made a class of itself so that it matches literally: "x[b"
                // becomes "x[[]b".
                out += QStringLiteral("[[]");
            }
            continue;
        }
        if (wildcards == LikeWildcards::Selected &&
            (c == QLatin1Char('*') || c == QLatin1Char('#') || c == QLatin1Char('['))) {
            // In a Selected term these characters are plain text, so "x*" becomes "x[*]" and
            // matches an actual asterisk.
            out += QLatin1Char('[') + c + QLatin1Char(']');
            continue;
        }
        const QString vowel = vowelClasses ? vowelClass(c) : QString();
        // Quotes stay single here, unlike in AccentLikePattern, so the result must not be pasted
        // into an SQL literal.
        out += vowel.isEmpty() ? QString(c) : vowel;
    }
    return out;
}
