#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "typetext.h"
#include "tst_datacontrol_fake.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
dao::Field field(const QString& name, int type, int size = 0, bool required = false, bool zeroLength = true,
                 int attributes = 0)
{
    dao::Field f;
    f.Name = name;
    f.Type = type;
    f.Size = size;
    f.Required = required;
    f.AllowZeroLength = zeroLength;
    f.Attributes = attributes;
    return f;
}

// Three pets, as the pets view lists them by name.
std::shared_ptr<FakeRecordset> pets()
{
    QList<dao::Field> fields{
        field("IDPac", dao::dbLong, 4, false, false, dao::dbAutoIncrField),
        field("Mascotas", dao::dbText, 21, true, false),
        field("BirthDate", dao::dbDate),
        field("Propietario", dao::dbText, 35, false, false),
        field("Tel", dao::dbText, 100),
        field("Notas", dao::dbMemo),
        field("NoDepurable", dao::dbBoolean),
    };
    return std::make_shared<FakeRecordset>(
        fields,
        QList<QVariantList>{
            {1, "Bobby", QDateTime(QDate(2019, 5, 1), QTime()), "Ana Ruiz", "555 1234\r\n555 9876", QVariant(), true},
            {2, "Canela", QVariant(), "Luis Gómez", QVariant(), "", false},
            {3, "Ñoño", QDateTime(QDate(2020, 1, 2), QTime()), QVariant(), "", QVariant(), QVariant()},
        });
}

// A window with the pets view and its boxes, logging the view's events.
struct PetsWindow {
    QWidget window;
    DataControl* view = new DataControl(&window);
    QLineEdit* name = new QLineEdit(&window);
    QLineEdit* birth = new QLineEdit(&window);
    QLineEdit* owner = new QLineEdit(&window);
    QPlainTextEdit* tel = new QPlainTextEdit(&window);
    QPlainTextEdit* notes = new QPlainTextEdit(&window);
    QCheckBox* keep = new QCheckBox(&window);
    BoundLabel* id = new BoundLabel(&window);
    std::shared_ptr<FakeRecordset> rs = pets();
    QStringList log;

    PetsWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{view, name, birth, owner, tel, notes, keep, id})
            layout->addWidget(w);
        view->bind(name, "Mascotas");
        view->bind(birth, "BirthDate");
        view->bind(owner, "Propietario");
        view->bind(tel, "Tel");
        view->bind(notes, "Notas")->setMaxLength(210);
        view->bind(keep, "NoDepurable");
        view->bind(id, "IDPac");
        view->setRecordset(rs);
        QObject::connect(view, &DataControl::Validate, view, [this](int& action, bool& save) {
            log << QStringLiteral("V%1%2").arg(action).arg(save ? "+" : "-");
        });
        QObject::connect(view, &DataControl::Reposition, view, [this] { log << QStringLiteral("R:") + name->text(); });
    }
};
} // namespace

class DataControlTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void showsTheCurrentRow()
    {
        PetsWindow w;
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        QCOMPARE(w.birth->text(), QStringLiteral("01/05/2019"));
        QCOMPARE(w.tel->toPlainText(), QStringLiteral("555 1234\n555 9876"));
        QVERIFY(w.keep->isChecked());
        QCOMPARE(w.id->text(), QStringLiteral("1"));
        // Field sizes became the boxes' limits; the memo box keeps the window's own.
        QCOMPARE(w.name->maxLength(), 21);
        QCOMPARE(w.owner->maxLength(), 35);
        QCOMPARE(w.view->binding(w.tel)->maxLength(), 100);
        QCOMPARE(w.view->binding(w.notes)->maxLength(), 210);
        QVERIFY(!w.view->anyDataChanged());
    }

    // Each kind of move: Validate before (with the save flag), Reposition after, the changed
    // box written into the row that was left.
    void eventOrder_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("written");
        QTest::newRow("MoveNext") << "MoveNext" << QStringList{"V3+", "R:Ñoño"} << "Ñoño" << true;
        QTest::newRow("MovePrevious") << "MovePrevious" << QStringList{"V2+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("MoveFirst") << "MoveFirst" << QStringList{"V1+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("MoveLast") << "MoveLast" << QStringList{"V4+", "R:Ñoño"} << "Ñoño" << true;
        QTest::newRow("FindFirst") << "FindFirst" << QStringList{"V8+", "R:Ñoño"} << "Ñoño" << true;
        QTest::newRow("FindFirst, no match: no Reposition") << "FindNone" << QStringList{"V8+"} << "Canela" << true;
        QTest::newRow("FindNext") << "FindNext" << QStringList{"V8+", "R:Ñoño"} << "Ñoño" << true;
        QTest::newRow("FindPrevious") << "FindPrevious" << QStringList{"V8+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("FindLast") << "FindLast" << QStringList{"V8+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("Move(-1)") << "MoveBack" << QStringList{"V2+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("AbsolutePosition") << "AbsolutePosition" << QStringList{"V9+", "R:Ñoño"} << "Ñoño" << true;
        QTest::newRow("Bookmark") << "Bookmark" << QStringList{"V9+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("AddNew") << "AddNew" << QStringList{"V5+", "R:"} << "" << true;
        QTest::newRow("Delete: nothing written") << "Delete" << QStringList{"V7+"} << "Canela" << false;
        QTest::newRow("Refresh") << "Refresh" << QStringList{"V10+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("Requery") << "Requery" << QStringList{"V10+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("another recordset") << "Assign" << QStringList{"V10+", "R:Bobby"} << "Bobby" << true;
        QTest::newRow("Update by code") << "Update" << QStringList{"V6+"} << "Canela" << true;
        QTest::newRow("window closed") << "Close" << QStringList{"V11+"} << "Canela" << true;
        QTest::newRow("arrow next") << "ArrowNext" << QStringList{"V3+", "R:Ñoño"} << "Ñoño" << true;
    }
    void eventOrder()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, events);
        QFETCH(QString, shown);
        QFETCH(bool, written);
        PetsWindow w;
        w.window.show();
        dao::RecordsetPtr rs = w.view->Recordset();
        const QByteArray first = rs->Bookmark();
        rs->MoveNext(); // on Canela
        w.log.clear();
        w.owner->setText(QStringLiteral("Marta Díaz"));
        QVERIFY(w.view->DataChanged(w.owner));
        if (op == "MoveNext")
            rs->MoveNext();
        else if (op == "MovePrevious")
            rs->MovePrevious();
        else if (op == "MoveFirst")
            rs->MoveFirst();
        else if (op == "MoveLast")
            rs->MoveLast();
        else if (op == "FindFirst")
            rs->FindFirst("Mascotas = 'ñoño'");
        else if (op == "FindNone")
            rs->FindFirst("Mascotas = 'Rex'");
        else if (op == "FindNext")
            rs->FindNext("Mascotas = 'Ñoño'");
        else if (op == "FindPrevious")
            rs->FindPrevious("Mascotas = 'bobby'");
        else if (op == "FindLast")
            rs->FindLast("Mascotas = 'Bobby'");
        else if (op == "MoveBack")
            rs->Move(-1);
        else if (op == "AbsolutePosition")
            rs->SetAbsolutePosition(2);
        else if (op == "Assign")
            w.view->setRecordset(pets());
        else if (op == "Bookmark")
            rs->SetBookmark(first);
        else if (op == "AddNew")
            rs->AddNew();
        else if (op == "Delete")
            rs->Delete();
        else if (op == "Refresh")
            w.view->Refresh();
        else if (op == "Requery")
            rs->Requery();
        else if (op == "Update") {
            rs->Edit();
            rs->Update();
        } else if (op == "Close")
            QVERIFY(w.window.close());
        else if (op == "ArrowNext")
            QTest::mouseClick(w.view->nextButton(), Qt::LeftButton);
        QCOMPARE(w.log, events);
        QCOMPARE(w.name->text(), shown);
        QCOMPARE(w.rs->stored(1, "Propietario").toString(),
                 written ? QStringLiteral("Marta Díaz") : QStringLiteral("Luis Gómez"));
        // Only the changed field was written, in one update.
        if (written) {
            QCOMPARE(w.rs->writes.size(), 1);
            QCOMPARE(w.rs->writes.first().field, QStringLiteral("Propietario"));
            QCOMPARE(w.rs->updates, 1);
        } else {
            QVERIFY(w.rs->writes.isEmpty());
        }
        if (op != "Close") QVERIFY(!w.view->anyDataChanged());
    }

    void nothingChangedNothingWritten()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        rs->MoveNext();
        rs->MoveNext();
        rs->MoveFirst();
        QCOMPARE(w.log, (QStringList{"V3-", "R:Canela", "V3-", "R:Ñoño", "V1-", "R:Bobby"}));
        QVERIFY(w.rs->writes.isEmpty());
        QCOMPARE(w.rs->updates, 0);
        // A Null shown as an empty box is not written back as "" (Propietario refuses "").
        rs->MoveLast();
        QCOMPARE(w.owner->text(), QString());
        rs->MoveFirst();
        QVERIFY(dao::IsNull(w.rs->stored(2, "Propietario")));
    }

    void validateCancelsTheMove()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        QObject::connect(w.view, &DataControl::Validate, w.view, [](int& action, bool& save) {
            action = DataControl::Cancel;
            save = false;
        });
        w.tel->setPlainText(QStringLiteral("nuevo"));
        const QByteArray last = [&] {
            w.rs->MoveLast(); // the raw recordset: no events
            const QByteArray b = w.rs->Bookmark();
            w.rs->MoveFirst();
            return b;
        }();
        rs->MoveNext();
        rs->MovePrevious();
        rs->MoveLast();
        rs->Move(2);
        rs->FindFirst("Mascotas = 'Canela'");
        rs->FindNext("Mascotas = 'Canela'");
        rs->SetBookmark(last);
        rs->SetAbsolutePosition(1);
        rs->AddNew();
        rs->Delete();
        w.view->Refresh();
        rs->Requery();
        w.view->setRecordset(pets());
        QCOMPARE(w.log, (QStringList{"V3+", "V2+", "V4+", "V3+", "V8+", "V8+", "V9+", "V9+", "V5+", "V7+", "V10+",
                                     "V10+", "V10+"}));
        QCOMPARE(w.view->Recordset().get(), rs.get());
        QCOMPARE(w.rs->position(), 0);
        QCOMPARE(w.rs->RecordCount(), 3);
        QCOMPARE(rs->EditMode(), int(dao::dbEditNone));
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        QCOMPARE(w.tel->toPlainText(), QStringLiteral("nuevo")); // the edit stays in the box
        QVERIFY(w.view->DataChanged(w.tel));
        // An Update by code that Validate cancels writes nothing; its edit stays open.
        w.log.clear();
        rs->Edit();
        rs->Update();
        QCOMPARE(w.log, QStringList{"V6+"});
        QCOMPARE(rs->EditMode(), int(dao::dbEditInProgress));
        QCOMPARE(w.rs->updates, 0);
        QVERIFY(w.rs->writes.isEmpty());
        // The arrows are refused the same way.
        w.window.show();
        QTest::mouseClick(w.view->nextButton(), Qt::LeftButton);
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        // A window whose view refuses to leave the row stays open.
        QVERIFY(!w.window.close());
        QVERIFY(w.window.isVisible());
        QCOMPARE(w.log.last(), QStringLiteral("V11+"));
    }

    // Closing a window: its own close handling runs first; the views validate only once the
    // window has accepted to close, and not at all when it let go of their recordsets.
    void windowClosing_data()
    {
        QTest::addColumn<bool>("windowAccepts");
        QTest::addColumn<bool>("releases");
        QTest::addColumn<bool>("viewCancels");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("closed");
        QTest::newRow("closes") << true << false << false << QStringList{"closeEvent", "V11+"} << true;
        QTest::newRow("window refuses") << false << false << false << QStringList{"closeEvent"} << false;
        QTest::newRow("view refuses") << true << false << true << QStringList{"closeEvent", "V11+"} << false;
        QTest::newRow("recordset let go") << true << true << false << QStringList{"closeEvent", "V10+"} << true;
    }
    void windowClosing()
    {
        QFETCH(bool, windowAccepts);
        QFETCH(bool, releases);
        QFETCH(bool, viewCancels);
        QFETCH(QStringList, events);
        QFETCH(bool, closed);
        struct Window : QWidget {
            std::function<void(QCloseEvent*)> onClose;
            void closeEvent(QCloseEvent* e) override { onClose(e); }
        } window;
        QStringList log;
        auto* view = new DataControl(&window);
        auto* owner = new QLineEdit(&window);
        view->bind(owner, "Propietario");
        auto rs = pets();
        view->setRecordset(rs);
        QObject::connect(view, &DataControl::Validate, view, [&](int& action, bool& save) {
            log << QStringLiteral("V%1%2").arg(action).arg(save ? "+" : "-");
            if (viewCancels) action = DataControl::Cancel;
        });
        window.onClose = [&](QCloseEvent* e) {
            log << QStringLiteral("closeEvent");
            if (releases) view->setRecordset(nullptr);
            e->setAccepted(windowAccepts);
        };
        window.show();
        owner->setText(QStringLiteral("Marta Díaz"));
        QCOMPARE(window.close(), closed);
        QCOMPARE(log, events);
        QCOMPARE(window.isVisible(), !closed);
        // The change is written when a view validates the window's closing or its release.
        QCOMPARE(rs->stored(0, "Propietario").toString(),
                 events.size() > 1 && !viewCancels ? QStringLiteral("Marta Díaz") : QStringLiteral("Ana Ruiz"));
    }

    // save set to False: the move happens, the changes are dropped, nothing is written.
    void validateDropsTheChanges()
    {
        PetsWindow w;
        QObject::connect(w.view, &DataControl::Validate, w.view, [](int&, bool& save) { save = false; });
        w.name->setText(QStringLiteral("Bobby II"));
        w.view->Recordset()->MoveNext();
        QCOMPARE(w.name->text(), QStringLiteral("Canela"));
        QVERIFY(w.rs->writes.isEmpty());
        w.view->Recordset()->MovePrevious();
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
    }

    // A label's caption written by code is a change: the new row's key is stored through it.
    void captionWrittenByCodeIsStored()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        rs->AddNew();
        QCOMPARE(w.id->text(), QStringLiteral("4")); // the new row's autonumber, shown at once
        QCOMPARE(w.name->text(), QString());
        QVERIFY(!w.view->anyDataChanged());
        w.name->setText(QStringLiteral("Rex"));
        w.id->setText(QStringLiteral("40"));
        w.tel->setPlainText(QStringLiteral("1\n2"));
        rs->Update();
        QCOMPARE(w.rs->RecordCount(), 4);
        QCOMPARE(w.rs->stored(3, "IDPac"), QVariant(qlonglong(40)));
        QCOMPARE(w.rs->stored(3, "Mascotas").toString(), QStringLiteral("Rex"));
        QCOMPARE(w.rs->stored(3, "Tel").toString(), QStringLiteral("1\r\n2"));
        QVERIFY(dao::IsNull(w.rs->stored(3, "BirthDate"))); // untouched boxes write nothing
        // The Update that ends an AddNew brings back the row shown before.
        QCOMPARE(w.log.last(), QStringLiteral("R:Bobby"));
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
    }

    // Only the code's Update stores a new row: any other way of leaving it drops it unwritten,
    // whatever its boxes hold.
    void newRowIsWrittenOnlyByUpdate_data()
    {
        QTest::addColumn<QString>("op");
        for (const char* op : {"MoveFirst", "MoveNext", "FindFirst", "Bookmark", "Refresh"})
            QTest::newRow(op) << op;
    }
    void newRowIsWrittenOnlyByUpdate()
    {
        QFETCH(QString, op);
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        const QByteArray first = rs->Bookmark();
        rs->AddNew();
        w.name->setText(QStringLiteral("Rex"));
        w.owner->setText(QStringLiteral("Eva"));
        if (op == "MoveFirst")
            rs->MoveFirst();
        else if (op == "MoveNext")
            rs->MoveNext();
        else if (op == "FindFirst")
            rs->FindFirst(QStringLiteral("Mascotas = 'Canela'"));
        else if (op == "Bookmark")
            rs->SetBookmark(first);
        else
            w.view->Refresh();
        QVERIFY(w.rs->writes.isEmpty());
        QCOMPARE(w.rs->RecordCount(), 3);
        QCOMPARE(w.view->Recordset()->EditMode(), int(dao::dbEditNone));
    }

    void emptyBoxesPerFieldKind()
    {
        PetsWindow w;
        w.birth->setText(QString());
        w.notes->setPlainText(QStringLiteral("x"));
        w.notes->setPlainText(QString());
        w.view->UpdateRecord();
        QVERIFY(dao::IsNull(w.rs->stored(0, "BirthDate")));               // an empty date box: Null
        QCOMPARE(w.rs->stored(0, "Notas"), QVariant(QStringLiteral(""))); // an empty text box: ""
        // A text that is no date is refused when written; the row stays as stored.
        w.birth->setText(QStringLiteral("ayer"));
        try {
            w.view->UpdateRecord();
            QFAIL("a text that is no date was stored");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), 3421);
        }
        QCOMPARE(w.view->Recordset()->EditMode(), int(dao::dbEditNone));
        // An emptied owner box stores "", which the field refuses, as the database does.
        w.birth->setText(QStringLiteral("02/03/2018"));
        w.owner->setText(QString());
        try {
            w.view->UpdateRecord();
            QFAIL("zero-length owner stored");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), int(jet::ZeroLength));
        }
        QCOMPARE(w.rs->stored(0, "Propietario").toString(), QStringLiteral("Ana Ruiz"));
    }

    // UpdateControls drops the boxes' changes and a pending AddNew; UpdateRecord writes
    // without Validate.
    void updateControlsAndUpdateRecord()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        w.name->setText(QStringLiteral("Otro"));
        w.view->UpdateControls();
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        QVERIFY(!w.view->anyDataChanged());
        rs->AddNew();
        w.name->setText(QStringLiteral("Nuevo"));
        w.view->UpdateControls();
        QCOMPARE(rs->EditMode(), int(dao::dbEditNone));
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        QCOMPARE(rs->RecordCount(), 3);
        w.log.clear();
        w.keep->setChecked(false);
        w.view->UpdateRecord();
        QVERIFY(w.log.isEmpty());
        QCOMPARE(w.rs->stored(0, "NoDepurable"), QVariant(false));
        QVERIFY(!w.view->anyDataChanged());
    }

    // CancelUpdate by code: an AddNew ends on the row shown before (Reposition); an Edit ends
    // leaving the boxes as typed, their changes still pending.
    void cancelUpdateByCode()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        rs->MoveNext();
        w.log.clear();
        rs->AddNew();
        w.name->setText(QStringLiteral("Rex"));
        rs->CancelUpdate();
        QCOMPARE(w.log, (QStringList{"V5-", "R:", "R:Canela"}));
        QCOMPARE(w.name->text(), QStringLiteral("Canela"));
        QVERIFY(!w.view->anyDataChanged());
        QCOMPARE(rs->RecordCount(), 3);

        w.log.clear();
        w.owner->setText(QStringLiteral("Marta Díaz"));
        rs->Edit();
        rs->SetValue("Notas", QStringLiteral("no"));
        rs->CancelUpdate();
        QVERIFY(w.log.isEmpty());
        QCOMPARE(w.owner->text(), QStringLiteral("Marta Díaz"));
        QVERIFY(w.view->DataChanged(w.owner));
        QCOMPARE(w.rs->stored(1, "Notas").toString(), QString());
        rs->MoveNext();
        QCOMPARE(w.rs->stored(1, "Propietario").toString(), QStringLiteral("Marta Díaz"));
        QCOMPARE(w.rs->stored(1, "Notas").toString(), QString());
    }

    // The pets view's save from its Validate event: UpdateRecord then UpdateControls inside
    // the handler; the view then writes nothing more.
    void saveFromValidateWritesOnce()
    {
        PetsWindow w;
        QObject::connect(w.view, &DataControl::Validate, w.view, [&](int&, bool& save) {
            if (!save) return;
            w.view->UpdateRecord();
            w.view->UpdateControls();
        });
        w.owner->setText(QStringLiteral("Marta Díaz"));
        w.view->Recordset()->MoveNext();
        QCOMPARE(w.rs->updates, 1);
        QCOMPARE(w.rs->stored(0, "Propietario").toString(), QStringLiteral("Marta Díaz"));
        QCOMPARE(w.name->text(), QStringLiteral("Canela"));
    }

    // An Update by code that the database refuses: the boxes keep their changes, so the next
    // move validates them again (save True) and writes them once corrected.
    void refusedUpdateKeepsTheChanges_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("edit") << false;
        QTest::newRow("new row") << true;
    }
    void refusedUpdateKeepsTheChanges()
    {
        QFETCH(bool, adding);
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        if (adding) {
            rs->AddNew();
            w.name->setText(QStringLiteral("Rex"));
            w.tel->setPlainText(QStringLiteral("555"));
        } else {
            rs->Edit();
        }
        w.owner->setText(QStringLiteral("x"));
        w.owner->setText(QString()); // the field refuses ""
        w.log.clear();
        try {
            rs->Update();
            QFAIL("zero-length owner stored");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), int(jet::ZeroLength));
        }
        QCOMPARE(w.log, QStringList{"V6+"});
        QVERIFY(w.view->DataChanged(w.owner));
        QCOMPARE(w.view->DataChanged(w.name), adding);
        QCOMPARE(rs->EditMode(), int(adding ? dao::dbEditAdd : dao::dbEditInProgress));
        w.owner->setText(QStringLiteral("Marta Díaz"));
        if (adding) {
            rs->Update();
            QCOMPARE(w.rs->RecordCount(), 4);
            QCOMPARE(w.rs->stored(3, "Mascotas").toString(), QStringLiteral("Rex"));
            QCOMPARE(w.rs->stored(3, "Tel").toString(), QStringLiteral("555"));
            QCOMPARE(w.rs->stored(3, "Propietario").toString(), QStringLiteral("Marta Díaz"));
        } else {
            rs->MoveNext();
            QCOMPARE(w.log, (QStringList{"V6+", "V3+", "R:Canela"}));
            QCOMPARE(w.rs->stored(0, "Propietario").toString(), QStringLiteral("Marta Díaz"));
        }
        QCOMPARE(w.rs->updates, 1);
        QVERIFY(!w.view->anyDataChanged());
    }

    // The notes view's save from Validate: Edit and a field of its own, then the view writes
    // the changed boxes with that edit.
    void validateEditsThenViewWrites()
    {
        PetsWindow w;
        QObject::connect(w.view, &DataControl::Validate, w.view, [&](int&, bool& save) {
            if (!save) return;
            dao::RecordsetPtr rs = w.view->Recordset();
            if (rs->EditMode() == dao::dbEditNone) rs->Edit();
            rs->SetValue("Notas", QStringLiteral("copia"));
        });
        w.tel->setPlainText(QStringLiteral("555"));
        w.view->Recordset()->MoveLast();
        QCOMPARE(w.rs->updates, 1);
        QCOMPARE(w.rs->stored(0, "Notas").toString(), QStringLiteral("copia"));
        QCOMPARE(w.rs->stored(0, "Tel").toString(), QStringLiteral("555"));
    }

    void sharedRecordset()
    {
        PetsWindow w;
        DataControl other;
        QLineEdit otherName;
        other.bind(&otherName, "Mascotas");
        QStringList otherLog;
        QObject::connect(&other, &DataControl::Reposition, &other, [&] { otherLog << otherName.text(); });
        other.setRecordset(w.view->Recordset()); // the same rows, as two views of one recordset
        QCOMPARE(other.Recordset(), w.view->Recordset());
        QCOMPARE(otherName.text(), QStringLiteral("Bobby"));
        w.view->Recordset()->MoveNext();
        QCOMPARE(otherName.text(), QStringLiteral("Canela"));
        other.Recordset()->MoveLast();
        QCOMPARE(w.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(otherLog, (QStringList{"Bobby", "Canela", "Ñoño"}));
        QCOMPARE(w.log, (QStringList{"V3-", "R:Canela", "V4-", "R:Ñoño"}));
        // Handing the raw recordset to a third view joins the same two.
        DataControl third;
        third.setRecordset(w.rs);
        third.Recordset()->MoveFirst();
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        // A view given other rows no longer follows.
        other.setRecordset(pets());
        w.view->Recordset()->MoveLast();
        QCOMPARE(otherName.text(), QStringLiteral("Bobby"));
    }

    // Two views of one recordset: a move made through either raises Validate in both, then
    // Reposition in both (each showing the new row), in the order they were given it.
    void sharedRecordsetEventOrder_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("throughSecond");
        QTest::addColumn<QStringList>("events");
        const QStringList toCanela{"A:V3", "B:V3", "A:R:Canela", "B:R:Canela"};
        QTest::newRow("MoveNext, first view") << "MoveNext" << false << toCanela;
        QTest::newRow("MoveNext, second view") << "MoveNext" << true << toCanela;
        QTest::newRow("MoveLast, second view")
            << "MoveLast" << true << QStringList{"A:V4", "B:V4", "A:R:Ñoño", "B:R:Ñoño"};
        QTest::newRow("FindFirst, second view")
            << "FindFirst" << true << QStringList{"A:V8", "B:V8", "A:R:Ñoño", "B:R:Ñoño"};
        QTest::newRow("arrow next, second view") << "ArrowNext" << true << toCanela;
    }
    void sharedRecordsetEventOrder()
    {
        QFETCH(QString, op);
        QFETCH(bool, throughSecond);
        QFETCH(QStringList, events);
        DataControl first, second;
        QLineEdit firstName, secondName;
        first.bind(&firstName, "Mascotas");
        second.bind(&secondName, "Mascotas");
        QStringList log;
        auto logEvents = [&log](DataControl* view, const QString& tag, QLineEdit* name) {
            QObject::connect(view, &DataControl::Validate, view,
                             [&log, tag](int& action, bool&) { log << tag + QStringLiteral(":V%1").arg(action); });
            QObject::connect(view, &DataControl::Reposition, view,
                             [&log, tag, name] { log << tag + QStringLiteral(":R:") + name->text(); });
        };
        logEvents(&first, QStringLiteral("A"), &firstName);
        logEvents(&second, QStringLiteral("B"), &secondName);
        first.setRecordset(pets());
        second.setRecordset(first.Recordset());
        log.clear();
        DataControl& through = throughSecond ? second : first;
        dao::RecordsetPtr rs = through.Recordset();
        if (op == "MoveNext")
            rs->MoveNext();
        else if (op == "MoveLast")
            rs->MoveLast();
        else if (op == "FindFirst")
            rs->FindFirst("Mascotas = 'ñoño'");
        else if (op == "ArrowNext")
            QTest::mouseClick(through.nextButton(), Qt::LeftButton);
        QCOMPARE(log, events);
    }

    // Two views of one recordset, the first moving it on from its Reposition: the second
    // shows each row before it is asked about it, and has one Reposition, for the last row.
    void sharedRecordsetMovedFromAnEvent()
    {
        PetsWindow w;
        DataControl other;
        QLineEdit otherName;
        other.bind(&otherName, "Mascotas");
        other.setRecordset(w.view->Recordset());
        QStringList otherLog;
        QObject::connect(&other, &DataControl::Validate, &other,
                         [&](int&, bool&) { otherLog << QStringLiteral("V:") + otherName.text(); });
        QObject::connect(&other, &DataControl::Reposition, &other,
                         [&] { otherLog << QStringLiteral("R:") + otherName.text(); });
        QObject::connect(w.view, &DataControl::Reposition, w.view, [&] {
            if (w.name->text() == QStringLiteral("Canela")) w.view->Recordset()->MoveNext();
        });
        w.view->Recordset()->MoveNext();
        QCOMPARE(w.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(otherName.text(), QStringLiteral("Ñoño"));
        QCOMPARE(otherLog, (QStringList{"V:Bobby", "V:Canela", "R:Ñoño"}));
        QCOMPARE(w.log, (QStringList{"V3-", "R:Canela", "V3-"}));
    }

    // Views that move each other from their events do not loop.
    void nestedMovesFromEvents()
    {
        PetsWindow a;
        PetsWindow b;
        int aRepositions = 0, bRepositions = 0;
        QObject::connect(a.view, &DataControl::Reposition, a.view, [&] {
            ++aRepositions;
            b.view->Recordset()->FindFirst("Mascotas = '" + a.name->text() + "'");
        });
        QObject::connect(b.view, &DataControl::Reposition, b.view, [&] {
            ++bRepositions;
            a.view->Recordset()->FindFirst("Mascotas = '" + b.name->text() + "'");
        });
        a.view->Recordset()->MoveLast();
        QCOMPARE(a.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(b.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(aRepositions, 1);
        QCOMPARE(bRepositions, 1);

        // A view that moves itself from its own Reposition: the boxes follow, no second event.
        PetsWindow c;
        int cRepositions = 0;
        QObject::connect(c.view, &DataControl::Reposition, c.view, [&] {
            ++cRepositions;
            if (c.name->text() == QStringLiteral("Canela")) c.view->Recordset()->MoveNext();
        });
        c.view->Recordset()->MoveNext();
        QCOMPARE(c.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(cRepositions, 1);

        // Moving the view itself from its Validate: the validated changes are not written
        // into the row the handler moved to.
        PetsWindow d;
        QObject::connect(d.view, &DataControl::Validate, d.view, [&](int&, bool&) { d.view->Recordset()->MoveLast(); });
        d.owner->setText(QStringLiteral("Nadie"));
        d.view->Recordset()->MoveNext();
        QVERIFY(d.rs->writes.isEmpty());
        // The move asked for then goes on from where the handler left the view.
        QCOMPARE(d.log, (QStringList{"V3+", "R:Ñoño", "R:"}));
        QVERIFY(d.rs->IsEOF());
    }

    // Errors of the view's own work go to its Error event; the handler silences them.
    void errorEvent_data()
    {
        QTest::addColumn<int>("response");
        QTest::newRow("answered silently") << int(DataControl::ErrContinue);
        QTest::newRow("shown") << int(DataControl::ErrDisplay);
    }
    void errorEvent()
    {
        QFETCH(int, response);
        PetsWindow w;
        w.window.show();
        QList<int> errors;
        QObject::connect(w.view, &DataControl::Error, w.view, [&](int number, int& answer) {
            errors << number;
            answer = response;
        });
        w.rs->deletedElsewhere = 1;
        if (response == DataControl::ErrDisplay)
            mirvotest::boxes().expectMessage(dao::JetErrorText(jet::RecordDeleted));
        QTest::mouseClick(w.view->nextButton(), Qt::LeftButton);
        QCOMPARE(errors, QList<int>{jet::RecordDeleted});
        QCOMPARE(w.name->text(), QString()); // the row cannot be shown
        QCOMPARE(w.log, (QStringList{"V3-", "R:"}));
        // A failed write from the arrows: the move is abandoned and reported the same way.
        w.rs->deletedElsewhere = -1;
        w.view->Recordset()->MoveFirst();
        errors.clear();
        w.name->setText(QString()); // a required field
        if (response == DataControl::ErrDisplay) mirvotest::boxes().expectMessage(dao::JetErrorText(jet::ZeroLength));
        QTest::mouseClick(w.view->nextButton(), Qt::LeftButton);
        QCOMPARE(errors, QList<int>{jet::ZeroLength});
        QCOMPARE(w.rs->position(), 0);
        QVERIFY(w.view->DataChanged(w.name));
        // From code, the same failure reaches the caller instead.
        try {
            w.view->Recordset()->MoveNext();
            QFAIL("no error");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), int(jet::ZeroLength));
        }
        QCOMPARE(errors.size(), 1);
    }

    void arrowsAndCaption()
    {
        PetsWindow w;
        w.view->setCaption(QStringLiteral("Fechas"));
        QCOMPARE(w.view->Caption(), QStringLiteral("Fechas"));
        w.window.show();
        QVERIFY(w.view->isVisible());
        QTest::mouseClick(w.view->lastButton(), Qt::LeftButton);
        QTest::mouseClick(w.view->nextButton(), Qt::LeftButton); // stays on the last row
        QCOMPARE(w.name->text(), QStringLiteral("Ñoño"));
        QTest::mouseClick(w.view->firstButton(), Qt::LeftButton);
        QTest::mouseClick(w.view->previousButton(), Qt::LeftButton); // stays on the first row
        QCOMPARE(w.name->text(), QStringLiteral("Bobby"));
        QCOMPARE(w.log, (QStringList{"V4-", "R:Ñoño", "V3-", "R:Ñoño", "V1-", "R:Bobby", "V2-", "R:Bobby"}));
        // Hidden, the view still moves by code.
        w.view->setVisible(false);
        QVERIFY(!w.view->isVisible());
        w.view->Recordset()->MoveNext();
        QCOMPARE(w.name->text(), QStringLiteral("Canela"));
    }

    // The quiet walk reads every row with no event and no box moving, and puts the row back,
    // at a row, past the end, or after the reader failed; a pending AddNew is refused.
    void quietWalk_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("on a row") << "row";
        QTest::newRow("past the last row") << "eof";
        QTest::newRow("the reader fails") << "failing";
    }
    void quietWalk()
    {
        QFETCH(QString, start);
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        rs->MoveNext(); // Canela
        if (start == "eof") {
            rs->MoveLast();
            rs->MoveNext();
        }
        w.log.clear();
        QStringList read;
        const auto walk = [&] {
            w.view->forEachRowQuietly([&](const dao::Recordset& row) {
                read << row.Value("Mascotas").toString();
                if (start == "failing" && read.size() == 2) throw VbError(3021, "falla");
            });
        };
        if (start == "failing") {
            QVERIFY_THROWS_EXCEPTION(VbError, walk());
            QCOMPARE(read, (QStringList{"Bobby", "Canela"}));
        } else {
            walk();
            QCOMPARE(read, (QStringList{"Bobby", "Canela", "Ñoño"}));
        }
        QVERIFY(w.log.isEmpty());
        QCOMPARE(w.name->text(), start == "eof" ? QString() : QString("Canela"));
        QCOMPARE(rs->IsEOF(), start == "eof");
        if (start != "eof") QCOMPARE(rs->Value("Mascotas").toString(), QString("Canela"));

        rs->AddNew();
        QVERIFY_THROWS_EXCEPTION(VbError, w.view->forEachRowQuietly([](const dao::Recordset&) {}));
        QCOMPARE(rs->EditMode(), int(dao::dbEditAdd));
    }

    void deleteLeavesNoRowUntilAMove()
    {
        PetsWindow w;
        dao::RecordsetPtr rs = w.view->Recordset();
        rs->MoveNext();
        w.tel->setPlainText(QStringLiteral("x"));
        w.log.clear();
        rs->Delete();
        QVERIFY(!w.view->anyDataChanged());
        rs->MoveNext();
        QCOMPARE(w.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(rs->RecordCount(), 2);
        QCOMPARE(w.log, (QStringList{"V7+", "V3-", "R:Ñoño"}));
    }

    void emptyRecordsetShowsEmptyBoxes()
    {
        PetsWindow w;
        auto empty = std::make_shared<FakeRecordset>(QList<dao::Field>{field("Mascotas", dao::dbText, 21)},
                                                     QList<QVariantList>{});
        w.view->setRecordset(empty);
        QCOMPARE(w.name->text(), QString());
        QCOMPARE(w.tel->toPlainText(), QString());
        QVERIFY(!w.keep->isChecked());
        QTest::mouseClick(w.view->nextButton(), Qt::LeftButton); // nothing happens
        QCOMPARE(w.log.last(), QStringLiteral("R:"));
    }

    // The combo's list from a view: contents and order, and the bookmark of the chosen row
    // moves the view there; reading the list leaves the view where it was.
    void comboFromView()
    {
        PetsWindow w;
        w.view->Recordset()->MoveNext();
        DataCombo combo(&w.window);
        combo.setRowSource(w.view, "Mascotas");
        QCOMPARE(combo.ListCount(), 3);
        QCOMPARE(combo.ListText(0), QStringLiteral("Bobby"));
        QCOMPARE(combo.ListText(2), QStringLiteral("Ñoño"));
        QCOMPARE(w.name->text(), QStringLiteral("Canela"));
        QCOMPARE(w.rs->position(), 1);
        w.log.clear();
        combo.textPart()->setFocus();
        typeText(combo.textPart(), "ño");
        QVERIFY(combo.hasSelectedItem());
        w.view->Recordset()->SetBookmark(combo.SelectedItem());
        QCOMPARE(w.name->text(), QStringLiteral("Ñoño"));
        QCOMPARE(w.log, (QStringList{"V9-", "R:Ñoño"}));
        // A new recordset for the view: the list follows; ReFill re-reads rows changed in place.
        w.view->setRecordset(pets());
        QCOMPARE(combo.model()->rowsRead(), 0);
        QCOMPARE(combo.ListCount(), 3);
        w.view->Recordset()->Edit();
        w.view->Recordset()->SetValue("Mascotas", QStringLiteral("Bruno"));
        w.view->Recordset()->Update();
        QCOMPARE(combo.ListText(0), QStringLiteral("Bobby"));
        combo.ReFill();
        QCOMPARE(combo.ListText(0), QStringLiteral("Bruno"));
        // The list is read while the view adds a row, and the new row stays pending.
        combo.ReFill();
        w.view->Recordset()->AddNew();
        QCOMPARE(combo.ListCount(), 3);
        QCOMPARE(w.view->Recordset()->EditMode(), int(dao::dbEditAdd));
    }
};
MIRVO_TEST_CLASS(DataControlTest)
#include "tst_datacontrol.moc"
