#pragma once
// Small databases for the layer's tests, built through the layer itself: a pets table and a
// notes table shaped like the program's own.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "support/daofields.h"
#include "support/freshfoldertest.h"

#include <QString>
#include <QStringList>
#include <QTest>

namespace dbtest {

using mirvotest::field;

// Pets(IDPac autonumber, Mascotas Text 21 required unique, BirthDate, Sexo Text 1, Peso Text 4
// no zero-length, Notas Memo, NoDepurable Boolean) and Notes(IDHistoria Long required primary,
// IDPac Long required, Fecha Date, HistoriaT Memo).
inline dao::DatabasePtr createSample(const QString& path)
{
    dao::DatabasePtr db = dao::CreateDatabase(path);
    dao::TableDefPtr t = db->CreateTableDef(QStringLiteral("Pets"));
    t->AppendField(field(t, QStringLiteral("IDPac"), dao::dbLong, 0, false, false, dao::dbAutoIncrField));
    t->AppendField(field(t, QStringLiteral("Mascotas"), dao::dbText, 21, true, false));
    t->AppendField(field(t, QStringLiteral("BirthDate"), dao::dbDate));
    t->AppendField(field(t, QStringLiteral("Sexo"), dao::dbText, 1));
    t->AppendField(field(t, QStringLiteral("Peso"), dao::dbText, 4, false, false));
    t->AppendField(field(t, QStringLiteral("Notas"), dao::dbMemo));
    t->AppendField(field(t, QStringLiteral("NoDepurable"), dao::dbBoolean));
    dao::Index pk = t->CreateIndex(QStringLiteral("IDPac"));
    pk.Primary = pk.Unique = true;
    pk.CreateField(QStringLiteral("IDPac"));
    t->AppendIndex(pk);
    dao::Index name = t->CreateIndex(QStringLiteral("Mascotas"));
    name.Unique = true;
    name.CreateField(QStringLiteral("Mascotas"));
    t->AppendIndex(name);
    db->AppendTableDef(t);

    dao::TableDefPtr n = db->CreateTableDef(QStringLiteral("Notes"));
    n->AppendField(field(n, QStringLiteral("IDHistoria"), dao::dbLong, 0, true));
    n->AppendField(field(n, QStringLiteral("IDPac"), dao::dbLong, 0, true));
    n->AppendField(field(n, QStringLiteral("Fecha"), dao::dbDate));
    n->AppendField(field(n, QStringLiteral("HistoriaT"), dao::dbMemo));
    dao::Index npk = n->CreateIndex(QStringLiteral("IDHistoria"));
    npk.Primary = npk.Unique = true;
    npk.CreateField(QStringLiteral("IDHistoria"));
    n->AppendIndex(npk);
    db->AppendTableDef(n);
    return db;
}

// Adds a pet through a recordset; returns its IDPac.
inline int addPet(const dao::DatabasePtr& db, const QString& name, const QVariant& birth = QVariant())
{
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Pets"), dao::dbOpenTable);
    rs->AddNew();
    const int id = rs->Value(QStringLiteral("IDPac")).toInt();
    rs->SetValue(QStringLiteral("Mascotas"), name);
    rs->SetValue(QStringLiteral("BirthDate"), birth);
    rs->Update();
    rs->Close();
    return id;
}

// The sample database with these pets, left open.
inline dao::DatabasePtr createSampleWithPets(const QString& path, const QStringList& pets)
{
    dao::DatabasePtr db = createSample(path);
    for (const QString& name : pets)
        addPet(db, name);
    return db;
}

// A fresh folder for each test function, and the path of the sample database in it.
class SampleFileTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
protected:
    QString path;
protected slots:
    void init()
    {
        FreshFolderTest::init();
        path = AppPath(QStringLiteral("MIRVODAT.MDB"));
    }
};

} // namespace dbtest
