// What is stored of a pet, on a clinical file with no window: the check before a save, the
// deletion with its notes, the fields written alone, and the key rules of the pet boxes.
#include "storefixture.h"

#include "recordstore/petfieldrules.h"
#include "recordstore/petstore.h"

#include "platform/sys/vberror.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QTest>

using namespace petstore;

// Checks the pet store on a fresh clinical file with two pets, Bruno and Luna, so that each change
// to one can be seen to spare the other. init() makes file and pets before each test row, and
// cleanup() lets them go. The store's functions are called directly and the tables are then read
// back with plain SQL, so what counts is what was stored. The key rules at the end need no
// database: they take a typed character and give back what the box should do with it.
class PetStoreTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    dao::DatabasePtr m_db;
    // Keys of the two pets, set by init(); the tests use them in place of fixed numbers.
    long m_bruno = 0;
    long m_luna = 0;

private slots:
    void init()
    {
        // The folder comes first, then the file in it, then the pets, whose keys are read back
        // from the file.
        FreshFolderTest::init();
        m_db = storetest::makeClinicalFile();
        m_bruno = storetest::addPet(m_db, QStringLiteral("Bruno"));
        m_luna = storetest::addPet(m_db, QStringLiteral("Luna"));
    }

    // The pets' keys are not known yet when Qt Test builds these rows, so the key column holds a
    // word that check() turns into a key.
    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("birthDate");
        QTest::addColumn<QString>("key"); // "new", or the pet whose row is saved
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        const int none = int(PetFault::None);
        QTest::newRow("new, no name") << ""
                                      << ""
                                      << "new" << int(PetFault::NoName) << NoNameText();
        // Names are compared without regard to case, so bRUNO clashes with the stored Bruno.
        QTest::newRow("new, a stored name in other letters")
            << "bRUNO"
            << ""
            << "new" << int(PetFault::NameTaken) << DuplicateNameText();
        // The row being saved is left out of the search for the same name; otherwise no pet could
        // be saved again without a new name.
        QTest::newRow("Bruno keeps his own name") << "Bruno"
                                                  << ""
                                                  << "Bruno" << none << "";
        QTest::newRow("Bruno takes Luna's name") << "Luna"
                                                 << ""
                                                 << "Bruno" << int(PetFault::NameTaken) << DuplicateNameText();
        // In a LIKE search Br% would match Bruno and be refused as taken. It must count as a plain
        // name.
        QTest::newRow("wildcards are letters") << "Br%"
                                               << ""
                                               << "new" << none << "";
        // The apostrophe would end a text literal if the name were pasted into the SQL, and
        // brackets can be a pattern; neither may cause an error or a false match.
        QTest::newRow("quotes and brackets") << "O'Hara [1]"
                                             << ""
                                             << "new" << none << "";
        // The text has the form of a date, but February has no 31st: the day must exist.
        QTest::newRow("no such day") << "Max"
                                     << "31/02/2020"
                                     << "new" << int(PetFault::BirthDate) << BadBirthDateText();
        QTest::newRow("no date at all") << "Max"
                                        << "ayer"
                                        << "new" << int(PetFault::BirthDate) << BadBirthDateText();
        QTest::newRow("a date") << "Max"
                                << "24/12/2005"
                                << "new" << none << "";
        // Blanks alone count as no birth date, which is allowed, and not as a bad one.
        QTest::newRow("blanks for a date") << "Max"
                                           << "   "
                                           << "new" << none << "";
        // Name and date are both wrong; the missing name is reported.
        QTest::newRow("no name comes first") << ""
                                             << "ayer"
                                             << "Luna" << int(PetFault::NoName) << NoNameText();
    }
    void check()
    {
        QFETCH(QString, name);
        QFETCH(QString, birthDate);
        QFETCH(QString, key);
        QFETCH(int, fault);
        QFETCH(QString, message);
        // An empty variant means that the pet has no row yet; otherwise it holds the key of the
        // row being saved.
        const QVariant row = key == QLatin1String("new")     ? QVariant()
                             : key == QLatin1String("Bruno") ? QVariant(qlonglong(m_bruno))
                                                             : QVariant(qlonglong(m_luna));
        // The name goes through StoredName() first, so the check sees the text that would be
        // stored and not the one typed.
        const PetCheck result = CheckPet(m_db, {StoredName(name), birthDate, row});
        QCOMPARE(int(result.fault), fault);
        // ok() has to agree with the fault for each row, since a caller may ask either.
        QCOMPARE(result.ok(), fault == int(PetFault::None));
        QCOMPARE(result.message, message);
    }

    void storedNameDropsOuterBlanks()
    {
        // Only the blanks at both ends go; the two between the words stay.
        QCOMPARE(StoredName(QStringLiteral("  Rex  Gomez ")), QStringLiteral("Rex  Gomez"));
    }

    void deletionTakesThePetsNotesOnly()
    {
        storetest::addNote(m_db, 1, m_bruno);
        storetest::addNote(m_db, 2, m_luna);
        storetest::addNote(m_db, 3, m_bruno);
        // The store removes the notes, while the pet's own row is deleted by the function handed
        // in. Of notes 1, 2 and 3 only Luna's note 2 may be left.
        DeletePetWithNotes(m_db, qlonglong(m_bruno), [&] {
            m_db->Execute(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = ?"), dao::dbFailOnError,
                          {qlonglong(m_bruno)});
        });
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT IDHistoria, IDPac FROM Historias")),
                 QStringList{QStringLiteral("2|%1").arg(m_luna)});
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT Mascotas FROM Identificacion")),
                 QStringList{QStringLiteral("Luna")});
    }

    // The notes and the pet's row go together or not at all. If the row's deletion fails, the
    // notes must still be there and the error must reach the caller.
    void aFailedRowDeletionKeepsTheNotes()
    {
        storetest::addNote(m_db, 1, m_bruno);
        bool raised = false;
        try {
            // The function handed in fails without deleting anything, as when there is no current
            // record.
            DeletePetWithNotes(m_db, qlonglong(m_bruno),
                               [] { throw VbError(3021, QStringLiteral("No hay registro activo.")); });
        } catch (const VbError& e) {
            // The number is compared too, so that a different error on the way does not pass for
            // the expected one.
            raised = e.number() == 3021;
        }
        QVERIFY(raised);
        // The transaction must be closed after the error; left open, it would take in whatever is
        // done next on this connection.
        QVERIFY(!m_db->InTransaction());
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT IDHistoria FROM Historias")), QStringList{"1"});
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT Mascotas FROM Identificacion ORDER BY IDPac")),
                 (QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna")}));
    }

    void fieldsWrittenAloneLeaveTheOthers()
    {
        // Photo and species are filled first, so that a write touching more than its own field
        // would show in the rows read below.
        m_db->Execute(QStringLiteral("UPDATE Identificacion SET Foto = 'bruno.jpg', Especie = 'Perro' WHERE IDPac = ?"),
                      dao::dbFailOnError, {qlonglong(m_bruno)});
        QVariant storedNow;
        // The lone line feed in the alert is stored as carriage return and line feed, as the next
        // comparison shows.
        QVERIFY(StoreAlert(m_db, qlonglong(m_bruno), QVariant(), QStringLiteral("Muerde\nal salir"), &storedNow));
        QCOMPARE(
            mirvotest::rows(
                m_db, QStringLiteral("SELECT Aviso, Foto, Especie FROM Identificacion WHERE IDPac = %1").arg(m_bruno)),
            QStringList{QStringLiteral("Muerde\r\nal salir|bruno.jpg|Perro")});
        // Not the photo name shown: nothing written.
        QVERIFY(!ClearPhotoName(m_db, qlonglong(m_bruno), QStringLiteral("otra.jpg")));
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT Foto FROM Identificacion WHERE IDPac = %1").arg(m_bruno)),
                 QStringList{QStringLiteral("bruno.jpg")});
        // With the name that is stored the photo is cleared. The field then reads as an empty
        // text, while Luna's, never written, still reads as Null.
        QVERIFY(ClearPhotoName(m_db, qlonglong(m_bruno), QStringLiteral("bruno.jpg")));
        QCOMPARE(
            mirvotest::rows(
                m_db, QStringLiteral("SELECT Aviso, Foto, Especie FROM Identificacion WHERE IDPac = %1").arg(m_bruno)),
            QStringList{QStringLiteral("Muerde\r\nal salir||Perro")});
        // Luna's row guards against an update that forgets to limit itself to one pet.
        QCOMPARE(mirvotest::rows(m_db,
                                 QStringLiteral("SELECT Aviso, Foto FROM Identificacion WHERE IDPac = %1").arg(m_luna)),
                 QStringList{QStringLiteral("Null|Null")});
    }

    void oneLineFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("name") << "Mascotas" << true;
        // Field names are matched without regard to case.
        QTest::newRow("weight, other letters") << "peso" << true;
        QTest::newRow("photo") << "Foto" << true;
        QTest::newRow("other data") << "Notas" << false;
        QTest::newRow("address") << "Domicilio" << false;
        QTest::newRow("alert") << "Aviso" << false;
    }
    void oneLineFields()
    {
        QFETCH(QString, field);
        QFETCH(bool, oneLine);
        QCOMPARE(IsOneLineField(field), oneLine);
    }

    // Each row gives a key and the four parts of its outcome: whether the key goes on to the box,
    // whether the box's text is replaced, the new text, and the message to show.
    void keyRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("ch");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<bool>("setText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString sex = QStringLiteral("Escriba (M) para macho\r\ny (H) para hembra");
        const QString weight = QStringLiteral("Escriba solo números, punto y coma.");
        const QString age = QStringLiteral("Escriba solo números.");
        // The typed letter is held back and the box's whole text is set instead, which makes a
        // small h a capital and keeps the box at one letter.
        QTest::newRow("sex: small h") << "sex"
                                      << "h" << false << true << "H"
                                      << "";
        QTest::newRow("sex: M") << "sex"
                                << "M" << false << true << "M"
                                << "";
        // Here the empty text is a real change: setText is true, so a wrong letter empties the box
        // and shows the message.
        QTest::newRow("sex: other letter empties") << "sex"
                                                   << "x" << false << true << "" << sex;
        // Control keys such as Backspace, Tab and Enter arrive as characters too and must pass, or
        // the box could not be corrected or left.
        QTest::newRow("sex: Backspace") << "sex"
                                        << "\b" << true << false << ""
                                        << "";
        QTest::newRow("sex: Tab") << "sex"
                                  << "\t" << true << false << ""
                                  << "";
        QTest::newRow("weight: comma") << "weight"
                                       << "," << true << false << ""
                                       << "";
        // Unlike the sex box, a refused key here leaves the text alone: setText is false and only
        // the message is given.
        QTest::newRow("weight: blank") << "weight"
                                       << " " << false << false << "" << weight;
        QTest::newRow("weight: Enter") << "weight"
                                       << "\r" << true << false << ""
                                       << "";
        // The point that a weight may have is refused in an age, which takes digits.
        QTest::newRow("age: point") << "age"
                                    << "." << false << false << "" << age;
        QTest::newRow("age: digit") << "age"
                                    << "7" << true << false << ""
                                    << "";
        // The general rule refuses without a message.
        QTest::newRow("general: refused bar") << "general"
                                              << "|" << false << false << ""
                                              << "";
        QTest::newRow("general: letter") << "general"
                                         << "á" << true << false << ""
                                         << "";
        QTest::newRow("general: Backspace") << "general"
                                            << "\b" << true << false << ""
                                            << "";
    }
    void keyRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, ch);
        QFETCH(bool, pass);
        QFETCH(bool, setText);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A rule name other than the first three falls through to GeneralKey(), which is given the
        // characters to refuse, here just the bar.
        const petrules::KeyOutcome outcome = rule == QLatin1String("sex")      ? petrules::SexKey(ch)
                                             : rule == QLatin1String("weight") ? petrules::WeightKey(ch)
                                             : rule == QLatin1String("age")
                                                 ? petrules::AgeKey(ch)
                                                 : petrules::GeneralKey(ch, QStringLiteral("|"));
        QCOMPARE(outcome.pass, pass);
        // Checked apart from the text, because an empty text means "empty the box" when setText is
        // true and nothing when it is false.
        QCOMPARE(outcome.setText, setText);
        QCOMPARE(outcome.text, text);
        QCOMPARE(outcome.message, message);
    }

    void cleanup()
    {
        // The database is released before the base class deals with the folder its file lies in.
        m_db.reset();
        FreshFolderTest::cleanup();
    }
};

MIRVO_TEST_CLASS(PetStoreTest)
#include "tst_petstore.moc"
