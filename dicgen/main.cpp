// mirvo-dicgen: builds the spell checker's main dictionary DICCIONA.CMP from a hunspell
// dictionary.
// Usage: mirvo-dicgen <file.aff> <file.dic> <DICCIONA.CMP> [block-size table]
//
// Every form of the .dic's stems that the affix rules give is kept when hunspell itself
// accepts it. Words are stored in lower case, with 2 to 25 letters, all of them lower-case word
// letters of the check's scan, the first one a-z, á, é, í, ñ, ó or ú. A name (accepted only
// capitalised) is stored in lower case, unless without its accents it equals an accented
// word of the list ("Corazon" would hide the misspelt "corazon" of corazón): then it is left out.
#include "affixes.h"

#include "platform/sys/cp1252.h"
#include "spelling/dicblocks.h"
#include "spelling/suggestions.h"
#include "spelling/wordletters.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <cstdio>
#include <hunspell.hxx>

namespace {
bool storable(const QString& word)
{
    static const QString initials = QStringLiteral("abcdefghijklmnopqrstuvwxyzáéíñóú");
    return word.size() >= 2 && word.size() <= 25 && initials.contains(word.at(0)) && AllLowerSpellLetters(word);
}

QString accentFree(const QString& word) { return RemoveAccents(word); }

int fail(const QString& text)
{
    std::fprintf(stderr, "mirvo-dicgen: %s\n", qPrintable(text));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return fail(QStringLiteral("usage: mirvo-dicgen <file.aff> <file.dic> <output> [table]"));
    AffixFile affixes;
    QString error;
    if (!affixes.load(args[1], &error)) return fail(error);
    QFile dic(args[2]);
    if (!dic.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + args[2]);
    Hunspell hunspell(args[1].toLocal8Bit().constData(), args[2].toLocal8Bit().constData());

    QSet<QString> tried;
    QSet<QString> words; // accepted in lower case
    QSet<QString> names; // accepted only with capitals
    auto take = [&](const QString& form) {
        if (tried.contains(form)) return;
        tried.insert(form);
        const QString lower = LowerCase1252(form);
        if (!storable(lower)) return;
        if (!hunspell.spell(form.toStdString())) return;
        if (lower == form || hunspell.spell(lower.toStdString()))
            words.insert(lower);
        else
            names.insert(lower);
    };
    const QStringList lines = QString::fromUtf8(dic.readAll()).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype slash = line.indexOf(u'/');
        affixes.expand(slash >= 0 ? line.left(slash) : line, slash >= 0 ? line.mid(slash + 1) : QString(), take);
    }
    QSet<QString> accentedBare;
    for (const QString& word : std::as_const(words))
        if (accentFree(word) != word) accentedBare.insert(accentFree(word));
    QList<QByteArray> list;
    for (const QString& word : std::as_const(words))
        list.append(ToCp1252(word));
    int namesLeftOut = 0;
    for (const QString& name : std::as_const(names)) {
        if (words.contains(name)) continue;
        if (accentedBare.contains(name)) {
            ++namesLeftOut;
            continue;
        }
        list.append(ToCp1252(name));
    }

    const dicfile::Written written = dicfile::WriteDictionary(list);
    if (!written.error.isEmpty()) return fail(written.error);
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(written.file) != written.file.size())
        return fail(QStringLiteral("cannot write ") + args[3]);
    out.close();

    QString table = QStringLiteral("block bytes\n");
    qint64 body = 0;
    int largest = 0;
    for (int b = 0; b < written.blockSizes.size(); ++b) {
        table += QStringLiteral("%1 %2\n").arg(b + 1).arg(written.blockSizes[b]);
        body += written.blockSizes[b];
        largest = std::max(largest, written.blockSizes[b]);
    }
    if (args.size() > 4) {
        QFile tableFile(args[4]);
        if (tableFile.open(QIODevice::WriteOnly)) tableFile.write(table.toUtf8());
    } else {
        std::fputs(qPrintable(table), stdout);
    }
    std::printf("mirvo-dicgen: %lld words (%d names left out), blocks %lld bytes, largest %d, file %lld bytes\n",
                static_cast<long long>(list.size()), namesLeftOut, static_cast<long long>(body), largest,
                static_cast<long long>(written.file.size()));
    return 0;
}
