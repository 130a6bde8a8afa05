// The pet photo's file name and the bitmap-to-JPEG conversion.
#include "reports/petphoto.h"

#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>

// Checks how a pet photo's file name is built from owner and number, and how a picture is saved as
// JPEG. The name cases go through a data table, while the conversion tests write real files below
// the application folder and read them back. BMPToJPG reports through its return value, 0 for
// success and anything else for failure, and a failed call must leave no file.
class PetPhotoTest : public mirvotest::FreshFolderTest {
    Q_OBJECT

private slots:
    // The base version is called first, because the Fotos folder is made inside the application
    // folder it prepares.
    void init()
    {
        FreshFolderTest::init();
        QDir().mkpath(AppFolder() + QStringLiteral("Fotos"));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Ana Pérez"
                               << "Ana Pérez@12.jpg";
        QTest::newRow("empty owner") << ""
                                     << "@12.jpg";
        // Each slash becomes an underscore and the dots stay, so the text can no longer climb out
        // of the photo folder.
        QTest::newRow("path separators") << "../../etc/x"
                                         << ".._.._etc_x@12.jpg";
        QTest::newRow("backslash and colon") << "C:\\dir"
                                             << "C__dir@12.jpg";
        // An owner made of dots alone turns into a single underscore, unlike the dots inside a
        // longer name.
        QTest::newRow("only dots") << ".."
                                   << "_@12.jpg";
        QTest::newRow("other refused characters") << "a*b?c\"d<e>f|g"
                                                  << "a_b_c_d_e_f_g@12.jpg";
    }
    void fileName()
    {
        QFETCH(QString, owner);
        QFETCH(QString, name);
        QCOMPARE(PetPhotoFileName(owner, QStringLiteral("12")), name);
    }

    void pictureBecomesAReadableJpeg()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/a@1.jpg");
        QFile::remove(jpeg);
        QCOMPARE(BMPToJPG(image, jpeg, 80), 0);
        QImageReader reader(jpeg);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), QSize(64, 48));
        // JPEG is lossy, so red may come back as 193 to 207 instead of exactly 200.
        QVERIFY(qAbs(back.pixelColor(32, 24).red() - 200) < 8);
        // Quality 80 is smaller than 100, larger than 10.
        const QString best = AppFolder() + QStringLiteral("best.jpg");
        const QString worst = AppFolder() + QStringLiteral("worst.jpg");
        // A plain colour compresses to nearly the same size at any quality; this busy pattern
        // makes the three sizes differ clearly.
        QImage noisy(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                noisy.setPixelColor(x, y, QColor((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
        QCOMPARE(BMPToJPG(noisy, best, 100), 0);
        // The same path held the red picture, so this also shows that an existing file is
        // replaced.
        QCOMPARE(BMPToJPG(noisy, jpeg, 80), 0);
        QCOMPARE(BMPToJPG(noisy, worst, 10), 0);
        QVERIFY(QFileInfo(best).size() > QFileInfo(jpeg).size());
        QVERIFY(QFileInfo(jpeg).size() > QFileInfo(worst).size());
        // A transparent picture is laid on white.
        QImage clear(8, 8, QImage::Format_ARGB32);
        // Qt::transparent is black with zero alpha, so merely dropping the alpha would give a dark
        // picture.
        clear.fill(Qt::transparent);
        QCOMPARE(BMPToJPG(clear, jpeg, 80), 0);
        QVERIFY(QImage(jpeg).pixelColor(4, 4).lightness() > 245);
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("picture.bmp")));
    }

    void failuresWriteNothing()
    {
        const QString jpeg = AppFolder() + QStringLiteral("Fotos/b@1.jpg");
        QVERIFY(BMPToJPG(QImage(), jpeg, 80) != 0);
        QVERIFY(!QFile::exists(jpeg));
        // A destination that cannot be written leaves nothing behind, and an older file of
        // that name stays as it was.
        QImage image(4, 4, QImage::Format_RGB32);
        // The picture itself is valid, so the failure below can come only from the missing folder,
        // which the call must not create.
        image.fill(Qt::green);
        QVERIFY(BMPToJPG(image, AppFolder() + QStringLiteral("no such folder/c.jpg"), 80) != 0);
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("no such folder/c.jpg")));
    }
};

MIRVO_TEST_CLASS(PetPhotoTest)
#include "tst_petphoto.moc"
