// The main window's unload writes a changed personal dictionary: at the exit, and when the
// maintenance cycle closes the window to reopen it.
#include "spellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"
#include "spelling/auxdic.h"

#include <QDialog>
#include <QPushButton>

using namespace spelltest;

namespace {
const QString kEmptyTable = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. \r\n"
                                           "Para agregar la mascota debe hacer clic en botón [Nuevo].\r\n"
                                           "Observe hacia donde apunta la mano.");

// The dialog and the message appear while FormInitialize runs, so both must be announced before
// the call. The button is clicked from the callback because the dialog is waiting for an answer.
void startOnAnEmptyFolder()
{
    mirvotest::windows().expect(QStringLiteral("frmWellcome"), [](QDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("cmdCP"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    mirvotest::boxes().expectMessage(kEmptyTable);
    QCOMPARE(FormInitialize(), StartResult::Running);
}

// AddToAuxDic takes no argument: the word to add is read from CurrentWord.
void addWord(const QString& word)
{
    Spell().CurrentWord = word;
    AddToAuxDic();
}

// Reads the file from disk, so the tests see what was really written and not the list in memory.
QByteArray personal() { return ReadFile(AppFolder() + QStringLiteral("Personal.dic")); }
} // namespace

class TstUnloadSave : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramTest::init();
        // The old window goes before the dictionaries are loaded, so that its unload cannot touch
        // the new state.
        DestroyMainWindow();
        LoadInstalled({QStringLiteral("perro")});
    }
    void cleanup()
    {
        DestroyMainWindow();
        ProgramTest::cleanup();
    }

    void exitWritesTheAddedWord()
    {
        startOnAnEmptyFolder();
        addWord(QStringLiteral("Firulais"));
        // The answer must be queued before the click, which asks the question.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        MainWindow()->Toolbar_ButtonClick(QStringLiteral("Exit"));
        // The word is stored in lower case, and the line breaks on both sides make sure that a
        // whole line matches.
        QVERIFY(personal().contains("\nfirulais\r\n"));
        QVERIFY(Spell().AuxDicSaved);
        mirvotest::boxes().expectMessage(QStringLiteral("Siempre que cierre el programa*"));
        FormTerminate();
    }

    void maintenanceCycleWritesTheAddedWord()
    {
        startOnAnEmptyFolder();
        addWord(QStringLiteral("Firulais"));
        // With NormalExit off, closing the window stands for the maintenance cycle. No exit
        // question is announced here, yet the word must still be saved.
        Prog().NormalExit = false;
        QVERIFY(MainWindow()->close());
        QVERIFY(personal().contains("\nfirulais\r\n"));
    }
};

MIRVO_TEST_CLASS(TstUnloadSave)
#include "tst_unloadsave.moc"
