#include "core/editcommands.h"
#include "core/globals.h"
#include "platform/ui/richtextbox.h"
#include "records/frmfind.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {
// A stand-in for the main window: a note box, a text box and a button.
struct NoteWindow {
    QWidget window;
    RichTextBox* txtHistory;
    QLineEdit* txtDx;
    QPushButton* button;
    NoteWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        txtHistory = new RichTextBox(&window);
        txtDx = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Nuevo"), &window);
        layout->addWidget(txtHistory);
        layout->addWidget(txtDx);
        layout->addWidget(button);
        window.show();
        txtHistory->setFocus();
    }
    ~NoteWindow()
    {
        if (FrmFindText* dialog = FrmFindText::Loaded()) delete dialog;
    }
};

// Clicks a check box on its box, not on the blank right of its caption.
void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

void Type(QComboBox* combo, const QString& text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo->lineEdit(), text);
}
} // namespace

class FindTextTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // The dialog as it loads: captions, options unticked, "&Encuentra" disabled, the recent
    // terms of the search dialogs in the list (empty ones too).
    void opens()
    {
        NoteWindow w;
        Prog().LastFindText1 = QStringLiteral("otitis");
        Prog().LastFindText3 = QStringLiteral("Bruno");
        FrmFindText* dialog = ShowFindText(&w.window);
        QVERIFY(dialog);
        QCOMPARE(mirvotest::windows().shown(), QStringList{QStringLiteral("frmFindText")});
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral(" Encontrar texto"));
        QCOMPARE(dialog->lblTitle->text(), QStringLiteral("Encontrar que:"));
        QCOMPARE(dialog->chkCase->text(), u"Coincidir &MAYÚSCULAS/minúsculas"_qs);
        QCOMPARE(dialog->chkWholeWord->text(), QStringLiteral("Palabra completa"));
        QCOMPARE(dialog->cmdFind->text(), QStringLiteral("&Encuentra"));
        QCOMPARE(dialog->cmdCancel->text(), QStringLiteral("&Cancelar"));
        QCOMPARE(dialog->lblInfoHelp->text(), QStringLiteral("Presione F1 para obtener ayuda."));
        QVERIFY(!dialog->chkCase->isChecked());
        QVERIFY(!dialog->chkWholeWord->isChecked());
        QCOMPARE(dialog->cboFind->currentText(), QString());
        QVERIFY(!dialog->cmdFind->isEnabled());
        QCOMPARE(dialog->cboFind->count(), 3);
        QCOMPARE(dialog->cboFind->itemText(0), QStringLiteral("otitis"));
        QCOMPARE(dialog->cboFind->itemText(1), QString());
        QCOMPARE(dialog->cboFind->itemText(2), QStringLiteral("Bruno"));
        QVERIFY(Prog().FindIsNew);
        // Opening it again keeps the one dialog.
        QCOMPARE(ShowFindText(&w.window), dialog);
    }

    // The term box enables "&Encuentra" only while it holds text; choosing a recent term
    // enables it too.
    void findEnabledByTerm()
    {
        NoteWindow w;
        Prog().LastFindText1 = QStringLiteral("otitis");
        FrmFindText* dialog = ShowFindText(&w.window);
        QTest::keyClicks(dialog->cboFind->lineEdit(), QStringLiteral("s"));
        QVERIFY(dialog->cmdFind->isEnabled());
        QTest::keyClick(dialog->cboFind->lineEdit(), Qt::Key_Backspace);
        QVERIFY(!dialog->cmdFind->isEnabled());
        Prog().FindIsNew = false;
        dialog->cboFind->setCurrentIndex(0);
        emit dialog->cboFind->textActivated(dialog->cboFind->currentText());
        QCOMPARE(dialog->cboFind->currentText(), QStringLiteral("otitis"));
        QVERIFY(dialog->cmdFind->isEnabled());
        QVERIFY(Prog().FindIsNew);
    }

    // Each press selects the next occurrence in the note; after the last, the warning and
    // the caret at the start; then from the top again. The dialog stays open throughout.
    void findsInTheNote()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("Sal y sal\r\nsin sal"));
        FrmFindText* dialog = ShowFindText(&w.window);
        Type(dialog->cboFind, QStringLiteral("sal"));
        QList<int> found;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
            found << w.txtHistory->SelStart();
            QCOMPARE(w.txtHistory->SelLength(), 3);
        }
        QCOMPARE(found, (QList<int>{0, 6, 15}));
        QCOMPARE(Prog().SearchText, QStringLiteral("sal"));
        mirvotest::boxes().expectMessage(u"No encuentro más \"sal\""_qs);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 0);
        QCOMPARE(w.txtHistory->SelLength(), 0);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 0);
        QCOMPARE(w.txtHistory->SelLength(), 3);
        QVERIFY(dialog->isVisible());
        // Match case.
        Tick(dialog->chkCase);
        QCOMPARE(Prog().FindMatchCase, 1);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 6);
        Tick(dialog->chkCase);
        QCOMPARE(Prog().FindMatchCase, 0);
    }

    // A term nowhere in the text: "No encuentro".
    void notFound()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("Vacuna"));
        w.txtHistory->SetSelStart(3);
        FrmFindText* dialog = ShowFindText(&w.window);
        Type(dialog->cboFind, QStringLiteral("otitis"));
        mirvotest::boxes().expectMessage(u"No encuentro \"otitis\""_qs);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 0);
    }

    // Whole word: the term is trimmed of blanks in the box, and words that hold it are passed.
    void wholeWordTrimmed()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("salud sal"));
        FrmFindText* dialog = ShowFindText(&w.window);
        Tick(dialog->chkWholeWord);
        Type(dialog->cboFind, QStringLiteral(" sal "));
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(dialog->cboFind->currentText(), QStringLiteral("sal"));
        QCOMPARE(Prog().SearchText, QStringLiteral("sal"));
        QCOMPARE(w.txtHistory->SelStart(), 6);
        // Without the option the blanks stay part of the term.
        Tick(dialog->chkWholeWord);
        Type(dialog->cboFind, QStringLiteral("salud "));
        w.txtHistory->SetSelStart(0);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(Prog().SearchText, QStringLiteral("salud "));
        QCOMPARE(w.txtHistory->SelText(), QStringLiteral("salud "));
    }

    // A word selected in the note is the term offered; with nothing selected, SearchText
    // (the previous term, or a pet search's) is.
    void termFromTheNote()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("Otitis externa"));
        w.txtHistory->SetSelStart(7);
        w.txtHistory->SetSelLength(7);
        FrmFindText* dialog = ShowFindText(&w.window);
        QCOMPARE(dialog->cboFind->currentText(), QStringLiteral("externa"));
        QVERIFY(dialog->cmdFind->isEnabled());
        delete dialog;
        Prog().SearchText = QStringLiteral("[oó]titis");
        w.txtHistory->SetSelStart(0);
        dialog = ShowFindText(&w.window);
        QCOMPARE(dialog->cboFind->currentText(), QStringLiteral("[oó]titis"));
    }

    // The dialog searches whichever text box of the window has the focus; other controls
    // do not open it.
    void searchesTheFocusedBox()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("sal"));
        w.txtDx->setText(QStringLiteral("Dx: sal"));
        w.txtDx->setFocus();
        w.txtDx->setCursorPosition(0);
        FrmFindText* dialog = ShowFindText(&w.window);
        Type(dialog->cboFind, QStringLiteral("sal"));
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtDx->selectionStart(), 4);
        QCOMPARE(w.txtHistory->SelLength(), 0);
        delete dialog;
        w.button->setFocus();
        QVERIFY(!ShowFindText(&w.window));
        Prog().SearchText = QStringLiteral("sal");
        FindNextFromMenu(&w.window); // nothing: not a text box
        QVERIFY(!FrmFindText::Loaded());
        QCOMPARE(mirvotest::windows().shown().size(), 1);
    }

    // Cancel keeps the typed term and the match-case choice for "Buscar siguiente", empties
    // WorkText and unloads the dialog; "Buscar siguiente" then searches without it.
    void cancelThenFindNext()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("Sal y sal"));
        FrmFindText* dialog = ShowFindText(&w.window);
        QPointer<FrmFindText> watch(dialog);
        Type(dialog->cboFind, QStringLiteral("sal"));
        Tick(dialog->chkCase);
        Prog().WorkText = QStringLiteral("algo");
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        QTRY_VERIFY(!watch);
        QVERIFY(!FrmFindText::Loaded());
        QCOMPARE(Prog().SearchText, QStringLiteral("sal"));
        QCOMPARE(Prog().FindMatchCase, 1);
        QCOMPARE(Prog().WorkText, QString());
        w.txtHistory->setFocus();
        FindNextFromMenu(&w.window);
        QCOMPARE(w.txtHistory->SelStart(), 6);
        QCOMPARE(w.txtHistory->SelLength(), 3);
        // A fresh dialog shows match case unticked, and searches so.
        dialog = ShowFindText(&w.window);
        QVERIFY(!dialog->chkCase->isChecked());
        QCOMPARE(Prog().FindMatchCase, 0);
        w.txtHistory->SetSelStart(0);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 0);
    }

    // "Buscar siguiente" with no term opens the dialog; with the dialog loaded it uses its
    // whole-word option.
    void findNextFromMenu()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("salud sal"));
        FindNextFromMenu(&w.window);
        FrmFindText* dialog = FrmFindText::Loaded();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->chkWholeWord->setChecked(true);
        Prog().SearchText = QStringLiteral("sal");
        w.txtHistory->SetSelStart(0);
        FindNextFromMenu(&w.window);
        QCOMPARE(w.txtHistory->SelStart(), 6);
    }

    // Enter in the term box is "&Encuentra": nothing while the box is empty, then the next
    // occurrence at each press, the dialog staying open.
    void enterFinds()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("sal y sal"));
        FrmFindText* dialog = ShowFindText(&w.window);
        QLineEdit* term = dialog->cboFind->lineEdit();
        Type(dialog->cboFind, QString());
        QTest::keyClick(term, Qt::Key_Return);
        QCOMPARE(w.txtHistory->SelLength(), 0);
        Type(dialog->cboFind, QStringLiteral("sal"));
        QList<int> found;
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(term, Qt::Key_Return);
            found << w.txtHistory->SelStart();
        }
        QCOMPARE(found, (QList<int>{0, 6}));
        QCOMPARE(w.txtHistory->SelLength(), 3);
        QVERIFY(dialog->isVisible());
    }

    // Escape is Cancel.
    void escapeCancels()
    {
        NoteWindow w;
        FrmFindText* dialog = ShowFindText(&w.window);
        QPointer<FrmFindText> watch(dialog);
        Type(dialog->cboFind, QStringLiteral("perro"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!watch);
        QCOMPARE(Prog().SearchText, QStringLiteral("perro"));
    }

    // Editing the note between two searches: the next one starts at the caret.
    void editsBetweenSearches()
    {
        NoteWindow w;
        w.txtHistory->SetText(QStringLiteral("sal sal"));
        FrmFindText* dialog = ShowFindText(&w.window);
        Type(dialog->cboFind, QStringLiteral("sal"));
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 0);
        w.txtHistory->SetSelStart(0);
        w.txtHistory->SetSelText(QStringLiteral("sal\r\n"));
        QCOMPARE(w.txtHistory->SelStart(), 5);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 5);
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        QCOMPARE(w.txtHistory->SelStart(), 9);
        RaiseFindText();
        QVERIFY(dialog->isVisible());
    }
};

MIRVO_TEST_CLASS(FindTextTest)
#include "tst_findtext.moc"
