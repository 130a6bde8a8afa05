// The main window's keys and panels as a user meets them: an Alt+letter that is no key types
// nothing; what an open panel covers is out of Tab's and the access keys' reach; the images
// panel belongs to the note it was opened on, and every move of the view settles its pending
// picture with its own question before the panel closes.
#include "tst_petfixture.h"

#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "recordstore/notestore.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QListView>
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>

using namespace notefixture;
using namespace petfixture;

namespace {
const QString kPending = QStringLiteral("Tiene una imagen pendiente de guardar.\r\n¿Desea guardarla?");
const QStringList kPets = {QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Rex")};

QString imagesFolder() { return AppFolder() + QStringLiteral("Imagenes/"); }

// Bruno (1), Luna (2), Rex (3); Rex's notes 1 and 2 (2 holds the image "Verde"), Luna's note 3.
QList<Note> clinicNotes()
{
    return {{1, 3, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Rex uno"), QStringLiteral("D1"),
             QStringLiteral("T1")},
            {2, 3, QDate(2026, 3, 3), QStringLiteral("11:00"), QStringLiteral("Rex dos"), QStringLiteral("D2"),
             QStringLiteral("T2"), QStringLiteral("2_01.jpg\r\nVerde\r\n")},
            {3, 2, QDate(2026, 3, 4), QStringLiteral("09:00"), QStringLiteral("Luna tres"), QStringLiteral("Sarna"),
             QStringLiteral("T3")}};
}

QImage filled(const QColor& colour)
{
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString storedImages(long note) { return storedNote(note).value(QStringLiteral("Imagenes")).toString(); }

// The panels of the main window, and the two ways of opening one: a click on its key, or the
// key pressed by keyboard (Space). No opener has an access key or a toolbar key.
enum class Panel { PetSearch, Diagnosis, Images, EnlargedNote };
enum class Way { Click, Key };

// The control the user knows a widget as: itself, or the named control that holds it.
QString controlName(QWidget* widget)
{
    while (widget && (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))))
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

// One round of Tab (or Shift+Tab) from the focus: the controls reached, until the focus is back.
QStringList tabRound(mirvotest::TabDirection direction)
{
    const Qt::KeyboardModifiers modifiers =
        direction == mirvotest::TabDirection::Forward ? Qt::NoModifier : Qt::KeyboardModifiers(Qt::ShiftModifier);
    QStringList reached;
    QWidget* const start = QApplication::focusWidget();
    QWidget* now = start;
    for (int presses = 0; now && presses < 150; ++presses) {
        reached << controlName(now);
        QTest::keyClick(now, Qt::Key_Tab, modifiers);
        now = QApplication::focusWidget();
        if (now == start) break;
    }
    return reached;
}

// The text a box shows; a null string for a control that is no text box.
QString boxText(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->toPlainText();
    return QString();
}

// The access key of a caption ("A&ctualizar": C), 0 without one.
Qt::Key accessKeyOf(const QString& caption)
{
    const int at = caption.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= caption.size()) return Qt::Key(0);
    const QChar letter = caption.at(at + 1).toUpper();
    return letter >= QLatin1Char('A') && letter <= QLatin1Char('Z') ? Qt::Key(Qt::Key_A + (letter.unicode() - 'A'))
                                                                     : Qt::Key(0);
}

// A move of the view made while the images panel is open.
enum class Move { IDKey, OtherPetsNotes, ReportKey, Exit };
// What the panel holds when the view moves.
enum class Pending { Nothing, PictureSaved, PictureDropped };
} // namespace

class PanelsTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    bool startClinic()
    {
        makeDatabases(kPets, clinicNotes());
        QDir().mkpath(imagesFolder());
        return filled(Qt::green).save(imagesFolder() + QStringLiteral("2_01.jpg"), "JPG") && startProgram();
    }
    void openImagesOfRex()
    {
        openNotesOf(QStringLiteral("Rex"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D2"));
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        QVERIFY(Inside(w)->fraImagenes->isVisible());
        QCOMPARE(Inside(w)->cboDescrImg->ListCount(), 1);
        QCOMPARE(Inside(w)->cboDescrImg->List(0), QStringLiteral("Verde"));
    }
    void pastePicture()
    {
        Clipboard::SetImage(filled(Qt::red));
        Inside(w).TimerConsulta_Timer();
        click(Inside(w)->cmdCopyClpb);
        QVERIFY(Inside(w)->cmdSaveIMG->isEnabled());
    }
    static void clickKey(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        Clipboard::Clear();
    }

    // Alt+G where no key has "G" typed a "g" into the box (and "A&ctualizar" then stored it).
    void anAltLetterThatIsNoKeyTypesNothing_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("pets view, Especie") << false << "txtEspecie" << "Perro";
        QTest::newRow("pets view, Otros datos") << false << "txtObservaciones" << "Manso";
        QTest::newRow("notes view, treatment") << true << "txtTTO" << "Nada Amoxicilina";
        QTest::newRow("notes view, diagnosis") << true << "txtDx" << "Otitis";
    }
    void anAltLetterThatIsNoKeyTypesNothing()
    {
        QFETCH(bool, notes);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QVERIFY(startClinic());
        if (notes) openNotesOf(QStringLiteral("Rex"));
        auto* edit = w->findChild<QWidget*>(box);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        typeText(edit, typed);
        mirvotest::accessKey(w, Qt::Key_G);
        mirvotest::accessKey(w, Qt::Key_W);
        const QString shown = qobject_cast<QLineEdit*>(edit)      ? qobject_cast<QLineEdit*>(edit)->text()
                              : qobject_cast<RichTextBox*>(edit)  ? qobject_cast<RichTextBox*>(edit)->Text()
                                                                  : qobject_cast<QPlainTextEdit*>(edit)->toPlainText();
        QCOMPARE(shown, typed);
        // "A&ctualizar" stores what was typed, and only that.
        mirvotest::accessKey(w, Qt::Key_C);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        if (box == QLatin1String("txtEspecie"))
            QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Especie")).toString(), typed);
        if (box == QLatin1String("txtTTO"))
            QCOMPARE(storedNote(2).value(QStringLiteral("Tratamiento")).toString(), typed);
    }

    // The pet search panel covers "Fotografía" and "Otros datos": Tab from "Peso" went on into
    // "Otros datos", and what was typed blind was stored as Bruno's notes.
    void whatAPanelCoversIsOutOfTabsReach()
    {
        QVERIFY(startClinic());
        clickKey(Inside(w)->cmdSearchName);
        QVERIFY(Inside(w)->PicSearchID->isVisible());
        const QStringList covered = {QStringLiteral("txtObservaciones"), QStringLiteral("cmdSaveText"),
                                     QStringLiteral("cmdInsertFileFoto"), QStringLiteral("cmdInsertFileClipB"),
                                     QStringLiteral("cmdDelPhoto")};
        QTest::mouseClick(Inside(w)->txtPeso, Qt::LeftButton);
        typeText(Inside(w)->txtPeso, QStringLiteral("12"));
        QTest::keyClick(Inside(w)->txtPeso, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next);
        QVERIFY2(!covered.contains(next->objectName()), qPrintable(next->objectName()));
        for (auto direction : {mirvotest::TabDirection::Forward, mirvotest::TabDirection::Backward}) {
            const QStringList reached = mirvotest::tabCycle(direction, 80);
            for (const QString& name : covered)
                QVERIFY2(!reached.contains(name), qPrintable(reached.join(QLatin1Char(' '))));
        }
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        clickKey(Inside(w)->cmdNextID);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QVariantMap bruno = storedPet(QStringLiteral("Bruno"));
        QCOMPARE(bruno.value(QStringLiteral("Peso")).toString(), QStringLiteral("12"));
        QVERIFY(bruno.value(QStringLiteral("Notas")).toString().isEmpty());
        // Once the panel is closed, Tab reaches "Otros datos" again.
        clickKey(Inside(w)->cmdCancelSearchID);
        QVERIFY(!Inside(w)->PicSearchID->isVisible());
        Inside(w)->txtPeso->setFocus();
        QVERIFY(mirvotest::tabCycle(mirvotest::TabDirection::Forward, 80).contains(QStringLiteral("txtObservaciones")));
    }

    // "Ampliar" then Tab: the focus went on into the diagnosis and treatment hidden under the
    // note, and what was typed there was stored before their text ("GastritisD2"); a new note
    // stored a diagnosis and treatment never shown.
    void theEnlargedNoteKeepsTypingInTheNote_data()
    {
        QTest::addColumn<bool>("newNote");
        QTest::newRow("the note shown, Actualizar") << false;
        QTest::newRow("a new note, Guardar") << true;
    }
    void theEnlargedNoteKeepsTypingInTheNote()
    {
        QFETCH(bool, newNote);
        QVERIFY(startClinic());
        openNotesOf(QStringLiteral("Rex"));
        clickKey(Inside(w)->cmdShowMoreHist);
        QVERIFY(Inside(w)->cmdShowNormalHist->isVisible());
        if (newNote) {
            mirvotest::accessKey(w, Qt::Key_N);
            QVERIFY(Inside(w)->AddingNote);
            QVERIFY(Inside(w)->cmdShowNormalHist->isVisible());
        }
        QCOMPARE(QApplication::focusWidget(), Inside(w)->txtHistory);
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_End, Qt::ControlModifier);
        QString noteText = newNote ? QStringLiteral("Vomito.") : QStringLiteral("Rex dos Vomito.");
        typeText(Inside(w)->txtHistory, newNote ? QStringLiteral("Vomito.") : QStringLiteral(" Vomito."));
        // Tab goes on to what the user sees, and never types a tab: what follows is typed
        // where the focus is (a key takes no letters).
        for (const QString& typed : {QStringLiteral("Gastritis"), QStringLiteral("Dieta")}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* const focus = QApplication::focusWidget();
            QVERIFY(focus != Inside(w)->txtDx && focus != Inside(w)->txtTTO);
            if (focus == Inside(w)->txtHistory) noteText += typed;
            typeText(focus, typed);
        }
        mirvotest::accessKey(w, newNote ? Qt::Key_G : Qt::Key_C);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const long key = newNote ? 4 : 2;
        const QVariantMap note = storedNote(key);
        QCOMPARE(note.value(QStringLiteral("HistoriaT")).toString(), noteText);
        QCOMPARE(note.value(QStringLiteral("Diagnostico")).toString(),
                 newNote ? notestore::DefaultDiagnosis() : QStringLiteral("D2"));
        QCOMPARE(note.value(QStringLiteral("Tratamiento")).toString(),
                 newNote ? notestore::DefaultTreatment() : QStringLiteral("T2"));
    }

    // The images panel covers the note: "Ampliar" brought the note up over the panel and its
    // list, and after "Reducir" the note stayed on top of the panel.
    void theImagesPanelStaysOverTheNote()
    {
        QVERIFY(startClinic());
        openImagesOfRex();
        const int noteHeight = Inside(w)->txtHistory->height();
        for (QWidget* key : {static_cast<QWidget*>(Inside(w)->cmdShowMoreHist), static_cast<QWidget*>(Inside(w)->cmdChangeFont)})
        {
            QVERIFY2(!key->isEnabled(), qPrintable(key->objectName()));
            clickKey(key);
        }
        QVERIFY(Inside(w)->cmdShowNormalHist->isHidden());
        QCOMPARE(Inside(w)->txtHistory->height(), noteHeight);
        const QObjectList& stacking = Inside(w)->fraImagenes->parentWidget()->children();
        QVERIFY(stacking.indexOf(Inside(w)->fraImagenes) > stacking.indexOf(Inside(w)->txtHistory));
        click(Inside(w)->cmdExitIMG);
        QVERIFY(Inside(w)->cmdShowMoreHist->isEnabled());
        QVERIFY(Inside(w)->cmdChangeFont->isEnabled());
        QCOMPARE(storedNote(2).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Rex dos"));
    }

    // Every panel, opened by each way: Tab and Shift+Tab go round the whole window and reach
    // every control of the panel (in the images panel they never left the description box),
    // and no control the panel covers takes the focus, a click, typing or an access key.
    void aPanelOwnsItsPartOfTheWindow_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("way");
        const std::pair<Panel, const char*> panels[] = {{Panel::PetSearch, "pet search"},
                                                        {Panel::Diagnosis, "diagnosis search"},
                                                        {Panel::Images, "images"},
                                                        {Panel::EnlargedNote, "enlarged note"}};
        const std::pair<Way, const char*> ways[] = {{Way::Click, "click"}, {Way::Key, "Space"}};
        for (const auto& [panel, panelName] : panels)
            for (const auto& [way, wayName] : ways)
                QTest::addRow("%s, %s", panelName, wayName) << int(panel) << int(way);
    }
    void aPanelOwnsItsPartOfTheWindow()
    {
        QFETCH(int, panel);
        QFETCH(int, way);
        QVERIFY(startClinic());
        QWidget* opener = nullptr;
        QWidget* area = nullptr;
        QWidget* closer = nullptr;
        switch (Panel(panel)) {
        case Panel::PetSearch:
            opener = Inside(w)->cmdSearchName;
            area = Inside(w)->PicSearchID;
            closer = Inside(w)->cmdCancelSearchID;
            break;
        case Panel::Diagnosis:
            opener = Inside(w)->imgSearchDiag;
            area = Inside(w)->PicSearchDiag;
            closer = Inside(w)->cmdCancelSearchDiag;
            break;
        case Panel::Images:
            opener = Inside(w)->imgImagenes[1]->isVisible() ? Inside(w)->imgImagenes[1] : Inside(w)->imgImagenes[0];
            area = Inside(w)->fraImagenes;
            closer = Inside(w)->cmdExitIMG;
            break;
        case Panel::EnlargedNote:
            opener = Inside(w)->cmdShowMoreHist;
            area = Inside(w)->txtHistory;
            closer = Inside(w)->cmdShowNormalHist;
            break;
        }
        if (Panel(panel) != Panel::PetSearch) openNotesOf(QStringLiteral("Rex"));
        if (Panel(panel) == Panel::Images)
            opener = Inside(w)->imgImagenes[1]->isVisible() ? Inside(w)->imgImagenes[1] : Inside(w)->imgImagenes[0];
        QVERIFY(opener->isVisible());
        if (Way(way) == Way::Click) {
            clickKey(opener);
        } else {
            opener->setFocus();
            QTest::keyClick(opener, Qt::Key_Space);
        }
        QVERIFY(closer->isVisible());
        const bool coversNote = Panel(panel) == Panel::Diagnosis || Panel(panel) == Panel::Images;

        // What lies under the panel's area in its view, and the panel's own controls.
        QWidget* const view = area->parentWidget();
        QList<QWidget*> covered;
        for (QWidget* control : view->findChildren<QWidget*>()) {
            if (control == area || area->isAncestorOf(control) || control->focusPolicy() == Qt::NoFocus ||
                !control->isVisibleTo(view))
                continue;
            if (QRect(control->mapTo(view, QPoint(0, 0)), control->size()).intersects(area->geometry()))
                covered << control;
        }
        QVERIFY(!covered.isEmpty());
        QStringList coveredNames;
        for (QWidget* control : covered)
            coveredNames << controlName(control);
        QSet<QString> own;
        if (Panel(panel) == Panel::EnlargedNote) {
            own << QStringLiteral("txtHistory");
        } else {
            for (QWidget* control : area->findChildren<QWidget*>())
                if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(area) && control->isEnabled())
                    own << controlName(control);
        }
        QVERIFY(!own.isEmpty());

        QWidget* const start = QApplication::focusWidget();
        QVERIFY(start);
        QVERIFY2(own.contains(controlName(start)), qPrintable(controlName(start)));
        for (auto direction : {mirvotest::TabDirection::Forward, mirvotest::TabDirection::Backward}) {
            start->setFocus();
            const QStringList reached = tabRound(direction);
            for (const QString& name : coveredNames)
                QVERIFY2(!reached.contains(name), qPrintable(name + QStringLiteral(": ") + reached.join(QLatin1Char(' '))));
            for (const QString& name : own)
                QVERIFY2(reached.contains(name), qPrintable(name + QStringLiteral(": ") + reached.join(QLatin1Char(' '))));
        }

        // A click or typing on a covered control reaches nothing.
        QMap<QWidget*, QString> texts;
        for (QWidget* control : covered) {
            if (!control->isEnabled()) continue;
            texts.insert(control, boxText(control));
            QTest::mouseClick(control, Qt::LeftButton);
            QVERIFY2(QApplication::focusWidget() != control, qPrintable(controlName(control)));
            QTest::keyClicks(control, QStringLiteral("qz"));
            QCOMPARE(boxText(control), texts.value(control));
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());

        // The access keys of what it covers, and of the note's keys while it covers the note.
        QList<QWidget*> keyed = covered;
        if (coversNote) keyed << Inside(w)->fraHistEdit << Inside(w)->fraHistDat;
        QSet<int> letters;
        for (QWidget* control : keyed) {
            QList<QAbstractButton*> buttons = control->findChildren<QAbstractButton*>();
            buttons << qobject_cast<QAbstractButton*>(control);
            for (QAbstractButton* button : buttons)
                if (button && accessKeyOf(button->text())) letters << accessKeyOf(button->text());
        }
        for (int letter : letters) {
            start->setFocus();
            mirvotest::accessKey(w, Qt::Key(letter));
            QVERIFY(closer->isVisible());
            QVERIFY2(!covered.contains(QApplication::focusWidget()), qPrintable(controlName(QApplication::focusWidget())));
        }
        QVERIFY(!Inside(w)->AddingNote);
        QVERIFY(!Inside(w)->AddingPet);

        clickKey(closer);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        if (Panel(panel) == Panel::PetSearch) {
            QCOMPARE(Inside(w)->txtObservaciones->toPlainText(), QString());
        } else {
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D2"));
            QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("T2"));
            QCOMPARE(storedNote(2).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Rex dos"));
        }
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3}));
    }

    // Rex deleted at another workstation while this one shows him: the keys that read him said
    // "Error no. 3167 en frmHistoria/..." and went on showing him.
    void aPetDeletedElsewhereIsSaidSo_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Receta") << "cmdRecipe";
        QTest::newRow("toolbar Identificación") << "ID";
        QTest::newRow("Eliminar") << "cmdDeleteID";
    }
    void aPetDeletedElsewhereIsSaidSo()
    {
        QFETCH(QString, key);
        QVERIFY(startClinic());
        if (key == QLatin1String("cmdDeleteID"))
            showPet(QStringLiteral("Rex"));
        else
            openNotesOf(QStringLiteral("Rex"));
        executeElsewhere(QStringLiteral("DELETE FROM Historias WHERE IDPac = 3"));
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 3"));
        mirvotest::boxes().expectMessage(QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo."));
        if (key == QLatin1String("ID"))
            w->Toolbar_ButtonClick(key);
        else
            clickKey(w->findChild<QPushButton*>(key));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(Inside(w).frontGroup(), 1);
        QVERIFY(!Inside(w)->txtAnimalName->text().isEmpty());
        QVERIFY(Inside(w)->txtAnimalName->text() != QStringLiteral("Rex"));
        QVERIFY(keyEnabled("Hist"));
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Luna")}));
    }

    // Alt+L asks about the pet it deletes, by its stored name, not a new name typed but not saved.
    void theDeleteQuestionNamesTheStoredPet()
    {
        QVERIFY(startClinic());
        retype(Inside(w)->txtAnimalName, QStringLiteral("Toby"));
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar esta mascota?\r\nBruno\r\n*"),
                                         vb::Cancel);
        mirvotest::accessKey(w, Qt::Key_L);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedNames(), kPets);
    }

    // The pets a search found keep "Fármacos" off; a pick in their list turned it on.
    void aPickInASearchResultKeepsFarmacosOff()
    {
        QVERIFY(startClinic());
        clickKey(Inside(w)->cmdSearchName);
        Inside(w)->txtTextToFind->setFocus();
        typeText(Inside(w)->txtTextToFind, QStringLiteral("u"));
        clickKey(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(Inside(w)->DBComboIDNames->ListCount(), 2);
        QVERIFY(!keyEnabled("Farmacos"));
        Inside(w)->DBComboIDNames->showList();
        QListView* list = Inside(w)->DBComboIDNames->listView();
        const QModelIndex luna = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(luna).center());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QVERIFY(!keyEnabled("Farmacos"));
        clickKey(Inside(w)->cmdShowAllSearchID);
        QVERIFY(keyEnabled("Farmacos"));
    }

    // "Fecha del sistema" showed the time of the last toolbar key: the one-second timer that
    // wrote it stops at every key and runs only in the pets view.
    void theClockRunsInEveryView()
    {
        QVERIFY(startClinic());
        openNotesOf(QStringLiteral("Rex"));
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 8)));
        QVERIFY(
            QTest::qWaitFor([&] { return Inside(w)->lblDate->text() == QStringLiteral("05/03/2026 09:08"); }, 3000));
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        QCOMPARE(Inside(w).frontGroup(), 1);
        w->Toolbar_ButtonClick(QStringLiteral("Hist"));
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 9)));
        QVERIFY(
            QTest::qWaitFor([&] { return Inside(w)->lblDate->text() == QStringLiteral("05/03/2026 09:09"); }, 3000));
    }

    // The images panel opened on Rex's note 2; then a move of the view. The panel's own
    // question settles a pasted picture first, in Rex's note; the panel then closes, and no
    // key of it can reach another note (Luna's note 3 got Rex's picture as 3_01.jpg).
    void theImagesPanelBelongsToItsNote_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("pending");
        const std::pair<Move, const char*> moves[] = {{Move::IDKey, "ID key"},
                                                      {Move::OtherPetsNotes, "another pet's notes"},
                                                      {Move::ReportKey, "Report key"},
                                                      {Move::Exit, "exit"}};
        const std::pair<Pending, const char*> pendings[] = {{Pending::Nothing, "nothing pending"},
                                                            {Pending::PictureSaved, "picture, OK"},
                                                            {Pending::PictureDropped, "picture, Cancel"}};
        for (const auto& [move, moveName] : moves)
            for (const auto& [pending, pendingName] : pendings)
                QTest::addRow("%s, %s", moveName, pendingName) << int(move) << int(pending);
    }
    void theImagesPanelBelongsToItsNote()
    {
        QFETCH(int, move);
        QFETCH(int, pending);
        QVERIFY(startClinic());
        openImagesOfRex();
        if (Pending(pending) != Pending::Nothing) pastePicture();
        const auto expectPanelQuestion = [&] {
            if (Pending(pending) != Pending::Nothing)
                mirvotest::boxes().expectMessage(kPending, Pending(pending) == Pending::PictureSaved ? vb::OK : vb::Cancel);
        };
        switch (Move(move)) {
        case Move::IDKey:
            expectPanelQuestion();
            w->Toolbar_ButtonClick(QStringLiteral("ID"));
            QCOMPARE(Inside(w).frontGroup(), 1);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Rex"));
            break;
        case Move::OtherPetsNotes:
            expectPanelQuestion();
            w->Toolbar_ButtonClick(QStringLiteral("ID"));
            clickKey(Inside(w)->cmdPreviousID);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
            w->Toolbar_ButtonClick(QStringLiteral("Hist"));
            QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("Sarna"));
            break;
        case Move::ReportKey:
            // No printer here: said first, and the key goes on.
            mirvotest::boxes().expectMessage(QStringLiteral(" Hay un error que proviene de la impresora.*"));
            expectPanelQuestion();
            w->Toolbar_ButtonClick(QStringLiteral("Report"));
            QCOMPARE(Inside(w).frontGroup(), 4);
            break;
        case Move::Exit:
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
            expectPanelQuestion();
            mirvotest::boxes().expectMessage(kClosing);
            w->Toolbar_ButtonClick(QStringLiteral("Exit"));
            FormTerminate();
            break;
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QString rexImages = Pending(pending) == Pending::PictureSaved
                                      ? QStringLiteral("2_01.jpg\r\nVerde\r\n2_02.jpg\r\nDescripción 02\r\n")
                                      : QStringLiteral("2_01.jpg\r\nVerde\r\n");
        QCOMPARE(storedImages(2), rexImages);
        QVERIFY(storedImages(3).isEmpty());
        QCOMPARE(QFile::exists(imagesFolder() + QStringLiteral("2_02.jpg")), Pending(pending) == Pending::PictureSaved);
        if (Move(move) == Move::Exit) return;
        QVERIFY(!Inside(w)->fraImagenes->isVisible());
        QVERIFY(!Inside(w)->cmdExitIMG->isEnabled());
        QVERIFY(!Inside(w)->cmdSaveIMG->isEnabled());
        if (Move(move) != Move::OtherPetsNotes) return;
        // The camera on Luna's note shows Luna's images (none), and a pasted picture is hers.
        click(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1]);
        QVERIFY(Inside(w)->fraImagenes->isVisible());
        QCOMPARE(Inside(w)->cboDescrImg->ListCount(), 0);
        pastePicture();
        click(Inside(w)->cmdSaveIMG);
        QCOMPARE(storedImages(3), QStringLiteral("3_01.jpg\r\nDescripción 01\r\n"));
        QCOMPARE(storedImages(2), rexImages);
    }
};

MIRVO_TEST_CLASS(PanelsTest)
#include "tst_panels.moc"
