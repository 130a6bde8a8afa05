// The dictionary the build generates from hunspell's es_ES: what it must take and leave out.
#include "spellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFileInfo>

using namespace spelltest;

class TstRealDictionary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QStringLiteral(MIRVO_GENERATED_DICTIONARY)))
            QSKIP("the generated DICCIONA.CMP is not there");
        ResetSpellState();
        QFile::copy(QStringLiteral(MIRVO_GENERATED_DICTIONARY), AppFolder() + QStringLiteral("DICCIONA.CMP"));
        LoadDictionaries();
        QVERIFY(Spell().DicLoaded);
    }

    void words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        // Forms of suffixes with a continuation class, and plain words.
        QTest::newRow("admiración") << "admiración" << true;
        QTest::newRow("admiraciones") << "admiraciones" << true;
        QTest::newRow("bolsillo") << "bolsillo" << true;
        QTest::newRow("niñez") << "niñez" << true;
        QTest::newRow("corazón") << "corazón" << true;
        QTest::newRow("perros") << "perros" << true;
        QTest::newRow("veterinaria") << "veterinaria" << true;
        QTest::newRow("cantábamos") << "cantábamos" << true;
        QTest::newRow("dámelo") << "dámelo" << true;
        QTest::newRow("a name in lower case") << "madrid" << true;
        // Names that would hide a missing accent are left out.
        QTest::newRow("corazon") << "corazon" << false;
        QTest::newRow("dificil") << "dificil" << false;
        QTest::newRow("refused by hunspell") << "omitilas" << false;
        QTest::newRow("cancion") << "cancion" << false;
        QTest::newRow("capitalised") << "Perro" << false;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(bool, found);
        QCOMPARE(Known(word), found);
    }
};

MIRVO_TEST_CLASS(TstRealDictionary)
#include "tst_realdictionary.moc"
