/*
 * Reads and writes ZIP archives held wholly in memory, with entries either stored or deflated.
 * ReadZip walks the local headers from the front, without consulting the central directory, and
 * returns all the entries it meets or nothing. WriteZip appends each entry's header and data while
 * building the central directory beside them, then adds that directory and the end record.
 */
#include "platform/sys/zipfiles.h"

#include <QtEndian>
#include <zlib.h>

namespace {
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// Deflate gives at most 258 bytes for one code and about 1032 for each byte it reads.
constexpr qsizetype kMostInflatedPerByte = 1032;
// Together the two limits cap the size an entry may claim: 10 packed bytes allow at most 10 * 1032
// + 258 = 10578.
constexpr qsizetype kMostInflatedFromNothing = 258;

// Neither reader checks bounds; the caller must know that the bytes are there.
quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void Put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Raw deflate streams (no zlib header), as ZIP keeps them.
std::optional<QByteArray> Inflate(const QByteArray& in, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z{};
    // Negative window bits tell zlib to expect no header or trailer; Deflate must use the same
    // setting.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // The output has exactly the announced size, so one call must finish the stream. One that ends
    // early, or needs more room, is refused.
    if (result != Z_STREAM_END || z.total_out != uLong(size)) return std::nullopt;
    return out;
}

QByteArray Deflate(const QByteArray& in)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this input, so a single call with Z_FINISH has room to
    // end; the buffer is then cut to what was produced.
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}
} // namespace

std::optional<QList<ZipEntry>> ReadZip(const QByteArray& archive)
{
    QList<ZipEntry> entries;
    qsizetype at = 0;
    // 30 bytes is the fixed part of a local header. The walk normally ends at the central
    // directory, whose signature differs.
    while (at + 30 <= archive.size() && U32(archive, at) == kLocalHeader) {
        const quint16 flags = U16(archive, at + 6);
        const quint16 method = U16(archive, at + 8);
        const quint32 packed = U32(archive, at + 18);
        const quint32 size = U32(archive, at + 22);
        const quint16 nameLength = U16(archive, at + 26);
        const quint16 extraLength = U16(archive, at + 28);
        // With a 5-byte name, no extra field and 20 packed bytes, a header at 0 has its data at 35
        // and the next header at 55.
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        // 0x9 is bits 0 and 3. With bit 3 the header's sizes cannot be relied on to find the next
        // entry. The length test must come before the data is cut out, as mid() would quietly
        // return less.
        if ((flags & 0x9) || dataAt + qsizetype(packed) > archive.size()) return std::nullopt; // encrypted, or sizes after the data
        ZipEntry entry;
        entry.name = QString::fromUtf8(archive.mid(at + 30, nameLength));
        const QByteArray data = archive.mid(dataAt, packed);
        entry.compress = method == kDeflated;
        if (method == kStored) {
            if (size != packed) return std::nullopt;
            entry.data = data;
        } else if (method == kDeflated) {
            // A size its data cannot give is damage: nothing is set aside for it.
            if (qsizetype(size) > qsizetype(packed) * kMostInflatedPerByte + kMostInflatedFromNothing)
                return std::nullopt;
            std::optional<QByteArray> inflated = Inflate(data, size);
            if (!inflated) return std::nullopt;
            entry.data = *inflated;
        } else {
            return std::nullopt;
        }
        entries.append(entry);
        at = dataAt + packed;
    }
    // An archive without entries is refused like a damaged one, so the result of WriteZip on an
    // empty list does not read back.
    if (entries.isEmpty()) return std::nullopt;
    return entries;
}

QByteArray WriteZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const QByteArray data = entry.compress ? Deflate(entry.data) : entry.data;
        // The checksum is of the content before compression, as the format requires.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), uInt(entry.data.size())));
        // Taken before the header is appended, so that it points at the header itself.
        const quint32 offset = quint32(out.size());
        // Both headers share most fields in the same order, so one function writes them and keeps
        // them in agreement; the central one adds its own fields around those.
        auto header = [&](QByteArray& to, bool isCentral) {
            Put32(to, isCentral ? kCentralHeader : kLocalHeader);
            if (isCentral) Put16(to, 20); // made by
            Put16(to, 20);                // needed to extract
            Put16(to, 0x0800);            // names in UTF-8
            Put16(to, entry.compress ? kDeflated : kStored);
            Put16(to, 0); // time
            // Day 1 plus month 1 times 32 gives 0x21, with year 0 meaning 1980. A fixed date keeps
            // the output independent of when it is written.
            Put16(to, 0x21); // date: 1980-01-01
            Put32(to, crc);
            Put32(to, quint32(data.size()));
            Put32(to, quint32(entry.data.size()));
            Put16(to, quint16(name.size()));
            Put16(to, 0); // extra
            if (isCentral) {
                Put16(to, 0); // comment
                Put16(to, 0); // disk
                Put16(to, 0); // internal attributes
                Put32(to, 0); // external attributes
                Put32(to, offset);
            }
            to += name;
        };
        header(out, false);
        out += data;
        header(central, true);
    }
    // Must be read before the directory is appended, since the end record stores where it starts.
    const quint32 centralAt = quint32(out.size());
    out += central;
    Put32(out, kEndOfCentral);
    Put16(out, 0);
    Put16(out, 0);
    // Entries on this disk, then in total: the same number, as there is one disk.
    Put16(out, quint16(entries.size()));
    Put16(out, quint16(entries.size()));
    Put32(out, quint32(central.size()));
    Put32(out, centralAt);
    Put16(out, 0);
    return out;
}
