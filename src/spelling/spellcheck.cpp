/*
 * Checks the spelling of the text control that has the focus, word by word, and keeps the
 * session's memory of learned words. SpellCheckCommand loads the dictionaries and calls Spelling,
 * where Check_limits copies the text to WorkText and sets the range, GetNextWord cuts the next
 * word, Accepted looks it up, and FrmChMain opens the dialog for a word nothing accepts. The steps
 * talk through Spell() and Prog() rather than arguments, so their order matters. WordStartPos,
 * ScanPos and ScanEnd are 1-based positions in WorkText, while control selections are 0-based;
 * Edit_text keeps both texts in step after a replacement.
 */
#include "spelling/spellcheck.h"

#include "core/editcommands.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/clock.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/ui/boxes.h"
#include "spelling/spellengine.h"
#include "spelling/spellingdialog.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
const QString kMemoryTop = QString(26, QChar(0xFC)); // 26 times "ü", above every word
// The dialog's outer size in twips, for its first place in the middle of the screen.
constexpr int kDialogHeight = 2625;
constexpr int kDialogWidth = 6315;

// The character at a 1-based position of WorkText; a null character outside it.
QChar CharAt(int position)
{
    const QString& text = Prog().WorkText;
    return position >= 1 && position <= text.size() ? text[position - 1] : QChar();
}

// The letters by which the scan steps back to the start of the word at the caret: ANSI codes
// 65-90, 97-122 and 193-252.
bool IsStartLetter(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 193 && c <= 252);
}

// Only the capitals in this list count for CheckCaseOfWord; any other character counts as a small
// letter.
bool IsCapital(QChar ch)
{
    static const QString capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÁÀÉÈÍÌÓÒÖÚÙÜÑ");
    return capitals.contains(ch);
}

// Raises an error instead of returning null, so each caller runs it inside a handler: the try of
// Spelling or Check_limits, or Reported.
QWidget* CheckedBox()
{
    QWidget* box = Spell().CheckedBox;
    if (!box) RaiseVbError(vberr::ObjectVariableNotSet);
    return box;
}

// Runs body and hands any exception to ShowCaughtError, after which the caller carries on. A
// result variable set outside body therefore keeps its last value when body throws, and its
// initial value is the answer on failure.
template <class Body> void Reported(const char* location, Body&& body)
{
    try {
        body();
    } catch (...) {
        ShowCaughtError(QString::fromLatin1(location), std::current_exception());
    }
}

// Gives the box back the text it held before a change: the part that differs is replaced.
void PutBack(QWidget* box, const QString& before)
{
    const QString now = ControlText(box);
    const qsizetype shorter = std::min(now.size(), before.size());
    qsizetype head = 0;
    while (head < shorter && now[head] == before[head])
        ++head;
    // The tail may not overlap the head. With "caasa" now and "casa" before, head is 2 and tail
    // stops at 2, so one "a" is removed; without the limit tail would reach 3 and the length to
    // put back would be -1.
    qsizetype tail = 0;
    while (tail < shorter - head && now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    SetControlSelection(box, int(head), int(now.size() - head - tail));
    SetControlSelText(box, before.mid(head, before.size() - head - tail));
}

// The first dialog of a check opens near the middle of the screen.
void PlaceFirstDialog()
{
    SpellState& s = Spell();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    s.DialogTop = (PixelsToTwipsY(area.height()) - kDialogHeight) / 2;
    s.DialogLeft = (PixelsToTwipsX(area.width()) - kDialogWidth) / 2;
}

// The end of a check: the caret after the last word examined, the time taken, the tint.
void EndCheck(QWidget* box)
{
    SpellState& s = Spell();
    const int length = int(ControlText(box).size());
    // ScanPos is one past the character that ended the word, so ScanPos - 2 is the 0-based caret
    // just after the word. The clamp covers a scan that never moved and line-end characters that
    // exist only in WorkText.
    SetControlSelection(box, std::clamp(s.ScanPos - 2, 0, length), 0);
    SetDefaultPointer();
    // The time is shown only for a check of the whole text that nobody stopped.
    if (!Prog().StopSpelling && !s.SelectionOnly) ShowCheckTime();
    Prog().WorkText.clear();
    SetControlBackColor(box, kCheckedBoxColour);
    box->setFocus();
}

// Whether the lower-case word and the memory leave the current word alone.
bool Accepted()
{
    SpellState& s = Spell();
    if (SearchMainDic() == spell::Found) return true;
    s.OriginalWord = s.CurrentWord;
    // Must come before the lower-casing, which would erase the capitals it counts.
    CheckCaseOfWord();
    s.CurrentWord = LowerCase1252(s.CurrentWord);
    if (SearchMainDic() == spell::Found) return true;
    s.LookupResult = SearchAuxDic(s.CurrentWord);
    if (s.LookupResult == spell::Found) return true;
    // WordLength was set by SearchMainDic. A word too long for the dictionary is left alone, not
    // reported.
    if (s.WordLength > spell::MaxWordLength) return true;
    // Comes last because a hit here may rewrite the text in the box.
    s.LookupResult = SearchMemory();
    return s.LookupResult == spell::Found;
}
} // namespace

// Returns false only when the active control is not a text control; a dictionary that cannot be
// loaded shows a message and still returns true.
bool SpellCheckCommand(QWidget* window)
{
    if (!IsTextControl(ActiveControl())) return false;
    ProgramState& p = Prog();
    LoadDictionaries();
    if (Spell().DicLoaded) {
        Spell().SpellForm = window;
        Spelling(window);
        p.MessageText = QStringLiteral("Verificando ortografía...");
    } else {
        SetDefaultPointer();
        p.MessageText = QStringLiteral("No se encuentra el diccionario principal. ") +
                        QStringLiteral("Necesita reinstalar el programa.");
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
    }
    Beep();
    return true;
}

void Spelling(QWidget* window)
{
    SpellState& s = Spell();
    ProgramState& p = Prog();
    s.CheckedBox = window && window->focusWidget() ? window->focusWidget() : ActiveControl();
    PointerGuard pointer;
    SetHourglass();
    p.StopSpelling = false;
    Check_limits();
    // Check_limits sets this for a text that is too short or after an error, and the check ends
    // without EndCheck.
    if (p.StopSpelling) {
        SetDefaultPointer();
        DoEvents();
        return;
    }
    try {
        s.SpellStartTime = Now();
        PlaceFirstDialog();
        while (!p.StopSpelling) {
            GetNextWord();
            // GetNextWord leaves the word empty only when the scan has reached ScanEnd.
            if (s.CurrentWord.isEmpty()) break;
            if (Accepted()) continue;
            // Selects the word without the character that ended it. For "casa" in "la casa",
            // WordStartPos is 4 and ScanPos 9: start 3, length 4.
            SetControlSelection(CheckedBox(), s.WordStartPos - 1, s.ScanPos - s.WordStartPos - 1);
            FrmChMain();
            SetHourglass();
        }
        EndCheck(CheckedBox());
    } catch (...) {
        SetDefaultPointer();
        ShowCaughtError(QStringLiteral("modSpell/Spelling"), std::current_exception());
    }
}

void Check_limits()
{
    SpellState& s = Spell();
    ProgramState& p = Prog();
    try {
        QWidget* box = CheckedBox();
        box->setFocus();
        p.StopSpelling = false;
        p.WorkText = ControlText(box);
        s.ScanPos = 1;
        s.ScanEnd = int(p.WorkText.size());
        if (p.WorkText.size() < 3) {
            p.StopSpelling = true;
            return;
        }
        // A last word needs a character after it, which ends it as any other word.
        if (IsSpellLetter(p.WorkText.back())) {
            p.WorkText += kCrLf;
            s.ScanEnd = int(p.WorkText.size());
        }
        const int selStart = ControlSelStart(box);
        const int selLength = ControlSelLength(box);
        // A selection of a single character counts as none. ScanEnd is fixed before the step back
        // to the start of a word, so it still marks the selection's end; a word that begins before
        // it is read whole even if it runs past it.
        if (selLength > 1) {
            s.SelectionOnly = true;
            s.ScanPos = selStart + 1;
            s.ScanEnd = s.ScanPos + selLength;
        } else {
            s.SelectionOnly = false;
            // The 0-based caret, read as a 1-based position, is the character before the caret. A
            // caret at the end of the text restarts from the top: "la casa" grows to 9 with the
            // line end, and caret 7 >= 9 - 2 gives 1.
            s.ScanPos = selStart;
            if (s.ScanPos >= s.ScanEnd - 2) s.ScanPos = 1;
        }
        if (s.ScanPos > 1)
            SearchStartOfSpellWord();
        else
            s.ScanPos = 1;
    } catch (...) {
        s.ScanPos = 1;
        SetDefaultPointer();
        p.StopSpelling = true;
        ShowCaughtError(QStringLiteral("modSpell/Check_limits"), std::current_exception());
    }
}

// Steps back over letters and stops one position before the separator. From position 5 in "la
// casa" it reads "a", "c" and the space, and leaves ScanPos at 2. The scan then reads the lone "a"
// of "la", which passes because SearchMainDic accepts words under two letters, and goes on to
// "casa". A hyphen is stepped over only at the first position.
void SearchStartOfSpellWord()
{
    SpellState& s = Spell();
    Reported("modSpell/SearchStartOfWord", [&] {
        const QChar first = CharAt(s.ScanPos);
        if (!IsStartLetter(first) && first != u'-') return;
        for (bool firstStep = true;; firstStep = false) {
            const QChar read = CharAt(s.ScanPos);
            if (s.ScanPos <= 1) {
                s.ScanPos = 1;
                return;
            }
            --s.ScanPos;
            if (!IsStartLetter(read) && !(firstStep && read == u'-')) return;
        }
    });
}

// Cuts the next word into CurrentWord. Where ScanPos is not on a letter the word is empty and
// ScanPos moves on by one, so the loop skips separators. In "la casa" the first call gives
// WordStartPos 1 and ScanPos 4, hence the word's length is ScanPos - 1 - WordStartPos.
void GetNextWord()
{
    SpellState& s = Spell();
    const QString& text = Prog().WorkText;
    s.CurrentWord.clear();
    while (s.CurrentWord.isEmpty()) {
        if (s.ScanPos >= s.ScanEnd) return;
        s.WordStartPos = s.ScanPos;
        int end = s.ScanPos - 1; // 0-based index of the character that ends the word
        while (end < text.size() && IsSpellLetter(text[end]))
            ++end;
        s.CurrentWord = text.mid(s.ScanPos - 1, end - (s.ScanPos - 1));
        // One position after the character that ended the word (the end of the text counts as one).
        s.ScanPos = end + 2;
    }
}

// Sets at most one case flag from n letters and k capitals; a word without capitals sets none.
// "Casa" and "CAsa" give FirstCapital, "CASA" AllCapitals, "CASa" MixedCase (too short for the
// correction), and "CASAs" becomes "CASAS" in the box.
void CheckCaseOfWord()
{
    SpellState& s = Spell();
    s.FirstCapital = s.AllCapitals = s.MixedCase = false;
    const QString& word = s.CurrentWord;
    const int n = int(word.size());
    const int k = int(std::count_if(word.begin(), word.end(), IsCapital));
    if (n == 0) return;
    if (k == 1 && IsCapital(word[0])) {
        s.FirstCapital = true;
    } else if (n > 2 && k == 2 && IsCapital(word[0]) && IsCapital(word[1])) {
        s.FirstCapital = true;
    } else if (k == n - 1 && n > 4) {
        // One small letter among capitals was meant as a capital too.
        s.AllCapitals = true;
        s.CurrentWord = UpperCase1252(s.CurrentWord);
        Edit_text(false);
        // OriginalWord follows the correction, so the memory is searched with the text the box now
        // holds.
        s.OriginalWord = s.CurrentWord;
    } else if (k != n && k > 0) {
        s.MixedCase = true;
    } else if (k > 1) {
        s.AllCapitals = true;
    }
}

// Replaces the word at WordStartPos with CurrentWord in the box and refreshes WorkText and
// ScanEnd. Returns false when the box did not take the whole replacement.
bool Edit_text(bool recheck)
{
    SpellState& s = Spell();
    ProgramState& p = Prog();
    bool written = false;
    Reported("modSpell/Edit_text", [&] {
        const int start = s.WordStartPos - 1;
        const int length = s.ScanPos - 1 - s.WordStartPos; // the word as written
        QWidget* box = CheckedBox();
        const QString before = ControlText(box);
        // WorkText is longer than the box only when Check_limits added a line end. This has to be
        // noted before the change, so that the line end can be added again to the new text.
        const bool tailAdded = p.WorkText.size() > before.size();
        SetControlSelection(box, start, length);
        SetControlSelText(box, s.CurrentWord);
        written = ControlText(box) == before.left(start) + s.CurrentWord + before.mid(start + length);
        if (!written) {
            // A full box cuts what does not fit: the word goes back as it was.
            PutBack(box, before);
            MsgBox(QStringLiteral("No cabe ") + s.CurrentWord +
                       QStringLiteral(" en este cuadro: ya tiene el máximo de caracteres.") + kCrLf +
                       QStringLiteral("La palabra queda como estaba."),
                   vb::Exclamation | vb::OKOnly, kTitle);
        }
        // The scan goes on over what the box holds now.
        const QString after = ControlText(box);
        p.WorkText = tailAdded ? after + kCrLf : after;
        // A selection's end moves by the change in length: "kaza" replaced by "casas" moves it by
        // 1.
        if (s.SelectionOnly)
            s.ScanEnd += int(after.size() - before.size());
        else
            s.ScanEnd = int(p.WorkText.size());
        if (!written) return;
        // With recheck the next GetNextWord reads the replacement again. Otherwise the scan
        // resumes where GetNextWord would have left it: start 4 and 4 letters give 9.
        s.ScanPos = recheck ? s.WordStartPos : s.WordStartPos + int(s.CurrentWord.size()) + 1;
    });
    return written;
}

// True for more than a written accent: also for a FirstCapital word whose initial is no plain
// vowel ("Casa", not "Arbol"), and for an AllCapitals word without plain vowels.
bool ExistAccent()
{
    SpellState& s = Spell();
    bool answer = false;
    Reported("modSpell/ExistAccent", [&] {
        static const QString accented = QStringLiteral("áéíóúÁÉÍÓÚ");
        static const QString vowels = QStringLiteral("aeiouAEIOU");
        const QString& word = s.CurrentWord;
        const auto isVowel = [](QChar ch) { return vowels.contains(ch); };
        if (std::any_of(word.begin(), word.end(), [](QChar ch) { return accented.contains(ch); }))
            answer = true;
        else if (s.FirstCapital && !word.isEmpty() && !isVowel(word[0]))
            answer = true;
        else if (s.AllCapitals)
            answer = std::none_of(word.begin(), word.end(), isVowel);
    });
    return answer;
}

void FrmChMain()
{
    // A failure in the dialog is reported here, so it does not reach the catch in Spelling, which
    // would end the check.
    Reported("modSpell/FrmChMain", [] { RunSpellingDialog(Spell().SpellForm); });
}

void ShowCheckTime()
{
    const qint64 elapsedMs = Spell().SpellStartTime.msecsTo(Now());
    if (elapsedMs > 60000) {
        // Rounded to whole seconds before the split: 125,400 ms gives 125, shown as 2 min and 5
        // sec.
        const qint64 seconds = std::llround(double(elapsedMs) / 1000.0);
        MsgBox(QStringLiteral("La revisión tomó  %1 min. y  %2 sec.").arg(seconds / 60).arg(seconds % 60),
               vb::OKOnly, kTitle);
    } else {
        MsgBox(QStringLiteral("La revisión tomó: ") + QLocale().toString(double(elapsedMs) / 1000.0, 'g', 15) +
                   QStringLiteral(" segundos"),
               vb::OKOnly, kTitle);
    }
}

// ---- The word memory ----

std::int16_t SearchMemoryList(const QString& word, int count, const QStringList& list)
{
    SpellState& s = Spell();
    s.MemIndex = 0;
    if (count <= 0 || list.size() < count + 1) return spell::NotFound;
    const auto first = list.begin() + 1;
    const auto found = std::lower_bound(first, first + count, word);
    if (found == first + count || *found != word) return spell::NotFound;
    s.MemIndex = int(found - list.begin());
    return spell::Found;
}

void Insert(QStringList& list, const QString& word, int position)
{
    Reported("modMemory/Insert", [&] { list.insert(position, word); });
}

// Remembers OriginalWord with CurrentWord as its replacement, or with itself when replace is
// false, which SearchMemory takes as "leave it alone". A word already stored keeps its first
// replacement.
void StoreInMemory(bool replace)
{
    SpellState& s = Spell();
    Reported("modMemory/StoreInMemory", [&] {
        if (s.MemCount >= kMemoryMaxWords) {
            if (!s.MemFullWarned) {
                MsgBox(QStringLiteral(" Ya no puedo aprender más") + kCrLf + QStringLiteral("palabras, tengo la memoria") +
                           kCrLf + QStringLiteral("            llena."),
                       vb::Critical | vb::OKOnly, kTitle);
                s.MemFullWarned = true;
            }
            return;
        }
        if (SearchMemoryList(s.OriginalWord, s.MemCount, s.MemWords) == spell::Found) return;
        const QString replacement = replace ? s.CurrentWord : s.OriginalWord;
        // The empty slot 0 and the top entry frame the words, so the first word goes in at 1.
        if (s.MemCount == 0) {
            s.MemWords = {QString(), kMemoryTop};
            s.MemReplace = {QString(), kMemoryTop};
        }
        const auto first = s.MemWords.begin() + 1;
        // One place serves both lists, since MemIndex found in MemWords also reads MemReplace.
        // With "Dr" stored, "Ab" gets place 1 and "Dr" moves to 2 in both.
        const int place = int(std::lower_bound(first, first + s.MemCount, s.OriginalWord) - s.MemWords.begin());
        Insert(s.MemWords, s.OriginalWord, place);
        Insert(s.MemReplace, replacement, place);
        ++s.MemCount;
    });
}

std::int16_t SearchMemory()
{
    SpellState& s = Spell();
    // Found is the answer if the body throws before setting another, so the word is then left
    // alone.
    std::int16_t result = spell::Found;
    Reported("modMemory/SearchMemory", [&] {
        if (s.MemCount <= 0) {
            result = spell::NotFound;
            return;
        }
        s.LookupResult = SearchMemoryList(s.OriginalWord, s.MemCount, s.MemWords);
        // Accepted has put CurrentWord in lower case, so "Casa" also matches a stored "casa".
        if (s.LookupResult != spell::Found && s.FirstCapital)
            s.LookupResult = SearchMemoryList(s.CurrentWord, s.MemCount, s.MemWords);
        if (s.LookupResult != spell::Found) {
            result = spell::NotFound;
            return;
        }
        const QString& replacement = s.MemReplace[s.MemIndex];
        if (replacement == s.MemWords[s.MemIndex]) return;
        s.CurrentWord = ConvertTypeOfWord(replacement);
        // Where the text already reads as the replacement ("Dr." for "Dr"), it stays as it is.
        if (Prog().WorkText.mid(s.WordStartPos - 1, s.CurrentWord.size()) != s.CurrentWord) Edit_text(false);
    });
    return result;
}
