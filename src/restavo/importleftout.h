#pragma once
// The rows the repair by import could not carry into the new file, listed one a line in a
// UTF-8 text file beside the old file kept, for the practice to type them back in.
#include <QFile>
#include <QString>
#include <QVariant>
#include <functional>

namespace restavo {

struct LeftOutRow {
    QString table;   // "Identificacion", "Historias", "Agenda"
    QString key;     // the row's key as the old file holds it
    QString petName; // the pet's, or the note's pet's
    QString owner;
    QString noteDate; // a note's
    QString reason;
};
// Called by a transfer for each row it leaves out.
using LeftOut = std::function<void(const LeftOutRow&)>;

// Why a row was left out where no refusal of the new file says it.
inline const QString NoSpareKey = QStringLiteral("No queda ningún número libre para la fila.");
inline const QString PetLeftOut = QStringLiteral("Su mascota no pudo guardarse.");
inline const QString NoSuchPet = QStringLiteral("Su mascota no existe.");
inline const QString SameDay = QStringLiteral("Otra fila de la agenda es del mismo día.");
// A row of a damaged file that only its indexes still name: listed by what they keep of it.
inline const QString NotRead = QStringLiteral("No pudo leerse en la base de datos dañada.");

// A stored value as the list shows it: dates as dd/mm/yyyy, Null as nothing.
QString ListedValue(const QVariant& value);

// The list file, made at its first row under the name given (a temporary one, renamed into
// place once the new database is). Throws VbError when it cannot be written.
class LeftOutList {
public:
    explicit LeftOutList(const QString& path);
    void add(const LeftOutRow& row);
    bool isEmpty() const { return m_rows == 0; }
    // Everything written is on disk.
    void finish();

private:
    QFile m_file;
    int m_rows = 0;
    void write(const QStringList& cells);
};

} // namespace restavo
