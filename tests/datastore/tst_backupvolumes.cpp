// Which mounted volume holds a path, and when two volumes are the same one.
#include "datastore/backupvolumes.h"
#include "support/faults.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

class BackupVolumesTest : public QObject {
    Q_OBJECT
    const QList<BackupVolume> m_volumes{{QStringLiteral("/media/ana/RESPALDO"), QStringLiteral("RESPALDO"), QStringLiteral("/dev/sdb1")},
                                        {QStringLiteral("/home"), QString(), QStringLiteral("/dev/sda3")},
                                        {QStringLiteral("/"), QString(), QStringLiteral("/dev/sda2")},
                                        {QStringLiteral("/mnt/otra"), QString(), QStringLiteral("/dev/sda3")}};
private slots:
    void volumeHolding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::newRow("program folder") << "/home/ana/Mirvo/" << "/home";
        QTest::newRow("mount point itself") << "/home" << "/home";
        QTest::newRow("name that only begins alike") << "/homework/Mirvo" << "/";
        QTest::newRow("on the stick") << "/media/ana/RESPALDO/home/ana" << "/media/ana/RESPALDO";
    }
    void volumeHolding()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        const BackupVolume* volume = VolumeHolding(m_volumes, path);
        QVERIFY(volume);
        QCOMPARE(volume->mountPoint, mountPoint);
    }

    // The saved choice is found with or without its trailing "/"; a bare folder is no volume.
    void mountedVolumeByPath()
    {
        QVERIFY(FindMountedVolume(m_volumes, QStringLiteral("/media/ana/RESPALDO/")));
        QVERIFY(!FindMountedVolume(m_volumes, QStringLiteral("/media/ana/VIEJO")));
        QVERIFY(!FindMountedVolume(m_volumes, QString()));
    }

    // A second mount of the program folder's device is the same volume.
    void sameVolumeByDevice()
    {
        QVERIFY(SameVolume(m_volumes[1], m_volumes[3]));
        QVERIFY(!SameVolume(m_volumes[0], m_volumes[1]));
        QVERIFY(!SameVolume({QStringLiteral("/a"), {}, {}}, {QStringLiteral("/b"), {}, {}}));
    }

    // A stick mounted read-only (a card with its lock on) is listed, and known as read-only.
    void readOnlyStickListed_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable") << false;
        QTest::newRow("read-only") << true;
    }
    void readOnlyStickListed()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        const QString mount = dir.path() + QStringLiteral("/stick");
        faults::ImageVolume stick(mount, QStringLiteral("ext4"), 8, {}, readOnly ? QStringLiteral("ro") : QString());
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QList<BackupVolume> volumes = MountedVolumes();
        const BackupVolume* found = FindMountedVolume(volumes, mount);
        QVERIFY(found);
        QCOMPARE(found->readOnly, readOnly);
    }
};

MIRVO_TEST_CLASS(BackupVolumesTest)
#include "tst_backupvolumes.moc"
