// The personal dictionary: made, loaded, refused, grown, looked up, scanned and saved.
#include "spellfixture.h"
#include "support/answeringboxes.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "core/globals.h"
#include "spelling/auxdic.h"
#include "spelling/suggestions.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <clocale>
#include <sys/wait.h>
#include <unistd.h>

using namespace spelltest;

namespace {
const QString kMarkers = QStringLiteral("abcdefghijklmnñopqrstuvwxyz");

QString personalPath() { return AppFolder() + QStringLiteral("PERSONAL.DIC"); }

QByteArray lines(const QStringList& words)
{
    QByteArray out;
    for (const QString& w : words)
        out += ToCp1252(w) + "\r\n";
    return out;
}

QStringList list()
{
    const SpellState& s = Spell();
    return s.AuxDic.mid(0, s.AuxDicLast + 1);
}

// The main dictionary of a few words, and the personal one from these file bytes.
void loadWithPersonal(const QByteArray& personal)
{
    WriteFile(personalPath(), personal);
    LoadInstalled({QStringLiteral("casa"), QStringLiteral("perro")});
}

void addWord(const QString& word)
{
    Spell().CurrentWord = word;
    AddToAuxDic();
}

const char* kOtherHome = "MIRVO_OTHER_DIC_HOME";
const char* kOtherWord = "MIRVO_OTHER_DIC_WORD";

// Another workstation on this program folder: it loads the dictionaries, adds `word` and saves,
// as its spelling dialog and its exit do.
void otherWorkstationAdds(const QString& word)
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kOtherHome), AppFolder());
    env.insert(QLatin1String(kOtherWord), word);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("OtherWorkstationDic")});
    QVERIFY(other.waitForFinished(60000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, other.readAll().constData());
}

// The words of a personal dictionary file, markers left out.
QStringList wordsIn(const QByteArray& file)
{
    QStringList words;
    for (const QString& line : FromCp1252(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!kMarkers.contains(line)) words << line;
    return words;
}
} // namespace

class TstAuxDic : public spelltest::SpellTest {
    Q_OBJECT
private slots:
    void orderOfTheList_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("marker before its words") << "a"
                                                 << "ábaco" << -1;
        QTest::newRow("accented before the next marker") << "ábaco"
                                                         << "b" << -1;
        QTest::newRow("ñ after n words") << "nzz"
                                         << "ñ" << -1;
        QTest::newRow("ñandú after ñ") << "ñ"
                                       << "ñandú" << -1;
        QTest::newRow("ñandú before o") << "ñandú"
                                        << "o" << -1;
        QTest::newRow("case ignored") << "Casa"
                                      << "casa" << 0;
        QTest::newRow("accent second") << "cafe"
                                       << "café" << -1;
        QTest::newRow("accent weaker than letters") << "café"
                                                    << "cafes" << -1;
        QTest::newRow("prefix first") << "cas"
                                      << "casa" << -1;
        QTest::newRow("ü with u") << "pingüino"
                                  << "pinguz" << -1;
    }
    void orderOfTheList()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AuxDicCompare(a, b), order);
        QCOMPARE(AuxDicCompare(b, a), -order);
    }

    // The installed locale plays no part: the same list sorts alike under C and Spanish.
    void sameOrderUnderEveryLocale()
    {
        const QStringList words = {"ñu", "nube", "ábside", "zorro", "Árbol", "oso", "ñandú", "éxito", "enano", "b"};
        QStringList sorted[2];
        const char* locales[2] = {"C", "es_ES.UTF-8"};
        for (int k = 0; k < 2; ++k) {
            std::setlocale(LC_ALL, locales[k]);
            QLocale::setDefault(QLocale(k == 0 ? QLocale::C : QLocale::Spanish));
            Spell().AuxDic = words;
            Spell().AuxDicLast = int(words.size()) - 1;
            SortAuxDic();
            sorted[k] = list();
        }
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QCOMPARE(sorted[0], sorted[1]);
        QCOMPARE(sorted[0],
                 (QStringList{"ábside", "Árbol", "b", "enano", "éxito", "nube", "ñandú", "ñu", "oso", "zorro"}));
    }

    void freshFolderMakesTheFileAndAddsEnyeAtTheFirstSave()
    {
        LoadInstalled({QStringLiteral("casa")});
        const QString made = AppFolder() + QStringLiteral("Personal.dic");
        QCOMPARE(ReadFile(made), lines(QString("abcdefghijklmnopqrstuvwxyz").split(QString(), Qt::SkipEmptyParts)));
        QVERIFY(Spell().AuxDicLoaded);
        QVERIFY(Spell().AuxDicSaved);
        QCOMPARE(list(), kMarkers.split(QString(), Qt::SkipEmptyParts));
        SaveAuxDicIfChanged(); // unchanged: nothing written
        QCOMPARE(ReadFile(made).count('\n'), 26);
        addWord(QStringLiteral("Ñandú"));
        QVERIFY(!Spell().AuxDicSaved);
        SaveAuxDicIfChanged();
        QVERIFY(Spell().AuxDicSaved);
        // Saved over the file loaded (its extension differs only in letter case).
        QCOMPARE(QDir(AppFolder()).entryList({"*.dic", "*.DIC"}, QDir::Files), QStringList{"Personal.dic"});
        QStringList expected = kMarkers.split(QString(), Qt::SkipEmptyParts);
        expected.insert(expected.indexOf("ñ") + 1, "ñandú");
        QCOMPARE(ReadFile(made), lines(expected));
    }

    void fileItemsAreReadLikeTheProgramWroteThem()
    {
        loadWithPersonal(ToCp1252(QStringLiteral("Casa\r\n\r\nzorro, Perrito\r\n\"gato\"\r\nábaco")));
        QVERIFY(Spell().AuxDicLoaded);
        for (const QString& w : {"casa", "zorro", "perrito", "gato", "ábaco", "CASA", "Ábaco"})
            QVERIFY2(SearchAuxDic(w) == spell::Found, qPrintable(w));
        QVERIFY(SearchAuxDic(QStringLiteral("abaco")) == spell::NotFound);
        QVERIFY(SearchAuxDic(QString()) == spell::Found);
        QCOMPARE(list().size(), 27 + 5);
    }

    void emptyFileLoadsWithTheMarkers()
    {
        loadWithPersonal(QByteArray());
        QVERIFY(Spell().AuxDicLoaded);
        QCOMPARE(list(), kMarkers.split(QString(), Qt::SkipEmptyParts));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("item over 25") << QByteArray("casa\r\nabcdefghijklmnopqrstuvwxyz\r\n")
                                      << "%1\r\nNo parece Diccionario Personal";
        const QString named = QStringLiteral("PERSONAL.DIC\r\nNO parece un diccionario personal.");
        QTest::newRow("mostly digits") << QByteArray("casa\r\nuno1\r\ndos2\r\ntres3\r\ncuatro4\r\n") << named;
        QTest::newRow("a letter") << QByteArray("Estimado doctor:\r\nle escribo por\r\nla vacuna de\r\nLuna, gracias.\r\n")
                                  << named;
        QTest::newRow("binary") << QByteArray("\x01\x02\r\n\xff\xfe\r\n\x03\r\n") << named;
    }
    // A refused file is never written over, even after a word is added and the window closes:
    // the words added meanwhile go beside it, and come back the next time it is refused.
    void refusedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        if (message.contains(QStringLiteral("%1"))) message = message.arg(personalPath());
        mirvotest::boxes().expectMessage(message);
        loadWithPersonal(file);
        QVERIFY(!Spell().AuxDicLoaded);
        // The next check tries the same file again.
        mirvotest::boxes().expectMessage(message);
        LoadDictionaries();
        QVERIFY(!Spell().AuxDicLoaded);
        addWord(QStringLiteral("xilófono"));
        SaveAuxDicIfChanged();
        QCOMPARE(ReadFile(personalPath()), file);
        const QString side = AppFolder() + QStringLiteral("PERSONAL-nuevo.DIC");
        QVERIFY(ReadFile(side).contains(ToCp1252(QStringLiteral("xilófono\r\n"))));
        ResetSpellState();
        mirvotest::boxes().expectMessage(message);
        LoadDictionaries();
        QVERIFY(SearchAuxDic(QStringLiteral("xilófono")) == spell::Found);
    }

    // The words added while the file was refused join it once it loads again; their side file
    // goes.
    void sideFileJoinsTheMendedFile()
    {
        const QString message = personalPath() + QStringLiteral("\r\nNo parece Diccionario Personal");
        mirvotest::boxes().expectMessage(message);
        loadWithPersonal(QByteArray("casita\r\nabcdefghijklmnopqrstuvwxyz\r\n"));
        addWord(QStringLiteral("xilofono"));
        SaveAuxDicIfChanged();
        const QString side = AppFolder() + QStringLiteral("PERSONAL-nuevo.DIC");
        QVERIFY(QFile::exists(side));

        WriteFile(personalPath(), "casita\r\n"); // mended by the user
        LoadInstalled({QStringLiteral("casa"), QStringLiteral("perro")});
        QVERIFY(Spell().AuxDicLoaded);
        QVERIFY(Spell().AuxDicSaved);
        for (const QString& w : {"casita", "xilofono"})
            QVERIFY2(SearchAuxDic(w) == spell::Found, qPrintable(w));
        const QByteArray saved = ReadFile(personalPath());
        QVERIFY(saved.contains("\r\ncasita\r\n"));
        QVERIFY(saved.contains("\r\nxilofono\r\n"));
        QVERIFY(!QFile::exists(side));
        QCOMPARE(QDir(AppFolder()).entryList({"*.dic", "*.DIC", "*.tmp"}, QDir::Files), QStringList{"PERSONAL.DIC"});
    }

    // Hand-typed odd lines (a digit, a hyphen) do not refuse a dictionary: they are left out of
    // the list, whatever lines are drawn, and stay in the file as they were.
    void oddLinesOfAnAcceptedFileAreIgnored()
    {
        QStringList words = RandomWords(7, 40, QStringLiteral("c"), 6);
        words.insert(3, QStringLiteral("Vitamina-B12"));
        words.insert(20, QStringLiteral("2ª dosis"));
        for (int run = 0; run < 20; ++run) {
            ResetSpellState();
            loadWithPersonal(lines(words));
            QVERIFY(Spell().AuxDicLoaded);
            QVERIFY(SearchAuxDic(words.first()) == spell::Found);
            QVERIFY(SearchAuxDic(QStringLiteral("Vitamina-B12")) == spell::NotFound);
        }
        addWord(QStringLiteral("zorrito"));
        SaveAuxDicIfChanged();
        const QByteArray saved = ReadFile(personalPath());
        QVERIFY(saved.contains("\r\nVitamina-B12\r\n"));
        QVERIFY(saved.contains("\r\n" + ToCp1252(QStringLiteral("2ª dosis")) + "\r\n"));
        QVERIFY(saved.contains("\r\nzorrito\r\n"));
    }

    // The file's items beyond what the list takes stay in the file at the next save.
    void longFileKeepsEveryItem()
    {
        const QStringList words = RandomWords(5, 40000, QStringLiteral("b"), 10);
        QVERIFY(words.size() > AuxDicMaxItems);
        loadWithPersonal(lines(words));
        QCOMPARE(Spell().AuxDicLast, AuxDicMaxItems - 1 + 27);
        mirvotest::boxes().expectMessage(QStringLiteral("El diccionario personal está lleno.*"));
        addWord(QStringLiteral("abce"));
        SaveAuxDic();
        const QByteArray saved = ReadFile(personalPath());
        QCOMPARE(saved.count('\n'), words.size() + 27);
        for (const QString& w : {words.first(), words.last(), QStringLiteral("ñ")})
            QVERIFY2(saved.contains("\n" + ToCp1252(w) + "\r\n"), qPrintable(w));
        QVERIFY(!saved.contains("abce"));
    }

    void addingRules()
    {
        LoadInstalled({QStringLiteral("casa")});
        addWord(QStringLiteral("casa")); // known to the main dictionary: nothing
        QVERIFY(Spell().AuxDicSaved);
        mirvotest::boxes().expectMessage(QStringLiteral("Error palabra mayor a 25 letras."));
        addWord(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QVERIFY(Spell().AuxDicSaved);
        // Up to 32,700 entries the word goes in.
        Spell().AuxDic.resize(AuxDicMaxItems);
        Spell().AuxDicLast = AuxDicMaxItems - 1;
        addWord(QStringLiteral("Zzz"));
        QCOMPARE(Spell().AuxDicLast, AuxDicMaxItems);
        QVERIFY(!Spell().AuxDicSaved);
    }

    void otherExtensionIsSavedAsDic()
    {
        LoadInstalled({QStringLiteral("casa")});
        WriteFile(AppFolder() + QStringLiteral("mio.txt"), "casita\r\n");
        ResetSpellState();
        Spell().DicLoaded = true;
        QVERIFY(QFile::remove(AppFolder() + QStringLiteral("Personal.dic")));
        mirvotest::boxes().expectFileDialog([](FileDialogRequest& r) {
            r.fileName = AppFolder() + QStringLiteral("mio.txt");
            return true;
        });
        LoadAuxDic();
        QVERIFY(Spell().AuxDicLoaded);
        addWord(QStringLiteral("perrito"));
        SaveAuxDicIfChanged();
        QCOMPARE(ReadFile(AppFolder() + QStringLiteral("mio.txt")), QByteArray("casita\r\n"));
        QVERIFY(ReadFile(AppFolder() + QStringLiteral("mio.DIC")).contains("casita\r\n"));
        QVERIFY(ReadFile(AppFolder() + QStringLiteral("mio.DIC")).contains("perrito\r\n"));
    }

    void similarWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("similar");
        // "zz" scans to the last entry; "ñandu" only between "ñ" and "o".
        QTest::newRow("z reaches the end") << "zorra" << QStringList{"zorro"};
        QTest::newRow("ñ between its markers") << "ñandu" << QStringList{"ñandú"};
        QTest::newRow("lengths n-1 to n+1 only") << "gatito" << QStringList{"gatitos", "gatit"};
        // perro/pero: 8/9 > 0.6; casa/cosa 0.75; a similarity equal to 0.6 is not enough.
        QTest::newRow("equal to the threshold is not enough") << "abcde" << QStringList{"abcdy"};
    }
    void similarWords()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, similar);
        loadWithPersonal(lines({"zorro", "ñandú", "nandu", "oandu", "gatitos", "gatit", "gatitoss", "gat", "abcxy",
                                "abxyz", "abcxyz", "abcdy"}));
        Spell().SuggestionCount = 0;
        Spell().CurrentWord = word;
        const float threshold = 0.6f;
        SearchSimilarInAuxDic(threshold);
        QStringList found;
        for (int i = 1; i <= Spell().SuggestionCount; ++i)
            found.append(Spell().Suggestions[i]);
        found.sort();
        similar.sort();
        QCOMPARE(found, similar);
        QCOMPARE(Spell().CurrentWord, word);
    }

    // A save that cannot be completed (a full disk) reports and keeps the file as it was.
    void failedSaveKeepsTheOldFile()
    {
        const QString mount =
            QDir::tempPath() + QStringLiteral("/mirvo-full-") + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(mount);
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=12k", "tmpfs", mount}) != 0) {
            QDir().rmdir(mount);
            QSKIP("no small file system can be mounted here");
        }
        const QString path = mount + QStringLiteral("/PERSONAL.DIC");
        WriteFile(path, "casita\r\n");
        LoadInstalled({QStringLiteral("casa")});
        Spell().AuxDicPath = path;
        for (const QString& w : RandomWords(3, 2000, QStringLiteral("m"), 12))
            Spell().AuxDic.append(w);
        Spell().AuxDicLast = int(Spell().AuxDic.size()) - 1;
        Spell().AuxDicSaved = false;
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 61 en modAuxDic/SaveAuxDic.*"));
        SaveAuxDicIfChanged();
        const QByteArray kept = ReadFile(path);
        QProcess::execute(QStringLiteral("umount"), {mount});
        QDir().rmdir(mount);
        QCOMPARE(kept, QByteArray("casita\r\n"));
        QVERIFY(!Spell().AuxDicSaved);
    }

    // A save killed while it held the dictionary's lock left the lock file: the next reading of
    // the dictionary takes it away; a lock a live program holds stays.
    void aLockLeftByAKilledSaveGoes()
    {
        const QString lock = personalPath() + QStringLiteral(".lck");
        const pid_t child = ::fork();
        if (child == 0) {
            QLockFile held(lock);
            held.lock();
            ::_exit(0); // ends holding it, as a killed program does
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(QFileInfo::exists(lock));
        loadWithPersonal("gatito\r\n");
        QVERIFY(!QFileInfo::exists(lock));

        QLockFile mine(lock);
        QVERIFY(mine.tryLock(0));
        loadWithPersonal("gatito\r\n");
        QVERIFY(QFileInfo::exists(lock));
    }

    // Two workstations loaded the dictionary; the other one saved its word first: this one's
    // save keeps it, in the file or, while the file is refused, in its side file.
    void twoWorkstationsKeepEachOthersWords_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("savedIn");
        QTest::newRow("accepted file") << QByteArray("gatito\r\n") << "PERSONAL.DIC";
        QTest::newRow("refused file") << QByteArray("gatito\r\nabcdefghijklmnopqrstuvwxyz\r\n") << "PERSONAL-nuevo.DIC";
    }
    void twoWorkstationsKeepEachOthersWords()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, savedIn);
        const bool refused = savedIn != QLatin1String("PERSONAL.DIC");
        if (refused)
            mirvotest::boxes().expectMessage(personalPath() + QStringLiteral("\r\nNo parece Diccionario Personal"));
        loadWithPersonal(file);
        otherWorkstationAdds(QStringLiteral("zarigueya"));
        addWord(QStringLiteral("xilofono"));
        SaveAuxDicIfChanged();
        QVERIFY(Spell().AuxDicSaved);
        QStringList expected{"xilofono", "zarigueya"};
        if (!refused) expected.prepend("gatito");
        QCOMPARE(wordsIn(ReadFile(AppFolder() + savedIn)), expected);
        if (refused) QCOMPARE(ReadFile(personalPath()), file);
        // The other's word is known here too from now on.
        QVERIFY(SearchAuxDic(QStringLiteral("zarigueya")) == spell::Found);
        QCOMPARE(QDir(AppFolder()).entryList({"*.dic", "*.DIC", "*.tmp", "*.lck"}, QDir::Files),
                 refused ? QStringList({"PERSONAL-nuevo.DIC", "PERSONAL.DIC"}) : QStringList{"PERSONAL.DIC"});
    }

    // A word taken out of the file elsewhere (by hand) is not brought back by this workstation's
    // save, and one taken out here is not kept by the file's copy.
    void wordsTakenOutStayOut()
    {
        loadWithPersonal(lines({"gatito", "perrito", "zorrito"}));
        WriteFile(personalPath(), lines({"a", "gatito", "zorrito", "zarigueya"}));
        Spell().AuxDic.removeOne(QStringLiteral("zorrito"));
        Spell().AuxDicLast = int(Spell().AuxDic.size()) - 1;
        addWord(QStringLiteral("xilofono"));
        SaveAuxDicIfChanged();
        QCOMPARE(wordsIn(ReadFile(personalPath())), QStringList({"gatito", "xilofono", "zarigueya"}));
        QVERIFY(SearchAuxDic(QStringLiteral("perrito")) == spell::NotFound);
    }

    // Damaged personal dictionaries never crash: loaded, or refused with a message.
    void fuzzedFiles()
    {
        const QByteArray good = lines({"casa", "ábaco", "ñandú", "zorro", "perrito", "gatos"});
        QRandomGenerator random(99);
        for (int round = 0, rounds = FuzzRounds(200); round < rounds; ++round) {
            QByteArray file = good;
            for (int k = 0; k < 1 + round % 4; ++k)
                file[random.bounded(int(file.size()))] = char(random.bounded(256));
            if (round % 3 == 0) file.resize(random.bounded(int(file.size())));
            ResetSpellState();
            Spell().DicLoaded = true;
            WriteFile(personalPath(), file);
            mirvotest::boxes().reset();
            std::optional<mirvotest::AnsweringBoxes> quiet(std::in_place);
            LoadDictionaries();
            for (const QString& w : {"casa", "ñ", "zz", "x"})
                SearchAuxDic(w);
            Spell().CurrentWord = QStringLiteral("zorra");
            SearchSimilarInAuxDic(0.6f);
            quiet.reset();
            if (Spell().AuxDicLoaded) {
                const QStringList l = list();
                for (int i = 1; i < l.size(); ++i)
                    QVERIFY(AuxDicCompare(l[i - 1], l[i]) <= 0);
            }
        }
    }
};

// The other workstation's side: runs only inside a process started by TstAuxDic.
class OtherWorkstationDic : public QObject {
    Q_OBJECT
private slots:
    void addAndSave()
    {
        const QString home = qEnvironmentVariable(kOtherHome);
        if (home.isEmpty()) QSKIP("runs only as the other workstation of TstAuxDic");
        qputenv("MIRVO_HOME", home.toLocal8Bit());
        ResetAppFolder();
        ResetSpellState();
        mirvotest::AnsweringBoxes refusals;
        LoadDictionaries();
        addWord(qEnvironmentVariable(kOtherWord));
        SaveAuxDicIfChanged();
        QVERIFY(Spell().AuxDicSaved);
    }
};

MIRVO_TEST_CLASS(TstAuxDic)
MIRVO_TEST_CLASS(OtherWorkstationDic)
#include "tst_auxdic.moc"
