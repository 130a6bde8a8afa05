// The rules of the pet boxes in the main window: typed keys refused or converted per box,
// the box limits, the focus colour and the box left last, the birth date test with its
// refusal count, the Down arrow of the birth date and the status-bar hints.
#include "tst_petfixture.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/ui/statushints.h"
#include "support/testmain.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>

using namespace notefixture;
using namespace petfixture;

namespace {
// The fixed "now" of the tests. The third and fifth refused dates in birthDate() turn into this
// day written as 05/03/2026, so changing it means changing those rows too.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kSexMessage = QStringLiteral("Escriba (M) para macho\r\ny (H) para hembra");
const QString kWeightMessage = QStringLiteral("Escriba solo números, punto y coma.");
const QString kBadBirth = QStringLiteral("La fecha de nacimiento no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
// Compared with the palette's Base colour, the background of a text box, to tell whether a box is
// shown as focused.
const QColor kYellow(255, 255, 192);
} // namespace

// One main window serves all the tests, which Qt Test runs in the order they are declared. The
// window is started once, and cleanup() puts the record's values back after each test and each
// data row. Focus and LastIDField are not reset there, so most tests end by moving the focus to
// txtProxCitaID. Leaving a pet box for it applies that box's leaving rule without making
// txtProxCitaID the box left last.
class PetFieldRulesTest : public QObject {
    Q_OBJECT

    FrmHistoria* w = nullptr;

    // Gives null for an unknown object name, which is why typedKeys() and hints() verify the
    // result before using it.
    QWidget* box(const QString& name) const { return w->findChild<QWidget*>(name); }
    // Works for the two kinds of box that retype() can fill. Whatever is not a QLineEdit is taken
    // to be a QPlainTextEdit without a check, so pass no other kind of widget.
    QString textOf(QWidget* b) const
    {
        if (auto* line = qobject_cast<QLineEdit*>(b)) return line->text();
        return qobject_cast<QPlainTextEdit*>(b)->toPlainText();
    }
    QColor baseOf(QWidget* b) const { return b->palette().color(QPalette::Base); }

private slots:
    void initTestCase()
    {
        mirvotest::freshProgramFolder();
        ResetProgramState();
        // Set before the window is started, so that the start already runs under kNow.
        SetClockForTests(kNow);
        makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna")}, {});
        w = start();
        // The tests use w without checking it. A failure here keeps Qt Test from running them at
        // all.
        QVERIFY(w);
    }
    void cleanupTestCase()
    {
        // The window goes before the databases are closed, because its controls, such as datID,
        // work on their records.
        DestroyMainWindow();
        CloseAllDAO();
    }
    // Qt Test calls this after every test function and, for the data-driven ones, after every row.
    void cleanup()
    {
        // Nothing typed here is kept.
        Inside(w)->datID->UpdateControls();
        // A message that was announced with expectMessage() but never came is still pending here
        // and fails the row that announced it.
        QVERIFY2(mirvotest::boxes().pending().isEmpty(), qPrintable(mirvotest::boxes().pending().join(" | ")));
    }

    // Each row gives the keys sent to an emptied box, the text that must remain, and the messages
    // that must come up on the way. An empty list means that the keys are dropped or converted
    // silently.
    void typedKeys_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("name: bar dropped") << "txtAnimalName"
                                           << "Re|x"
                                           << "Rex" << none;
        // Of the 26 letters typed, the first 21 stay, so the text ends at u.
        QTest::newRow("name: 21 characters") << "txtAnimalName"
                                             << "abcdefghijklmnopqrstuvwxyz"
                                             << "abcdefghijklmnopqrstu" << none;
        // A dropped bar takes up no room in the limit: without it the text is "Felino grande", and
        // its first 10 characters are "Felino gra".
        QTest::newRow("species: bar dropped, 10 characters") << "txtEspecie"
                                                             << "Fel|ino grande"
                                                             << "Felino gra" << none;
        QTest::newRow("breed: 25") << "txtRaza" << QString(30, QLatin1Char('r')) << QString(25, QLatin1Char('r'))
                                   << none;
        // Again the bar does not count: 4 letters of "Gris" and 11 of the 20 c's make up the 15.
        QTest::newRow("colour: 15, bar") << "txtColor"
                                         << "Gris|" + QString(20, QLatin1Char('c'))
                                         << "Gris" + QString(11, QLatin1Char('c')) << none;
        QTest::newRow("owner: 35") << "txtNameID" << QString(40, QLatin1Char('o')) << QString(35, QLatin1Char('o'))
                                   << none;
        QTest::newRow("other data: bar, several lines") << "txtObservaciones"
                                                        << "a|bc"
                                                        << "abc" << none;
        // Only the bar goes. The blanks on both sides of it stay, which leaves two in a row.
        QTest::newRow("address: bar") << "txtDomicilio"
                                      << "Calle | 5"
                                      << "Calle  5" << none;
        QTest::newRow("phones: bar") << "txtTel"
                                     << "55|5"
                                     << "555" << none;
        QTest::newRow("sex: small h") << "txtSexo"
                                      << "h"
                                      << "H" << none;
        // The box holds one letter, and a new valid one replaces it: h gives H, then m gives M.
        QTest::newRow("sex: last valid letter") << "txtSexo"
                                                << "hm"
                                                << "M" << none;
        // A wrong letter also removes the valid one already there: M is accepted, then x empties
        // the box and brings one message.
        QTest::newRow("sex: other letter empties") << "txtSexo"
                                                   << "Mx"
                                                   << "" << QStringList{kSexMessage};
        QTest::newRow("sex: digit") << "txtSexo"
                                    << "1"
                                    << "" << QStringList{kSexMessage};
        // The rule looks at single characters, not at the number they form, so a comma and a point
        // may stand in the same text.
        QTest::newRow("weight: digits, comma, point") << "txtPeso"
                                                      << "1,5."
                                                      << "1,5." << none;
        QTest::newRow("weight: 4 characters") << "txtPeso"
                                              << "12345"
                                              << "1234" << none;
        // Unlike in the sex box, a refused key leaves the rest alone: 2 stays, k brings the
        // message, and 5 is added after it.
        QTest::newRow("weight: letter refused") << "txtPeso"
                                                << "2k5"
                                                << "25" << QStringList{kWeightMessage};
        QTest::newRow("weight: blank refused") << "txtPeso"
                                               << "2 "
                                               << "2" << QStringList{kWeightMessage};
    }
    void typedKeys()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, messages);
        // The fetched variable hides the method of the same name, hence the explicit this.
        QWidget* b = this->box(box);
        QVERIFY(b);
        // Empties the box with the Delete key and leaves the focus in it for the keys that follow.
        retype(b, QString());
        // Announced before typing, because the messages come up while keyClicks() is still
        // running.
        for (const QString& m : messages)
            mirvotest::boxes().expectMessage(m);
        QTest::keyClicks(b, typed);
        QCOMPARE(textOf(b), shown);
        // Counts only messages with the title of the typing rules, so a refusal that came twice or
        // not at all is noticed.
        int shownMessages = 0;
        for (const RecordedBox& r : mirvotest::boxes().shown())
            if (r.kind == RecordedBox::Message && r.title == QStringLiteral("+ Convención +")) ++shownMessages;
        QCOMPARE(shownMessages, int(messages.size()));
        // The count above takes in the whole record, so it must be empty again before the next
        // row.
        mirvotest::boxes().reset();
        // Backspace always passes.
        if (!shown.isEmpty()) {
            // The key rules must let editing keys through: "1234" becomes "123", and "H" becomes
            // an empty box. Rows that end empty have nothing to remove.
            QTest::keyClick(b, Qt::Key_Backspace);
            QCOMPARE(textOf(b), shown.chopped(1));
        }
    }

    // Tab and Shift+Tab pass every box's rule on to the focus chain: what was typed stays,
    // no message comes, the focus moves.
    void tabMovesOn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("backwards");
        QTest::newRow("sex, Tab") << "txtSexo"
                                  << "m" << false;
        QTest::newRow("sex, Shift+Tab") << "txtSexo"
                                        << "h" << true;
        QTest::newRow("weight, Tab") << "txtPeso"
                                     << "12,5" << false;
        QTest::newRow("weight, Shift+Tab") << "txtPeso"
                                           << "3.2" << true;
        QTest::newRow("name, Tab") << "txtAnimalName"
                                   << "Bruno" << false;
        QTest::newRow("colour, Shift+Tab") << "txtColor"
                                           << "Gris" << true;
    }
    void tabMovesOn()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, backwards);
        QWidget* b = this->box(box);
        retype(b, typed);
        // Read back instead of compared with the typed text, because the box may convert it: m is
        // already M here.
        const QString shown = textOf(b);
        QWidget* expected = backwards ? b->previousInFocusChain() : b->nextInFocusChain();
        // The focus chain is a ring that also holds widgets Tab does not stop at. The walk skips
        // those that are hidden, disabled or without Tab focus, and ends at the box itself if
        // there is no other.
        while (expected != b &&
               !(expected->focusPolicy() & Qt::TabFocus && expected->isVisible() && expected->isEnabled()))
            expected = backwards ? expected->previousInFocusChain() : expected->nextInFocusChain();
        // Boxes recorded earlier may still be in the list, so the count before the key is compared
        // with the count after it.
        const qsizetype boxesBefore = mirvotest::boxes().shown().size();
        if (backwards)
            QTest::keyClick(b, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(b, Qt::Key_Tab);
        QCOMPARE(mirvotest::boxes().shown().size(), boxesBefore);
        QCOMPARE(textOf(b), shown);
        QVERIFY(!b->hasFocus());
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY(baseOf(b) != kYellow);
        Inside(w)->txtProxCitaID->setFocus();
    }

    // Tab from the name goes through the pet's boxes in the order of their numbers.
    void tabOrderFollowsTheBoxNumbers()
    {
        const QList<QWidget*> boxes = Inside(w).petBoxes();
        QList<QWidget*> reached{Inside(w)->txtAnimalName};
        Inside(w)->txtAnimalName->setFocus();
        // Other controls may lie between the pet boxes. They are passed over, and only the first
        // visit to each pet box is noted. The limit of 40 presses ends the loop if some box is
        // never reached.
        for (int presses = 0; presses < 40 && reached.size() < boxes.size(); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (boxes.contains(now) && !reached.contains(now)) reached << now;
        }
        QCOMPARE(reached, boxes);
        Inside(w)->txtProxCitaID->setFocus();
    }

    void focusColourAndTheBoxLeftLast()
    {
        const QList<QWidget*> boxes = Inside(w).petBoxes();
        QCOMPARE(boxes.size(), 11);
        // Taken from a box without the focus. The check below makes sure that it is not the focus
        // colour, or the comparisons in the loop would prove nothing.
        const QColor normal = baseOf(Inside(w)->txtRaza);
        QVERIFY(normal != kYellow);
        for (int i = 0; i < boxes.size(); ++i) {
            QWidget* b = boxes.at(i);
            b->setFocus();
            QCOMPARE(baseOf(b), kYellow);
            Inside(w)->txtProxCitaID->setFocus();
            QCOMPARE(baseOf(b), normal);
            // The box numbers start at 1 and follow the order of petBoxes(): the first box gives 1
            // and the eleventh 11.
            QCOMPARE(Inside(w)->LastIDField, i + 1);
        }
        // The focus goes back to the box left last.
        Inside(w)->txtColor->setFocus();
        Inside(w)->txtProxCitaID->setFocus();
        // The focus is on txtProxCitaID at this point, so txtColor can only get it back through
        // the remembered number.
        Inside(w).SetFocusLastIDField();
        QVERIFY(Inside(w)->txtColor->hasFocus());
        QCOMPARE(Inside(w)->dbcboIDShowNames->Text(), Inside(w)->txtAnimalName->text());
        // The name box's text follows into the quick-locate list as it is typed.
        retype(Inside(w)->txtAnimalName, QStringLiteral("Brun"));
        QCOMPARE(Inside(w)->dbcboIDShowNames->Text(), QStringLiteral("Brun"));
        Inside(w)->txtProxCitaID->setFocus();
    }

    void birthDate()
    {
        // Asked of AgeText() instead of written out, so the test checks that the boxes follow the
        // date, not how an age is worded.
        const QString age = AgeText(QStringLiteral("24/12/2005"));
        QVERIFY(!age.isEmpty());
        // Accepted: both age texts follow.
        retype(Inside(w)->txtBirthDate, QStringLiteral("24/12/2005"));
        Inside(w)->txtProxCitaID->setFocus();
        QCOMPARE(Inside(w)->txtAgeID->text(), age);
        QCOMPARE(Inside(w)->lblAgeHist->text(), age);
        // The birth date is the second pet box.
        QCOMPARE(Inside(w)->LastIDField, 2);
        QVERIFY(baseOf(Inside(w)->txtBirthDate) != kYellow);
        // Empty: no message, the age texts stay.
        retype(Inside(w)->txtBirthDate, QString());
        Inside(w)->txtColor->setFocus();
        QCOMPARE(Inside(w)->txtAgeID->text(), age);
        QCOMPARE(Inside(w)->LastIDField, 2);

        // Refused: the first and second stay for correction, the third becomes today's date,
        // then every second one.
        const struct {
            const char* typed;
            const char* after;
        } steps[] = {{"31/02/2005", "31/02/2005"},
                     {"ayer", "ayer"},
                     {"99", "05/03/2026"},
                     {"1/13/2000", "1/13/2000"},
                     {"x", "05/03/2026"}};
        // Another window taking the focus is no leaving of the box: no test runs.
        retype(Inside(w)->txtBirthDate, QStringLiteral("99/99/99"));
        // Sent straight to the box, so the real focus does not move and only the reason in the
        // event tells the two kinds of leaving apart. The invalid text must survive without a
        // message and without counting as a refusal, or the steps below would be out of turn.
        QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(Inside(w)->txtBirthDate, &deactivated);
        QCOMPARE(Inside(w)->txtBirthDate->text(), QStringLiteral("99/99/99"));
        for (const auto& step : steps) {
            retype(Inside(w)->txtBirthDate, QString::fromLatin1(step.typed));
            const int lastField = Inside(w)->LastIDField;
            // Must come before the focus moves, since the test of the date runs during setFocus().
            mirvotest::boxes().expectMessage(kBadBirth);
            Inside(w)->txtProxCitaID->setFocus();
            QVERIFY(mirvotest::boxes().pending().isEmpty());
            QCOMPARE(Inside(w)->txtBirthDate->text(), QString::fromLatin1(step.after));
            // The focus returns to the box even when today's date has replaced the text, so the
            // user sees the new value before leaving again.
            QVERIFY(Inside(w)->txtBirthDate->hasFocus());
            QCOMPARE(baseOf(Inside(w)->txtBirthDate), kYellow);
            QCOMPARE(Inside(w)->LastIDField, lastField); // unchanged by a refusal
        }
        // Day and month may have a single digit, and the day comes first: this is 1 February 2020.
        // A valid date is accepted again right after the refusals.
        retype(Inside(w)->txtBirthDate, QStringLiteral("1/2/2020"));
        Inside(w)->txtColor->setFocus();
        QCOMPARE(Inside(w)->txtAgeID->text(), AgeText(QStringLiteral("01/02/2020")));
    }

    void downArrowOpensTheAgeCalculator()
    {
        Inside(w)->txtBirthDate->setFocus();
        // The handler is registered before the key is sent, because it has to close the dialog
        // that the key opens. Cancelling must leave the record without changes.
        mirvotest::windows().expect(QStringLiteral("frmAge"), [](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        QTest::keyClick(Inside(w)->txtBirthDate, Qt::Key_Down);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QVERIFY(!Inside(w)->datID->anyDataChanged());
        // With Shift held it does not.
        QTest::keyClick(Inside(w)->txtBirthDate, Qt::Key_Down, Qt::ShiftModifier);
        Inside(w)->txtColor->setFocus();
    }

    // The hints are compared character by character, so the blank at the start of the photo hint
    // is part of the expected text.
    void hints_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("sex") << "txtSexo"
                             << "Escriba (M) para macho y (H) para hembra.";
        QTest::newRow("address") << "txtDomicilio"
                                 << "Domicilio completo del ppropietario de la mascota.";
        QTest::newRow("new") << "cmdNewID"
                             << "Da de alta a una mascota que acude por primera vez";
        QTest::newRow("photo delete") << "cmdDelPhoto"
                                      << " Elimina la fotografía de la base de datos.";
        QTest::newRow("age") << "cmdCalculateAge"
                             << "Clic aquí para seleccionar la fecha de nacimiento.";
    }
    void hints()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        QWidget* c = box(control);
        QVERIFY(c);
        // Asks for the hint directly, so neither the mouse nor the status bar is involved.
        QCOMPARE(Inside(w).hints()->hintFor(c), hint);
    }

    // The pet frame gives its hint when clicked, not when the mouse crosses it; the photo
    // buttons sit in their own frame.
    void petAndPhotoFrames()
    {
        // The button's hint is shown first. Entering the frame afterwards must leave it in place,
        // which would not show if the status bar had started out empty.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(Inside(w)->cmdNextID, &enter);
        QCoreApplication::sendEvent(Inside(w)->FraMainID, &enter);
        QCOMPARE(Inside(w).statusText(), QStringLiteral("Muestra la siguiente mascota."));
        // A point 3 pixels in from the lower right corner. The check that no child lies there
        // ensures that the click reaches the frame itself and not one of its controls.
        const QPoint blank(Inside(w)->FraMainID->width() - 3, Inside(w)->FraMainID->height() - 3);
        QVERIFY(!Inside(w)->FraMainID->childAt(blank));
        QTest::mouseClick(Inside(w)->FraMainID, Qt::LeftButton, {}, blank);
        QCOMPARE(Inside(w).statusText(), QStringLiteral(" Presione la tecla F1 para obtener ayuda."));

        auto* photoFrame = w->findChild<QGroupBox*>(QStringLiteral("fraImgID"));
        QVERIFY(photoFrame);
        QCOMPARE(photoFrame->title(), QStringLiteral("Insertar foto"));
        QCOMPARE(Inside(w)->cmdInsertFileFoto->parentWidget(), photoFrame);
        QCOMPARE(Inside(w)->cmdInsertFileClipB->parentWidget(), photoFrame);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class is declared.
MIRVO_TEST_CLASS(PetFieldRulesTest)
#include "tst_petfieldrules.moc"
