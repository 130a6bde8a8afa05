#pragma once
// The drug window "Mirvo - Fármacos": the drug catalogue of FARMACOS.MDB (records, quick search,
// search by field) and, opened from a note's "Receta" with HistoriaState 10, the prescription.
// The mode is fixed when the window loads. Its four panels lie at one place; bringing one up
// keeps the others' contents. The window is created fresh for every opening (ShowFarmacosModal).
//
// Split by subject: frmfarmacos.cpp (frame: loading, panels, exits, menus, pointer),
// frmfarmacos_records.cpp (catalogue records), frmfarmacos_search.cpp (searches),
// frmfarmacos_recipe.cpp (composing the prescription and handing it back),
// frmfarmacos_recipeout.cpp (its preview, printout, clipboard copy and document).
#include "pharmacy/frmfarmacos_internals.h"

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QShowEvent;
class QEvent;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class DataCombo;
class VbError;

// The column of Farmacos a search caption names ("Nombre Comercial" -> NombreComercial);
// empty for any other text.
QString FarmaFieldColumn(const QString& caption);
// The six captions of the search field list, in its order.
QStringList FarmaFieldCaptions();

// Its state, controls and commands are private: tests and the bench reach them through Inside(w)
// alone (tests/support/drugwindowaccess.h).
class FrmFarmacos : public QDialog, private FrmFarmacosInternals {
    Q_OBJECT
    friend class FrmFarmacosTestAccess;

public:
    // Loads the window over `mainWindow` (the placement's reference).
    explicit FrmFarmacos(QWidget* mainWindow = nullptr);
    ~FrmFarmacos() override;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Activation again whenever a modal window opened from this one has closed.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideComboFarmaFastSearch();
    // Makes the preview bold from the body's first "Próxima cita:" (any letter case) to its end.
    void SetBoldProxAppointment();

    bool prescriptionMode() const { return m_prescriptionMode; }
    // The panel in front.
    QWidget* frontPanel() const;

    // ---- Record commands ----
    void cmdNewFarma_Click();
    void cmdSaveFarma_Click();
    void cmdCancelFarma_Click();
    void cmdEditFarma_Click();
    void cmdDeleteFarma_Click();
    void navigate(int action); // DataControl::MoveFirst .. MoveLast
    // Reopens the whole catalogue in trade-name order, on the drug shown when keepDrug.
    void SetAllFarma(bool keepDrug = true);
    // Offers to save the shown drug's edits; false when they could not be written.
    bool AskSaveFarma();
    void SetFocusLastFarmaField();
    void SetNormalSizeFarma();
    void timerFarma_Timer();

    // ---- Searches ----
    void cmdFarmaFastSearch_Click();
    void DBComboFarmaFastSearch_Click(int area);
    void cmdSearchFarma_Click();
    QString GetFarmaFieldName(const QString& caption);
    void cmdSpecialSearchFarma_Click();
    void DBComboFarma_Click(int area);
    void cmdShowAllFarma_Click();
    void cmdCancelSearchFarma_Click();
    void cmdAllFarma_Click();

    // ---- Frame ----
    void Form_Activate();
    void DisableFarmaExits();
    void EnableFarmaExits();
    void SetFarmaTabStops();
    void SetSearchTabStops();
    void SetRecipeTabStops();
    void cmdToFarmacos_Click();
    void cmdBackToRecipe_Click();

    // ---- Prescription ----
    void DBComboFarmaRecipe_Click(int area);
    void FillPresentacionesCombo();
    void ListPresentacion_Click();
    void cmdSeparator_Click();
    void SSCheckDom_Click();
    void cmdAgenda_Click();
    void cmdHeaderOptions_Click();
    void cmdRecipe_Click();
    void cmdBackToHist_Click();
    void cmdPreview_Click();
    void cmdExitPreview_Click();
    // "Imprimir" and "Imprimir receta".
    void cmdPrintRecipe_Click();
    void cmdRecipeCopy_Click();
    void RecipeToWord();

    // The prescription panel's focus, key and mouse events.
    class RecipeEvents;

    void buildMenus();
    void buildCatalogue();
    void buildSearch();
    void buildRecipe();
    void buildPreview();
    void connectRecipe();
    // Fills the prescription panel from the hand-off variables and the print settings.
    void loadPrescription();
    void installHints();
    void connectCommands();
    void Form_Load();
    void bringUp(QFrame* panel);
    QList<QWidget*> farmaBoxes() const;
    QList<QWidget*> recipeControls() const;
    QList<QWidget*> searchButtons() const;
    void setTabStops(const QList<QWidget*>& controls, bool on);
    void showSubFrames(bool browsing);
    // Record commands' shared steps.
    void showBrowsingCommands();
    void lockBoxes(bool locked);
    void reportWriteError(const VbError& error);
    // A write refused because another workstation changed or deleted the shown drug since it
    // was shown: told in the program's words (true); false for any other error.
    bool tellIfChangedElsewhere(const VbError& error);
    // Shows the drug chosen in a list of trade names (a click in its list part); false when
    // nothing was chosen or the shown drug's edits could not be written (the save messages).
    bool showChosenDrug(DataCombo* list);
    void boxLostFocus(QWidget* box);
    void enlarge(QPlainTextEdit* box, int heightTwips, QPushButton* more, QPushButton* normal);
    void datFarma_Validate(int& action, bool& save);
    void runSearch(const QString& column);
    void showEmptyCatalogue(bool empty);

    bool m_prescriptionMode = false;
    // Where the body starts in the preview's text.
    int m_previewBodyStart = 0;
    bool m_activated = false;
    bool m_spelling = false; // a spell check is running
};
