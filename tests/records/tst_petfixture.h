#pragma once
// Helpers for the pet record tests: the stored pets read back, pets written by "another
// workstation", and typing into the pet boxes through the keyboard.
#include "tst_notefixture.h"

#include "platform/ui/codelistbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

namespace petfixture {
// The question on leaving a pet with changes, and the refusal of a pet without a name.
inline const QString kAskPet =
    QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.+");
// The same question when the pets' record view asks (a pick in a list of pets).
inline const QString kAskPetLeaving =
    QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.*");
inline const QString kNoName =
    QStringLiteral("No hay nombre de mascota para este registro.\r\nNo es posible guardarlo.");

inline QString mainDbPath() { return AppFolder() + QStringLiteral("MIRVODAT.MDB"); }

// A stored pet as values by field name (empty when there is none of that name).
inline QVariantMap storedPet(const QString& name)
{
    QVariantMap row;
    dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion WHERE Mascotas = ?"),
                                                   dao::dbOpenSnapshot, 0, {name});
    if (rs->HasCurrent())
        for (const QString& field : rs->FieldNames())
            row.insert(field, rs->Value(field));
    rs->Close();
    db->Close();
    return row;
}

inline QStringList storedNames()
{
    QStringList names;
    dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
    const dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT Mascotas FROM Identificacion ORDER BY IDPac"), dao::dbOpenSnapshot);
    for (; rs->HasCurrent(); rs->MoveNext())
        names << rs->Value(0).toString();
    rs->Close();
    db->Close();
    return names;
}

inline int storedNoteCount(long pet)
{
    dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Historias WHERE IDPac = ?"),
                                                   dao::dbOpenSnapshot, 0, {qlonglong(pet)});
    const int count = rs->Value(0).toInt();
    rs->Close();
    db->Close();
    return count;
}

// Runs a statement as another workstation would, on a connection of its own.
inline void executeElsewhere(const QString& sql, const QList<QVariant>& values = {})
{
    dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
    db->Execute(sql, dao::dbFailOnError, values);
    db->Close();
}

// Another workstation writing to the pets table inside a transaction: this program's writes
// wait briefly for it and are then refused as locked. Reading instead, it lets this program
// write but not commit (the commit is refused as locked). Released when it goes.
struct TableHeldElsewhere {
    explicit TableHeldElsewhere(bool reading = false) : timeout(dao::LockTimeout()), db(dao::OpenDatabase(mainDbPath()))
    {
        dao::SetLockTimeout(100);
        db->BeginTrans();
        if (reading)
            db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Identificacion"), dao::dbOpenSnapshot)->Close();
        else
            db->Execute(QStringLiteral("UPDATE Identificacion SET Notas = Notas"));
    }
    ~TableHeldElsewhere()
    {
        db->Rollback();
        db->Close();
        dao::SetLockTimeout(timeout);
    }
    TableHeldElsewhere(const TableHeldElsewhere&) = delete;
    TableHeldElsewhere& operator=(const TableHeldElsewhere&) = delete;
    int timeout;
    dao::DatabasePtr db;
};

// Replaces a box's text as the user would: focus, select all, type (ASCII only).
inline void retype(QWidget* box, const QString& text)
{
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            QTest::keyClicks(line, text);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(box)) {
        multi->selectAll();
        if (text.isEmpty()) QTest::keyClick(multi, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(multi, Qt::Key_Return);
            QTest::keyClicks(multi, lines.at(i));
        }
    }
}

// Picks `text` in the list of a data-bound combo with the mouse, as a user does.
inline void pickInList(DataCombo* combo, const QString& text)
{
    if (combo->style() != DataCombo::Simple) combo->showList();
    int row = -1;
    for (int i = 0; i < combo->ListCount() && row < 0; ++i)
        if (combo->ListText(i) == text) row = i;
    QVERIFY2(row >= 0, qPrintable(text));
    QListView* list = combo->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Clicks the entry `index` of the notes' date list.
inline void chooseDate(CodeListBox* dates, int index)
{
    QTest::mouseClick(dates->viewport(), Qt::LeftButton, {}, dates->visualItemRect(dates->item(index)).center());
}

} // namespace petfixture
