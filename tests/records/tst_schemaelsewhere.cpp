// Another program changes the clinical file's tables while the main window shows a pet or a
// note (a table dropped or renamed, a field dropped): the next move, save or search gives a
// plain message and the program goes on; nothing is written into the changed file.
#include "tst_notefixture.h"
#include "tst_petfixture.h"

#include "support/answeringboxes.h"
#include "support/craftedschema.h"
#include "support/testmain.h"

#include "platform/sys/endprogram.h"
#include "platform/sys/vberror.h"

using namespace notefixture;
using namespace petfixture;

namespace {
// Boxes are compared with this as a beginning only, so more text may follow it.
const QString kNotTheProgramsFile =
    QStringLiteral("La base de datos [MIRVODAT.MDB] no es una base de datos válida de Mirvo: contiene elementos que "
                   "Mirvo no crea.");
} // namespace

// Each row starts the program on an intact file, changes the tables behind its back and then does
// one thing a user would do. What counts is that no error gets out and that any box shown is the
// plain message.
class SchemaElsewhereTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    void act(const QString& action)
    {
        // "next note" is missing here because changedWhileShown handles it itself: it needs the
        // notes open before the tables change, while these actions start from the pet shown.
        if (action == "next pet") click(Inside(w)->cmdNextID);
        else if (action == "last pet") click(Inside(w)->cmdLastID);
        else if (action == "save the pet") {
            // "Gris" is the mark that the test later looks for in the pets table, to see whether
            // this save was written.
            retype(Inside(w)->txtColor, QStringLiteral("Gris"));
            click(Inside(w)->cmdEditID);
        } else if (action == "new pet") {
            click(Inside(w)->cmdNewID);
            QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Milo"));
            retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
            click(Inside(w)->cmdSaveID);
        } else if (action == "notes") {
            openNotes();
        } else if (action == "pets from the notes") {
            openNotes();
            w->Toolbar_ButtonClick(QStringLiteral("ID"));
        } else if (action == "search a name") {
            click(Inside(w)->cmdSearchName);
            click(Inside(w)->cmdSpecialSearchName);
        } else {
            QFAIL(qPrintable(action));
        }
    }

private slots:
    void changedWhileShown_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("action");
        // Six changes by eight actions give 48 rows. A change is a list of statements, run in
        // order on the file.
        const QList<std::pair<const char*, QStringList>> changes{
            {"notes dropped", {"DROP TABLE Historias"}},
            {"pets dropped", {"DROP TABLE Identificacion"}},
            {"agenda dropped", {"DROP TABLE Agenda"}},
            {"notes renamed", {"ALTER TABLE Historias RENAME TO Viejas"}},
            {"a note field dropped", {"ALTER TABLE Historias DROP COLUMN Diagnostico"}},
            {"a pet field dropped", {"ALTER TABLE Identificacion DROP COLUMN Raza"}},
        };
        for (const auto& [name, statements] : changes)
            for (const char* action : {"next pet", "last pet", "save the pet", "new pet", "notes", "next note",
                                       "pets from the notes", "search a name"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, action))) << statements << action;
    }
    void changedWhileShown()
    {
        QFETCH(QStringList, change);
        QFETCH(QString, action);
        // Three pets give the moves somewhere to go, and two notes do the same for "next note".
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Zeus")},
                             {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("a"),
                               QStringLiteral("d"), QStringLiteral("t")},
                              {2, 1, QDate(2026, 3, 2), QStringLiteral("11:00"), QStringLiteral("b"),
                               QStringLiteral("e"), QStringLiteral("u")}}));
        if (action == "next note") openNotes();
        // An empty text from Run means that the statements went through; otherwise the row would
        // be testing an unchanged file.
        QCOMPARE(crafted::Run(mainDbPath(), change), QString());
        // The boxes are collected and not queued beforehand, because how many come up depends on
        // the change and the action.
        mirvotest::AnsweringBoxes boxes;
        QString escaped;
        // Errors are caught here so that the failing row can report the number and description of
        // the one that got out.
        try {
            if (action == "next note") click(Inside(w)->cmdNextHist);
            else act(action);
        } catch (const VbError& e) {
            escaped = QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
        } catch (...) {
            escaped = QStringLiteral("an exception");
        }
        // An error leaving an event handler ends the program.
        QVERIFY2(escaped.isEmpty(), qPrintable(escaped));
        QVERIFY(!ProgramEnded());
        // No box at all is accepted too: dropping the agenda, for example, need not disturb a move
        // between pets. Any box that does come up must open with the expected message.
        for (const QString& text : boxes.texts)
            QVERIFY2(text.startsWith(kNotTheProgramsFile), qPrintable(text));
        // A pet's save over the row shown, in a pets table another program changed, stores nothing.
        if (action == "save the pet" && change.join(' ').contains("Identificacion DROP COLUMN")) {
            // No row may carry the new colour, and the user is told exactly once, so the refusal
            // is neither silent nor repeated.
            QCOMPARE(crafted::Count(mainDbPath(), "SELECT count(*) FROM Identificacion WHERE Color = 'Gris'"), 0);
            QCOMPARE(boxes.texts.size(), 1);
        }
    }
};

// The moc include below has to follow the class, since a Q_OBJECT class defined in a source file
// needs its generated code there.
MIRVO_TEST_CLASS(SchemaElsewhereTest)
#include "tst_schemaelsewhere.moc"
