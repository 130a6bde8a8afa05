// The two prescription option windows: what they show with nothing stored, their number boxes
// and spinners, "&Aplicar" and "&Cancelar", the store that a spinner refuses, the font chooser,
// the hints and the sample prints read back from PDF.
#include "pharmacy/frmoptions02.h"
#include "pharmacy/frmoptions03.h"

#include "core/globals.h"
#include "core/options.h"
#include "pharmacy/drugfixture.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "support/drugwindowaccess.h"
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "support/outputtext.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {
// Line break of the previews' text. It counts as two characters there, which matters wherever a
// position in the text is worked out by hand.
const QString kCrLf = QStringLiteral("\r\n");
const QString kPet = QStringLiteral("Firulais");
// Has to agree with the clock that init() sets, 12 December 2026, in the form the header prints
// it. Its 11 characters also enter the dot count of the header sample.
const QString kDate = QStringLiteral("12/dic/2026");
// bodyPreview() repeats these two lines as literals and the paper tests look up "Amoxicilina" and
// "Una" in the PDF, so a change here has to be carried there too.
const QString kDraft = QStringLiteral("Amoxicilina 500 mg\r\nUna cada 12 horas");
const QString kAppointment = QStringLiteral("20/12/2026 10:00 hr");
// This name and the next serve twice: the scripted windows wait for a form by it, and open()
// compares with kHeader to choose the key to press and the tests to choose their expectations.
const QString kHeader = QStringLiteral("frmOptions02");
const QString kBody = QStringLiteral("frmOptions03");

// The header sample with nothing stored: 4 empty lines, margin 35 and a line of 65, in dots.
QString defaultHeaderSample()
{
    // The line of 65 is the length 100 less the margin 35. The name takes 8 characters and the
    // date 11, so 65 - 8 - 11 = 46 dots go between them. Of the three breaks after the date, one
    // ends the header line and two make the empty lines after it.
    return kCrLf.repeated(4) + QString(35, '.') + kPet + QString(46, '.') + kDate + kCrLf.repeated(2) + kCrLf +
           QStringLiteral("Aquí van los medicamentos...");
}

// The expected body text for kDraft, built apart from the program's layout. linesAfter counts only
// when there is an appointment: without one the text ends at the break after the second line, with
// no empty lines behind it.
QString bodyPreview(int margin, int linesAfter, bool appointment)
{
    const QString indent(margin, ' ');
    QString text =
        indent + QStringLiteral("Amoxicilina 500 mg") + kCrLf + indent + QStringLiteral("Una cada 12 horas") + kCrLf;
    // The second line has already ended with its own break, so linesAfter breaks here give exactly
    // that many empty lines. The appointment line itself ends without a break.
    if (appointment) text += kCrLf.repeated(linesAfter) + indent + QStringLiteral("Próxima cita: ") + kAppointment;
    return text;
}

// Tests compare the result with an empty QString to say that a key was not stored, so a key kept
// with an empty text would look the same here.
QString stored(const QString& section, const QString& key) { return GetSetting(section, key); }

// With no position given, QTest clicks the centre of the widget, which suits push buttons.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
// A check box takes clicks on its box and caption only.
void click(QCheckBox* check) { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2)); }

// Selecting the old text first makes the first key replace it. The keys arrive one at a time, so
// the window sees the values in between: typing "35" over "16" passes through "3". An empty text
// would send no key and leave the old value in place.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// A click on the upper or the lower arrow of a spinner.
void clickArrow(Spinner* spinner, bool up)
{
    // Two pixels inside the top or the bottom edge, so that the click falls well within one arrow
    // whatever the height of the spinner.
    const int y = up ? 2 : spinner->height() - 3;
    QTest::mouseClick(spinner, Qt::LeftButton, {}, QPoint(spinner->width() / 2, y));
}

// Gives null for a name the window does not have, and callers use the result unchecked, so the
// names in the data rows must match the object names of the form.
QLineEdit* box(QWidget* window, const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); }

// Character format of the character at a position of Text(). Positions differ between the two
// sides: the text has two characters for a line break, the document one, hence the conversion
// through positions().
QTextCharFormat formatAt(RichTextBox* preview, int textPosition)
{
    QTextCursor cursor(preview->document());
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // character asked about.
    cursor.setPosition(preview->positions().toDoc(textPosition) + 1);
    return cursor.charFormat();
}

// The PDF checks work on the text that the command-line tools print, so pdftotext and pdffonts
// must be installed where the tests run.
QString run(const QString& program, const QStringList& arguments) { return mirvotest::runTool(program, arguments); }
using mirvotest::PdfWord;
using mirvotest::pdfWords;

// Gives the first match in the order of the list, so a text that occurs twice on the page is not
// told apart.
PdfWord findWord(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& word : words)
        if (word.text == text) return word;
    // A word that is not found comes back as a word whose text names the one looked for, so a
    // comparison of the text shows in its failure what was absent.
    return {QStringLiteral("<missing %1>").arg(text)};
}
} // namespace

// Drives both windows through the drug window, as a user would. A test first prepares Prog(), the
// settings store and the scripted answers, then opens a window with open() or its two typed forms;
// the step works on the live window, and what was stored or printed is checked after it has
// closed. QTest runs init() and cleanup() around each data row, so rows do not share a printed
// sample. Scripted windows and boxes have to be announced before the action that brings them up.
class RecipeOptionsTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT
    QTemporaryDir m_tmp;

    // One path for every sample of the class. As init() deletes the file, its existence in a test
    // means that this test printed.
    QString pdf() const { return m_tmp.filePath(QStringLiteral("sample.pdf")); }

    // Opens a window from its key of the prescription panel; the step drives it, and
    // "&Cancelar" closes it when the step left it open. Then the drug window, focus back in the
    // prescription, goes to the step after.
    void open(const QString& form, const std::function<void(RecipeOptionsWindow*)>& step,
              const std::function<void(FrmFarmacos*)>& after = {})
    {
        // The nesting follows the windows: the outer function runs with the drug window up, the
        // inner one with the option window up. The click that opens the option window comes back
        // once that window has closed, so whatever follows it sees the final state of the groups
        // and the store.
        drugfixture::openDrugWindow(
            [&](FrmFarmacos* f) {
                mirvotest::windows().expect(form, [&](QDialog* d) {
                    // An unchecked cast, which holds because the form is either of the two option
                    // windows. Passing the name of another window would break it.
                    auto* w = static_cast<RecipeOptionsWindow*>(d);
                    // Focus checks and the focus colour of the boxes need an active window;
                    // without this focusWidget() might not give a control of the option window.
                    QApplication::setActiveWindow(w);
                    step(w);
                    // A failed QCOMPARE in the step returns from the step's own function only, so
                    // control still gets here and the window is closed instead of being left
                    // waiting. Steps that close the window themselves skip this.
                    if (w->isVisible()) click(w->cmdCancel);
                });
                // Any form other than kHeader opens through the "Receta" key.
                click(form == kHeader ? Inside(f)->cmdHeaderOptions : Inside(f)->cmdRecipe);
                QApplication::setActiveWindow(f);
                QCOMPARE(QApplication::focusWidget(), Inside(f)->txtRecipe);
                // The default argument is an empty function, and calling one would throw, hence
                // the test.
                if (after) after(f);
            },
            10);
    }
    // Gives the step the concrete type, whose spinner and box pairs the common base does not offer
    // here. The cast is sound because kHeader opens this form and no other.
    void openHeader(const std::function<void(FrmOptions02*)>& step)
    {
        open(kHeader, [&](RecipeOptionsWindow* w) { step(static_cast<FrmOptions02*>(w)); });
    }
    void openBody(const std::function<void(FrmOptions03*)>& step)
    {
        open(kBody, [&](RecipeOptionsWindow* w) { step(static_cast<FrmOptions03*>(w)); });
    }

private slots:
    void init()
    {
        // The base fixture goes first, so that the clock, the catalogue and the prescription set
        // below are laid over its state and not wiped by it.
        DrugWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(9, 30))); // the header's date: kDate
        drugfixture::makeDrugCatalogue({});
        // The note hands over the prescription, which the panel previews as it stands.
        Prog().CurrentPetName = kPet;
        // The draft and the appointment are in place before any window opens. Tests that need
        // other values change them before calling open().
        Prog().RecipeTreatmentText = kDraft;
        Prog().RecipeNextAppointment = kAppointment;
        // The old sample is deleted before the route points at its path, so that a test which must
        // not print can simply check that there is no file.
        QFile::remove(pdf());
        SetPrinterRouteForTests(PrinterRoute::Pdf, pdf());
    }
    // Takes the PDF route away before the base cleans up, the reverse of the order in init(), so
    // that nothing printed later lands in this test's file.
    void cleanup()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        DrugWindowFixture::cleanup();
    }

    // With nothing stored each window shows the built-in settings and previews them in its font.
    void openingWithNothingStored_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("appointment");
        // Entries are split at "=", the object name on the left and the expected text on the
        // right.
        QTest::addColumn<QStringList>("boxes"); // name=text
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("boldFrom"); // where the bold appointment line starts, or -1
        QTest::newRow("header") << kHeader << kAppointment
                                << QStringList{"txtHeaderLines=4", "txtHeaderLinesAfter=2", "txtMarginLeft=35",
                                               "txtLenOfLine=100"}
                                << defaultHeaderSample() << "Times New Roman" << true << -1;
        const QString body = bodyPreview(16, 2, true);
        // The position is taken from the expected text itself. By hand: 16 + 18 + 2 for the first
        // line, 16 + 17 + 2 for the second, 4 for the two empty lines and 16 of indent give 91.
        QTest::newRow("body with an appointment due")
            << kBody << kAppointment << QStringList{"txtMarginLeft=16", "txtLenOfLine=88", "txtLinesAfter=2"} << body
            << "Courier New" << false << int(body.indexOf(QStringLiteral("Próxima")));
        // With no appointment the empty lines go as well, so the 2 in txtLinesAfter leaves no
        // trace in this preview.
        QTest::newRow("body without one")
            << kBody << QString() << QStringList{"txtMarginLeft=16", "txtLenOfLine=88", "txtLinesAfter=2"}
            << bodyPreview(16, 2, false) << "Courier New" << false << -1;
    }
    void openingWithNothingStored()
    {
        QFETCH(QString, form);
        QFETCH(QString, appointment);
        QFETCH(QStringList, boxes);
        QFETCH(QString, preview);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(int, boldFrom);
        // init() has set an appointment already; the row's value replaces it before the window
        // opens and builds its first preview.
        Prog().RecipeNextAppointment = appointment;
        open(form, [&](RecipeOptionsWindow* w) {
            QCOMPARE(w->windowTitle(), form == kHeader ? QStringLiteral("Opciones para encabezado de receta")
                                                       : QStringLiteral("Opciones de la receta"));
            for (const QString& entry : boxes) {
                const QStringList pair = entry.split('=');
                QCOMPARE(box(w, qPrintable(pair[0]))->text(), pair[1]);
            }
            for (QCheckBox* check : w->findChildren<QCheckBox*>())
                QVERIFY2(check->isChecked(), qPrintable(check->objectName()));
            // From here on this local hides the function box() of the same name, so the number
            // boxes have to be checked before it.
            RichTextBox* box = w->previewBox();
            QCOMPARE(box->Text(), preview);
            const QFont font = formatAt(box, 0).font();
            QCOMPARE(font.family(), family);
            QCOMPARE(font.pointSize(), 10);
            QCOMPARE(font.bold(), bold);
            QCOMPARE(font.italic(), false);
            // Three points pin the bold stretch: the last space of the indent is plain, the first
            // letter of the label is bold, and so is the last character of the text. For an
            // appointment at 91 the plain one is 90.
            if (boldFrom >= 0) {
                QVERIFY(!formatAt(box, boldFrom - 1).font().bold());
                QVERIFY(formatAt(box, boldFrom).font().bold());
                QVERIFY(formatAt(box, box->TextLength() - 1).font().bold());
            }
            // Nothing is stored by opening and leaving.
        });
        // Checked once the window has gone, so that a write made while closing would be noticed
        // too.
        QVERIFY(GetAllSettings(QStringLiteral("RecipeHeader")).isEmpty());
        QVERIFY(GetAllSettings(QStringLiteral("RecipeText")).isEmpty());
    }

    // A box's value is its leading number; typing leaves the spinner where it was; the spinner
    // stops at the ends of its range; the box is light yellow while it has the focus.
    void numberBoxesAndSpinners()
    {
        openHeader([&](FrmOptions02* w) {
            // The margin box keeps two characters, so the third key is lost. "ab" has no leading
            // number and counts as 0, which is why the name follows the four empty lines with no
            // dots before it.
            typeInto(w->marginLeft.box, QStringLiteral("abc"));
            QCOMPARE(w->marginLeft.box->text(), QStringLiteral("ab"));
            QVERIFY(w->txtRecipeName->Text().startsWith(kCrLf.repeated(4) + kPet + QStringLiteral(".")));
            // The header preview leaves the caret at the start after a refresh, while the body
            // preview leaves it at the end.
            QCOMPARE(w->txtRecipeName->SelStart(), 0);
            QCOMPARE(w->marginLeft.box->palette().color(QPalette::Base), QColor(255, 255, 192));
            w->headerLines.box->setFocus();
            QVERIFY(w->marginLeft.box->palette().color(QPalette::Base) != QColor(255, 255, 192));

            // Typing 7 changes the box and the preview while the spinner stays at the loaded 4.
            // The arrow then counts from the spinner's own value, so the box goes to 5 and not to
            // 8.
            typeInto(w->headerLines.box, QStringLiteral("7"));
            QVERIFY(w->txtRecipeName->Text().startsWith(kCrLf.repeated(7) + kPet));
            clickArrow(w->headerLines.spinner, true);
            QCOMPARE(w->headerLines.box->text(), QStringLiteral("5"));
            QVERIFY(w->txtRecipeName->Text().startsWith(kCrLf.repeated(5) + kPet));

            // Setting the spinner to its upper end and clicking up must leave 180. At the lower
            // end, 1 goes down to 0 with the first click and the second changes nothing.
            w->lenOfLine.spinner->SetValue(180);
            clickArrow(w->lenOfLine.spinner, true);
            QCOMPARE(w->lenOfLine.box->text(), QStringLiteral("180"));
            w->marginLeft.spinner->SetValue(1);
            clickArrow(w->marginLeft.spinner, false);
            clickArrow(w->marginLeft.spinner, false);
            QCOMPARE(w->marginLeft.box->text(), QStringLiteral("0"));

            // Applying stores the number that was read and not the text: "x" counts as 0, is
            // within the range of the margin, and "0" is what ends up in the store.
            typeInto(w->marginLeft.box, QStringLiteral("x"));
            click(w->cmdSaveOptions);
        });
        QCOMPARE(stored("RecipeHeader", "RecipeLeftMargin"), QStringLiteral("0"));
        QCOMPARE(stored("RecipeHeader", "RecipeHeaderLines"), QStringLiteral("5"));
        QCOMPARE(stored("RecipeHeader", "RecipeLenOfLine"), QStringLiteral("180"));
    }

    // The body's line length takes 31 to 34 (laid out as 35) and keeps it.
    void shortBodyLinesAreKept()
    {
        // A run of 40 without a space is longer than both lengths tried, so the text has to be
        // broken at the line length, and 31 and 35 would give different previews if each were laid
        // out as typed.
        Prog().RecipeTreatmentText = QString(40, 'x');
        openBody([&](FrmOptions03* w) {
            typeInto(w->lenOfLine.box, QStringLiteral("35"));
            const QString at35 = w->txtRecipe->Text();
            typeInto(w->lenOfLine.box, QStringLiteral("31"));
            QCOMPARE(w->txtRecipe->Text(), at35);
            click(w->cmdSaveOptions);
        });
        // The store keeps the typed 31, not the 35 used for the layout, and the next opening shows
        // it again. 31 is also the lowest length that "&Aplicar" accepts for the body.
        QCOMPARE(stored("RecipeText", "RecipeLenOfLine"), QStringLiteral("31"));
        openBody([&](FrmOptions03* w) { QCOMPARE(w->lenOfLine.box->text(), QStringLiteral("31")); });
    }

    // A negative margin: each refresh reports the layout's error and empties the preview, and
    // there is then nothing to print.
    void aNegativeMarginLeavesNothingToPrint_data()
    {
        QTest::addColumn<QString>("form");
        // The place that the error message names; it differs because each window lays out its
        // preview with its own routine.
        QTest::addColumn<QString>("location");
        QTest::newRow("header") << kHeader << "modMain/PrintPreviewHeader";
        QTest::newRow("body") << kBody << "modMain/PrintPreview";
    }
    void aNegativeMarginLeavesNothingToPrint()
    {
        QFETCH(QString, form);
        QFETCH(QString, location);
        Prog().DirectPrint = true;
        open(form, [&](RecipeOptionsWindow* w) {
            // One message for two keys: after "-" there is no number yet and the margin counts as
            // 0; the 5 makes it -5, and only that refresh fails.
            mirvotest::boxes().expectMessage(QStringLiteral("Error no. 5 en %1.*").arg(location));
            typeInto(box(w, "txtMarginLeft"), QStringLiteral("-5"));
            QCOMPARE(w->previewBox()->Text(), QString());
            mirvotest::boxes().expectMessage(QStringLiteral("No hay nada que imprimir."));
            // With DirectPrint set there is no printer dialog to answer, so the box that comes up
            // here can only be the one about having nothing to print.
            click(w->findChild<QPushButton*>(form == kHeader ? "cmdPrintHeader" : "cmdPrintRecipe"));
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        });
        QVERIFY(!QFile::exists(pdf()));
    }

    // "&Aplicar" refuses a value its spinner could not hold, naming the box, and stores nothing.
    void applyRefusesValuesOutOfRange_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The rows lie outside the limits of their boxes: 181 and 81 are one above, 30 one below.
        // The message must name the box by its caption and give both ends of its range, and the
        // line length has a different lower end in each window, 12 and 31.
        QTest::newRow("60 empty lines") << kHeader << "txtHeaderLines"
                                        << "60"
                                        << "El valor de \"Previas a encabezado\" debe estar entre 0 y 50.";
        QTest::newRow("header line of 181") << kHeader << "txtLenOfLine"
                                            << "181"
                                            << "El valor de \"Tamaño de línea\" debe estar entre 12 y 180.";
        // Three characters fit in the box, yet in exponent notation they make nine thousand
        // million, far beyond 16 bits. It has to end in the same message as 181 and not in an
        // overflow error.
        QTest::newRow("header line of 9e9") << kHeader << "txtLenOfLine"
                                            << "9e9"
                                            << "El valor de \"Tamaño de línea\" debe estar entre 12 y 180.";
        QTest::newRow("body line of 30") << kBody << "txtLenOfLine"
                                         << "30"
                                         << "El valor de \"Tamaño de línea\" debe estar entre 31 y 180.";
        QTest::newRow("body margin of 81") << kBody << "txtMarginLeft"
                                           << "81"
                                           << "El valor de \"Margen izquierdo\" debe estar entre 0 y 80.";
    }
    void applyRefusesValuesOutOfRange()
    {
        QFETCH(QString, form);
        QFETCH(QString, boxName);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        open(form, [&](RecipeOptionsWindow* w) {
            QLineEdit* edit = box(w, qPrintable(boxName));
            // The last key is held back so that the preview can be read just before the value
            // becomes the one under test. For "9e9" the box first holds "9e", and the final 9
            // makes the number too large.
            typeInto(edit, typed.chopped(1));
            const QString before = w->previewBox()->Text();
            QTest::keyClicks(edit, typed.right(1));
            // A number beyond 16 bits leaves the preview as it was.
            if (typed == "9e9") QCOMPARE(w->previewBox()->Text(), before);
            mirvotest::boxes().expectMessage(message);
            click(w->cmdSaveOptions);
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
            QCOMPARE(mirvotest::boxes().shown().last().title, QStringLiteral("Mirvo"));
            // After the refusal the window stays open with the focus in the box at fault, so the
            // user can correct it. Here open() then leaves through "&Cancelar".
            QVERIFY(w->isVisible());
            QCOMPARE(QApplication::focusWidget(), edit);
        });
        // The limits are checked before anything is written: one bad box keeps the good ones and
        // the font out of the store as well.
        for (const char* section : {"RecipeHeader", "RecipeHeaderFont", "RecipeText", "RecipeTextFont"})
            QVERIFY2(GetAllSettings(QString::fromLatin1(section)).isEmpty(), section);
    }

    // A store that a spinner refuses (written outside the window): the load stops there with the
    // limits message and the section's defaults are stored; the window shows what was loaded.
    void aStoreTheSpinnersRefuseFallsBackToTheDefaults_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Lists the boxes whose contents the row can vouch for. The 60 is refused at the first box
        // of the header, so nothing is claimed for the others; the header's line length comes
        // last, by which time all four are filled.
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("storedColor");
        QTest::newRow("60 empty lines before the header") << kHeader << "RecipeHeaderLines"
                                                          << "60" << QStringList{"txtHeaderLines=60"} << "255";
        QTest::newRow("header line of 181")
            << kHeader << "RecipeLenOfLine"
            << "181" << QStringList{"txtHeaderLines=4", "txtHeaderLinesAfter=2", "txtMarginLeft=35", "txtLenOfLine=181"}
            << "255";
        // In the body all three boxes are filled although the line length is refused, which lets
        // the test look at the refreshed preview too.
        QTest::newRow("body line of 30") << kBody << "RecipeLenOfLine"
                                         << "30"
                                         << QStringList{"txtMarginLeft=16", "txtLenOfLine=30", "txtLinesAfter=2"}
                                         << "-2147483640";
    }
    void aStoreTheSpinnersRefuseFallsBackToTheDefaults()
    {
        QFETCH(QString, form);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QStringList, boxes);
        QFETCH(QString, storedColor);
        // The two windows keep the same kind of values under different sections and key names,
        // with "HF" in the header's font keys and "F" in the body's. These names are used both to
        // plant the store and to read it back.
        const bool header = form == kHeader;
        const QString section = header ? QStringLiteral("RecipeHeader") : QStringLiteral("RecipeText");
        const QString fontSection = header ? QStringLiteral("RecipeHeaderFont") : QStringLiteral("RecipeTextFont");
        const QString colorKey = header ? QStringLiteral("RecipeHFColor") : QStringLiteral("RecipeFColor");
        // The bad value must be stored before open(), since the window reads the store while it
        // opens.
        SaveSetting(section, key, value);
        SaveSetting(fontSection, colorKey, QStringLiteral("255"));
        // A size of 14 is valid in itself; it is planted so that the return to 10 shows the font
        // section being reset along with the limits.
        SaveSetting(fontSection, header ? QStringLiteral("RecipeHFSize") : QStringLiteral("RecipeFSize"),
                    QStringLiteral("14"));
        // Announced before open() because the message comes up during the load, before the step
        // gets control. That is why the step can look at its style in its first line.
        mirvotest::boxes().expectMessage(header ? QStringLiteral("Existe un error en los límites de impresión \r\ndel "
                                                                 "encabezado de la receta. \r\nSe asignarán los "
                                                                 "valores predeterminados.\r\nDebe volverlos a "
                                                                 "modificar de acuerdo a sus preferencias. ")
                                                : QStringLiteral("Existe un error en los límites de impresión de la "
                                                                 "receta.\r\nSe asignarán los valores "
                                                                 "predeterminados.\r\nDebe volverlos a modificar de "
                                                                 "acuerdo a sus preferencias. "));
        open(form, [&](RecipeOptionsWindow* w) {
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
            for (const QString& entry : boxes) {
                const QStringList pair = entry.split('=');
                QCOMPARE(box(w, qPrintable(pair[0]))->text(), pair[1]);
            }
            // The load stopped before the preview got its font.
            const QFont font = formatAt(w->previewBox(), 0).font();
            // The font is given to the preview after the limits, so a load that stops at the
            // limits leaves the preview in some other family.
            QVERIFY(font.family() != (header ? QStringLiteral("Times New Roman") : QStringLiteral("Courier New")));
            if (!header) {
                // The boxes were all filled: the preview was refreshed from them.
                const QString text = w->previewBox()->Text();
                QVERIFY(text.endsWith(QStringLiteral("Próxima cita: ") + kAppointment));
                QVERIFY(formatAt(w->previewBox(), text.size() - 1).font().bold());
            }
        });
        // Only the planted key is looked at: 4 for the empty lines of the header, otherwise the
        // default line length, 100 for the header and 88 for the body.
        QCOMPARE(stored(section, key), header && key == "RecipeHeaderLines" ? QStringLiteral("4")
                                       : header                             ? QStringLiteral("100")
                                                                            : QStringLiteral("88"));
        QCOMPARE(stored(fontSection, header ? "RecipeHFSize" : "RecipeFSize"), QStringLiteral("10"));
        // The colour was planted as 255. In the body row it gives way to the body's default, while
        // in the header rows 255 is the value expected afterwards.
        QCOMPARE(stored(fontSection, colorKey), storedColor);
        // The next opening meets the defaults.
        open(form, [&](RecipeOptionsWindow* w) {
            QCOMPARE(box(w, "txtLenOfLine")->text(), header ? QStringLiteral("100") : QStringLiteral("88"));
        });
    }

    // "Incluir": unticking takes the appointment line out at once, caret at the end; with no
    // appointment due the switch changes nothing in the preview.
    void theAppointmentSwitch()
    {
        openBody([&](FrmOptions03* w) {
            click(w->checkIncludeDate);
            QCOMPARE(w->txtRecipe->Text(), bodyPreview(16, 2, false));
            QCOMPARE(w->txtRecipe->SelStart(), w->txtRecipe->TextLength());
            // The switch writes to the shared group at once, before "&Aplicar". This is what makes
            // undoing on "&Cancelar" necessary, which cancelDropsWhatApplyStores() checks.
            QCOMPARE(Prog().RecipeOptions.RecipeIncludeDate, 0);
            click(w->checkIncludeDate);
            QCOMPARE(w->txtRecipe->Text(), bodyPreview(16, 2, true));
            QVERIFY(formatAt(w->txtRecipe, w->txtRecipe->TextLength() - 1).font().bold());
            // A refresh after the bold line starts plain again.
            typeInto(w->linesAfter.box, QStringLiteral("3"));
            // The preview ended in bold after the tick, so text set anew could inherit it. The
            // first character is checked for that, as the appointment line is bold in any case.
            QVERIFY(!formatAt(w->txtRecipe, 0).font().bold());
            QCOMPARE(w->txtRecipe->Text(), bodyPreview(16, 3, true));
        });
        Prog().RecipeNextAppointment.clear();
        openBody([&](FrmOptions03* w) {
            // The text is compared after unticking and again after ticking: neither way may a
            // label or empty lines appear when there is no date to show.
            const QString before = w->txtRecipe->Text();
            click(w->checkIncludeDate);
            QCOMPARE(w->txtRecipe->Text(), before);
            click(w->checkIncludeDate);
            QCOMPARE(w->txtRecipe->Text(), before);
        });
    }

    // Switches and fonts changed in a window: "&Cancelar" (or the close box) leaves the groups
    // the drug window reads as they were and stores nothing; "&Aplicar" stores them.
    void cancelDropsWhatApplyStores_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("close");
        // Three ways of closing for each of two windows and two kinds of change, 12 rows in all.
        // "close box" is not an object name and is handled apart; the other two are looked up as
        // buttons.
        for (const char* close : {"cmdCancel", "close box", "cmdSaveOptions"}) {
            QTest::addRow("header date, %s", close) << kHeader << "switch" << close;
            QTest::addRow("header font, %s", close) << kHeader << "font" << close;
            QTest::addRow("body appointment, %s", close) << kBody << "switch" << close;
            QTest::addRow("body font, %s", close) << kBody << "font" << close;
        }
    }
    void cancelDropsWhatApplyStores()
    {
        QFETCH(QString, form);
        QFETCH(QString, change);
        QFETCH(QString, close);
        const bool header = form == kHeader;
        const bool applied = close == "cmdSaveOptions";
        open(
            form,
            [&](RecipeOptionsWindow* w) {
                if (change == "switch") {
                    click(w->findChild<QCheckBox*>(QStringLiteral("checkIncludeDate")));
                    // The same switch is a truth value in the header's group and a number in the
                    // body's, which is also why they are stored differently, as "False" and "0".
                    QVERIFY(header ? !Prog().RecipeHeaderOptions.IncludeDate
                                   : Prog().RecipeOptions.RecipeIncludeDate == 0);
                } else {
                    FontDialogRequest preset;
                    mirvotest::boxes().expectFontDialog([&](FontDialogRequest& request) {
                        // The request is copied before it is altered, so that what the window
                        // proposed can be checked after the dialog has gone. Returning true stands
                        // for accepting it.
                        preset = request;
                        request.size = 14;
                        request.italic = true;
                        return true;
                    });
                    click(w->cmdChangeFont);
                    // Preset from the group, limited to 8 to 24 points.
                    QCOMPARE(preset.name, header ? QStringLiteral("Times New Roman") : QStringLiteral("Courier New"));
                    QCOMPARE(preset.size, 10.0);
                    // The header's font is bold by default and the body's is not, so the flag for
                    // the window is also the expected value.
                    QCOMPARE(preset.bold, header);
                    QCOMPARE(preset.minSize, 8);
                    QCOMPARE(preset.maxSize, 24);
                    // Position 2 lies in the empty lines before the header or in the indent of the
                    // body, so the new font has to reach those as well as the words.
                    const QFont font = formatAt(w->previewBox(), 2).font();
                    QCOMPARE(font.pointSize(), 14);
                    QVERIFY(font.italic());
                    if (!header) // the appointment line is bold again
                        QVERIFY(formatAt(w->previewBox(), w->previewBox()->TextLength() - 1).font().bold());
                }
                if (close == "close box")
                    w->close();
                else
                    click(w->findChild<QPushButton*>(close));
                QVERIFY(!w->isVisible());
            },
            [&](FrmFarmacos* f) {
                // The drug window previews and prints with what was applied only.
                click(Inside(f)->cmdPreview);
                const QString preview = Inside(f)->rtfRecipePreview->Text();
                if (change == "switch") {
                    // Every row unticks the switch, so the date or the appointment is absent
                    // exactly when the change was applied and present when it was dropped.
                    QCOMPARE(preview.contains(header ? kDate : QStringLiteral("Próxima cita")), !applied);
                } else {
                    const QFont font =
                        formatAt(Inside(f)->rtfRecipePreview, int(preview.indexOf(header ? kPet : "Amoxicilina"))).font();
                    QCOMPARE(font.pointSize(), applied ? 14 : 10);
                    QCOMPARE(font.italic(), applied);
                    Prog().DirectPrint = true;
                    click(Inside(f)->cmdPrintRecipe);
                    // The tool lists the fonts in the PDF by name. Nothing is italic by default,
                    // so the word turns up just when the changed font was applied.
                    QCOMPARE(run(QStringLiteral("pdffonts"), {pdf()}).contains(QStringLiteral("Italic")), applied);
                }
            });
        if (change == "switch") {
            // Without "&Aplicar" the key must not exist at all, which reads back as an empty text;
            // finding the old value stored would also be a failure.
            QCOMPARE(stored(header ? "RecipeHeader" : "RecipeText", header ? "IncludeDate" : "RecipeIncludeDate"),
                     applied ? (header ? QStringLiteral("False") : QStringLiteral("0")) : QString());
        } else {
            QCOMPARE(
                stored(header ? "RecipeHeaderFont" : "RecipeTextFont", header ? "RecipeHFItalic" : "RecipeFItalic"),
                applied ? QStringLiteral("True") : QString());
        }
    }

    // "Receta" previews the prescription as it stands in the panel, not as the note gave it.
    void theBodyWindowPreviewsThePrescriptionBeingComposed()
    {
        // Opens the drug window directly and not through open(), because the prescription has to
        // be changed in the panel before the option window comes up.
        drugfixture::openDrugWindow(
            [&](FrmFarmacos* f) {
                Inside(f)->txtRecipe->SetText(QStringLiteral("Gotas óticas"));
                mirvotest::windows().expect(kBody, [&](QDialog* d) {
                    auto* w = static_cast<FrmOptions03*>(d);
                    // The 16 spaces are the default margin of the body, and the break shows that
                    // the line was laid out and not just copied.
                    QVERIFY(w->txtRecipe->Text().startsWith(QString(16, ' ') + QStringLiteral("Gotas óticas\r\n")));
                    click(w->cmdCancel);
                });
                click(Inside(f)->cmdRecipe);
            },
            10);
        // Pressing "Receta" hands the panel's text over in this field, leaving the note's
        // RecipeTreatmentText to its own purpose.
        QCOMPARE(Prog().RecipeDraftText, QStringLiteral("Gotas óticas"));
    }

    // Cancelling the font chooser or the printer set-up shows nothing and changes nothing;
    // with DirectPrint the sample prints at once.
    void cancelledDialogsAndDirectPrint()
    {
        openHeader([&](FrmOptions02* w) {
            mirvotest::boxes().expectFontDialog([](FontDialogRequest& request) {
                // The size is changed and the dialog then cancelled, so a window that copied the
                // request without looking at the answer would show 20.
                request.size = 20;
                return false;
            });
            click(w->cmdChangeFont);
            QCOMPARE(formatAt(w->txtRecipeName, 2).font().pointSize(), 10);
            QCOMPARE(Prog().RecipeHeaderFontOptions.RecipeHFSize, 10);

            mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return false; });
            click(w->cmdPrintHeader);
            // The print key must be usable again after each outcome: a cancelled set-up here, a
            // finished print below and a failure in aPrinterFailureIsReported().
            QVERIFY(w->cmdPrintHeader->isEnabled());
            QVERIFY(!QFile::exists(pdf()));

            Prog().DirectPrint = true;
            click(w->cmdPrintHeader);
            QVERIFY(w->cmdPrintHeader->isEnabled());
            QVERIFY(QFile::exists(pdf()));
        });
        // The font chooser and the printer set-up make two; a third would mean that DirectPrint
        // had still asked.
        QCOMPARE(mirvotest::boxes().shown().size(), 2);
    }

    void aPrinterFailureIsReported()
    {
        // Replaces the PDF route that init() has just set. DirectPrint then skips the set-up
        // dialog, so the missing printer is met in the printing itself and reported there.
        SetPrinterRouteForTests(PrinterRoute::Absent);
        Prog().DirectPrint = true;
        openBody([&](FrmOptions03* w) {
            mirvotest::boxes().expectMessage(
                QStringLiteral("Error al imprimir. Revise su impresora.\r\nNo hay ninguna impresora instalada."));
            click(w->cmdPrintRecipe);
            QVERIFY(w->cmdPrintRecipe->isEnabled());
        });
    }

    // The header sample: the dotted header in the header font, then the placeholder line.
    void theHeaderSampleOnPaper()
    {
        mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return true; });
        openHeader([&](FrmOptions02* w) { click(w->cmdPrintHeader); });
        // "-layout" keeps the text placed as on the page, so the header can be looked for as one
        // line; the final "-" sends the result to the standard output.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        const QString header = QString(35, '.') + kPet + QString(46, '.') + kDate;
        QVERIFY2(text.contains(header), qPrintable(text));
        // This also fails when the placeholder is absent, since indexOf() then gives -1.
        QVERIFY(text.indexOf(QStringLiteral("Aquí van los medicamentos...")) > text.indexOf(header));
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf()});
        // The header's font is bold by default, so a bold font in the list shows that the sample
        // was not printed in a plain one.
        QVERIFY2(fonts.contains(QStringLiteral("Bold")), qPrintable(fonts));
    }

    // The body sample with a margin and empty lines typed but not applied: the body and the bold
    // appointment line both start 20 characters in, the appointment after the typed empty lines.
    void theBodySampleFollowsTheTypedValues()
    {
        Prog().DirectPrint = true;
        openBody([&](FrmOptions03* w) {
            // Neither value is applied: the sample has to be taken from the boxes as they stand,
            // not from the group or the store.
            typeInto(w->marginLeft.box, QStringLiteral("20"));
            typeInto(w->linesAfter.box, QStringLiteral("4"));
            click(w->cmdPrintRecipe);
        });
        const QList<PdfWord> words = pdfWords(pdf());
        const PdfWord first = findWord(words, QStringLiteral("Amoxicilina"));
        const PdfWord second = findWord(words, QStringLiteral("Una"));
        const PdfWord appointment = findWord(words, QStringLiteral("Próxima"));
        QCOMPARE(findWord(words, QStringLiteral("20/12/2026")).text, QStringLiteral("20/12/2026"));
        // Left edges are compared to within half a point, since the bold face of the appointment
        // line and rounding in the PDF may shift them slightly.
        QVERIFY2(qAbs(first.left - second.left) < 0.5 && qAbs(first.left - appointment.left) < 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(first.left).arg(second.left).arg(appointment.left)));
        // 20 characters of 10-point Courier (6 points each).
        QVERIFY2(qAbs(first.left - 120) < 2, qPrintable(QString::number(first.left)));
        // The line height is measured on the page from the first two lines and not assumed. Four
        // empty lines put the appointment five line heights below the second line.
        const double line = second.top - first.top;
        QVERIFY2(qAbs(appointment.top - second.top - 5 * line) < 1.5,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(first.top).arg(second.top).arg(appointment.top)));
        // The body font is plain by default, so a bold font in the file comes from the appointment
        // line.
        QVERIFY(run(QStringLiteral("pdffonts"), {pdf()}).contains(QStringLiteral("Bold")));
        QVERIFY(GetAllSettings(QStringLiteral("RecipeText")).isEmpty());
    }

    // The appointment's label prints even with no appointment, to show where the line falls.
    void theBodySampleShowsWhereTheAppointmentFalls()
    {
        Prog().DirectPrint = true;
        Prog().RecipeNextAppointment.clear();
        openBody([&](FrmOptions03* w) { click(w->cmdPrintRecipe); });
        const QString text = run(QStringLiteral("pdftotext"), {pdf(), QStringLiteral("-")});
        // pdftotext ends a page with a form feed, which trimmed() takes off together with the line
        // breaks. The label must then be the very end, with no date after it.
        QVERIFY2(text.trimmed().endsWith(QStringLiteral("Próxima cita:")), qPrintable(text));
    }

    // Each control's hint stays until another control's replaces it; frames clear it in the
    // header window only.
    void hints_data()
    {
        QTest::addColumn<QString>("form");
        // The order within a row counts: a control without a hint of its own is expected to show
        // the text of the step before it. An entry with nothing after "=" means that the status
        // text has been cleared.
        QTest::addColumn<QStringList>("sequence"); // control=expected status text
        QTest::newRow("header") << kHeader
                                << QStringList{"cmdSaveOptions=Cierra esta forma aplicando los cambios efectuados.",
                                               "VSMarginLeft=Cierra esta forma aplicando los cambios efectuados.",
                                               "txtRecipeName=Cierra esta forma aplicando los cambios efectuados.",
                                               "lblInfo=Cierra esta forma aplicando los cambios efectuados.",
                                               "fraFonts=Cambia el tamaño y tipo de letra del encabezado. Además de "
                                               "otras características.",
                                               "fraInfo=",
                                               "txtLenOfLine=Modifica el tamaño total de la línea de encabezado.",
                                               "fraLíneasVacias=",
                                               "checkIncludeDate=Incluye o excluye la fecha actual."};
        // Here entering fraInfo keeps the previous hint, where the same frame in the header window
        // clears it. txtLenOfLine has a hint in the header window but none in this one.
        QTest::newRow("body") << kBody
                              << QStringList{"checkIncludeDate=Incluye o excluye la fecha de la próxima cita.",
                                             "fraInfo=Incluye o excluye la fecha de la próxima cita.",
                                             "txtLenOfLine=Incluye o excluye la fecha de la próxima cita.",
                                             "fraEncabezado=Modifica el margen izquierdo de la receta.",
                                             "lblLinesAfter=Incrementa o disminuye las líneas que se dejarán vacías "
                                             "de la fecha de la próxima cita.",
                                             "cmdCancel=Cierra esta forma y cancela los cambios efectuados."};
    }

    // Each window opens on its first option and Tab goes down the options as they stand, then
    // through the preview, "Imprimir", "&Aplicar" and "&Cancelar". Enter in a box does nothing,
    // Enter on the focused button clicks it; Escape is "&Cancelar".
    void keyboard_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("section");
        // The complete Tab cycle by object name. Its first entry also serves as the control that
        // must have the focus on opening.
        QTest::addColumn<QStringList>("order");
        QTest::newRow("header") << kHeader << "RecipeHeader"
                                << QStringList{"checkIncludeName",    "checkIncludeDate", "txtHeaderLines",
                                               "txtHeaderLinesAfter", "txtMarginLeft",    "txtLenOfLine",
                                               "cmdChangeFont",       "txtRecipeName",    "cmdPrintHeader",
                                               "cmdSaveOptions",      "cmdCancel"};
        QTest::newRow("body") << kBody << "RecipeText"
                              << QStringList{"txtMarginLeft",    "txtLenOfLine",   "txtLinesAfter",
                                             "checkIncludeDate", "cmdChangeFont",  "txtRecipe",
                                             "cmdPrintRecipe",   "cmdSaveOptions", "cmdCancel"};
    }
    void keyboard()
    {
        QFETCH(QString, form);
        QFETCH(QString, section);
        QFETCH(QStringList, order);
        open(form, [&](RecipeOptionsWindow* w) {
            QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
            QCOMPARE(mirvotest::tabCycle(), order);
            QLineEdit* margin = box(w, "txtMarginLeft");
            typeInto(margin, QStringLiteral("20"));
            // Return in the box must not reach "&Aplicar" or "&Cancelar", so the window is still
            // there. The same key on the focused button then applies, and the stored 20 shows
            // which of the two keys did it.
            QTest::keyClick(margin, Qt::Key_Return);
            QVERIFY(w->isVisible());
            w->cmdSaveOptions->setFocus();
            QTest::keyClick(w->cmdSaveOptions, Qt::Key_Return);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(stored(section, "RecipeLeftMargin"), QStringLiteral("20"));
        open(form, [&](RecipeOptionsWindow* w) {
            typeInto(box(w, "txtMarginLeft"), QStringLiteral("30"));
            // Sent to whatever has the focus, here the margin box, so that Escape is tried from
            // within a box being edited. The 20 stored earlier must survive the typed 30.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(stored(section, "RecipeLeftMargin"), QStringLiteral("20"));
        // The access keys: "Cam&biar", "&Cancelar", "&Aplicar".
        bool chooserShown = false;
        // Announced outside the window so that the flag outlives the dialog. The chooser is
        // cancelled because only its appearance matters for the access key.
        mirvotest::boxes().expectFontDialog([&](FontDialogRequest&) {
            chooserShown = true;
            return false; // cancelled
        });
        open(form, [&](RecipeOptionsWindow* w) {
            mirvotest::accessKey(w, Qt::Key_B);
            QVERIFY(chooserShown);
            // The same 30 is typed twice, once left through "&Cancelar" and once through
            // "&Aplicar". The store stays at 20 after the first and becomes 30 after the second,
            // so the two access keys cannot be confused.
            typeInto(box(w, "txtMarginLeft"), QStringLiteral("30"));
            mirvotest::accessKey(w, Qt::Key_C);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(stored(section, "RecipeLeftMargin"), QStringLiteral("20"));
        open(form, [&](RecipeOptionsWindow* w) {
            typeInto(box(w, "txtMarginLeft"), QStringLiteral("30"));
            mirvotest::accessKey(w, Qt::Key_A);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(stored(section, "RecipeLeftMargin"), QStringLiteral("30"));
    }

    void hints()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, sequence);
        open(form, [&](RecipeOptionsWindow* w) {
            for (const QString& step : sequence) {
                // Splits at the first "=" only: the second part takes the whole remainder, so a
                // hint could itself contain that sign.
                const QString name = step.section('=', 0, 0);
                QWidget* control = w->findChild<QWidget*>(name);
                QVERIFY2(control, qPrintable(name));
                // The event is sent straight to the control, so the hint does not depend on where
                // the mouse really is. It also reaches labels and frames, which take no focus.
                QEvent enter(QEvent::Enter);
                QCoreApplication::sendEvent(control, &enter);
                QCOMPARE(w->StatusBar->currentMessage(), step.section('=', 1));
            }
        });
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the generated .moc file has to be included
// after it; without that its meta-object, which QTest uses to find the slots, would not be
// defined.
MIRVO_TEST_CLASS(RecipeOptionsTest)
#include "tst_recipeoptions.moc"
