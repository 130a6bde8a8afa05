// The schema rows of a file read from its pages, before SQLite reads them: SQLite loads its
// statistics (sqlite_stat1) as it loads the schema, computing whatever that table defines, so
// the engine's own tables are looked at first, here, where nothing of the file's is parsed or
// run.
#include "platform/db/engine_p.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace dao::detail {
namespace {

// The file's pages, read one at a time.
class Pages {
public:
    explicit Pages(const QString& path) : m_file(path) {}

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly)) return false;
        const QByteArray header = m_file.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return false;
        const int size = (uchar(header[16]) << 8) | uchar(header[17]);
        m_pageSize = size == 1 ? 65536 : size;
        if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1))) return false;
        m_usable = m_pageSize - uchar(header[20]);
        const int encoding = (uchar(header[56]) << 24) | (uchar(header[57]) << 16) | (uchar(header[58]) << 8) |
                             uchar(header[59]);
        m_encoding = encoding == 2   ? QStringConverter::Utf16LE
                     : encoding == 3 ? QStringConverter::Utf16BE
                                     : QStringConverter::Utf8;
        m_pages = m_file.size() / m_pageSize;
        return m_usable >= 480;
    }

    // The page's bytes; empty when it is beyond the file or read twice (a loop of damage).
    QByteArray page(qint64 number)
    {
        if (number < 1 || number > m_pages || m_read.contains(number) || m_read.size() > 10000) return {};
        m_read.insert(number);
        if (!m_file.seek((number - 1) * m_pageSize)) return {};
        return m_file.read(m_pageSize);
    }
    int usable() const { return m_usable; }
    QString text(const QByteArray& bytes) const
    {
        QStringDecoder decode(m_encoding);
        return decode(bytes);
    }

private:
    QFile m_file;
    int m_pageSize = 0, m_usable = 0;
    qint64 m_pages = 0;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QSet<qint64> m_read;
};

// A varint at `at`; false when it runs past the end.
bool varint(const QByteArray& bytes, qsizetype& at, qint64& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= bytes.size()) return false;
        const uchar b = uchar(bytes[at++]);
        if (i == 8) {
            value = (value << 8) | b;
            return true;
        }
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

int be16(const QByteArray& bytes, qsizetype at)
{
    return at + 1 < bytes.size() ? (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]) : -1;
}
qint64 be32(const QByteArray& bytes, qsizetype at)
{
    return at + 3 < bytes.size() ? (qint64(uchar(bytes[at])) << 24) | (uchar(bytes[at + 1]) << 16) |
                                       (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3])
                                 : -1;
}

class SchemaReader {
public:
    explicit SchemaReader(Pages& pages) : m_pages(pages) {}
    QList<StoredSchemaRow> rows;

    // The rows of the table b-tree under page; false where its pages do not read as one.
    bool walk(qint64 number, int depth = 0)
    {
        if (depth > 20) return false;
        const QByteArray page = m_pages.page(number);
        if (page.isEmpty()) return false;
        const qsizetype header = number == 1 ? 100 : 0;
        if (header >= page.size()) return false;
        const uchar kind = uchar(page[header]);
        const int cells = be16(page, header + 3);
        if (cells < 0) return false;
        if (kind == 0x05) { // interior: children, then the rightmost
            for (int i = 0; i < cells; ++i) {
                const int at = be16(page, header + 12 + 2 * i);
                if (at < 0 || !walk(be32(page, at), depth + 1)) return false;
            }
            return walk(be32(page, header + 8), depth + 1);
        }
        if (kind != 0x0D) return false;
        for (int i = 0; i < cells; ++i) {
            const int at = be16(page, header + 8 + 2 * i);
            if (at < 0 || !cell(page, at)) return false;
        }
        return true;
    }

private:
    Pages& m_pages;

    // The payload of a leaf cell, its overflow pages followed.
    bool payload(const QByteArray& page, qsizetype at, QByteArray& out)
    {
        qint64 size = 0, key = 0;
        if (!varint(page, at, size) || !varint(page, at, key) || size < 0 || size > (1 << 24)) return false;
        const int usable = m_pages.usable();
        const qint64 most = usable - 35, least = (qint64(usable - 12) * 32 / 255) - 23;
        qint64 local = size;
        if (size > most) {
            local = least + (size - least) % (usable - 4);
            if (local > most) local = least;
        }
        if (at + local > page.size()) return false;
        out = page.mid(at, local);
        qint64 next = size > local ? be32(page, at + local) : 0;
        while (out.size() < size) {
            const QByteArray overflow = m_pages.page(next);
            if (overflow.size() < 4) return false;
            next = be32(overflow, 0);
            out += overflow.mid(4, std::min<qint64>(usable - 4, size - out.size()));
        }
        return true;
    }

    bool cell(const QByteArray& page, qsizetype at)
    {
        QByteArray record;
        if (!payload(page, at, record)) return false;
        qsizetype p = 0;
        qint64 headerSize = 0;
        if (!varint(record, p, headerSize) || headerSize > record.size()) return false;
        QList<qint64> types;
        while (p < headerSize) {
            qint64 type = 0;
            if (!varint(record, p, type)) return false;
            types << type;
        }
        QStringList values;
        qsizetype body = headerSize;
        for (const qint64 type : types) {
            static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
            const qint64 length = type >= 12 ? (type - 12) / 2 : (type < 10 ? sizes[type] : 0);
            if (body + length > record.size()) return false;
            values << (type >= 13 && type % 2 ? m_pages.text(record.mid(body, length)) : QString());
            body += length;
        }
        if (values.size() < 5) return false;
        rows.append({values[0], values[1], values[2], values[4]});
        return true;
    }
};
} // namespace

std::optional<QList<StoredSchemaRow>> ReadSchemaRows(const QString& path)
{
    Pages pages(path);
    if (!pages.open()) return std::nullopt;
    SchemaReader reader(pages);
    if (!reader.walk(1)) return std::nullopt;
    return reader.rows;
}

} // namespace dao::detail
