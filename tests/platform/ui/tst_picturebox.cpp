// Pictures read at the size they are shown and turned upright, the hidden full-size picture
// box, and the simple combo's selection and Click.
#include "platform/ui/picturebox.h"
#include "platform/ui/simplecombo.h"

#include "support/testenv.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {
// A JPEG of `stored` size, left half red and right half blue, carrying the EXIF orientation
// `orientation` (1: as stored, 6: to be turned a quarter clockwise).
QByteArray jpegWithOrientation(const QSize& stored, int orientation)
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width() / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    // An APP1 segment right after the start marker: "Exif", a big-endian TIFF header and one
    // directory entry, Orientation (0x0112, SHORT).
    const char exif[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         1, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0, 0, 0, 0, 0};
    jpeg.insert(2, exif, sizeof exif);
    return jpeg;
}

QString writeFile(const QString& name, const QByteArray& data)
{
    const QString path = mirvotest::freshProgramFolder() + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
    return path;
}

bool reddish(const QColor& c) { return c.red() > 180 && c.blue() < 90; }
} // namespace

class PictureBoxTest : public QObject {
    Q_OBJECT
private slots:
    void picturesAreReadUprightAtTheSizeShown_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("full");
        // Stored 400 x 200 with its red half on the left.
        QTest::newRow("as stored, smaller box") << 1 << QSize(100, 100) << QSize(100, 50) << QSize(400, 200);
        QTest::newRow("as stored, larger box: never enlarged") << 1 << QSize(800, 800) << QSize(400, 200)
                                                               << QSize(400, 200);
        QTest::newRow("turned a quarter") << 6 << QSize(100, 100) << QSize(50, 100) << QSize(200, 400);
    }
    void picturesAreReadUprightAtTheSizeShown()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, box);
        QFETCH(QSize, shown);
        QFETCH(QSize, full);
        const QString path = writeFile(QStringLiteral("rx.jpg"), jpegWithOrientation(QSize(400, 200), orientation));
        const QImage small = ReadPictureForBox(path, box);
        QCOMPARE(small.size(), shown);
        const QImage whole = ReadPicture(path);
        QCOMPARE(whole.size(), full);
        // Turned clockwise, the red left half is on top.
        if (orientation == 6) {
            QVERIFY(reddish(whole.pixelColor(100, 50)));
            QVERIFY(!reddish(whole.pixelColor(100, 350)));
        } else {
            QVERIFY(reddish(whole.pixelColor(50, 100)));
        }
        QVERIFY(ReadPictureForBox(writeFile(QStringLiteral("x.jpg"), "no picture"), box).isNull());
    }

    void theBoxReadsItsFileOnlyWhenTheWholePictureIsNeeded()
    {
        const QString path = writeFile(QStringLiteral("rx.jpg"), jpegWithOrientation(QSize(400, 200), 1));
        PictureBox box;
        QVERIFY(!box.hasPicture());
        box.setPictureFile(path);
        QVERIFY(box.hasPicture());
        QVERIFY(!box.holdsPicture());
        QCOMPARE(box.pictureForBox(QSize(40, 40)).size(), QSize(40, 20));
        QVERIFY(!box.holdsPicture());
        QCOMPARE(box.picture().size(), QSize(400, 200));
        QVERIFY(box.holdsPicture());
        // Once held, the picture is what is shown at any size.
        QCOMPARE(box.pictureForBox(QSize(40, 40)).size(), QSize(400, 200));
        box.clearPicture();
        QVERIFY(!box.hasPicture());
        QVERIFY(box.picture().isNull());

        QImage clear(4, 4, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QImage flat = OpaquePicture(clear);
        QVERIFY(!flat.hasAlphaChannel());
        QCOMPARE(flat.pixelColor(1, 1), QColor(Qt::white));
    }

    void simpleComboSelectsAndClicks()
    {
        SimpleCombo combo;
        combo.resize(200, 150);
        combo.show();
        QSignalSpy clicks(&combo, &SimpleCombo::Click);
        QSignalSpy changes(&combo, &SimpleCombo::Change);
        for (const char* text : {"Uno", "Dos", "Tres"})
            combo.AddItem(QString::fromLatin1(text));
        QCOMPARE(combo.ListIndex(), -1);
        QCOMPARE(clicks.count(), 0);

        // By code: the entry's text in the edit line and a Click, also for the same entry again.
        combo.setListIndex(1);
        combo.setListIndex(1);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(combo.Text(), QStringLiteral("Dos"));
        QCOMPARE(changes.count(), 0);

        // By the user.
        QListWidget* list = combo.listPart();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QCOMPARE(combo.ListIndex(), 2);
        QCOMPARE(clicks.count(), 3);

        QCOMPARE(changes.count(), 0);

        // Text written or typed selects the entry it names, without Click, with Change (code
        // writing the text it already holds included).
        combo.setText(QString());
        combo.setText(QString());
        QCOMPARE(combo.ListIndex(), -1);
        QCOMPARE(changes.count(), 2);
        QTest::keyClicks(combo.textPart(), QStringLiteral("Uno"));
        QCOMPARE(combo.ListIndex(), 0);
        QCOMPARE(clicks.count(), 3);
        QCOMPARE(changes.count(), 5);

        // Removing entries keeps the selection on its entry; removing it leaves none.
        combo.setListIndex(2);
        combo.RemoveItem(0);
        QCOMPARE(combo.ListIndex(), 1);
        QCOMPARE(combo.List(1), QStringLiteral("Tres"));
        combo.RemoveItem(1);
        QCOMPARE(combo.ListIndex(), -1);
        combo.Clear();
        QCOMPARE(combo.ListCount(), 0);
    }
};

MIRVO_TEST_CLASS(PictureBoxTest)
#include "tst_picturebox.moc"
