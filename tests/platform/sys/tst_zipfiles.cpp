// The ZIP reader of documents: archives it wrote read back, and sizes an entry's header
// declares are bounded by the archive's own length.
#include "platform/sys/zipfiles.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>
#include <QtEndian>
#include <sys/resource.h>

namespace {
// A local header of one entry named "a" with the given method and sizes, followed by data.
QByteArray entryHeader(quint16 method, quint32 packed, quint32 size, const QByteArray& data = {})
{
    QByteArray header(30, '\0');
    qToLittleEndian<quint32>(0x04034b50, header.data());
    qToLittleEndian<quint16>(method, header.data() + 8);
    qToLittleEndian<quint32>(packed, header.data() + 18);
    qToLittleEndian<quint32>(size, header.data() + 22);
    qToLittleEndian<quint16>(1, header.data() + 26);
    return header + "a" + data;
}

// While it lives, the process may not take more than another 256 MB of address space.
class AddressSpaceLimit {
public:
    AddressSpaceLimit()
    {
        getrlimit(RLIMIT_AS, &m_before);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t used = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(getpagesize());
        rlimit limited = m_before;
        limited.rlim_cur = used + (rlim_t(256) << 20);
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_before); }

private:
    rlimit m_before{};
};
} // namespace

class ZipFilesTest : public QObject {
    Q_OBJECT
private slots:
    void whatItWritesReadsBack()
    {
        const QList<ZipEntry> entries{{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", false},
                                      {QStringLiteral("content.xml"), QByteArray("<p>ñandú</p>").repeated(50), true},
                                      {QStringLiteral("vacío"), QByteArray(), true}};
        const std::optional<QList<ZipEntry>> read = ReadZip(WriteZip(entries));
        QVERIFY(read);
        QCOMPARE(read->size(), entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE((*read)[i].name, entries[i].name);
            QCOMPARE((*read)[i].data, entries[i].data);
            QCOMPARE((*read)[i].compress, entries[i].compress);
        }
    }

    // A header of a few bytes declaring gigabytes is refused without asking for them.
    void declaredSizesAreBoundedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::newRow("deflated, 2.6 GB from nothing") << entryHeader(8, 0, 2600000000u);
        QTest::newRow("deflated, 4 GB from two bytes") << entryHeader(8, 2, 0xFFFFFFFFu, "\x03\x00");
        QTest::newRow("stored, size unlike its data") << entryHeader(0, 1, 2600000000u, "x");
        QTest::newRow("data past the end") << entryHeader(0, 100, 100, "x");
    }
    void declaredSizesAreBoundedByTheFile()
    {
        QFETCH(QByteArray, archive);
        std::optional<QList<ZipEntry>> read;
        {
            AddressSpaceLimit limit;
            read = ReadZip(archive);
        }
        QVERIFY(!read);
    }
};
MIRVO_TEST_CLASS(ZipFilesTest)

#include "tst_zipfiles.moc"
