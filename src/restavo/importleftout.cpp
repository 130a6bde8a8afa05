/*
 * Keeps the list as tab-separated UTF-8 lines and creates the file late: the first add opens it
 * and writes the headings, so without rows there is no file. finish must follow the last add,
 * because a later one would not reopen the closed file. Failures to open, write or sync are raised
 * as a VbError.
 */
#include "restavo/importleftout.h"

#include "platform/sys/vberror.h"

#include <QDateTime>
#include <unistd.h>

namespace restavo {

namespace {
// One row a line, its cells between tabs: neither stays inside a cell.
QString cell(const QString& text)
{
    QString flat = text;
    for (QChar& c : flat)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return flat;
}

[[noreturn]] void writeFailed(const QFile& file)
{
    RaiseVbError(vberr::DeviceIOError, VbErrorText(vberr::DeviceIOError) + QStringLiteral(": ") + file.fileName() +
                                           QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
}
} // namespace

QString ListedValue(const QVariant& value)
{
    if (value.isNull()) return {};
    const QMetaType::Type type = QMetaType::Type(value.typeId());
    if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (type == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        // A time of midnight counts as no time: 5 March 2024 at 00:00 gives "05/03/2024", at 09:15
        // "05/03/2024 09:15:00".
        return moment.time() == QTime(0, 0) ? moment.date().toString(QStringLiteral("dd/MM/yyyy"))
                                            : moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return value.toString();
}

LeftOutList::LeftOutList(const QString& path) : m_file(path) {}

void LeftOutList::add(const LeftOutRow& row)
{
    if (m_rows == 0) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) writeFailed(m_file);
        write({QStringLiteral("Tabla"), QStringLiteral("Clave"), QStringLiteral("Mascota"),
               QStringLiteral("Propietario"), QStringLiteral("Fecha de la historia"), QStringLiteral("Motivo")});
    }
    write({row.table, row.key, row.petName, row.owner, row.noteDate, row.reason});
    ++m_rows;
}

void LeftOutList::write(const QStringList& cells)
{
    QStringList flat;
    for (const QString& text : cells)
        flat << cell(text);
    const QByteArray line = flat.join(QLatin1Char('\t')).toUtf8() + '\n';
    // Both sizes are in bytes, not characters ("ñ" takes two in UTF-8), so a short write is
    // noticed.
    if (m_file.write(line) != line.size()) writeFailed(m_file);
}

void LeftOutList::finish()
{
    if (!m_file.isOpen()) return;
    // The order matters: flush hands Qt's buffer to the system and fsync then forces it to disk,
    // while the handle is still open.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) writeFailed(m_file);
    m_file.close();
}

} // namespace restavo
