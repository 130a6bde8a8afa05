/*
 * Gathers the main window's widgets into one plain struct of raw pointers, so that code outside
 * the window class can be handed all of them by one reference. FrmHistoria takes them in as its
 * own members, and buildPanels passes the same object to the pet search, diagnosis, images and
 * enlarged note panels. The pointers start null and must be filled before buildPanels runs,
 * because PanelCovers is given the pointer values held at that moment. The settling code then
 * reads the boxes through the record views to decide whether a save question is due.
 */
#pragma once
// The main window's controls, by view and panel (built in frmhistoria_layout.cpp).

class CodeListBox;
// Forward declarations are enough because only pointers are held here; a source that calls a
// widget's members must include that class's own header.
class DataCombo;
class DataControl;
class PictureBox;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class RichTextBox;
class SimpleCombo;
class QWidget;

#include <QList>

// The struct has no destructor and deletes no widget, and copying it copies pointers only. A const
// reference to it stops a pointer from being reassigned, but the widget behind the pointer can
// still be changed.
struct FrmHistoriaControls {
    // The window: toolbar, status bar and timers.
    QToolBar* Toolbar = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* tmrIDLE = nullptr;
    QTimer* TimerConsulta = nullptr;
    // The record views: pets, notes and the diagnosis list.
    DataControl* datID = nullptr;
    // Settled after datID: a refused pet save ends SettlePending's test before the note is asked
    // about. With no recordset here, AskSaveHist returns true at once and asks nothing.
    DataControl* datHist = nullptr;
    DataControl* datHistDiag = nullptr;
    // Menus.
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuTools = nullptr, *mnuHelp = nullptr, *mnuRtfBox = nullptr;
    QMenu *mnuToolsFormato = nullptr, *mnuToolsExport = nullptr;
    // In these comma lists each name needs its own star and its own nullptr; an initializer covers
    // only the name it follows.
    QAction *mnuFileSpell = nullptr, *mnuFileExit = nullptr;
    QAction *mnuEditUndo = nullptr, *mnuEditCut = nullptr, *mnuEditCopy = nullptr, *mnuEditPaste = nullptr,
            *mnuEditPasteText = nullptr, *mnuEditDel = nullptr, *mnuEditSelAll = nullptr, *mnuEditSearch = nullptr,
            *mnuEditNextSearch = nullptr;
    QAction *mnuToolsFonts = nullptr, *mnuToolsHistFont = nullptr, *mnuToolsUpper = nullptr, *mnuToolsLower = nullptr,
            *mnuToolsCapital = nullptr, *mnuToolsFormatoOpen = nullptr, *mnuToolsFormatoSave = nullptr,
            *mnuToolsActivSearch = nullptr, *mnuToolsExportFile = nullptr, *mnuToolsExportClipBoard = nullptr,
            *mnuToolsOptions = nullptr;
    QAction *mnuHelpContent = nullptr, *mnuHelpAbout = nullptr;
    QAction *mnuRtfBoxFonts = nullptr, *mnuRtfBoxCut = nullptr, *mnuRtfBoxCopy = nullptr, *mnuRtfBoxPaste = nullptr,
            *mnuRtfEditPasteText = nullptr, *mnuRtfBoxDel = nullptr, *mnuRtfBoxSelAll = nullptr;

    // Pets view.
    QLineEdit *txtAnimalName = nullptr, *txtBirthDate = nullptr, *txtSexo = nullptr, *txtEspecie = nullptr,
              *txtRaza = nullptr, *txtColor = nullptr, *txtPeso = nullptr, *txtNameID = nullptr,
              *txtFotoFilename = nullptr, *txtAgeID = nullptr, *txtProxCitaID = nullptr;
    // A pet box raises the save question only if petBoxes() returns it or AskSaveID appends it, as
    // it does with txtFotoFilename and txtProxCitaID. A new box needs one of the two.
    QPlainTextEdit *txtObservaciones = nullptr, *txtDomicilio = nullptr, *txtTel = nullptr;
    QLabel *lblIDPacID = nullptr, *lblOtrosDatos = nullptr, *picFoto = nullptr;
    // The current picture at full size (pet photo or note image), hidden.
    PictureBox* Picture2 = nullptr;
    QPushButton *cmdCalculateAge = nullptr, *cmdSaveText = nullptr, *cmdInsertFileFoto = nullptr,
                *cmdInsertFileClipB = nullptr, *cmdDelPhoto = nullptr;
    QGroupBox *fraEdad = nullptr, *fraProxCita = nullptr, *FraMainID = nullptr;
    // The right column: the photograph, then the other data.
    QGroupBox *fraFoto = nullptr, *fraOtrosDatos = nullptr;
    // Pets panel.
    QFrame *fraIDControls = nullptr, *fraIDEdit = nullptr, *fraIDDat = nullptr, *fraIDSaveCancel = nullptr,
           *fraSearchID = nullptr;
    QGroupBox* fraIDCbo = nullptr;
    // settleNewPet runs cmdCancelID_Click on "No", except while the window is closing, and then
    // returns !AddingPet, so the move goes ahead only if that handler has cleared the flag.
    QPushButton *cmdNewID = nullptr, *cmdEditID = nullptr, *cmdDeleteID = nullptr, *cmdSaveID = nullptr,
                *cmdCancelID = nullptr, *cmdFirstID = nullptr, *cmdPreviousID = nullptr, *cmdNextID = nullptr,
                *cmdLastID = nullptr, *cmdSearchName = nullptr, *cmdShowAllID = nullptr,
                *cmdShowPreviousSearch = nullptr;
    DataCombo* dbcboIDShowNames = nullptr;
    QLabel *imgPointerLID = nullptr, *lblNumPac = nullptr;
    // Pet search panel.
    QFrame* PicSearchID = nullptr;
    QComboBox* comboSpecialSearchID = nullptr;
    DataCombo* DBComboIDNames = nullptr;
    QLineEdit *txtTextToFind = nullptr, *txtStartAge = nullptr, *txtFinishAge = nullptr;
    QPushButton *cmdStart = nullptr, *cmdEnd = nullptr, *cmdNull = nullptr, *cmdWithData = nullptr,
                *cmdDiferent = nullptr, *cmdSpecialSearchName = nullptr, *cmdCancelSearchID = nullptr,
                *cmdShowAllSearchID = nullptr;
    // Valid indexes are 0 and 1.
    QPushButton* cmdReset[2] = {nullptr, nullptr};
    QPushButton* cmdReportEmail = nullptr;
    QRadioButton *optSexAll = nullptr, *optSexMasc = nullptr, *optSexFem = nullptr;
    QLabel* lblSearchNumPac = nullptr;

    // Notes view.
    QLabel* lblHistorial = nullptr;
    QLabel *lblNameHist = nullptr, *lblHistNumID = nullptr, *lblAgeHist = nullptr, *lblHistEdad = nullptr,
           *lblIDHistoria = nullptr, *lblNumHist = nullptr, *imgExistImagenes = nullptr;
    // AskSaveHist watches the date and time boxes but not txtProxCitaHist, so a change in that box
    // alone does not raise the note's question.
    QLineEdit *txtProxCitaHist = nullptr, *txtFechaDeLaHistoria = nullptr, *txtHoraDeLaHistoria = nullptr;
    RichTextBox* txtHistory = nullptr;
    // One changed box is enough to ask about the whole note: if only txtTTO was edited, anyChanged
    // finds txtDx unchanged, stops at txtTTO and a single question follows.
    QPlainTextEdit *txtDx = nullptr, *txtTTO = nullptr;
    // Both are watched with the note's text, so a changed tick counts as an edit of the note.
    QCheckBox *checkPrimeraVez = nullptr, *checkNoDepurable = nullptr;
    CodeListBox* cboDate = nullptr;
    QGroupBox *fraHistCboFechas = nullptr, *fraHistNumNotas = nullptr;
    // Of these keys, buildPanels gives PanelCovers only cmdShowMoreHist, cmdShowNormalHist and
    // cmdChangeFont; a new key that acts on the note must be added to that list to go off under a
    // panel.
    QPushButton *cmdShowID = nullptr, *cmdIDAviso = nullptr, *cmdShowMoreHist = nullptr, *cmdShowNormalHist = nullptr,
                *cmdChangeFont = nullptr, *cmdRecipe = nullptr, *cmdRHist = nullptr;
    QToolButton *imgSearchHist = nullptr, *imgSearchDiag = nullptr, *imgSearchTto = nullptr,
                *imgSearchDateHist = nullptr, *imgCopyDiag = nullptr, *imgCopyTto = nullptr;
    QToolButton* imgImagenes[2] = {nullptr, nullptr};
    QToolButton* imgNo = nullptr;
    QLabel *lblDx = nullptr, *lblTTO = nullptr;
    // Notes panel.
    QFrame *fraHistEdit = nullptr, *fraHistDat = nullptr, *fraHistSaveCancel = nullptr;
    // "No" to a note being added runs cmdCancelHist_Click; if AddingNote is still set afterwards,
    // AskSaveHist returns false and the view stays.
    QPushButton *cmdNewHist = nullptr, *cmdEditHist = nullptr, *cmdDeleteHist = nullptr, *cmdFirstHist = nullptr,
                *cmdPreviousHist = nullptr, *cmdNextHist = nullptr, *cmdLastHist = nullptr, *cmdSaveHist = nullptr,
                *cmdCancelHist = nullptr;
    // Images panel.
    QFrame *fraImagenes = nullptr, *ShapeIMG = nullptr;
    QLabel *picImg = nullptr, *lblIDPacHistImg = nullptr;
    SimpleCombo *cboDescrImg = nullptr, *cboFNameImg = nullptr;
    QGroupBox *fraDescripcion = nullptr, *fraInsert = nullptr;
    // Not among the boxes AskSaveHist watches: leaveImagesPanel deals with this panel first, and
    // if it returns false neither the pet nor the note is asked about.
    QLineEdit* txtIMGDescrip = nullptr;
    QPushButton *cmdEditIMG = nullptr, *cmdInsertFile = nullptr, *cmdCopyClpb = nullptr, *cmdSaveIMG = nullptr,
                *cmdDeleteIMG = nullptr, *cmdExitIMG = nullptr, *cmdFullScr = nullptr;
    // Diagnosis panel.
    QFrame* PicSearchDiag = nullptr;
    DataCombo* DBComboSearchDiag = nullptr;
    QLabel* lblNumDiag = nullptr;
    QPushButton *cmdSearchDiagPrimeraVez = nullptr, *cmdShowAllDiag = nullptr, *cmdSpecialSearchDiag = nullptr,
                *cmdCancelSearchDiag = nullptr;

    // Report view.
    RichTextBox* txtHistoriaRP = nullptr;
    QGroupBox *fraReportIncluir = nullptr, *fraReportVer = nullptr, *FraReportRTF = nullptr;
    // Unlike checkPrimeraVez and checkNoDepurable, these are not watched by AskSaveHist, so
    // ticking one leaves the note unchanged.
    QCheckBox *chkName = nullptr, *chkSex = nullptr, *chkEdad = nullptr, *chkBirthDate = nullptr, *chkEspecie = nullptr,
              *chkRaza = nullptr, *chkColor = nullptr, *chkPeso = nullptr, *chkPRopietario = nullptr, *chkDom = nullptr,
              *chkTel = nullptr, *chkDatos = nullptr;
    QPushButton *cmdRpAllHist = nullptr, *cmdReportCopy = nullptr, *cmdPrintRp = nullptr;
    QGroupBox* fraReportPaste = nullptr;
    QPushButton* cmdReportToWord = nullptr;

    // Common.
    QGroupBox* fraSystemDate = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton *cmdRefresh = nullptr, *cmdNegatoscopio = nullptr;
};

// The notes view below the note's caption: the note, the diagnosis and treatment with their
// icons and captions, the prescription key, the number of notes and the notes list key.
QList<QWidget*> NoteAreaControls(const FrmHistoriaControls& c);
