#include "spelling/auxdic.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "access/vbrandom.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"
#include "platform/ui/boxes.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"
#include "spelling/suggestions.h"
#include "spelling/wordletters.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSaveFile>
#include <QStorageInfo>
#include <tuple>

namespace {
const QString kMarkers = QStringLiteral("abcdefghijklmnñopqrstuvwxyz");
const QString kCrLf = QStringLiteral("\r\n");

// Primary weight of a character: letters by their base letter (ñ after n), then the rest.
int primaryWeight(QChar ch)
{
    const QChar base = LowerCase1252(QString(ch)).at(0);
    static const QString accented = QStringLiteral("áàâäãåéèêëíìîïóòôöõúùûüýÿç");
    static const QString plain = QStringLiteral("aaaaaaeeeeiiiiooooouuuuyyc");
    QChar letter = base;
    const qsizetype k = accented.indexOf(base);
    if (k >= 0) letter = plain.at(k);
    if (letter == QChar(u'ñ')) return 1000 + 2 * ('n' - 'a') + 1;
    if (letter >= u'a' && letter <= u'z') return 1000 + 2 * (letter.unicode() - u'a');
    return letter.unicode() < 128 ? letter.unicode() : 2000 + letter.unicode();
}

// Secondary weight: the accent (0 none).
int accentWeight(QChar ch)
{
    static const QString acute = QStringLiteral("áéíóúý");
    static const QString grave = QStringLiteral("àèìòù");
    static const QString circumflex = QStringLiteral("âêîôû");
    static const QString diaeresis = QStringLiteral("äëïöüÿ");
    const QChar c = LowerCase1252(QString(ch)).at(0);
    if (acute.contains(c)) return 1;
    if (grave.contains(c)) return 2;
    if (circumflex.contains(c)) return 3;
    if (diaeresis.contains(c)) return 4;
    if (c == QChar(u'ã') || c == QChar(u'õ')) return 5;
    if (c == QChar(u'å')) return 6;
    return 0;
}

int compareBy(const QString& a, const QString& b, int (*weight)(QChar))
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = weight(a.at(i));
        const int wb = weight(b.at(i));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A write that could not be completed: the file's own error, else a full disk when the
// folder lacks the room, else an input/output error.
[[noreturn]] void RaiseWriteFailure(const QFileDevice& file, const QString& path, qint64 needed)
{
    const int number = VbNumberForFileError(file.error(), path);
    if (number != 0) RaiseVbError(number);
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    RaiseVbError(storage.bytesAvailable() < needed ? vberr::DiskFull : vberr::DeviceIOError);
}

void showCritical(const QString& text)
{
    Prog().MessageText = text;
    MsgBox(text, vb::Critical, QStringLiteral("Mirvo"));
}

// The items of a personal dictionary file: an item ends at a line end or a comma; blanks
// around it and enclosing quotes go; empty items are skipped. Items are given as written.
QStringList readItems(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
    const QString text = FromCp1252(file.readAll());
    QStringList items;
    QString item;
    auto finish = [&] {
        QString t = item.trimmed();
        if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.mid(1, t.size() - 2);
        if (!t.isEmpty()) items.append(t);
        item.clear();
    };
    for (QChar ch : text) {
        if (ch == u'\r' || ch == u'\n' || ch == u',')
            finish();
        else
            item.append(ch);
    }
    finish();
    return items;
}

// An item that can be a word of the list: lower-case word letters once put in lower case.
bool isWordItem(const QString& item) { return AllLowerSpellLetters(LowerCase1252(item)); }

// Why the items cannot be a personal dictionary ("" when they can). An item over 25
// characters refuses the file. Otherwise up to ten items drawn at random (never the last)
// tell a dictionary from another file: more odd items than words among them refuse it. Odd
// items of an accepted file are left out of the list (takeItems).
QString refusal(const QStringList& items, const QString& path, const QString& name)
{
    for (const QString& item : items)
        if (item.size() > spell::MaxWordLength) return path + kCrLf + QStringLiteral("No parece Diccionario Personal");
    const int last = int(items.size()) - 1;
    const int draws = std::clamp(last, 0, 10);
    QVector<bool> drawn(std::max(last, 0), false);
    int odd = 0;
    for (int k = 0; k < draws; ++k) {
        int i = std::min(int(vb::Rnd() * float(last)), last - 1);
        while (drawn[i])
            i = (i + 1) % last;
        drawn[i] = true;
        odd += !isWordItem(items[i]);
    }
    if (2 * odd > draws) return name + kCrLf + QStringLiteral("NO parece un diccionario personal.");
    return QString();
}

// Puts the words among items in the list (the first AuxDicMaxItems; the rest kept apart for
// the save, as the odd items are), then sorts it and adds the missing markers.
void takeItems(const QStringList& items)
{
    SpellState& s = Spell();
    QStringList words;
    s.AuxDicOddItems.clear();
    for (const QString& item : items) {
        if (isWordItem(item))
            words.append(LowerCase1252(item));
        else
            s.AuxDicOddItems.append(item);
    }
    s.AuxDicOverflow = words.mid(AuxDicMaxItems);
    words = words.mid(0, AuxDicMaxItems);
    s.AuxDic = words;
    s.AuxDicLast = int(words.size()) - 1;
    SortAuxDic();
    QStringList missing;
    for (QChar marker : kMarkers)
        if (SearchAuxDic(QString(marker)) != spell::Found) missing.append(QString(marker));
    s.AuxDic.append(missing);
    s.AuxDicLast = int(s.AuxDic.size()) - 1;
    SortAuxDic();
    s.AuxDicFileWords = QSet<QString>(s.AuxDic.cbegin(), s.AuxDic.cend()) +
                        QSet<QString>(s.AuxDicOverflow.cbegin(), s.AuxDicOverflow.cend());
}

// The items of the file at `path` as stored now, with this run's changes: the words added since
// the list was read or last written join them, the words taken out leave them; the words another
// workstation added or took out meanwhile stay as it left them. A file that is gone meanwhile is
// taken as it was read.
QStringList joinedWithFile(const QString& path)
{
    const SpellState& s = Spell();
    const QStringList listed = s.AuxDic.mid(0, s.AuxDicLast + 1) + s.AuxDicOverflow;
    const QSet<QString> inList(listed.cbegin(), listed.cend());
    const QStringList stored =
        FileExists(path) ? readItems(path)
                         : QStringList(s.AuxDicFileWords.cbegin(), s.AuxDicFileWords.cend()) + s.AuxDicOddItems;
    QStringList items;
    QSet<QString> words;
    for (const QString& item : stored) {
        if (!isWordItem(item)) {
            items.append(item);
            continue;
        }
        const QString word = LowerCase1252(item);
        const bool takenOutHere = s.AuxDicFileWords.contains(word) && !inList.contains(word);
        if (takenOutHere) continue;
        items.append(word);
        words.insert(word);
    }
    for (const QString& word : listed) {
        if (s.AuxDicFileWords.contains(word) || words.contains(word)) continue;
        items.append(word);
        words.insert(word);
    }
    return items;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The items of a side file, or none when it is missing, unreadable or refused.
QStringList sideFileItems(const QString& side)
{
    QStringList items;
    if (FileExists(side)) {
        IgnoringErrors([&] {
            const QStringList read = readItems(side);
            if (refusal(read, side, QFileInfo(side).fileName()).isEmpty()) items = read;
        });
    }
    return items;
}

// A refused file (or one that could not be read) stays as it is; the list is what its side
// file holds, and saves go there.
void takeSideFile(const QString& refusedPath)
{
    SpellState& s = Spell();
    const QString side = AuxDicSidePath(refusedPath);
    takeItems(sideFileItems(side));
    s.AuxDicRejected = true;
    s.AuxDicPath = side;
}

// The words added while the loaded file was refused join it, and their side file goes once
// the file holds them.
void joinSideFile(const QString& path)
{
    SpellState& s = Spell();
    const QString side = AuxDicSidePath(path);
    if (!FileExists(side)) return;
    const QByteArray read = fileBytes(side);
    const QStringList items = sideFileItems(side);
    if (items.isEmpty() && QFileInfo(side).size() > 0) return; // unreadable or refused: kept
    bool added = false;
    for (const QString& item : items) {
        const QString word = LowerCase1252(item);
        if (!isWordItem(word) || SearchAuxDic(word) == spell::Found || s.AuxDicOverflow.contains(word)) continue;
        if (s.AuxDicLast + 1 >= AuxDicMaxItems) {
            s.AuxDicOverflow.append(word);
        } else {
            s.AuxDic.append(word);
            s.AuxDicLast = int(s.AuxDic.size()) - 1;
            SortAuxDic();
        }
        added = true;
    }
    if (added) {
        s.AuxDicSaved = false;
        SaveAuxDic();
        if (!s.AuxDicSaved) return;
    }
    // Words another workstation added to the side file meanwhile keep it.
    if (fileBytes(side) == read) QFile::remove(side);
}
} // namespace

int AuxDicCompare(const QString& a, const QString& b)
{
    const int primary = compareBy(a, b, primaryWeight);
    return primary != 0 ? primary : compareBy(a, b, accentWeight);
}

QString AuxDicSidePath(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("-nuevo.DIC");
}

void MakeFilePersonalDic()
{
    PointerGuard pointer;
    Trapped(QStringLiteral("modAuxDic/MakeFilePersonalDic"), [] {
        SetHourglass();
        const QString path = AppFolder() + QStringLiteral("Personal.dic");
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
        QByteArray bytes;
        for (char c = 'a'; c <= 'z'; ++c)
            bytes.append(c).append("\r\n");
        file.write(bytes);
        if (!file.commit()) RaiseWriteFailure(file, path, 52);
        SetDefaultPointer();
    });
}

void LoadAuxDic()
{
    SpellState& s = Spell();
    SetDefaultPointer();
    Trapped(QStringLiteral("modAuxDic/LoadAuxDic"), [&] {
        const QString name = s.AuxDicFileName.isEmpty() ? QStringLiteral("PERSONAL.DIC") : s.AuxDicFileName;
        FileDialogParamsBlock& params = Prog().FileDialogParams;
        params.FileDialogFileName = name;
        QString path = FindOnDisk(AppFolder() + name);
        if (path.isEmpty()) {
            params.FileDialogTitle = QStringLiteral("Cargando diccionario personal");
            params.FileDialogFilter = QStringLiteral("Todos los archivos (*.*)|*.*|Dic. personal (*.dic)|*.dic");
            params.FileDialogFilterIndex = 2;
            params.FileDialogAction = 1;
            FileSelecter(AppFolder());
            path = Prog().FilePath;
            if (path.isEmpty()) return;
        }
        s.AuxDicFileName = Extract_Filename(path);
        s.AuxDicRejected = false;
        // Until the file is read whole and accepted, saves go to its side file.
        takeSideFile(path);
        if (!FileExists(path)) {
            // A new name typed into the dialog: a list of markers, saved there later.
            s.AuxDicRejected = false;
            s.AuxDicPath = path;
            takeItems({QStringLiteral("a")});
            s.AuxDicSaved = true;
            s.AuxDicLoaded = true;
            return;
        }
        SetHourglass();
        // A lock a killed save left beside the file goes; one a workstation holds stays.
        {
            QLockFile left(workfiles::LockName(path));
            if (left.tryLock(0)) left.unlock();
        }
        const QStringList items = readItems(path);
        const QString why = refusal(items, path, s.AuxDicFileName);
        if (!why.isEmpty()) {
            SetDefaultPointer();
            s.AuxDicLoaded = false;
            showCritical(why);
            return;
        }
        s.AuxDicRejected = false;
        s.AuxDicPath = path;
        takeItems(items);
        s.AuxDicSaved = true;
        s.AuxDicLoaded = true;
        joinSideFile(path);
    });
    SetDefaultPointer();
}

void AddToAuxDic()
{
    SpellState& s = Spell();
    Trapped(QStringLiteral("modAuxDic/AddToAuxDic"), [&] {
        if (s.AuxDicLast >= AuxDicMaxItems) {
            showCritical(QStringLiteral("El diccionario personal está lleno.") + kCrLf +
                         QStringLiteral("Tiene más de 32700 palabras: es momento de") + kCrLf +
                         QStringLiteral("agregarlas al diccionario principal.") + kCrLf +
                         QStringLiteral("Envíe el archivo PERSONAL.DIC al autor del programa") + kCrLf +
                         QStringLiteral("y recibirá las correcciones necesarias") + kCrLf +
                         QStringLiteral("para seguir trabajando."));
            return;
        }
        if (SearchMainDic() == spell::Found) return;
        if (s.CurrentWord.size() > spell::MaxWordLength) {
            showCritical(QStringLiteral("Error palabra mayor a 25 letras."));
            return;
        }
        if (s.AuxDicLast < 0) takeItems({});
        s.AuxDic.append(LowerCase1252(s.CurrentWord));
        s.AuxDicLast = int(s.AuxDic.size()) - 1;
        SortAuxDic();
        s.AuxDicLoaded = true;
        s.AuxDicSaved = false;
    });
}

void SaveAuxDic()
{
    SpellState& s = Spell();
    SetDefaultPointer();
    QString target = s.AuxDicPath.isEmpty() ? AppFolder() + QStringLiteral("personal.dic") : s.AuxDicPath;
    Trapped(QStringLiteral("modAuxDic/SaveAuxDic"), [&] {
        SetHourglass();
        QString path = ChangeExt(target, QStringLiteral(".DIC"));
        // Names are case-sensitive here: a file whose extension differs only in case is
        // written over, not left stale beside a new one.
        if (path.compare(target, Qt::CaseInsensitive) == 0) path = target;
        // One workstation at a time joins its words with the file (another one holding it
        // longer than a few seconds has left it behind).
        QLockFile turn(workfiles::LockName(path));
        turn.tryLock(5000);
        // The list becomes the file as now stored, joined with this run's changes, once it is
        // written; until then it stays as it was.
        auto keep = std::make_tuple(s.AuxDic, s.AuxDicLast, s.AuxDicOverflow, s.AuxDicOddItems, s.AuxDicFileWords);
        auto restore = qScopeGuard([&] {
            std::tie(s.AuxDic, s.AuxDicLast, s.AuxDicOverflow, s.AuxDicOddItems, s.AuxDicFileWords) = std::move(keep);
        });
        takeItems(joinedWithFile(path));
        QString text;
        for (const QString& word : std::as_const(s.AuxDic))
            text += word + kCrLf;
        for (const QStringList* rest : {&s.AuxDicOverflow, &s.AuxDicOddItems})
            for (const QString& item : *rest)
                text += item + kCrLf;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
        const QByteArray bytes = ToCp1252(text);
        if (file.write(bytes) != bytes.size() || !file.commit()) RaiseWriteFailure(file, path, bytes.size());
        restore.dismiss();
        s.AuxDicPath = path;
        s.AuxDicFileName = Extract_Filename(path);
        s.AuxDicSaved = true;
    });
    SetDefaultPointer();
}

void SaveAuxDicIfChanged()
{
    const SpellState& s = Spell();
    if (s.AuxDicLoaded && !s.AuxDicSaved) SaveAuxDic();
}

std::int16_t SearchAuxDic(const QString& word)
{
    SpellState& s = Spell();
    if (word.isEmpty()) return spell::Found;
    const int last = std::min<int>(s.AuxDicLast, int(s.AuxDic.size()) - 1);
    int lo = 0;
    int hi = last;
    s.AuxDicFoundIndex = 0;
    if (hi < 0) return spell::NotFound;
    auto equalAt = [&](int i) { return i >= 0 && i <= last && AuxDicCompare(s.AuxDic[i], word) == 0; };
    for (;;) {
        const int mid = (lo + hi) / 2;
        const int order = AuxDicCompare(s.AuxDic[mid], word);
        if (order == 0) {
            s.AuxDicFoundIndex = mid;
            return spell::Found;
        }
        if (order > 0) {
            hi = mid - 1;
            if (hi < 0) return spell::NotFound;
        } else {
            lo = mid + 1;
        }
        const int candidate = hi - lo <= 1 ? hi : lo;
        if (equalAt(candidate)) {
            s.AuxDicFoundIndex = candidate;
            return spell::Found;
        }
        if (hi < lo) return spell::NotFound;
    }
}

void SortAuxDic()
{
    SpellState& s = Spell();
    const int last = std::min<int>(s.AuxDicLast, int(s.AuxDic.size()) - 1);
    if (last < 2) return;
    int gap = 1;
    while (gap * 3 + 1 <= last + 1)
        gap = gap * 3 + 1;
    for (; gap >= 1; gap /= 3) {
        for (int i = gap; i <= last; ++i) {
            const QString entry = s.AuxDic[i];
            int j = i;
            while (j >= gap && AuxDicCompare(s.AuxDic[j - gap], entry) > 0) {
                s.AuxDic[j] = s.AuxDic[j - gap];
                j -= gap;
            }
            s.AuxDic[j] = entry;
        }
    }
}

void SearchSimilarInAuxDic(float threshold)
{
    SpellState& s = Spell();
    const QString w = s.CurrentWord;
    const qsizetype n = w.size();
    if (n == 0) return;
    const QString initial = RemoveAccents(w.left(1));
    const int start = SearchAuxDic(initial) == spell::Found ? s.AuxDicFoundIndex : 0;
    const qsizetype k = kMarkers.indexOf(initial);
    int end = s.AuxDicLast + 1;
    if (k >= 0 && k < 26 && SearchAuxDic(QString(kMarkers.at(k + 1))) == spell::Found) end = s.AuxDicFoundIndex;
    for (int i = start + 1; i < end && i <= s.AuxDicLast && i < s.AuxDic.size(); ++i) {
        const QString entry = s.AuxDic[i];
        if (entry.size() < n - 1 || entry.size() > n + 1) continue;
        QString a = w;
        QString b = entry;
        if (static_cast<float>(WordSimilarity(a, b)) > threshold) AddSuggestion(entry, 3);
    }
    s.CurrentWord = w;
}
