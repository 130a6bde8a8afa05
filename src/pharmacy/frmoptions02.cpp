/*
 * Lets the user edit how the header of a prescription is laid out and printed, with a preview of
 * the result. The constructor builds the controls, registers their hints, connects the handlers
 * and lastly calls Form_Load, which fills the controls from the groups in Prog(). The two check
 * boxes write to Prog() at once, because the layout code reads them there, while the four numbers
 * are copied there on saving. Preview and printed sample both take their text from headerText().
 * Saving checks the numbers, copies the controls into Prog(), stores both groups and closes the
 * window.
 */
#include "pharmacy/frmoptions02.h"

#include "core/showerror.h"
#include "pharmacy/recipelayout.h"
#include "pharmacy/recipeprint.h"
#include "pharmacy/recipesettings.h"
#include "platform/ui/modal.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The parent owns the box, so callers need no delete. The object name matters because
// installHints() registers its texts under these names.
QGroupBox* frame(const QString& caption, const QString& name, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// The fields come through a reference to the group in Prog(), not from a local copy, so each call
// hands over the font settings as they stand at that moment.
FontOptionsRef headerFont()
{
    RecipeHeaderFontGroup& f = Prog().RecipeHeaderFontOptions;
    return {f.RecipeHFName, f.RecipeHFSize, f.RecipeHFBold, f.RecipeHFItalic, f.RecipeHFColor};
}
} // namespace

FrmOptions02::FrmOptions02(QWidget* parent)
    : RecipeOptionsWindow(QStringLiteral("frmOptions02"), QStringLiteral("Opciones para encabezado de receta"), parent)
{
    auto* options = new QWidget(this);
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);

    QGroupBox* include = frame(QStringLiteral("Incluir en encabezado"), QStringLiteral("fraIncluir"), options);
    checkIncludeName = new QCheckBox(QStringLiteral("Nombre del paciente"), include);
    checkIncludeName->setObjectName(QStringLiteral("checkIncludeName"));
    checkIncludeDate = new QCheckBox(QStringLiteral("Fecha"), include);
    checkIncludeDate->setObjectName(QStringLiteral("checkIncludeDate"));
    auto* includeLayout = new QVBoxLayout(include);
    includeLayout->addWidget(checkIncludeName);
    includeLayout->addWidget(checkIncludeDate);
    column->addWidget(include);

    QGroupBox* empty = frame(QStringLiteral("Líneas vacías"), QStringLiteral("fraLíneasVacias"), options);
    auto* emptyGrid = new QGridLayout(empty);
    // Each call yields a NumberOption holding the text box and spinner of one setting. The label
    // and box names passed here must match those in installHints().
    headerLines = addNumberOption(emptyGrid, 0, "lblHeaderLines", QStringLiteral("Previas a encabezado"),
                                  "txtHeaderLines", "VSHeaderLinesBefore", 2, 0, 50);
    headerLinesAfter = addNumberOption(emptyGrid, 1, "lblHeaderLinesAfter", QStringLiteral("Posteriores a encabezado"),
                                       "txtHeaderLinesAfter", "VSHeaderLinesAfter", 2, 0, 50);
    column->addWidget(empty);

    QGroupBox* line = frame(QStringLiteral("Líneas"), QStringLiteral("fralíneas"), options);
    auto* lineGrid = new QGridLayout(line);
    marginLeft = addNumberOption(lineGrid, 0, "lblLeftMargin", QStringLiteral("Margen izquierdo"), "txtMarginLeft",
                                 "VSMarginLeft", 2, 0, 99);
    lenOfLine = addNumberOption(lineGrid, 1, "lblSizeLine", QStringLiteral("Tamaño de línea"), "txtLenOfLine",
                                "VSLenOfLine", 3, 12, 180);
    column->addWidget(line);

    QGroupBox* fonts = frame(QStringLiteral("Fuentes"), QStringLiteral("fraFonts"), options);
    // The button already exists when this constructor body starts, as a member of the base class,
    // so it is moved into the font frame instead of being created.
    cmdChangeFont->setParent(fonts);
    auto* fontsLayout = new QVBoxLayout(fonts);
    fontsLayout->addWidget(cmdChangeFont);
    column->addWidget(fonts);
    column->addStretch(1);

    makePreviewFrame("txtRecipeName", QStringLiteral("Vista previa del encabezado de receta"));
    // Only a second pointer to the preview box that the base class hands out; this class does not
    // create a box of its own.
    txtRecipeName = previewBox();
    QGroupBox* print = frame(QString(), QStringLiteral("fraPrint"), this);
    cmdPrintHeader = makeButton(QStringLiteral("Imprimir"), "cmdPrintHeader", print);
    auto* printLayout = new QVBoxLayout(print);
    printLayout->addWidget(cmdPrintHeader);
    makeInfoFrame(QStringLiteral("En esta área puede modificar el modo de impresión  del encabezado de la receta, "
                                 "nombre y fecha. Debe tomar en cuenta que el tamaño máximo del nombre es de 35, y "
                                 "en la fecha es 10 caracteres."));
    arrange(options, print);
    setTabOrder({checkIncludeName, checkIncludeDate, headerLines.box, headerLinesAfter.box, marginLeft.box,
                 lenOfLine.box, cmdChangeFont, txtRecipeName, cmdPrintHeader, cmdSaveOptions, cmdCancel});
    installHints();

    // The flag goes into Prog() before the refresh because PrintPreviewHeader reads it from there
    // and not from a parameter. QCheckBox emits clicked for user actions but not for setChecked(),
    // so Form_Load can fill the boxes without running these handlers.
    connect(checkIncludeName, &QCheckBox::clicked, this, [this](bool on) {
        Prog().RecipeHeaderOptions.IncludeName = on;
        RefreshPreview();
    });
    connect(checkIncludeDate, &QCheckBox::clicked, this, [this](bool on) {
        Prog().RecipeHeaderOptions.IncludeDate = on;
        RefreshPreview();
    });
    // headerFont() is evaluated on each click rather than captured once, so the dialog starts from
    // the current settings.
    connect(cmdChangeFont, &QPushButton::clicked, this, [this] { Fonts(headerFont()); });
    connect(cmdPrintHeader, &QPushButton::clicked, this, &FrmOptions02::cmdPrintHeader_Click);
    connect(cmdSaveOptions, &QPushButton::clicked, this, &FrmOptions02::cmdSaveOptions_Click);

    // Has to stay last: loading uses the check boxes, the number options and the preview, all of
    // which are created above.
    Form_Load();
}

// Hints are keyed by the object names given to the controls, so renaming a control means changing
// its entry here too. A label and its text box share one text, which is why several entries are
// added in loops.
void FrmOptions02::installHints()
{
    const QString fontHint =
        QStringLiteral("Cambia el tamaño y tipo de letra del encabezado. Además de otras características.");
    const QString linesBefore = QStringLiteral("Incrementa o disminuye las líneas que se dejarán vacías antes de la "
                                               "impresión del nombre de la mascota.");
    const QString linesAfter = QStringLiteral("Incrementa o disminuye las líneas que se dejarán vacías después de la "
                                              "impresión del nombre de la mascota.");
    const QString margin = QStringLiteral("Modifica el margen izquierdo, antes del nombre de la mascota.");
    const QString length = QStringLiteral("Modifica el tamaño total de la línea de encabezado.");
    hints->add({
        {"cmdCancel", "Cierra esta forma y cancela los cambios efectuados."},
        {"cmdSaveOptions", "Cierra esta forma aplicando los cambios efectuados."},
        {"cmdPrintHeader",
         "Imprime una muestra del encabezado de la receta, para que verifique como se verá en papel."},
        {"checkIncludeName", "Incluye o excluye el nombre de la mascota."},
        {"checkIncludeDate", "Incluye o excluye la fecha actual."},
    });
    for (const char* name : {"cmdChangeFont", "fraFonts"})
        hints->add(QString::fromUtf8(name), fontHint);
    for (const char* name : {"lblHeaderLines", "txtHeaderLines"})
        hints->add(QString::fromUtf8(name), linesBefore);
    for (const char* name : {"lblHeaderLinesAfter", "txtHeaderLinesAfter"})
        hints->add(QString::fromUtf8(name), linesAfter);
    for (const char* name : {"lblLeftMargin", "txtMarginLeft"})
        hints->add(QString::fromUtf8(name), margin);
    for (const char* name : {"lblSizeLine", "txtLenOfLine"})
        hints->add(QString::fromUtf8(name), length);
    // The background and the frames without a hint of their own clear it.
    for (const char* name : {"frmOptions02", "fraButtons", "fraIncluir", "fraInfo", "fralíneas", "fraLíneasVacias"})
        hints->add(QString::fromUtf8(name), QString());
    // The filter is put on the window itself as well, so that events on its bare background reach
    // the hints and not just those of its child controls.
    installEventFilter(hints);
}

// The work is passed to runLoad() as a function, together with the message for bad limits and the
// routine that restores and stores the defaults.
void FrmOptions02::Form_Load()
{
    const QString limits = QStringLiteral("Existe un error en los límites de impresión ") + kCrLf +
                           QStringLiteral("del encabezado de la receta. ") + kCrLf +
                           QStringLiteral("Se asignarán los valores predeterminados.") + kCrLf +
                           QStringLiteral("Debe volverlos a modificar de acuerdo a sus preferencias. ");
    runLoad(
        [this] {
            GetRecipeHeaderOptions();
            GetRecipeHeaderFont();
            // Read only after the two Get calls, so the controls show the settings just fetched
            // and not what the group held before.
            const RecipeHeaderOptionsGroup& o = Prog().RecipeHeaderOptions;
            checkIncludeName->setChecked(o.IncludeName);
            checkIncludeDate->setChecked(o.IncludeDate);
            headerLines.load(o.RecipeHeaderLines);
            headerLinesAfter.load(o.RecipeHeaderLinesAfter);
            lenOfLine.box->SetText(QString::number(o.RecipeLenOfLine));
            marginLeft.box->SetText(QString::number(o.RecipeLeftMargin));
            marginLeft.spinner->SetValue(o.RecipeLeftMargin);
            lenOfLine.spinner->SetValue(o.RecipeLenOfLine);
            setPreviewFont(headerFont());
        },
        limits, &FrmOptions02::SetDefaultHeaderOptions);
}

// Every number option must hold a value, since all four are dereferenced without a check.
// RefreshPreview() tests them first. The final true asks for the sample form, with dots in place
// of blanks and a closing line that stands for the medicines.
QString FrmOptions02::headerText() const
{
    return PrintPreviewHeader(*headerLines.value(), *marginLeft.value(), Prog().CurrentPetName, *lenOfLine.value(),
                              *headerLinesAfter.value(), true);
}

// When one box has no usable number, the function returns early and the previous preview stays in
// place, for instance while a number is being retyped.
void FrmOptions02::RefreshPreview()
{
    for (const NumberOption* option : {&headerLines, &marginLeft, &lenOfLine, &headerLinesAfter})
        if (!option->value()) return;
    setPreviewText(headerText());
}

// The font is set before printing so that it applies to the text. The paper gets the same dotted
// sample as the preview, which makes margins and blank columns countable.
void FrmOptions02::cmdPrintHeader_Click()
{
    printSample(cmdPrintHeader, {&headerLines, &headerLinesAfter, &marginLeft, &lenOfLine}, [this](VbPrinter& printer) {
        SetRecipePrinterFont(printer, RecipeHeaderFont());
        printer.print(headerText());
    });
}

void FrmOptions02::cmdSaveOptions_Click()
{
    Trapped(QStringLiteral("frmOptions02/ErrorcmdSaveOptions"), [this] {
        // Checked before anything is assigned, so a refused number leaves Prog() and the stored
        // settings untouched by this handler and the window open.
        if (refuseOutOfRange({&headerLines, &headerLinesAfter, &marginLeft, &lenOfLine})) return;
        RecipeHeaderOptionsGroup& o = Prog().RecipeHeaderOptions;
        o.IncludeName = checkIncludeName->isChecked();
        o.IncludeDate = checkIncludeDate->isChecked();
        o.RecipeHeaderLines = *headerLines.value();
        o.RecipeHeaderLinesAfter = *headerLinesAfter.value();
        o.RecipeLeftMargin = *marginLeft.value();
        o.RecipeLenOfLine = *lenOfLine.value();
        // The font group is written without copying any control into it, because this window has
        // no separate font fields to read. accept() follows both writes, so an error raised by
        // either one skips it.
        WriteRecipeHeaderOptions();
        WriteRecipeHeaderFont();
        accept();
    });
}

// Static, so it works on Prog() alone and needs no window. It stores the defaults at once, without
// waiting for the save button.
void FrmOptions02::SetDefaultHeaderOptions()
{
    RecipeHeaderFontGroup& font = Prog().RecipeHeaderFontOptions;
    // font refers to the live group, so the colour must be copied out before the whole group is
    // replaced below; read afterwards, it would already be the default.
    const double color = font.RecipeHFColor;
    Prog().RecipeHeaderOptions = RecipeHeaderOptionsGroup();
    font = RecipeHeaderFontGroup();
    font.RecipeHFColor = color;
    WriteRecipeHeaderOptions();
    WriteRecipeHeaderFont();
}

// Both groups are handed over because the window changes Prog() before saving, as the check box
// handlers do. A further group edited live would have to be added here.
void FrmOptions02::keepGroups() { keepForCancel(Prog().RecipeHeaderOptions, Prog().RecipeHeaderFontOptions); }

void ShowRecipeHeaderOptions(QWidget* parent)
{
    // The unique_ptr destroys the window when the function ends, even though it has a Qt parent; a
    // QObject removes itself from its parent on destruction, so it is not deleted twice.
    auto window = std::make_unique<FrmOptions02>(parent);
    ShowModal(window.get());
}
