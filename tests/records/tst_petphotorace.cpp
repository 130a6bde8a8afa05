// Two Mirvo programs on one program folder adding, at the same time, a pet of the same owner
// with a photo: both show the same number for the new pet while adding, so both name the photo
// alike; each stored pet must still name, and get, its own photo file.
#include "tst_petfixture.h"
#include "tst_workers.h"

#include "reports/petphoto.h"
#include "support/testmain.h"

#include <QDir>
#include <QImage>
#include <cstdio>

using namespace notefixture;
using namespace petfixture;
using namespace workers;

namespace {
QColor colourOf(const QString& worker) { return worker == QLatin1String("A") ? Qt::red : Qt::blue; }
} // namespace

class PetPhotoRaceTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void twoProgramsAddPetsOfOneOwnerWithPhotos()
    {
        makeDatabases({QStringLiteral("Bruno")}, {});
        QVERIFY(runTwoWorkers("PetPhotoWorker", 1) >= 0);
        QStringList files;
        for (const char* worker : {"A", "B"}) {
            const QVariantMap row = storedPet(QStringLiteral("Kira ") + QLatin1String(worker));
            const QString photo = QStringLiteral("Ana@%1.jpg").arg(row.value(QStringLiteral("IDPac")).toInt());
            QCOMPARE(row.value(QStringLiteral("Foto")).toString(), photo);
            const QImage image(AppFolder() + QStringLiteral("Fotos/") + photo);
            QVERIFY2(!image.isNull(), qPrintable(photo));
            const QColor pixel = image.pixelColor(image.width() / 2, image.height() / 2);
            const QColor wanted = colourOf(QLatin1String(worker));
            QVERIFY2(qAbs(pixel.red() - wanted.red()) < 40 && qAbs(pixel.blue() - wanted.blue()) < 40,
                     qPrintable(photo + QStringLiteral(" shows ") + pixel.name()));
            files << photo;
        }
        files.sort();
        QCOMPARE(QDir(AppFolder() + QStringLiteral("Fotos")).entryList(QDir::Files, QDir::Name), files);
    }
};

// The worker side: runs only inside a process started by PetPhotoRaceTest.
class PetPhotoWorker : public QObject {
    Q_OBJECT
private slots:
    void addPetWithPhoto()
    {
        const QString home = qEnvironmentVariable(kRaceHome);
        if (home.isEmpty()) QSKIP("runs only as a worker of PetPhotoRaceTest");
        const QString name = qEnvironmentVariable(kRaceName);
        const QString other = name == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        qputenv("MIRVO_HOME", home.toLocal8Bit());
        ResetAppFolder();
        ResetProgramState();
        FrmHistoria* w = start();
        QVERIFY(w);
        QTest::mouseClick(Inside(w)->cmdNewID, Qt::LeftButton);
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Kira ") + name);
        retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colourOf(name));
        const QString source = AppFolder() + QStringLiteral("foto") + name + QStringLiteral(".png");
        QVERIFY(picture.save(source));
        mirvotest::boxes().expectFileDialog([source](FileDialogRequest& request) {
            request.fileName = source;
            return true;
        });
        QTest::mouseClick(Inside(w)->cmdInsertFileFoto, Qt::LeftButton);
        waitForGo();
        // Both programs add while neither has stored: both show the same number.
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("2"));
        QCOMPARE(Inside(w)->txtFotoFilename->text(), QStringLiteral("Ana@2.jpg"));

        // A's photo is converted first and waits for B's; B saves once A's is converted. Both
        // photos are then on disk before either pet is stored.
        const QString converted = AppFolder() + QStringLiteral("converted");
        SetBmpToJpgForTests([&](const QImage& photo, const QString& to, int quality) {
            const int result = photo.save(to, "JPG", quality) ? 0 : 2;
            QFile(converted + name).open(QIODevice::WriteOnly);
            if (name == QLatin1String("A") && !waitForFile(converted + other)) return 2;
            return result;
        });
        if (name == QLatin1String("B")) QVERIFY(waitForFile(converted + other));
        QTest::mouseClick(Inside(w)->cmdSaveID, Qt::LeftButton);
        SetBmpToJpgForTests(nullptr);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(mirvotest::boxes().pending(), QStringList());
        DestroyMainWindow();
        CloseAllDAO();
        std::printf("moved=0\n");
        std::fflush(stdout);
    }
};

MIRVO_TEST_CLASS(PetPhotoRaceTest)
MIRVO_TEST_CLASS(PetPhotoWorker)
#include "tst_petphotorace.moc"
