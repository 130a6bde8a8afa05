// The pets step of the repair by import, from old files written straight with SQLite where the
// layer would refuse them (two pets named alike, keys out of range, a column missing).
#include "platform/db/dao.h"
#include "restavo/importpets.h"
#include "restavo/newdatabase.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace restavo;

namespace {
void execRaw(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const QString& sql : statements) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            sqlite3_close(db);
            QFAIL(qPrintable(sql + ": " + text));
        }
    }
    sqlite3_close(db);
}

// An old file whose pets table keeps no unique name index and no key checks.
void makeLooseOldFile(const QString& path)
{
    CreateMainDbase(path);
    execRaw(path, {QStringLiteral("ALTER TABLE Identificacion RENAME TO OldPets"),
                   QStringLiteral("CREATE TABLE Identificacion (IDPac INTEGER, Mascotas TEXT, Propietario TEXT, "
                                  "Peso TEXT, ProxCita TEXT, NoDepurable INTEGER, Notas TEXT)"),
                   QStringLiteral("DROP TABLE OldPets")});
}

struct PetRow {
    QString key; // SQL literal
    QString name;
    QString proxCita = QStringLiteral("NULL");
};

QStringList petsOf(const dao::DatabasePtr& db)
{
    dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT IDPac, Mascotas, ProxCita, NoDepurable, Peso FROM Identificacion ORDER BY IDPac"));
    QStringList out;
    for (; !rs->IsEOF(); rs->MoveNext())
        out << QStringLiteral("%1 %2 [%3] %4 [%5]")
                   .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                        rs->Value(3).toBool() ? "keep" : "-", rs->Value(4).toString());
    return out;
}
} // namespace

class ImportPetsTest : public QObject {
    Q_OBJECT
    QString oldPath, newPath;

    PetsTransfer transfer(const QList<PetRow>& rows)
    {
        makeLooseOldFile(oldPath);
        QStringList inserts;
        for (const PetRow& r : rows)
            inserts << QStringLiteral("INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, ProxCita, "
                                      "NoDepurable) VALUES (%1, '%2', 'Ana', '', %3, 0)")
                           .arg(r.key, QString(r.name).replace("'", "''"), r.proxCita);
        execRaw(oldPath, inserts);
        CreateMainDbase(newPath);
        return TransferPets(dao::OpenDatabase(oldPath), dao::OpenDatabase(newPath));
    }

private slots:
    void init()
    {
        const QString dir = mirvotest::freshProgramFolder();
        oldPath = dir + "MIRVODAT3.mdb";
        newPath = dir + "NUEVO.MDB";
    }
    void cleanup() { dao::CloseAllDAO(); }

    void petsKeepTheirNumbers()
    {
        const PetsTransfer t = transfer({{"20", "Rex", "'05/03/2024 9:5'"}, {"3", "O'Brien"}, {"8", "Luna", "''"}});
        QCOMPARE(t.added, 3);
        QCOMPARE(t.leftBehind, 0);
        QCOMPARE(petsOf(dao::OpenDatabase(newPath)),
                 QStringList({"3 O'Brien [] keep []", "8 Luna [] keep []", "20 Rex [05/03/2024 09:05] keep []"}));
        for (int key : {3, 8, 20}) {
            QCOMPARE(t.byOldKey.value(key).newKey, key);
            QVERIFY(!t.byOldKey.value(key).merged);
        }
    }

    void unusableKeysGoAboveEveryOldKey()
    {
        const PetsTransfer t = transfer({{"NULL", "Sin número"}, {"0", "Cero"}, {"7", "Tom"}, {"7", "Otro siete"},
                                         {"3000000000", "Enorme"}, {"12", "Max"}});
        QCOMPARE(t.added, 6);
        const QStringList pets = petsOf(dao::OpenDatabase(newPath));
        QCOMPARE(pets.mid(0, 2), QStringList({"7 Tom [] keep []", "12 Max [] keep []"}));
        for (const QString& row : pets.mid(2))
            QVERIFY2(row.section(' ', 0, 0).toLongLong() > 12, qPrintable(row));
        QCOMPARE(t.byOldKey.value(7).newKey, 7);
    }

    void petsNamedAlikeAreJoined()
    {
        const PetsTransfer t = transfer({{"2", "Rex"}, {"5", "REX"}, {"6", "ángel"}, {"9", "ÁNGEL"}});
        QCOMPARE(t.added, 2);
        QCOMPARE(t.byOldKey.value(5).newKey, 2);
        QVERIFY(t.byOldKey.value(5).merged);
        QCOMPARE(t.byOldKey.value(9).newKey, 6);
        QVERIFY(t.byOldKey.value(9).merged);
    }

    void aRowTheNewFileRefusesIsCountedAndItsNotesGoNowhere()
    {
        const PetsTransfer t = transfer({{"4", QString(30, 'x')}, {"5", "Rex"}});
        QCOMPARE(t.added, 1);
        QCOMPARE(t.leftBehind, 1);
        QVERIFY(!t.byOldKey.contains(4));
        QCOMPARE(t.byOldKey.value(5).newKey, 5);
    }
};
MIRVO_TEST_CLASS(ImportPetsTest)

#include "tst_importpets.moc"
