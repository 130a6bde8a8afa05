/*
 * Holds the state and control pointers that the drug window's methods share. FrmFarmacos inherits
 * this struct privately, so its methods, spread over several source files, use these members
 * directly as their common ground: one method creates a control, another connects it, others read
 * or fill it. The pointers have no initial value, so a control must be built before any code
 * touches it. The flags, by contrast, start at false. datFarma ties the panels together, because
 * the prescription's drug list draws on the same data control as the catalogue.
 */
#pragma once
// What the drug window keeps to itself: its state and its controls, under the names the window's
// code and its hints know them. Tests and the bench reach them through Inside(w) alone.
#include "platform/db/dao.h"

#include <QByteArray>

// Forward declarations are enough here because the controls are held as pointers; a source file
// that calls one includes its header.
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class DataCombo;
class DataControl;
class RichTextBox;
class StatusHints;
class VbTimer;

struct FrmFarmacosInternals {
    // Set when the window may close (its own exits set it).
    bool FarmaCanClose = false;
    bool AddingFarma = false;
    bool UpdatingFarma = false;
    bool FarmaTableEmpty = false;
    int LastFarmaField = 0;
    QByteArray SavedFarmaBookmark;
    dao::RecordsetPtr FarmaRecordset;
    bool PointerBlink = false;

    // Controls (named as the window's code and its hints know them).
    QMenuBar* menuBar;
    QAction* mnuFileSpell;
    QAction* mnuFileExit;
    QAction* mnuEditSelAll;
    QStatusBar* StatusBar;
    // Hints are added by control name, so renaming a control means changing its key in the hint
    // table too.
    StatusHints* hints;
    QStackedWidget* panels;
    QFrame* fraFarmacos;
    QFrame* fraSearchFarma;
    QFrame* fraRecipe;
    QFrame* fraVistaPrevia;
    // Choosing a drug in the prescription moves this control's current record, so the position is
    // shared state.
    DataControl* datFarma;
    QLineEdit* txtNombreComercial;
    QLineEdit* txtNombreGenerico;
    QPlainTextEdit* txtDescripcion;
    QPlainTextEdit* txtContraindicaciones;
    QPlainTextEdit* txtPresentacion;
    QLineEdit* txtLaboratorio;
    QFrame* fraLab;
    QFrame* fraFarmaEdit;
    QFrame* fraFarmaDat;
    QFrame* fraFarmaSaveCancel;
    QPushButton* cmdNewFarma;
    QPushButton* cmdEditFarma;
    QPushButton* cmdDeleteFarma;
    QLabel* imgPointLFarma;
    QPushButton* cmdSaveFarma;
    QPushButton* cmdCancelFarma;
    QPushButton* cmdFirstFarma;
    QPushButton* cmdPreviousFarma;
    QPushButton* cmdNextFarma;
    QPushButton* cmdLastFarma;
    QPushButton* cmdShowMoreDescripcion;
    QPushButton* cmdShowMoreContraindicaciones;
    QPushButton* cmdShowMoreDosis;
    QPushButton* cmdShowNormalDescripcion;
    QPushButton* cmdShowNormalContraindicaciones;
    QPushButton* cmdShowNormalDosis;
    QPushButton* cmdFarmaFastSearch;
    QFrame* picFarmaFastSearch;
    DataCombo* DBComboFarmaFastSearch;
    QPushButton* cmdSearchFarma;
    QPushButton* cmdAllFarma;
    QPushButton* cmdBackTofrmHistoria;
    QPushButton* cmdBackToRecipe;
    QComboBox* cboFarmaFields;
    QFrame* FrameSearchFarma;
    QPushButton* cmdSpecialSearchFarma;
    QPushButton* cmdShowAllFarma;
    QPushButton* cmdCancelSearchFarma;
    DataCombo* DBComboFarma;
    // Also opened at the pointer by a right click in the prescription text.
    QMenu* mnuEdit;
    // Prescription panel.
    RichTextBox* txtRecipeName;
    RichTextBox* txtRecipeDate;
    RichTextBox* txtRecipe;
    DataCombo* DBComboFarmaRecipe;
    // One row for each non-blank line of the current drug's Presentacion column.
    QListWidget* ListPresentacion;
    QGroupBox* fraProxCita;
    QLineEdit* txtProxC;
    QPushButton* cmdAgenda;
    QGroupBox* fraEncabezado;
    QPushButton* cmdHeaderOptions;
    QPushButton* cmdRecipe;
    QCheckBox* SSCheckDom;
    QGroupBox* fraSep;
    QPushButton* cmdSeparator;
    QPushButton* cmdPreview;
    QPushButton* cmdPrintRecipe;
    QPushButton* cmdRecipeCopy;
    QPushButton* cmdRecipeToWord;
    QPushButton* cmdBackToHist;
    QPushButton* cmdToFarmacos;
    // Preview panel.
    RichTextBox* rtfRecipePreview;
    QPushButton* cmdExitPreview;
    // Runs the same command as cmdPrintRecipe.
    QPushButton* cmdPrint2;
    VbTimer* timerFarma;
};
