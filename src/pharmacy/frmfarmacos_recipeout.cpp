// The prescription's outputs: the preview in the fonts of the printout, the printout on the
// pre-printed paper (laid out in characters), the plain-text copy on the clipboard and the
// document for the word processor.
#include "pharmacy/frmfarmacos.h"

#include "core/documents.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "pharmacy/recipelayout.h"
#include "pharmacy/recipeoptionswindow.h"
#include "pharmacy/recipeprint.h"
#include "pharmacy/recipesettings.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>

namespace {
// Each break is two characters, CR and LF; string lengths taken from texts built with it count
// both.
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");

// Used by both the preview and the printout, so the two cannot differ in their heading. The
// options are read from Prog() on each call, so a change in them shows the next time.
QString headerText()
{
    const ProgramState& p = Prog();
    const RecipeHeaderOptionsGroup& h = p.RecipeHeaderOptions;
    return PrintPreviewHeader(h.RecipeHeaderLines, h.RecipeLeftMargin, p.CurrentPetName, h.RecipeLenOfLine,
                              h.RecipeHeaderLinesAfter, false);
}

// withAppointment is true for the preview, where the appointment is part of the text, and false
// for the printout, which adds it afterwards with PrintAppointmentLine. Passing true there as well
// would bring the appointment into the body text too.
QString bodyText(const QString& recipe, bool withAppointment)
{
    const RecipeOptionsGroup& b = Prog().RecipeOptions;
    return PrintPreview(b.RecipeLeftMargin, b.RecipeLenOfLine, recipe, b.RecipeEmptyLinesAfter, withAppointment);
}

// FontPropertiesSpecifiedOnly copies just the properties set explicitly on the font; the others
// stay with the document's defaults.
QTextCharFormat fontFormat(const QFont& font)
{
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}

} // namespace

void FrmFarmacos::buildPreview()
{
    fraVistaPrevia = new QFrame;
    fraVistaPrevia->setObjectName(QStringLiteral("fraVistaPrevia"));
    panels->addWidget(fraVistaPrevia);
    auto* caption = new QLabel(QStringLiteral("Vista previa de la receta"), fraVistaPrevia);
    caption->setGeometry(TwipsToPixels(QRect(120, 120, 8640, 255)));
    rtfRecipePreview = new RichTextBox(fraVistaPrevia);
    rtfRecipePreview->setObjectName(QStringLiteral("rtfRecipePreview"));
    rtfRecipePreview->setGeometry(TwipsToPixels(QRect(120, 420, 8640, 5460)));
    // The text comes already laid out for RecipeLenOfLine characters; wrapping at the width of the
    // box would break those lines a second time.
    rtfRecipePreview->setLineWrapMode(QTextEdit::NoWrap);
    rtfRecipePreview->SetLocked(true);
    // Both buttons share top and size and differ in left edge: the first ends at 120 + 1800 = 1920
    // twips, so the second at 2040 leaves a gap of 120.
    auto button = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, fraVistaPrevia);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(TwipsToPixels(QRect(left, 6000, 1800, 420)));
        return b;
    };
    cmdExitPreview = button("cmdExitPreview", QStringLiteral("Volver a receta"), 120);
    cmdPrint2 = button("cmdPrint2", QStringLiteral("Imprimir receta"), 2040);
}

// ---- Preview ----

void FrmFarmacos::cmdPreview_Click()
{
    Trapped(QStringLiteral("frmFarmacos/cmdPreview_Click"), [&] {
        panels->setCurrentWidget(fraVistaPrevia);
        const QString header = headerText();
        const QString body = bodyText(txtRecipe->Text(), true);
        rtfRecipePreview->clear();
        QTextCursor cursor(rtfRecipePreview->document());
        // Two insertions, because header and body each have their own font. The break in front of
        // the body goes in with the body's format.
        cursor.insertText(CrLfPositions::fromCrLf(header), fontFormat(RecipeHeaderFont()));
        cursor.insertText(CrLfPositions::fromCrLf(kCrLf + body), fontFormat(RecipeBodyFont()));
        // Measured on the CR/LF text, before fromCrLf: a header "AB\r\nC" counts 5. It must be set
        // before the bold pass on the next line, which hands it on as the start of the body.
        m_previewBodyStart = int(header.size());
        SetBoldProxAppointment();
        rtfRecipePreview->SetSelStart(0);
    });
}

// The leading :: is needed: inside the class the bare name finds this member, which takes no
// arguments, and the call would not compile.
void FrmFarmacos::SetBoldProxAppointment() { ::SetBoldProxAppointment(rtfRecipePreview, m_previewBodyStart); }

void FrmFarmacos::cmdExitPreview_Click()
{
    panels->setCurrentWidget(fraRecipe);
    txtRecipe->setFocus();
}

// ---- Printout ----

void FrmFarmacos::cmdPrintRecipe_Click()
{
    // Declared before the hourglass is set, so that its destructor also runs on the early return
    // for an empty prescription.
    PointerGuard pointer;
    SetHourglass();
    // Nothing to print is a prescription without text, whatever the pet's name.
    if (txtRecipe->Text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("No hay nada que imprimir."), vb::Critical, kTitle);
        return;
    }
    // Disabled until PrintRecipePage returns, so a second click cannot start another printout
    // meanwhile.
    cmdPrintRecipe->setEnabled(false);
    PrintRecipePage([&](VbPrinter& printer) {
        // The font belongs to the printer's state, so each part sets its own before printing:
        // header first, then body.
        SetRecipePrinterFont(printer, RecipeHeaderFont());
        printer.print(headerText());
        SetRecipePrinterFont(printer, RecipeBodyFont());
        printer.print(bodyText(txtRecipe->Text(), false), 0, false);
        const ProgramState& p = Prog();
        const RecipeOptionsGroup& b = p.RecipeOptions;
        // The line is printed only when there is an appointment and the option to include it is
        // on; either one missing leaves it out.
        if (!p.RecipeNextAppointment.isEmpty() && b.RecipeIncludeDate != 0)
            PrintAppointmentLine(printer, b.RecipeEmptyLinesAfter, b.RecipeLeftMargin, p.RecipeNextAppointment);
    });
    cmdPrintRecipe->setEnabled(true);
}

// ---- Clipboard and document ----

void FrmFarmacos::cmdRecipeCopy_Click()
{
    Trapped(QStringLiteral("frmFarmacos/cmdRecipeCopy_Click"), [&] {
        Clipboard::Clear();
        // Read straight from the boxes, without the margin and line length of the printout. Three
        // breaks end the heading line and leave two empty lines below it; two breaks leave one
        // empty line before the appointment.
        Clipboard::SetText(QStringLiteral("Nombre: ") + txtRecipeName->Text() + QStringLiteral("          Fecha: ") +
                           txtRecipeDate->Text() + kCrLf.repeated(3) + txtRecipe->Text() + kCrLf.repeated(2) +
                           QStringLiteral("Próxima Cita: ") + txtProxC->text());
        ProgramState& p = Prog();
        p.MessageText = QStringLiteral("La Receta se encuentra en el PORTAPAPELES, y puede pegarla en su procesador "
                                       "de palabras. Active su procesador de palabras. Al estar activado su "
                                       "procesador de palabras use las teclas [Control] [v], o elija [pegar] en el "
                                       "menú [Edición]");
        MsgBox(p.MessageText, vb::Information, kTitle);
    });
}

// The prescription typed into a new document, after the letterhead Receta.rtf of the program
// folder when there is one (the letterhead file itself is only read).
void FrmFarmacos::RecipeToWord()
{
    PointerGuard pointer;
    SetHourglass();
    // Only defined here; DeliverOutputDocument receives it below, together with the document's
    // title, to fill the document.
    const auto typeRecipe = [&](WordDocument& document) {
        OpenProgramTemplate(document, QStringLiteral("Receta.rtf"));
        // Moves behind whatever the letterhead brought in, so the prescription follows it.
        document.endKey();
        document.setFontName(txtRecipe->font().family());
        document.setFontSize(10);
        document.setAlignment(0);
        // Sets the weight before each piece, so labels come out bold and values plain whatever was
        // typed before.
        const auto type = [&](bool bold, const QString& text) {
            document.setBold(bold);
            document.typeText(text);
        };
        type(true, QStringLiteral("Nombre: "));
        type(false, txtRecipeName->Text() + QStringLiteral("     "));
        type(true, QStringLiteral("Fecha: "));
        type(false, txtRecipeDate->Text());
        document.typeParagraph();
        document.typeParagraph();
        type(false, txtRecipe->Text());
        document.setBold(true);
        document.typeParagraph();
        document.typeParagraph();
        type(true, QStringLiteral("Próxima cita:"));
        type(false, txtProxC->text());
        document.typeParagraph();
        document.typeParagraph();
    };
    // True ends the command here. Otherwise the user is told to copy the text by hand, which
    // cmdRecipeCopy_Click serves.
    if (DeliverOutputDocument(QStringLiteral("Receta ") + Prog().CurrentPetName, typeRecipe, kTitle)) return;
    ProgramState& p = Prog();
    p.MessageText = QStringLiteral("Existe un error y no es posible traspasar los datos ") + kCrLf +
                    QStringLiteral("de la receta a Word. Proceda a copiar y pegar ") + kCrLf +
                    QStringLiteral("los datos en forma manual. Clic en botón copiar.");
    // The guard still holds the hourglass at this point; without this call it would stay over the
    // message box.
    SetDefaultPointer();
    MsgBox(p.MessageText, vb::Critical, kTitle);
}
