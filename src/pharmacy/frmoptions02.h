#pragma once
// The header options window "Opciones para encabezado de receta": whether the header line of
// a printed prescription carries the pet's name and the date, the empty lines before and after
// it, its margin and length, and its font, with a dotted sample of the header.
#include "core/globals.h"
#include "pharmacy/recipeoptionswindow.h"

class QCheckBox;

class FrmOptions02 : public RecipeOptionsWindow {
    Q_OBJECT
public:
    explicit FrmOptions02(QWidget* parent = nullptr);

    QCheckBox* checkIncludeName;
    QCheckBox* checkIncludeDate;
    NumberOption headerLines;      // txtHeaderLines, VSHeaderLinesBefore
    NumberOption headerLinesAfter; // txtHeaderLinesAfter, VSHeaderLinesAfter
    NumberOption marginLeft;       // txtMarginLeft, VSMarginLeft
    NumberOption lenOfLine;        // txtLenOfLine, VSLenOfLine
    RichTextBox* txtRecipeName;    // the preview
    QPushButton* cmdPrintHeader;

    // Every setting back to its built-in default but the colour, stored.
    static void SetDefaultHeaderOptions();

protected:
    void RefreshPreview() override;
    void keepGroups() override;

private:
    void Form_Load();
    QString headerText() const;
    void cmdSaveOptions_Click();
    void cmdPrintHeader_Click();
    void installHints();
};

// Shows the window modally (the prescription panel's "Encabezado").
void ShowRecipeHeaderOptions(QWidget* parent);
