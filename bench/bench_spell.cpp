// mirvo-bench spell: the spell checker against hunspell with the es_ES dictionary it is made
// from, in one process, on the Spanish sayings of Debian's fortunes-es (about 144,000 words
// by the check's word letters).
//
//   load:      LoadDictionaries (DICCIONA.CMP and PERSONAL.DIC). Reference: Hunspell's
//              constructor. Best of three.
//   check:     every word through the check loop's decision (the word as written, in lower case,
//              the personal dictionary, the length). Reference: spell().
//   suggest:   SearchSuggestions for misspellings of the text's words, one slip each with a fixed
//              seed (2,000 at full scale, 250 at small): a letter missing, one extra, one wrong,
//              two neighbours swapped, the accents taken off, in turn, the place of the slip
//              moving along the word from its first letter. Reference: suggest().
//   hits-first / hits-top5 (ours% hunspell%): the intended word first (ours: the box text) or
//              among the first five (ours: the box text and the list's first four others); then
//              the same by kind of slip.
//   one-edit-top5: the share of misspellings one edit from their word whose first five (ours)
//              hold a word one edit away. no-suggestion: misspellings given none (ours, hunspell).
//   note:      a whole check (Spelling) of a 500,000-character note in the rich-text box, made of
//              the text's words that both accept. Reference: spell() on the same words.
//   coverage:  the share of the text's words hunspell accepts that ours accepts.
#include "bench/bench.h"

#include "platform/sys/appfolder.h"
#include "spelling/auxdic.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"
#include "spelling/oneedit.h"
#include "spelling/spellcheck.h"
#include "spelling/suggestions.h"
#include "spelling/wordletters.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include "platform/ui/richtextbox.h"

#include <hunspell.hxx>
#include <string>
#include <vector>

namespace {
const QString kAff = QStringLiteral("/usr/share/hunspell/es_ES.aff");
const QString kDic = QStringLiteral("/usr/share/hunspell/es_ES.dic");
const QString kFortunes = QStringLiteral("/usr/share/games/fortunes/es");

QStringList TextWords()
{
    QStringList words;
    const QStringList files = QDir(kFortunes).entryList({QStringLiteral("*.u8")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(kFortunes + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        QString word;
        for (QChar ch : text) {
            if (IsSpellLetter(ch)) {
                word.append(ch);
            } else if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        }
        if (!word.isEmpty()) words.append(word);
    }
    return words;
}

// The check loop's decision on one word: accepted or questioned.
bool Accepted(const QString& word)
{
    SpellState& s = Spell();
    s.CurrentWord = word;
    if (SearchMainDic() == spell::Found) return true;
    s.CurrentWord = LowerCase1252(word);
    if (SearchMainDic() == spell::Found) return true;
    if (SearchAuxDic(s.CurrentWord) == spell::Found) return true;
    return s.WordLength > spell::MaxWordLength;
}

struct Hits {
    int first = 0;
    int top5 = 0;
};

double Percent(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

int RunSpell(bench::Scale scale)
{
    const QString generated = QStringLiteral(MIRVO_GENERATED_DICTIONARY);
    if (!QFile::exists(generated) || !QFile::exists(kAff) || !QDir(kFortunes).exists()) {
        std::fprintf(stderr, "mirvo-bench spell: needs %s, hunspell-es and fortunes-es\n", qPrintable(generated));
        return 1;
    }
    QTemporaryDir home;
    qputenv("MIRVO_HOME", home.path().toLocal8Bit());
    ResetAppFolder();
    QFile::copy(generated, AppFolder() + QStringLiteral("DICCIONA.CMP"));
    bench::UnattendedBoxes boxes;
    SetBoxHost(&boxes);
    const std::string aff = kAff.toStdString();
    const std::string dic = kDic.toStdString();

    double ours = 1e300, reference = 1e300;
    for (int run = 0; run < 3; ++run) {
        ours = std::min(ours, bench::TimeMs([] {
            ResetSpellState();
            LoadDictionaries();
        }));
        reference = std::min(reference, bench::TimeMs([&] { Hunspell probe(aff.c_str(), dic.c_str()); }));
    }
    bench::Report(QStringLiteral("load"), ours, reference);

    Hunspell hunspell(aff.c_str(), dic.c_str());
    const QStringList words = TextWords();
    std::vector<std::string> utf8;
    utf8.reserve(words.size());
    for (const QString& w : words)
        utf8.push_back(w.toStdString());
    std::vector<char> oursAccepts(words.size()), hunspellAccepts(words.size());
    ours = bench::TimeMs([&] {
        for (qsizetype i = 0; i < words.size(); ++i)
            oursAccepts[i] = Accepted(words[i]);
    });
    reference = bench::TimeMs([&] {
        for (size_t i = 0; i < utf8.size(); ++i)
            hunspellAccepts[i] = hunspell.spell(utf8[i]);
    });
    bench::Report(QStringLiteral("check"), ours, reference);
    int known = 0, covered = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        known += hunspellAccepts[i];
        covered += hunspellAccepts[i] && oursAccepts[i];
    }

    // Misspellings of words both accept, that both question: each kind of slip in turn, the
    // place of the slip moving along the word from its first letter.
    const int wanted = scale == bench::Scale::Full ? 2000 : 250;
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzñáéíóú");
    QRandomGenerator random(2024);
    QStringList intended, misspelt;
    QVector<int> kindOf;
    int places[std::size(kSlipKinds)] = {};
    for (int tries = 0; misspelt.size() < wanted && tries < wanted * 1000; ++tries) {
        const int kind = int(misspelt.size() % std::size(kSlipKinds));
        const qsizetype i = random.bounded(int(words.size()));
        const QString word = LowerCase1252(words[i]);
        if (word.size() < 3 || !oursAccepts[i] || !hunspellAccepts[i]) continue;
        if (kSlipKinds[kind] == SlipKind::Accents && RemoveAccents(word) == word) continue;
        const QChar letter = letters.at(random.bounded(int(letters.size())));
        const QString wrong = Slip(word, kSlipKinds[kind], places[kind], letter);
        if (wrong == word || Accepted(wrong) || hunspell.spell(wrong.toStdString())) continue;
        ++places[kind];
        intended.append(word);
        misspelt.append(wrong);
        kindOf.append(kind);
    }
    Hits oursHits, hunspellHits;
    Hits oursByKind[std::size(kSlipKinds)], hunspellByKind[std::size(kSlipKinds)];
    int count[std::size(kSlipKinds)] = {};
    int oneEditShown = 0, oneEditKnown = 0, oursNone = 0, hunspellNone = 0;
    ours = bench::TimeMs([&] {
        for (qsizetype k = 0; k < misspelt.size(); ++k) {
            SpellState& s = Spell();
            s.AllCapitals = s.FirstCapital = s.MixedCase = false;
            s.OriginalWord = s.CurrentWord = misspelt[k];
            const SuggestionView view = SearchSuggestions();
            QStringList top = {view.boxText};
            for (const QString& item : view.items)
                if (top.size() < 5 && item != view.boxText) top.append(item);
            const bool first = view.boxText == intended[k];
            const bool inTop = top.contains(intended[k]);
            oursHits.first += first;
            oursHits.top5 += inTop;
            oursByKind[kindOf[k]].first += first;
            oursByKind[kindOf[k]].top5 += inTop;
            ++count[kindOf[k]];
            oursNone += view.boxText == misspelt[k];
            if (OneEditApart(misspelt[k], intended[k])) {
                ++oneEditKnown;
                oneEditShown += std::any_of(top.begin(), top.end(),
                                            [&](const QString& w) { return OneEditApart(misspelt[k], w); });
            }
        }
    });
    reference = bench::TimeMs([&] {
        for (qsizetype k = 0; k < misspelt.size(); ++k) {
            const std::vector<std::string> list = hunspell.suggest(misspelt[k].toStdString());
            const std::string target = intended[k].toStdString();
            const bool first = !list.empty() && list.front() == target;
            bool inTop = false;
            for (size_t j = 0; j < list.size() && j < 5; ++j)
                inTop = inTop || list[j] == target;
            hunspellHits.first += first;
            hunspellHits.top5 += inTop;
            hunspellByKind[kindOf[k]].first += first;
            hunspellByKind[kindOf[k]].top5 += inTop;
            hunspellNone += list.empty();
        }
    });
    bench::Report(QStringLiteral("suggest"), ours, reference);

    // A note of words that both accept, checked whole from its start.
    QStringList noteWords;
    std::vector<std::string> noteUtf8;
    qsizetype noteLength = 0;
    for (qsizetype i = 0; noteLength < 500000; i = (i + 1) % words.size()) {
        if (!oursAccepts[i] || !hunspellAccepts[i]) continue;
        noteWords.append(words[i]);
        noteUtf8.push_back(utf8[i]);
        noteLength += words[i].size() + 1;
    }
    RichTextBox note;
    note.SetText(noteWords.join(QLatin1Char(' ')));
    note.show();
    note.activateWindow();
    note.setFocus();
    ours = bench::TimeMs([&] {
        note.SetSelStart(0);
        Spelling(&note);
    });
    reference = bench::TimeMs([&] {
        int accepted = 0;
        for (const std::string& word : noteUtf8)
            accepted += hunspell.spell(word);
        (void)accepted;
    });
    bench::Report(QStringLiteral("note"), ours, reference);
    std::printf("hits-first %.1f %.1f\n", Percent(oursHits.first, int(misspelt.size())),
                Percent(hunspellHits.first, int(misspelt.size())));
    std::printf("hits-top5 %.1f %.1f\n", Percent(oursHits.top5, int(misspelt.size())),
                Percent(hunspellHits.top5, int(misspelt.size())));
    for (size_t kind = 0; kind < std::size(kSlipKinds); ++kind)
        std::printf("hits-%s first %.1f %.1f top5 %.1f %.1f (%d)\n", SlipKindName(kSlipKinds[kind]),
                    Percent(oursByKind[kind].first, count[kind]), Percent(hunspellByKind[kind].first, count[kind]),
                    Percent(oursByKind[kind].top5, count[kind]), Percent(hunspellByKind[kind].top5, count[kind]),
                    count[kind]);
    std::printf("one-edit-top5 %.1f\n", Percent(oneEditShown, oneEditKnown));
    std::printf("no-suggestion %d %d\n", oursNone, hunspellNone);
    std::printf("coverage %.2f\n", Percent(covered, known));
    std::printf("words %lld misspellings %lld\n", static_cast<long long>(words.size()),
                static_cast<long long>(misspelt.size()));
    SetBoxHost(nullptr);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("spell", RunSpell)
