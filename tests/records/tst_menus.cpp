// The main window's menus: the edit, case and search items on whatever has the focus, their
// shortcuts, the note box's right-button menu, the font dialog with the default note font,
// the note template formato.rtf, Opciones, Ayuda and Acerca de.
#include "records/frmfind.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"
#include "tst_notefixture.h"

#include "core/globals.h"
#include "core/options.h"
#include "core/windowutils.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/desktopopen.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {
const QString kNote = QStringLiteral("Vacuna triple aplicada. Vacuna de refuerzo en un mes.");

QString selectedText(QWidget* control)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) return rich->SelText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->textCursor().selectedText();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->selectedText();
    return QString();
}

QString textOf(QWidget* control)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) return rich->Text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    return QString();
}

// Selects characters [start, start + length) of a text control.
void select(QWidget* control, int start, int length)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) {
        rich->SetSelStart(start);
        rich->SetSelLength(length);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor c = plain->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        plain->setTextCursor(c);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setSelection(start, length);
    }
}

// The colour of each character of a rich-text box's first paragraph, by run.
QList<QColor> runColours(RichTextBox* box)
{
    QList<QColor> colours;
    for (auto it = box->document()->firstBlock().begin(); !it.atEnd(); ++it)
        colours << it.fragment().charFormat().foreground().color();
    return colours;
}
} // namespace

class MenusTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // The notes view on Luna's note, the note box with the focus.
    void startInTheNotes()
    {
        QVERIFY(startProgram({QStringLiteral("Luna")}, {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), kNote,
                                                         QStringLiteral("Sano"), QStringLiteral("Ninguno")}}));
        openNotes();
        QCOMPARE(Inside(w).frontGroup(), 2);
        Inside(w)->txtHistory->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
    }

    QWidget* focusTarget(const QString& name) const
    {
        if (name == QLatin1String("note box")) return Inside(w)->txtHistory;
        if (name == QLatin1String("text box")) return Inside(w)->txtDx;
        if (name == QLatin1String("line box")) return Inside(w)->txtFechaDeLaHistoria;
        return Inside(w)->cmdShowMoreHist;
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        QApplication::clipboard()->clear();
    }
    void cleanup()
    {
        if (FrmFindText* find = FrmFindText::Loaded()) find->close();
        MainWindowFixture::cleanup();
    }

    // The items as the pets view shows them: the note box's items wait for its focus, the
    // others are enabled; the note box's focus brings its items and takes them away again.
    void startStates()
    {
        QVERIFY(startProgram({QStringLiteral("Luna")}));
        const QList<QAction*> noteBoxItems{Inside(w)->mnuEditSearch, Inside(w)->mnuEditNextSearch,
                                           Inside(w)->mnuToolsFonts, Inside(w)->mnuToolsHistFont,
                                           Inside(w)->mnuToolsFormato->menuAction()};
        for (QAction* item : noteBoxItems)
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        for (QAction* item :
             {Inside(w)->mnuFileExit, Inside(w)->mnuEditUndo, Inside(w)->mnuEditCut, Inside(w)->mnuEditCopy,
              Inside(w)->mnuEditPaste, Inside(w)->mnuEditPasteText, Inside(w)->mnuEditDel, Inside(w)->mnuEditSelAll,
              Inside(w)->mnuToolsUpper, Inside(w)->mnuToolsLower, Inside(w)->mnuToolsCapital,
              Inside(w)->mnuToolsOptions, Inside(w)->mnuHelpContent, Inside(w)->mnuHelpAbout, Inside(w)->mnuFileSpell})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        QVERIFY(!Inside(w)->mnuToolsExport->isEnabled());
        QCOMPARE(Inside(w)->mnuEditUndo->text(), QStringLiteral("&Deshacer\tCtrl+Z"));
        QCOMPARE(Inside(w)->mnuEditSelAll->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        openNotes();
        Inside(w)->txtHistory->setFocus();
        for (QAction* item : noteBoxItems)
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        Inside(w)->txtDx->setFocus();
        for (QAction* item : noteBoxItems)
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
    }

    // The items that work on the focused text control, over the note box (rich text), a text
    // box and a button. On a button they do nothing.
    void itemsOverTheFocus_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        const QString sano = QStringLiteral("Sano");
        for (const char* focus : {"note box", "text box"}) {
            const bool note = QLatin1String(focus) == QLatin1String("note box");
            const QString original = note ? kNote : sano;
            QTest::addRow("select all, %s", focus) << "mnuEditSelAll" << focus << original << original;
            QTest::addRow("pop-up select all, %s", focus) << "mnuRtfBoxSelAll" << focus << original << original;
            QTest::addRow("upper case, %s", focus)
                << "mnuToolsUpper" << focus << (note ? QStringLiteral("VACUNA") + kNote.mid(6) : QStringLiteral("SANO"))
                << (note ? QStringLiteral("VACUNA") : QStringLiteral("SANO"));
            QTest::addRow("capitalise, %s", focus)
                << "mnuToolsCapital" << focus << original << (note ? QStringLiteral("Vacuna") : sano);
            // The clipboard holds no text: the selection goes.
            QTest::addRow("paste as text, %s", focus)
                << "mnuEditPasteText" << focus << original.mid(note ? 6 : 4) << QString();
            QTest::addRow("pop-up paste as text, %s", focus)
                << "mnuRtfEditPasteText" << focus << original.mid(note ? 6 : 4) << QString();
        }
        // A one-line box: the note's date, its first two characters selected.
        const QString date = QStringLiteral("01/03/2026");
        QTest::newRow("select all, line box") << "mnuEditSelAll" << "line box" << date << date;
        QTest::newRow("paste as text, line box") << "mnuEditPasteText" << "line box" << date.mid(2) << QString();
        for (const char* item : {"mnuEditSelAll", "mnuToolsUpper", "mnuToolsLower", "mnuToolsCapital",
                                 "mnuEditPasteText", "mnuRtfEditPasteText", "mnuEditSearch", "mnuEditNextSearch"})
            QTest::addRow("%s, button", item) << item << "button" << kNote << QString();
    }
    void itemsOverTheFocus()
    {
        QFETCH(QString, item);
        QFETCH(QString, focus);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        startInTheNotes();
        Prog().SearchText = QStringLiteral("Vacuna");
        QWidget* target = focusTarget(focus);
        target->setFocus();
        // The first word selected (a button has no text: the note box's stays).
        select(focus == QLatin1String("button") ? Inside(w)->txtHistory : target, 0,
               focus == QLatin1String("text box")   ? 4
               : focus == QLatin1String("line box") ? 2
                                                    : 6);
        if (focus == QLatin1String("button")) select(Inside(w)->txtHistory, 0, 0);
        w->findChild<QAction*>(item)->trigger();
        QWidget* shown = focus == QLatin1String("button") ? Inside(w)->txtHistory : target;
        QCOMPARE(textOf(shown), text);
        QCOMPARE(selectedText(shown), selected);
        QVERIFY(!FrmFindText::Loaded());
    }

    // Undo with no text control focused beeps; in a box it undoes the box's last change.
    void undoBeepsWithoutATextControl()
    {
        startInTheNotes();
        mirvotest::boxes().allowBeeps();
        Inside(w)->cmdShowMoreHist->setFocus();
        Inside(w)->mnuEditUndo->trigger();
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        QCOMPARE(mirvotest::boxes().shown().first().kind, RecordedBox::Beep);
        Inside(w)->txtDx->setFocus();
        select(Inside(w)->txtDx, 4, 0);
        QTest::keyClicks(Inside(w)->txtDx, "X");
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("SanoX"));
        Inside(w)->mnuEditUndo->trigger();
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("Sano"));
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        mirvotest::boxes().allowBeeps(false);
    }

    // Cut, copy, paste and delete from the Edit menu and from the pop-up.
    void clipboardItems()
    {
        startInTheNotes();
        select(Inside(w)->txtHistory, 0, 7);
        Inside(w)->mnuRtfBoxCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Vacuna "));
        Inside(w)->mnuEditCut->trigger();
        QCOMPARE(Inside(w)->txtHistory->Text(), kNote.mid(7));
        Inside(w)->txtHistory->SetSelStart(Inside(w)->txtHistory->TextLength());
        Inside(w)->mnuRtfBoxPaste->trigger();
        QCOMPARE(Inside(w)->txtHistory->Text(), kNote.mid(7) + QStringLiteral("Vacuna "));
        Inside(w)->txtHistory->SetSelStart(0);
        Inside(w)->mnuEditDel->trigger();
        QCOMPARE(Inside(w)->txtHistory->Text(), kNote.mid(8) + QStringLiteral("Vacuna "));
    }

    // Search opens the find-text dialog on the selection; next search before any search does
    // too, and after one finds the next occurrence.
    void searchAndNextSearch()
    {
        startInTheNotes();
        select(Inside(w)->txtHistory, 7, 6); // "triple"
        Inside(w)->mnuEditNextSearch->trigger();
        FrmFindText* find = FrmFindText::Loaded();
        QVERIFY(find);
        QCOMPARE(find->cboFind->currentText(), QStringLiteral("triple"));
        find->close();
        Prog().SearchText = QStringLiteral("Vacuna");
        Inside(w)->txtHistory->SetSelStart(0);
        Inside(w)->txtHistory->SetSelLength(0);
        Inside(w)->mnuEditNextSearch->trigger();
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 0);
        QCOMPARE(Inside(w)->txtHistory->SelText(), QStringLiteral("Vacuna"));
        Inside(w)->mnuEditNextSearch->trigger();
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 24);
    }

    // The Part's shortcuts act from inside the note box (Ctrl+E selects all rather than going
    // to the end of the line); a disabled item's shortcut does nothing; F8 twice brings the
    // search icons back.
    void shortcutsFromTheNoteBox()
    {
        startInTheNotes();
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(Inside(w)->txtHistory->SelText(), kNote);
        Inside(w)->txtHistory->SetSelStart(0);
        Prog().SearchText = QStringLiteral("refuerzo");
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_F3);
        QCOMPARE(Inside(w)->txtHistory->SelText(), QStringLiteral("refuerzo"));
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_F4);
        QCOMPARE(Inside(w)->txtHistory->SelText(), QStringLiteral("REFUERZO"));
        // Desktops whose key scheme binds Ctrl+E in text boxes (end of line under X11) ask the box
        // first: it must leave an enabled item's key to the item.
        QKeyEvent selectAll(QEvent::ShortcutOverride, Qt::Key_E, Qt::ControlModifier);
        selectAll.setAccepted(false);
        QApplication::sendEvent(Inside(w)->txtHistory, &selectAll);
        QVERIFY(!selectAll.isAccepted());
        // Ctrl+B (search) and F11 (template) belong to the note box: from the diagnosis they
        // are disabled and do nothing (a dialog would fail the test).
        Inside(w)->txtDx->setFocus();
        QVERIFY(!Inside(w)->mnuEditSearch->isEnabled());
        QVERIFY(!Inside(w)->mnuToolsFormato->isEnabled());
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_F11);
        QVERIFY(!FrmFindText::Loaded());
        // F8 twice: off and on again.
        QVERIFY(Inside(w)->imgSearchHist->isVisible());
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_F8);
        QVERIFY(Inside(w)->imgSearchHist->isHidden());
        QCOMPARE(Inside(w)->mnuToolsActivSearch->text(), QStringLiteral("&Activar búsquedas en consultas"));
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_F8);
        QVERIFY(Inside(w)->imgSearchHist->isVisible());
        QCOMPARE(Inside(w)->mnuToolsActivSearch->text(), QStringLiteral("&Desactivar búsquedas en consultas"));
    }

    // The right button on the note box opens the pop-up at the pointer, the box takes the
    // focus, and the pop-up's items act on it.
    void rightButtonOnTheNoteBox()
    {
        startInTheNotes();
        Inside(w)->txtDx->setFocus();
        QWidget* viewport = Inside(w)->txtHistory->viewport();
        const QPoint at(40, 20);
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QVERIFY(Inside(w)->mnuRtfBox->isVisible());
        QCOMPARE(Inside(w)->mnuRtfBox->pos(), viewport->mapToGlobal(at));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        Inside(w)->mnuRtfBoxSelAll->trigger();
        Inside(w)->mnuRtfBox->close();
        QCOMPARE(Inside(w)->txtHistory->SelText(), kNote);
        // Qt's own menu of the box never shows.
        QCOMPARE(Inside(w)->txtHistory->contextMenuPolicy(), Qt::NoContextMenu);
    }

    // Cancel in the font dialog changes neither the box nor the default font.
    void fontDialogCancelChangesNothing()
    {
        startInTheNotes();
        select(Inside(w)->txtHistory, 0, 6);
        const QString before = Inside(w)->txtHistory->TextRTF();
        const QString fontName = Prog().HistoriaFName;
        for (QAction* item : {Inside(w)->mnuToolsFonts, Inside(w)->mnuToolsHistFont}) {
            mirvotest::boxes().expectFontDialog([](FontDialogRequest& r) {
                r.bold = true;
                r.size = 20;
                return false;
            });
            item->trigger();
        }
        QCOMPARE(Inside(w)->txtHistory->TextRTF(), before);
        QCOMPARE(Prog().HistoriaFName, fontName);
        QCOMPARE(Prog().HistoriaFSize, 12);
    }

    // The default note font takes the dialog's size to the nearest whole point, a half to the
    // even one; it is stored at exit and applied at the next start.
    void defaultNoteFont_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("10.5") << 10.5 << 10;
        QTest::newRow("11.5") << 11.5 << 12;
        QTest::newRow("9") << 9.0 << 9;
    }
    void defaultNoteFont()
    {
        QFETCH(double, typed);
        QFETCH(int, stored);
        startInTheNotes();
        const QString family = QFontInfo(QApplication::font()).family();
        mirvotest::boxes().expectFontDialog([&](FontDialogRequest& r) {
            [&] {
                QCOMPARE(r.minSize, 8);
                QCOMPARE(r.maxSize, 24);
                QVERIFY(r.effects);
            }();
            r.name = family;
            r.size = typed;
            r.bold = true;
            r.italic = false;
            r.color = QColor(0, 0, 255);
            return true;
        });
        Inside(w)->mnuToolsHistFont->trigger();
        QCOMPARE(Inside(w)->txtHistory->font().pointSizeF(), typed);
        QCOMPARE(Inside(w)->txtHistory->SelText(), kNote); // the whole note, selected
        QCOMPARE(Prog().HistoriaFSize, stored);
        QVERIFY(Prog().HistoriaFBold);
        QCOMPARE(Prog().HistoriaFColor.toInt(), 255 * 65536);
        // The note itself is not kept in the new font.
        mirvotest::boxes()
            .expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes)
            .expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados a la historia*"), vb::No)
            .expectMessage(notefixture::kClosing);
        w->Toolbar_ButtonClick(QStringLiteral("Exit"));
        FormTerminate();
        // Stored, or left to its built-in 12 points when that is the size chosen.
        QCOMPARE(GetSetting(QStringLiteral("HistFont"), QStringLiteral("HistoriaFSize"), QStringLiteral("12")),
                 QString::number(stored));

        DestroyMainWindow();
        ResetProgramState();
        QVERIFY(startProgram());
        QCOMPARE(Inside(w)->txtHistory->font().pointSize(), stored);
        QVERIFY(Inside(w)->txtHistory->font().bold());
        QCOMPARE(QFontInfo(Inside(w)->txtHistory->font()).family(), family);
    }

    // A selection of two colours opens the dialog without a colour; bold chosen without a
    // colour keeps each run's own. Underline comes back as the dialog last left it.
    void mixedColoursKeepTheirColour()
    {
        startInTheNotes();
        Inside(w)->txtHistory->SetTextRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                                                         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
                                                         "\\f0\\fs24\\cf1 rojo \\cf2 verde\\par}"));
        Inside(w)->txtHistory->setFocus();
        select(Inside(w)->txtHistory, 0, 10);
        QColor preset = Qt::black;
        mirvotest::boxes().expectFontDialog([&](FontDialogRequest& r) {
            preset = r.color;
            r.bold = true;
            r.underline = true;
            return true;
        });
        Inside(w)->mnuRtfBoxFonts->trigger();
        QVERIFY(!preset.isValid());
        QCOMPARE(runColours(Inside(w)->txtHistory), (QList<QColor>{QColor(255, 0, 0), QColor(0, 128, 0)}));
        QCOMPARE(Inside(w)->txtHistory->SelBold(), std::optional<bool>(true));
        QCOMPARE(Inside(w)->txtHistory->SelUnderline(), std::optional<bool>(true));
        // One colour presets it; the dialog shows the underline it last left.
        select(Inside(w)->txtHistory, 0, 4);
        bool underline = false;
        mirvotest::boxes().expectFontDialog([&](FontDialogRequest& r) {
            preset = r.color;
            underline = r.underline;
            return false;
        });
        Inside(w)->mnuToolsFonts->trigger();
        QCOMPARE(preset, QColor(255, 0, 0));
        QVERIFY(underline);
    }

    // The template: saved and opened again with its formatting, through the program folder;
    // nothing follows it, whatever the shared text buffer holds.
    void templateSaveThenOpen()
    {
        startInTheNotes();
        select(Inside(w)->txtHistory, 0, 6);
        Inside(w)->txtHistory->SetSelBold(true);
        const QString path = AppFolder() + QStringLiteral("formato.rtf");
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            [&] {
                QCOMPARE(r.action, FileDialogRequest::Save);
                QCOMPARE(r.title, QStringLiteral(" Guardando formato para historia clínica..."));
                QCOMPARE(r.fileName, QStringLiteral("formato.rtf"));
                QCOMPARE(r.filterIndex, 3);
                QCOMPARE(r.defaultExt, QStringLiteral("rtf"));
                QCOMPARE(QDir(r.initialDir), QDir(AppFolder()));
            }();
            r.fileName = path;
            return true;
        });
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_F12);
        QVERIFY(QFile::exists(path));

        Inside(w)->txtHistory->SetText(QStringLiteral("otra cosa"));
        Prog().WorkText = QStringLiteral("Texto de otros datos");
        mirvotest::boxes().expectFileDialog([&](FileDialogRequest& r) {
            [&] {
                QCOMPARE(r.action, FileDialogRequest::Open);
                QCOMPARE(r.title, QStringLiteral(" Abriendo formato para historia clínica..."));
                QCOMPARE(r.filter, QStringLiteral("Todos los archivos (*.*)|*.*|Archivos de texto (*.txt)|*.txt|"
                                                  "Formato de historia (*.rtf)|*.rtf|"));
            }();
            r.fileName = path;
            return true;
        });
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_F11);
        QCOMPARE(Inside(w)->txtHistory->Text(), kNote);
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 0);
        select(Inside(w)->txtHistory, 0, 6);
        QCOMPARE(Inside(w)->txtHistory->SelBold(), std::optional<bool>(true));
        select(Inside(w)->txtHistory, 7, 6);
        QCOMPARE(Inside(w)->txtHistory->SelBold(), std::optional<bool>(false));

        // A cancelled dialog changes nothing.
        mirvotest::boxes().expectFileDialog([](FileDialogRequest&) { return false; });
        Inside(w)->txtHistory->SetText(QStringLiteral("sin cambio"));
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_F11);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("sin cambio"));
    }

    // The note box's caption: with formato.rtf its hint offers it and a click applies it;
    // without, the hint names the box and a click does nothing.
    void captionAppliesTheTemplate()
    {
        startInTheNotes();
        QCOMPARE(Inside(w)->lblHistorial->text(), QStringLiteral(" Historia Clínica: "));
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->lblHistorial),
                 QStringLiteral("Historias clínicas o notas de consulta"));
        QTest::mouseClick(Inside(w)->lblHistorial, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtHistory->Text(), kNote);

        QFile file(AppFolder() + QStringLiteral("formato.rtf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Motivo:\\par Exploraci\\'f3n:\\par}");
        file.close();
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->lblHistorial),
                 QStringLiteral("Clic aquí para aplicar el formato a la historia clínica o nota de consulta."));
        Prog().WorkText = QStringLiteral("Texto de otros datos");
        Inside(w)->txtDx->setFocus();
        QTest::mouseClick(Inside(w)->lblHistorial, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Motivo:\r\nExploración:"));
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
    }

    // The template is found whatever the letter case of its name.
    void templateNameInAnyLetterCase()
    {
        startInTheNotes();
        QFile file(AppFolder() + QStringLiteral("FORMATO.RTF"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi Motivo:\\par}");
        file.close();
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->lblHistorial),
                 QStringLiteral("Clic aquí para aplicar el formato a la historia clínica o nota de consulta."));
        QTest::mouseClick(Inside(w)->lblHistorial, Qt::LeftButton);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Motivo:"));
    }

    // Opciones stops both timers while its window is open and starts them afterwards, the
    // one-second one even in the notes view.
    void optionsStopsAndRestartsTheTimers()
    {
        startInTheNotes();
        QVERIFY(!Inside(w)->TimerConsulta->isActive());
        bool stopped = false;
        mirvotest::windows().expect(QStringLiteral("frmOptions"), [&](QDialog* dialog) {
            stopped = !Inside(w)->TimerConsulta->isActive() && !Inside(w)->tmrIDLE->isActive();
            dialog->findChild<QPushButton*>(QStringLiteral("SScmdCancel"))->click();
        });
        Inside(w)->mnuToolsOptions->trigger();
        QVERIFY(stopped);
        QVERIFY(Inside(w)->TimerConsulta->isActive());
        QVERIFY(Inside(w)->tmrIDLE->isActive());
    }

    // Ayuda opens the help file (a missing one is reported), Acerca de the About window.
    void helpAndAbout()
    {
        startInTheNotes();
        QCOMPARE(Inside(w)->mnuHelpAbout->text(), QStringLiteral("Acerca de Mirvo"));
        mirvotest::windows().expect(QStringLiteral("frmAbout"), [](QDialog* dialog) { dialog->accept(); });
        Inside(w)->mnuHelpAbout->trigger();
        QVERIFY(!QApplication::overrideCursor());

        QUrl opened;
        SetDesktopOpener([&](const QUrl& url) {
            opened = url;
            return true;
        });
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 53 en frmHistoria/mnuHelpContent_Click.*"));
        Inside(w)->mnuHelpContent->trigger();
        QVERIFY(opened.isEmpty());
        QFile help(AppFolder() + QStringLiteral("Mirvo.chm"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        Inside(w)->mnuHelpContent->trigger();
        QCOMPARE(opened.fileName(), QStringLiteral("Mirvo.chm"));
    }
};

MIRVO_TEST_CLASS(MenusTest)
#include "tst_menus.moc"
