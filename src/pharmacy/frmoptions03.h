#pragma once
// The body options window "Opciones de la receta": the margin and line length of the printed
// prescription's body, whether the "Próxima cita: " line follows it and after how many empty
// lines, and its font, previewed on the prescription being composed (RecipeDraftText).
#include "core/globals.h"
#include "pharmacy/recipeoptionswindow.h"

class QCheckBox;

class FrmOptions03 : public RecipeOptionsWindow {
    Q_OBJECT
public:
    explicit FrmOptions03(QWidget* parent = nullptr);

    NumberOption marginLeft; // txtMarginLeft, VSMarginLeft
    NumberOption lenOfLine;  // txtLenOfLine, VSLenOfLine
    NumberOption linesAfter; // txtLinesAfter, VSLinesAfter
    QCheckBox* checkIncludeDate;
    RichTextBox* txtRecipe; // the preview
    QPushButton* cmdPrintRecipe;

    void SetBoldProxAppointment();
    // Every setting back to its built-in default, the colour included, stored.
    static void SetDefaultRecipeOptions();

protected:
    void RefreshPreview() override;
    void keepGroups() override;

private:
    void Form_Load();
    void checkIncludeDate_Click();
    void cmdSaveOptions_Click();
    void cmdPrintRecipe_Click();
    void installHints();
};

// Shows the window modally (the prescription panel's "Receta").
void ShowRecipeBodyOptions(QWidget* parent);
