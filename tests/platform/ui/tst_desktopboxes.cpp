/*
 * Opens the dialogs of a DesktopBoxHost and checks both what the user sees in them, in Spanish,
 * and what the host hands back. A host call blocks until its dialog closes, so a test first arms a
 * step with whenModal, whenModalIs or rejectWhenModal and only then calls the host. The step runs
 * from a timer inside the dialog's own event loop, reads or works the widgets, and closes the
 * window. What it saw leaves through local variables captured by reference, which the test
 * compares after the host call has returned. Where one dialog opens another, the step arms a
 * second step before it triggers the inner one. The last test opens no window: it queues answers
 * on mirvotest::boxes() and checks how a Cancel is reported.
 */
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/desktopboxes.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {
// Runs `step` on the modal widget once it is up (the desktop host blocks in exec()). A window
// that never comes up, or that is still open five seconds after its step, fails the test (and
// is closed), so that a test never hangs.
void whenModal(std::function<void(QWidget*)> step)
{
    // The timer has to outlive this call, which returns before the dialog is even opened, so it
    // sits on the heap without a parent and is released with deleteLater in both branches of its
    // handler.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The count is shared through a pointer because the handler's own captures are read-only; each
    // tick raises the same number.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, waited] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // With a tick every 10 ms, the 500th one without a modal window comes after about five
            // seconds and ends the wait.
            if (++*waited < 500) return;
            timer->stop();
            timer->deleteLater();
            QTest::qFail("No modal window came up", __FILE__, __LINE__);
            return;
        }
        // Stopped before the step runs, because a step may spin the event loop itself
        // (typeFileName waits in it, and inner dialogs block in it); a timer still running would
        // start the same step again on top of itself.
        timer->stop();
        timer->deleteLater();
        // Becomes null if the window is destroyed while the step runs, so the code after the step
        // never touches a dead widget.
        QPointer<QWidget> window(modal);
        step(modal);
        if (!window) return;
        // The window is also the context object of this shot: if it is destroyed within the five
        // seconds, the check is dropped. A window that is merely hidden passes the visibility test
        // instead.
        QTimer::singleShot(5000, window, [window] {
            if (!window->isVisible()) return;
            QTest::qFail("The window is still open after its step", __FILE__, __LINE__);
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
        });
        // A failed QVERIFY or QCOMPARE leaves the step at once, before the lines that would have
        // closed the dialog. Rejecting it here lets the blocked host call return, so the test ends
        // now and not after five seconds.
        if (QTest::currentTestFailed())
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
    });
    timer->start();
}

// Runs `step` on the modal window once it is up, as a window of that class; another kind of
// window fails the test.
template <class Window> void whenModalIs(std::function<void(Window*)> step)
{
    // The QVERIFY returns from this lambda only. The failure it records is what whenModal looks
    // for afterwards, and that is how a window of the wrong class gets closed.
    whenModal([step](QWidget* modal) {
        auto* window = qobject_cast<Window*>(modal);
        QVERIFY(window);
        step(window);
    });
}

// Cancels the next modal dialog as soon as it is up.
void rejectWhenModal()
{
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
}

// Types a file name into the dialog's name box as the user would, once the folder is listed
// (the listing selects the proposed file and would override an earlier typing).
void typeFileName(QFileDialog* dialog, const QString& name)
{
    // These object names belong to the file dialog that Qt draws with its own widgets; if either
    // child is not found, the check below fails before anything is typed.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(edit && list);
    // Waits until the shown folder has at least one entry, so a test that calls this must put a
    // file into the folder first; in an empty folder the wait runs out and fails.
    QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
    // The rows can be there before the selection they cause has been handled, so the event loop
    // gets another 20 ms before the name is set.
    QTest::qWait(20);
    edit->setText(name);
}

// Drops the mnemonic marks, so "&Abrir" compares equal to "Abrir". The text is taken by value, so
// the widget's own text stays as it is.
QString plain(QString text) { return text.remove('&'); }

// The order of the buttons depends on the platform's style, so the texts are sorted; expected
// lists have to be written in sorted order too, such as "Cancelar", "No", "Sí".
QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << plain(b->text());
    texts.sort();
    return texts;
}

// The texts of the buttons of a dialog's button box, sorted.
QStringList dialogButtons(QWidget* dialog)
{
    QStringList texts;
    // A button box can hold buttons that are not shown, and only those the user can see are
    // counted. The dialog must therefore be on screen when this is called, as it is inside a step.
    for (auto* box : dialog->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (b->isVisible()) texts << plain(b->text());
    texts.sort();
    return texts;
}

// Finds a check box by the text the user reads, without its mnemonic mark. It returns null when
// none matches, so callers test the pointer before they use it.
QCheckBox* checkBox(QWidget* dialog, const QString& text)
{
    for (auto* box : dialog->findChildren<QCheckBox*>())
        if (plain(box->text()) == text) return box;
    return nullptr;
}

// Opening for writing creates the file, or empties one that exists, and the temporary QFile closes
// it at the end of the statement.
void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name. Hosts and requests are local to each test, so none depends on what an
// earlier one left behind.
class DesktopBoxesTest : public QObject {
    Q_OBJECT
private slots:
    // The column "press" holds a QMessageBox button and "answer" the vb constant the host must
    // return for it. These are two separate sets of numbers, and the rows check the translation
    // from one to the other.
    void buttonsReadSpanish_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes/No") << int(vb::YesNo | vb::Question) << QStringList{"No", "Sí"} << int(QMessageBox::No)
                                << int(vb::No);
        QTest::newRow("OK/Cancel") << int(vb::OKCancel) << QStringList{"Aceptar", "Cancelar"}
                                   << int(QMessageBox::Cancel) << int(vb::Cancel);
        QTest::newRow("OK") << int(vb::OKOnly | vb::Exclamation) << QStringList{"Aceptar"} << int(QMessageBox::Ok)
                            << int(vb::OK);
        QTest::newRow("Yes/No/Cancel") << int(vb::YesNoCancel) << QStringList{"Cancelar", "No", "Sí"}
                                       << int(QMessageBox::Yes) << int(vb::Yes);
        QTest::newRow("Retry/Cancel") << int(vb::RetryCancel | vb::Critical) << QStringList{"Cancelar", "Reintentar"}
                                      << int(QMessageBox::Retry) << int(vb::Retry);
    }
    void buttonsReadSpanish()
    {
        QFETCH(int, style);
        QFETCH(QStringList, texts);
        QFETCH(int, press);
        QFETCH(int, answer);
        DesktopBoxHost host;
        QStringList seen;
        QString title;
        // The captures by reference hold because messageBox below does not return until the box is
        // closed, so the locals are still alive when the step runs.
        whenModalIs<QMessageBox>([&](QMessageBox* box) {
            seen = buttonTexts(box);
            title = box->windowTitle();
            // button() gives null for a button the box does not have, so the "press" of a row must
            // be one of the buttons its style puts up.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QCOMPARE(host.messageBox({QStringLiteral("¿Desea salir del programa?"), style, QStringLiteral("Mirvo")}),
                 answer);
        QCOMPARE(seen, texts);
        QCOMPARE(title, QStringLiteral("Mirvo"));
    }

    void textBoxMenusAndCalendarReadSpanish()
    {
        QLineEdit line;
        QTextEdit rich;
        QStringList texts;
        // createStandardContextMenu hands the menu over to the caller, which is why each one is
        // deleted once its texts are read.
        for (QMenu* menu : {line.createStandardContextMenu(), rich.createStandardContextMenu()}) {
            // An action's text can carry its shortcut after a tab: "&Deshacer\tCtrl+Z" is cut down
            // to "Deshacer".
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) texts << plain(action->text()).section('\t', 0, 0);
            delete menu;
        }
        // Only asks that these entries are present, since the standard menus hold others as well.
        // On failure the message lists the texts that were found.
        for (const char* expected : {"Deshacer", "Cortar", "Copiar", "Pegar", "Seleccionar todo"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(", ")));
        QCalendarWidget calendar;
        // The page is set to a fixed month so that the expected name does not depend on the day
        // the test runs.
        calendar.setCurrentPage(2024, 3);
        const auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("marzo"));
    }

    // YesNoCancel shows Yes, No and Cancel in that order, so DefaultButton2 must make No the
    // default. Escape must still answer Cancel and not the default button.
    void defaultButtonAndEscape()
    {
        DesktopBoxHost host;
        QString defaultText;
        whenModalIs<QMessageBox>([&](QMessageBox* box) {
            defaultText = plain(box->defaultButton()->text());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(host.messageBox(
                     {QStringLiteral("¿Borrar?"), vb::YesNoCancel | vb::DefaultButton2, QStringLiteral("Mirvo")}),
                 int(vb::Cancel));
        QCOMPARE(defaultText, QStringLiteral("No"));
    }

    // A short message under a long caption: the box is wide enough for the caption.
    void longCaptionKeptWhole()
    {
        DesktopBoxHost host;
        const QString title = QStringLiteral("Compactando la Base de Datos");
        int width = 0, captionWidth = 0;
        whenModal([&](QWidget* modal) {
            width = modal->width();
            // The caption is measured in the dialog's own font turned bold, which gives a width in
            // the same pixels as the window's.
            QFont bold = modal->font();
            bold.setBold(true);
            captionWidth = QFontMetrics(bold).horizontalAdvance(title);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        host.messageBox({QStringLiteral("Listo."), vb::OKOnly, title});
        // The window must be more than 60 pixels wider than the caption: a caption of 200 pixels
        // asks for at least 261. On failure the message gives both numbers.
        QVERIFY2(width > captionWidth + 60, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(captionWidth)));
    }

    // Goes through a refusal and a second try: 30 points is above the maximum of 24, so accepting
    // brings up a warning and leaves the dialog open; 14 points is then accepted and must be the
    // size in the request.
    void fontSizeOutsideRangeIsRefused()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.name = QStringLiteral("Arial");
        request.size = 12;
        request.minSize = 8;
        request.maxSize = 24;
        QString warning;
        whenModalIs<QFontDialog>([&](QFontDialog* dialog) {
            QFont big = dialog->currentFont();
            big.setPointSize(30);
            dialog->setCurrentFont(big);
            // The warning comes up over the dialog; close it, then choose a size in range.
            whenModalIs<QMessageBox>([&, dialog](QMessageBox* box) {
                warning = box->text();
                box->accept();
                // Queued rather than done at once, so that the handler closing the warning returns
                // first. The second accept() then comes from the event loop, not from within the
                // step that is still shutting the box.
                QTimer::singleShot(0, dialog, [dialog] {
                    // The refused accept() must have left the dialog up, or there would be nothing
                    // to correct.
                    QVERIFY(dialog->isVisible());
                    QFont ok = dialog->currentFont();
                    ok.setPointSize(14);
                    dialog->setCurrentFont(ok);
                    dialog->accept();
                });
            });
            // This comes after the inner step is armed, because accept() puts up the warning and
            // the step is what closes it. No events are handled between the two, so the inner
            // timer cannot fire while the font dialog is still the topmost modal window.
            dialog->accept();
        });
        QVERIFY(host.fontDialog(request));
        QCOMPARE(warning, QStringLiteral("El tamaño debe estar entre 8 y 24 puntos."));
        QCOMPARE(request.size, 14);
    }

    // Half points can be typed ("10,5" as the Spanish write it); a dialog opened without a
    // colour gives none back unless one is chosen.
    void fontDialogHalfPointsAndNoColour()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.name = QStringLiteral("Arial");
        request.size = 11.5;
        request.color = QColor();
        request.minSize = 8;
        request.maxSize = 24;
        QString shown;
        whenModal([&](QWidget* modal) {
            QLineEdit* size = nullptr;
            // The size field is recognised by its validator for decimal numbers, as the other line
            // edits are not expected to have one.
            for (QLineEdit* edit : modal->findChildren<QLineEdit*>())
                if (qobject_cast<const QDoubleValidator*>(edit->validator())) size = edit;
            // Without a size field the dialog is cancelled, so fontDialog returns false and the
            // QVERIFY after it reports the failure.
            if (!size) {
                qobject_cast<QDialog*>(modal)->reject();
                return;
            }
            shown = size->text();
            size->selectAll();
            // Sent key by key, so each character has to pass the field's validator, which setText
            // would bypass. The comma only gets through if the validator reads numbers the Spanish
            // way. The selection made before is replaced by the first key.
            QTest::keyClicks(size, "10,5");
            qobject_cast<QDialog*>(modal)->accept();
        });
        QVERIFY(host.fontDialog(request));
        QCOMPARE(shown, QStringLiteral("11,5"));
        QCOMPARE(request.size, 10.5);
        QVERIFY(!request.color.isValid());
    }

    // A cancelled dialog returns false and must leave the request as it was, here with its size of
    // 12.
    void fontDialogCancel()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.size = 12;
        rejectWhenModal();
        QVERIFY(!host.fontDialog(request));
        QCOMPARE(request.size, 12);
    }

    void printerDialogCancel()
    {
        DesktopBoxHost host;
        PrinterDialogRequest request;
        rejectWhenModal();
        QVERIFY(!host.printerDialog(request));
    }

    // The filter string holds pairs of description and patterns split by bars, and filterIndex
    // counts the pairs from 1. Index 2 is therefore "Imágenes", and it must still be 2 when the
    // dialog is accepted with a file of that type.
    void openDialogShowsTheVbFilters()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("nota.txt")));
        touch(dir.filePath(QStringLiteral("perro.jpg")));
        DesktopBoxHost host;
        FileDialogRequest request;
        request.title = QStringLiteral("Insertar imagen");
        request.filter = QStringLiteral("Texto (*.txt)|*.txt|Imágenes|*.jpg;*.bmp");
        request.filterIndex = 2;
        request.initialDir = dir.path();
        QString title;
        QString folder;
        QStringList filters;
        QStringList buttons;
        QStringList shownTypes;
        whenModalIs<QFileDialog>([&](QFileDialog* dialog) {
            if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    shownTypes << types->itemText(i);
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            buttons = dialogButtons(dialog);
            typeFileName(dialog, QStringLiteral("perro.jpg"));
            // QFileDialog declares accept() protected while QDialog has it public, so the call
            // goes through the base class. It is virtual, so the file dialog's own version still
            // runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(host.fileDialog(request));
        QCOMPARE(title, QStringLiteral("Insertar imagen"));
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        // Each pair becomes one Qt name filter, with the patterns in brackets at the end and
        // semicolons turned into spaces: "*.jpg;*.bmp" gives "(*.jpg *.bmp)". A description that
        // already shows its pattern ends up with it twice.
        QCOMPARE(filters,
                 QStringList({QStringLiteral("Texto (*.txt) (*.txt)"), QStringLiteral("Imágenes (*.jpg *.bmp)")}));
        // The list the user sees leaves the added brackets out again, so the descriptions read
        // just as they were given in the request.
        QCOMPARE(shownTypes, QStringList({QStringLiteral("Texto (*.txt)"), QStringLiteral("Imágenes")}));
        QCOMPARE(buttons, QStringList({QStringLiteral("Abrir"), QStringLiteral("Cancelar")}));
        QCOMPARE(request.fileName, dir.filePath(QStringLiteral("perro.jpg")));
        QCOMPARE(request.filterIndex, 2);
    }

    // "typed" is what goes into the name box and "chosen" the file name that must come back. The
    // default extension is added only to a name without one: "nueva" becomes "nueva.rtf", while
    // "otra.txt" stays.
    void saveDialogAddsTheExtensionAndAsksNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("new name") << QStringLiteral("nueva") << QStringLiteral("nueva.rtf");
        QTest::newRow("existing file, no question") << QStringLiteral("formato") << QStringLiteral("formato.rtf");
        QTest::newRow("own extension kept") << QStringLiteral("otra.txt") << QStringLiteral("otra.txt");
    }
    void saveDialogAddsTheExtensionAndAsksNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        // This file serves twice: it is the existing file that the "formato" row saves over, and
        // it gives the folder the entry that typeFileName waits for.
        touch(dir.filePath(QStringLiteral("formato.rtf")));
        DesktopBoxHost host;
        FileDialogRequest request;
        request.action = FileDialogRequest::Save;
        request.title = QStringLiteral("Guardar plantilla");
        request.filter = QStringLiteral("Texto enriquecido (*.rtf)|*.rtf|Todos los archivos (*.*)|*.*");
        request.defaultExt = QStringLiteral("rtf");
        request.initialDir = dir.path();
        request.fileName = QStringLiteral("formato.rtf");
        QStringList buttons;
        QString proposed;
        whenModalIs<QFileDialog>([&](QFileDialog* dialog) {
            buttons = dialogButtons(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // Read before typeFileName replaces it, so it is still the name the request proposed.
            proposed = name->text();
            typeFileName(dialog, typed);
            static_cast<QDialog*>(dialog)->accept();
            // An overwrite question would still be up here.
            QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == dialog);
        });
        QVERIFY(host.fileDialog(request));
        QCOMPARE(buttons, QStringList({QStringLiteral("Cancelar"), QStringLiteral("Guardar")}));
        QCOMPARE(proposed, QStringLiteral("formato.rtf"));
        QCOMPARE(request.fileName, dir.filePath(chosen));
        // The request never sets a filter index, so accepting with the first filter has to give 1.
        QCOMPARE(request.filterIndex, 1);
    }

    // A cancelled dialog must not write to the request: the name and the index are compared with
    // the values set before the call.
    void fileDialogCancel()
    {
        DesktopBoxHost host;
        FileDialogRequest request;
        request.fileName = QStringLiteral("PERSONAL.DIC");
        request.filterIndex = 2;
        rejectWhenModal();
        QVERIFY(!host.fileDialog(request));
        QCOMPARE(request.fileName, QStringLiteral("PERSONAL.DIC"));
        QCOMPARE(request.filterIndex, 2);
    }

    void inputBox()
    {
        DesktopBoxHost host;
        QStringList buttons;
        QString prompt;
        QString proposed;
        whenModalIs<QInputDialog>([&](QInputDialog* dialog) {
            buttons = dialogButtons(dialog);
            prompt = dialog->labelText();
            proposed = dialog->textValue();
            dialog->setTextValue(QStringLiteral("Peña"));
            dialog->accept();
        });
        // An accepted box returns an optional holding the text as edited in the step, not the
        // proposed "Ana".
        QCOMPARE(
            host.inputBox({QStringLiteral("Nombre del usuario:"), QStringLiteral("Usuarios"), QStringLiteral("Ana")}),
            std::optional<QString>(QStringLiteral("Peña")));
        QCOMPARE(buttons, QStringList({QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
        QCOMPARE(prompt, QStringLiteral("Nombre del usuario:"));
        QCOMPARE(proposed, QStringLiteral("Ana"));

        // The second box is armed only once the first has closed, so its step cannot land on the
        // wrong window. Cancel must give an empty optional, which a caller can tell from an empty
        // text that was accepted.
        rejectWhenModal();
        QCOMPARE(host.inputBox({QStringLiteral("Nombre:"), QStringLiteral("Mirvo"), QString()}), std::nullopt);
    }

    void fontDialogEffectsAndColour()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.name = QStringLiteral("Liberation Serif");
        request.size = 12;
        request.bold = true;
        request.underline = true;
        request.color = Qt::red;
        QStringList buttons;
        bool underlineShown = false;
        whenModalIs<QFontDialog>([&](QFontDialog* dialog) {
            buttons = dialogButtons(dialog);
            QCheckBox* underline = checkBox(dialog, QStringLiteral("Subrayado"));
            QCheckBox* strike = checkBox(dialog, QStringLiteral("Tachado"));
            QVERIFY(underline && strike);
            underlineShown = underline->isChecked();
            strike->click();
            auto* colour = dialog->findChild<QPushButton*>(QStringLiteral("colorButton"));
            QVERIFY(colour);
            // Armed before the click further down, because the click opens the colour dialog and
            // does not come back until it is closed. The picker must start from the request's red.
            whenModalIs<QColorDialog>([dialog](QColorDialog* picker) {
                QCOMPARE(picker->currentColor(), QColor(Qt::red));
                picker->setCurrentColor(Qt::blue);
                picker->accept();
                // Accepting the font dialog is queued, so that the picker's step returns first and
                // the click that opened it can finish.
                QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
            });
            colour->click();
        });
        QVERIFY(host.fontDialog(request));
        QCOMPARE(buttons, QStringList({QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
        QVERIFY(underlineShown);
        QCOMPARE(request.size, 12);
        QVERIFY(request.bold);
        // The request set bold and underline, the click on the check box added strikeout, and
        // nobody touched italic; the result must show exactly that mix.
        QVERIFY(!request.italic);
        QVERIFY(request.underline);
        QVERIFY(request.strikeout);
        QCOMPARE(request.color, QColor(Qt::blue));
    }

    void fontDialogWithoutEffects()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.name = QStringLiteral("Liberation Sans");
        request.size = 10;
        request.effects = false;
        request.color = Qt::green;
        bool effectsHidden = false;
        whenModalIs<QFontDialog>([&](QFontDialog* dialog) {
            QCheckBox* strike = checkBox(dialog, QStringLiteral("Tachado"));
            // isVisibleTo asks whether the box is hidden within the dialog, whether or not the
            // dialog itself is on screen. A check box that is not found leaves the flag false,
            // which fails the check after the call.
            effectsHidden = strike && !strike->isVisibleTo(dialog);
            QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("colorButton")));
            // Only the style name says italic here and setItalic is never called, so the host has
            // to recognise the slant from the style name to set request.italic.
            QFont italic(dialog->currentFont().family(), 10);
            italic.setStyleName(QStringLiteral("Italic")); // as a click on the style list
            dialog->setCurrentFont(italic);
            dialog->accept();
        });
        QVERIFY(host.fontDialog(request));
        QVERIFY(effectsHidden);
        QVERIFY(request.italic);
        QVERIFY(!request.underline && !request.strikeout);
        QCOMPARE(request.color, QColor(Qt::green)); // no colour offered, none changed
    }

    // The settings are read from the dialog's printer before it is cancelled, so this checks what
    // the host passed in and not what it hands back.
    void printerDialogStartsFromTheRequest()
    {
        DesktopBoxHost host;
        PrinterDialogRequest request;
        request.copies = 2;
        request.landscape = true;
        int copies = 0;
        bool landscape = false;
        QStringList buttons;
        whenModalIs<QPrintDialog>([&](QPrintDialog* dialog) {
            copies = dialog->printer()->copyCount();
            landscape = dialog->printer()->pageLayout().orientation() == QPageLayout::Landscape;
            buttons = dialogButtons(dialog);
            dialog->reject();
        });
        QVERIFY(!host.printerDialog(request));
        QCOMPARE(copies, 2);
        QVERIFY(landscape);
        QVERIFY(buttons.contains(QStringLiteral("Cancelar")));
        QVERIFY(buttons.contains(QStringLiteral("Imprimir")));
    }

    // The dialog comes up on the request's PDF file and paper; accepted, it hands them back,
    // and a paper the request left open comes back as the printer's.
    void printerDialogFileAndPaper()
    {
        QTemporaryDir dir;
        DesktopBoxHost host;
        PrinterDialogRequest request;
        request.outputFile = dir.filePath("receta.pdf");
        request.paperSize = QPageSize(QPageSize::Letter);
        QString shownFile;
        QPageSize shownPaper;
        whenModalIs<QPrintDialog>([&](QPrintDialog* dialog) {
            shownFile = dialog->printer()->outputFileName();
            shownPaper = dialog->printer()->pageLayout().pageSize();
            dialog->accept();
        });
        QVERIFY(host.printerDialog(request));
        QCOMPARE(shownFile, dir.filePath("receta.pdf"));
        QCOMPARE(shownPaper.id(), QPageSize::Letter);
        QCOMPARE(request.outputFile, dir.filePath("receta.pdf"));
        QCOMPARE(request.paperSize.id(), QPageSize::Letter);

        // This request names neither a file nor a paper, so after accepting, the host must have
        // filled in a valid page size.
        PrinterDialogRequest open;
        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
        QVERIFY(host.printerDialog(open));
        QVERIFY(open.paperSize.isValid());
    }

    // The answers are queued in the order the calls below use them: font, printer, font. Each one
    // returns false, which stands for a Cancel. With the flag true the wrapper must turn it into
    // error 32755; without it the false is simply returned.
    void cancelCanRaise32755()
    {
        mirvotest::boxes().expectFontDialog([](FontDialogRequest&) { return false; });
        mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return false; });
        mirvotest::boxes().expectFontDialog([](FontDialogRequest&) { return false; });
        FontDialogRequest font;
        PrinterDialogRequest printer;
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { ShowFontDialog(font, true); }), 32755);
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { ShowPrinterDialog(printer, true); }), 32755);
        QVERIFY(!ShowFontDialog(font)); // without the flag a Cancel is just false
    }
};

// The class is defined in this source file and uses Q_OBJECT, so the moc output has to be included
// after it.
MIRVO_TEST_CLASS(DesktopBoxesTest)
#include "tst_desktopboxes.moc"
