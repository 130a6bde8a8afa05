/*
 * Lets the user edit how the body of a prescription and its next appointment line are laid out,
 * using the current draft as sample text. Form_Load runs at the end of construction and fills the
 * controls from Prog(). After that RefreshPreview() rebuilds the preview from the three numbers,
 * and formats the appointment line again because the text has been replaced. The appointment check
 * box writes to Prog() at once, since the layout code reads it there. Printing lays out the body
 * the same way but adds the appointment line in a separate step, and saving copies the controls
 * into Prog() and stores both groups.
 */
#include "pharmacy/frmoptions03.h"

#include "core/showerror.h"
#include "pharmacy/recipelayout.h"
#include "pharmacy/recipeprint.h"
#include "pharmacy/recipesettings.h"
#include "platform/sys/vberror.h"
#include "platform/ui/modal.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Built from the live group in Prog() on each call, so both the font dialog and the preview start
// from the current settings.
FontOptionsRef bodyFont()
{
    RecipeFontGroup& f = Prog().RecipeFontOptions;
    return {f.RecipeFName, f.RecipeFSize, f.RecipeFBold, f.RecipeFItalic, f.RecipeFColor};
}
} // namespace

FrmOptions03::FrmOptions03(QWidget* parent)
    : RecipeOptionsWindow(QStringLiteral("frmOptions03"), QStringLiteral("Opciones de la receta"), parent)
{
    auto* options = new QGroupBox(QStringLiteral("Opciones"), this);
    options->setObjectName(QStringLiteral("fraEncabezado"));
    auto* column = new QVBoxLayout(options);
    auto* grid = new QGridLayout;
    // The three options share one grid, and the second argument is the row, so a new option needs
    // a row number of its own.
    marginLeft = addNumberOption(grid, 0, "lblLeftMargin", QStringLiteral("Margen izquierdo"), "txtMarginLeft",
                                 "VSMarginLeft", 2, 0, 80);
    lenOfLine = addNumberOption(grid, 1, "lblSizeLine", QStringLiteral("Tamaño de línea"), "txtLenOfLine",
                                "VSLenOfLine", 3, 31, 180);
    linesAfter = addNumberOption(grid, 2, "lblLinesAfter", QStringLiteral("Líneas entre receta y próxima cita"),
                                 "txtLinesAfter", "VSLinesAfter", 2, 0, 50);
    column->addLayout(grid);

    auto* appointment = new QGroupBox(QStringLiteral("Fecha de la próxima cita"), options);
    appointment->setObjectName(QStringLiteral("fraDateProxAppoinment"));
    checkIncludeDate = new QCheckBox(QStringLiteral("Incluir"), appointment);
    checkIncludeDate->setObjectName(QStringLiteral("checkIncludeDate"));
    auto* appointmentLayout = new QVBoxLayout(appointment);
    appointmentLayout->addWidget(checkIncludeDate);
    column->addWidget(appointment);

    auto* fontRow = new QHBoxLayout;
    auto* fontLabel = new QLabel(QStringLiteral("Tipo y tamaño de letra"), options);
    fontLabel->setObjectName(QStringLiteral("lblChangeFont"));
    // Moved here from the base class, which supplies this button; the row below only positions it.
    cmdChangeFont->setParent(options);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(cmdChangeFont);
    column->addLayout(fontRow);
    column->addStretch(1);

    makePreviewFrame("txtRecipe", QStringLiteral("Vista previa de la receta"));
    txtRecipe = previewBox();
    auto* print = new QGroupBox(this);
    print->setObjectName(QStringLiteral("fraPrint"));
    cmdPrintRecipe = makeButton(QStringLiteral("Imprimir"), "cmdPrintRecipe", print);
    auto* printLayout = new QVBoxLayout(print);
    printLayout->addWidget(cmdPrintRecipe);
    makeInfoFrame(QStringLiteral(
        "En esta área puede modificar el modo de impresión de la receta, y la fecha de la próxima cita."));
    arrange(options, print);
    setTabOrder({marginLeft.box, lenOfLine.box, linesAfter.box, checkIncludeDate, cmdChangeFont, txtRecipe,
                 cmdPrintRecipe, cmdSaveOptions, cmdCancel});
    installHints();

    connect(checkIncludeDate, &QCheckBox::clicked, this, &FrmOptions03::checkIncludeDate_Click);
    // When Fonts() returns true the appointment formatting is applied again on top of the new
    // font. On false the preview is left as it is.
    connect(cmdChangeFont, &QPushButton::clicked, this, [this] {
        if (Fonts(bodyFont())) SetBoldProxAppointment();
    });
    connect(cmdPrintRecipe, &QPushButton::clicked, this, &FrmOptions03::cmdPrintRecipe_Click);
    connect(cmdSaveOptions, &QPushButton::clicked, this, &FrmOptions03::cmdSaveOptions_Click);

    // Runs after all controls exist, because it fills them and formats the preview box.
    Form_Load();
}

// The keys are the object names set in the constructor and must be kept equal to them. The name
// fraEncabezado belongs to the frame around all the options, which here shows the margin hint.
void FrmOptions03::installHints()
{
    const QString margin = QStringLiteral("Modifica el margen izquierdo de la receta.");
    const QString lines = QStringLiteral(
        "Incrementa o disminuye las líneas que se dejarán vacías de la fecha de la próxima cita.");
    hints->add({
        {"cmdCancel", "Cierra esta forma y cancela los cambios efectuados."},
        {"cmdSaveOptions", "Cierra esta forma aplicando los cambios efectuados."},
        {"checkIncludeDate", "Incluye o excluye la fecha de la próxima cita."},
    });
    for (const char* name : {"fraEncabezado", "lblLeftMargin", "txtMarginLeft"})
        hints->add(QString::fromUtf8(name), margin);
    for (const char* name : {"lblLinesAfter", "txtLinesAfter"})
        hints->add(QString::fromUtf8(name), lines);
}

void FrmOptions03::Form_Load()
{
    const QString limits = QStringLiteral("Existe un error en los límites de impresión de la receta.") + kCrLf +
                           QStringLiteral("Se asignarán los valores predeterminados.") + kCrLf +
                           QStringLiteral("Debe volverlos a modificar de acuerdo a sus preferencias. ");
    runLoad(
        [this] {
            GetRecipeOptions();
            GetRecipeFont();
            const RecipeOptionsGroup& o = Prog().RecipeOptions;
            // The draft goes in as it was written, without wrapping or margin; RefreshPreview() is
            // what replaces it with the laid-out text.
            setPreviewText(Prog().RecipeDraftText);
            lenOfLine.box->SetText(QString::number(o.RecipeLenOfLine));
            marginLeft.box->SetText(QString::number(o.RecipeLeftMargin));
            linesAfter.box->SetText(QString::number(o.RecipeEmptyLinesAfter));
            // A plain check box holds 0 or 1 only.
            if (o.RecipeIncludeDate != 0 && o.RecipeIncludeDate != 1) RaiseVbError(vberr::InvalidPropertyValue);
            // A stored value such as 2 has raised an error by now, which leaves this function
            // after the three text boxes were filled but before the check box, the spinners and
            // the font are set.
            checkIncludeDate->setChecked(o.RecipeIncludeDate == 1);
            marginLeft.spinner->SetValue(o.RecipeLeftMargin);
            lenOfLine.spinner->SetValue(o.RecipeLenOfLine);
            linesAfter.spinner->SetValue(o.RecipeEmptyLinesAfter);
            setPreviewFont(bodyFont());
            // Comes last because it works on the preview text and font set above.
            SetBoldProxAppointment();
        },
        limits, &FrmOptions03::SetDefaultRecipeOptions);
}

// The leading :: is needed: without it the name would resolve to this member, which takes no
// argument, and the call would not compile.
void FrmOptions03::SetBoldProxAppointment() { ::SetBoldProxAppointment(txtRecipe); }

void FrmOptions03::RefreshPreview()
{
    // Each value is read once and tested before use. If one is missing, the old preview stays.
    const auto margin = marginLeft.value(), length = lenOfLine.value(), lines = linesAfter.value();
    if (!margin || !length || !lines) return;
    // The final true allows the appointment line, but it appears only if RecipeIncludeDate is not
    // 0 and an appointment is set.
    setPreviewText(PrintPreview(*margin, *length, Prog().RecipeDraftText, *lines, true));
    SetBoldProxAppointment();
}

void FrmOptions03::checkIncludeDate_Click()
{
    // Stored as 0 or 1 before the refresh, because PrintPreview reads the setting from Prog() and
    // would otherwise lay out the old choice.
    Prog().RecipeOptions.RecipeIncludeDate = checkIncludeDate->isChecked() ? 1 : 0;
    RefreshPreview();
    // The appointment line is the last part of the preview text, so the caret is put at the end,
    // where the change shows. This happens even if the refresh returned early.
    txtRecipe->SetSelStart(txtRecipe->TextLength());
}

void FrmOptions03::cmdPrintRecipe_Click()
{
    printSample(cmdPrintRecipe, {&marginLeft, &lenOfLine, &linesAfter}, [this](VbPrinter& printer) {
        const int margin = *marginLeft.value(), lines = *linesAfter.value();
        // The font has to be chosen before the first print call. The body is then laid out with
        // false as last argument, since the appointment line is printed separately below and would
        // otherwise come out twice.
        SetRecipePrinterFont(printer, RecipeBodyFont());
        // Every body line ends with its own line break.
        printer.print(PrintPreview(margin, *lenOfLine.value(), Prog().RecipeDraftText, lines, false), 0, false);
        // The appointment line where the printout puts it; its label even without an
        // appointment, to show where it falls.
        if (Prog().RecipeOptions.RecipeIncludeDate != 0)
            PrintAppointmentLine(printer, lines, margin, Prog().RecipeNextAppointment);
    });
}

void FrmOptions03::cmdSaveOptions_Click()
{
    Trapped(QStringLiteral("frmOptions03/ErrorcmdSaveOptions"), [this] {
        // Refusing comes before the first assignment, so Prog() is not left with some new and some
        // old numbers. It also guards the dereferences below.
        if (refuseOutOfRange({&linesAfter, &marginLeft, &lenOfLine})) return;
        RecipeOptionsGroup& o = Prog().RecipeOptions;
        o.RecipeIncludeDate = checkIncludeDate->isChecked() ? 1 : 0;
        o.RecipeEmptyLinesAfter = *linesAfter.value();
        o.RecipeLeftMargin = *marginLeft.value();
        o.RecipeLenOfLine = *lenOfLine.value();
        // Both groups are stored before accept(), so an error in either write skips the closing
        // step.
        WriteRecipeOptions();
        WriteRecipeFont();
        accept();
    });
}

// Replaces both groups whole, so a field added to either one is reset here without further code.
// The result is stored immediately, not on saving.
void FrmOptions03::SetDefaultRecipeOptions()
{
    Prog().RecipeOptions = RecipeOptionsGroup();
    Prog().RecipeFontOptions = RecipeFontGroup();
    WriteRecipeOptions();
    WriteRecipeFont();
}

// Covers the two groups that this window can alter before the user has saved.
void FrmOptions03::keepGroups() { keepForCancel(Prog().RecipeOptions, Prog().RecipeFontOptions); }

void ShowRecipeBodyOptions(QWidget* parent)
{
    // The window lives until ShowModal() returns and is then destroyed by the unique_ptr, not left
    // to its Qt parent.
    auto window = std::make_unique<FrmOptions03>(parent);
    ShowModal(window.get());
}
