// Letters composed by the desktop (dead keys, input methods) reach the pet and note boxes as
// committed text, not as key presses: the boxes' key rules apply to them all the same.
#include "tst_petfixture.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/ui/richtextbox.h"
#include "support/testmain.h"

#include <QApplication>
#include <QInputMethodEvent>

using namespace notefixture;
using namespace petfixture;

namespace {
const QString kSexMessage = QStringLiteral("Escriba (M) para macho\r\ny (H) para hembra");
const QString kWeightMessage = QStringLiteral("Escriba solo números, punto y coma.");
} // namespace

// Runs every row against one main window, started once for the class, and hands each box its text
// as an input-method commit. The order of the rows matters: the pets view is in front at first,
// the first notes row switches to the notes view, and nothing here switches back.
class ComposedTextTest : public QObject {
    Q_OBJECT

    FrmHistoria* w = nullptr;

    // Reads a box of any of the three kinds used here. What is neither a line edit nor a
    // RichTextBox is taken for a QPlainTextEdit unchecked, so a box added to the table must be one
    // of these.
    QString textOf(QWidget* box) const
    {
        if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
        if (auto* rich = qobject_cast<RichTextBox*>(box)) return rich->Text();
        return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
    }

private slots:
    void initTestCase()
    {
        mirvotest::freshProgramFolder();
        ResetProgramState();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        // One pet and an empty list of notes: this is what makes the notes view start in adding
        // mode, which committedText verifies through AddingNote.
        makeDatabases({QStringLiteral("Bruno")}, {});
        QVERIFY((w = start()));
    }
    void cleanupTestCase()
    {
        // The window goes first, so the databases are still open while it is torn down.
        DestroyMainWindow();
        CloseAllDAO();
    }
    void cleanup()
    {
        // Clears the record of shown boxes, because each row counts them from zero.
        mirvotest::boxes().reset();
        // Nothing typed in the pets view is kept.
        if (Inside(w).frontGroup() == 1) Inside(w)->datID->UpdateControls();
    }

    void committedText_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("shown");
        // An empty message means that no message box may appear.
        QTest::addColumn<QString>("message");
        // The pets view first, then the notes of a pet without notes (a new note at once).
        QTest::newRow("name: composed letters") << false << "txtAnimalName"
                                                << "Ñandú"
                                                << "Ñandú" << QString();
        // Only the bar goes; the letters on both sides of it stay, and no message is shown.
        QTest::newRow("name: bar dropped") << false << "txtAnimalName"
                                           << "Re|x"
                                           << "Rex" << QString();
        QTest::newRow("other data: bar dropped") << false << "txtObservaciones"
                                                 << "ü|"
                                                 << "ü" << QString();
        QTest::newRow("sex: small h made capital") << false << "txtSexo"
                                                   << "h"
                                                   << "H" << QString();
        // Unlike the bar, a wrong letter is refused aloud: the box stays empty and the message
        // appears.
        QTest::newRow("sex: composed letter refused") << false << "txtSexo"
                                                      << "é"
                                                      << "" << kSexMessage;
        QTest::newRow("weight: digits and comma") << false << "txtPeso"
                                                  << "1,5"
                                                  << "1,5" << QString();
        // The rule works letter by letter, not on the whole commit: the 2 is kept, the é is
        // dropped, and there is one message.
        QTest::newRow("weight: composed letter refused") << false << "txtPeso"
                                                         << "2é"
                                                         << "2" << kWeightMessage;
        QTest::newRow("note: bar dropped") << true << "txtHistory"
                                           << "á|é"
                                           << "áé" << QString();
        QTest::newRow("treatment: bar dropped") << true << "txtTTO"
                                                << "ñ|"
                                                << "ñ" << QString();
        // On an international keyboard the apostrophe is a dead key: apostrophe, space.
        QTest::newRow("diagnosis: apostrophe dropped") << true << "txtDx"
                                                       << "d'x"
                                                       << "dx" << QString();
        QTest::newRow("diagnosis: accented letters") << true << "txtDx"
                                                     << "Otitis crónica"
                                                     << "Otitis crónica" << QString();
    }
    void committedText()
    {
        QFETCH(bool, notes);
        QFETCH(QString, box);
        QFETCH(QString, committed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        // True for the first notes row only; the later ones find the notes view already in front.
        if (notes && Inside(w).frontGroup() != 2) {
            w->Toolbar_ButtonClick(QStringLiteral("Hist"));
            QVERIFY(Inside(w)->AddingNote);
        }
        auto* b = w->findChild<QWidget*>(box);
        QVERIFY(b);
        // Empties the box left over from the row before. A RichTextBox is cleared through its own
        // SetText as well.
        retype(b, QString());
        if (auto* rich = qobject_cast<RichTextBox*>(b)) rich->SetText(QString());
        QCOMPARE(textOf(b), QString());
        // The desktop sends composed text to the focus object, so the row is only true to life if
        // the box has the focus.
        QCOMPARE(QGuiApplication::focusObject(), b);
        // Has to be announced before the event, since the message comes up while sendEvent is
        // still running.
        if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
        QInputMethodEvent event;
        // A commit without preedit text, as when a dead key and its letter have been joined into
        // one character.
        event.setCommitString(committed);
        // sendEvent delivers at once and leaves the event to its owner, so the result can be read
        // on the next line.
        QApplication::sendEvent(b, &event);
        QCOMPARE(textOf(b), shown);
        QCOMPARE(mirvotest::boxes().shown().size(), message.isEmpty() ? 0 : 1);
        // Fails the row if the announced message never came.
        QVERIFY(mirvotest::boxes().pending().isEmpty());
    }
};

MIRVO_TEST_CLASS(ComposedTextTest)
#include "tst_composedtext.moc"
