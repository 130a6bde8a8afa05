#pragma once
// The main window: the pets view, the consultation-notes view and the report view, the
// toolbar, menus, status bar and timers. It holds the program's open databases and record
// views while it is loaded.
#include <QMainWindow>
#include <QHash>
#include <QMap>
#include <functional>
#include <memory>

#include "records/diagnosispanel.h"
#include "records/enlargednote.h"
#include "records/frmhistoria_internals.h"
#include "records/imagespanel.h"
#include "records/petsearchpanel.h"

#include "platform/ui/focuscolour.h"
#include "platform/db/dao.h"
#include "platform/db/sqlquery.h"
#include "reports/clinicalreport.h"
#include "reports/noteimages.h"

class AutoResize;
class QAction;
class QCheckBox;
class QFrame;
class QToolButton;
class StatusHints;

// The default text of the "Otros datos" box, kept in the program folder.
inline const QString kOtherDataFile = QStringLiteral("Otros datos.txt");

// The controls and each view's and panel's state are private, inherited under the names the
// window's code has always used; tests reach them, and the private commands, through
// FrmHistoriaTestAccess (tests/support/mainwindowaccess.h) alone.
class KeptTyping;
class FrmHistoria : public QMainWindow, private FrmHistoriaInternals {
    Q_OBJECT
    friend class FrmHistoriaTestAccess;

public:
    explicit FrmHistoria(QWidget* parent = nullptr);
    ~FrmHistoria() override;

    // The design size of the window's inner area (the controls are placed for it).
    static QSize designSize();

    // The key of the pet shown (none with no pet): what the windows opened for it are given.
    std::optional<long> shownPet() const { return ShownPet; }

    // ---- The gate (frmhistoria_gate.cpp) ----
    // Every action that changes the pet or the note shown runs this first. Nothing pending:
    // true. A pet or a note being added, or changes of the one shown: its save question, once;
    // "Sí" stores it through its record's check, "No" drops it (an addition ends). False when
    // the save was refused or failed: the typed text stays and the view must not move.
    // Who asks: a command of the window, or the record view that is about to leave the row
    // (the lists that move it: its own wording of the question, and its rules).
    // Who asks: a command, a record view moved by a list, or "Refrescar datos" (whose "No" shows
    // what is stored in place of what was typed, and says so).
    enum class Asker { Command, RecordView, Refresh };
    bool SettlePending(Asker asker = Asker::Command);

    // ---- Load and shut-down (frmhistoria_load.cpp) ----
    // Opens the databases, binds the record views, shows the window in the pets view.
    // False when it failed: its message was shown and every database object and window closed.
    bool Form_Load();
    // The exit question (while NormalExit): true when the window may close.
    bool Form_QueryUnload();
    // Saves the options and, in normal use, pending edits; closes databases and windows.
    void Form_Unload();
    // True while the window is loaded (between a successful load and its unload).
    bool isLoaded() const { return m_loaded; }
    // Tests: runs before each step of the load (1 to 21); it may raise the step's error.
    static void SetLoadStepHookForTests(std::function<void(int step)> hook);
    // Tests: runs inside the pet delete's transaction, just before the pet row is deleted.
    static void SetPetDeleteHookForTests(std::function<void()> hook);

    // ---- The program's start (records/programrun.cpp) ----
    // The start is under way: resizing is ignored until the load ends.
    void startLoading() { Loading = true; }
    // The monthly copy of the database and the folders of the note images and pet photos.
    void setProgramFiles(const QString& copyFile, const QString& imagesFolder, const QString& photosFolder);
    // After the start the pets and notes recordsets lock rows only while a write runs.
    void lockRowsOnlyWhileWriting();
    // The pets' record view, which the agenda books on.
    DataControl* petRecordView() const { return datID; }

    // ---- Toolbar (frmhistoria.cpp) ----
    // The toolbar's click, by the button's key.
    void Toolbar_ButtonClick(const QString& key);

signals:
    // The window was left in normal use, or its load failed: the program ends.
    void programEnds();
    // A new note was stored under another key than the one reserved when it was started
    // (another workstation took it meanwhile).
    void noteKeyChanged(long oldKey, long newKey);

protected:
    // The window's events (frmhistoria.cpp; the close in frmhistoria_load.cpp).
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab pass over what an open panel covers and reach the panel's own controls.
    bool focusNextPrevChild(bool next) override;

private:
    // Each file's event filters and key rules, which act as the window.
    class ImagePanelRules;
    class MenuEvents;
    class NoteBoxRules;
    class PetBoxRules;
    class ReportBoxRules;

    // A new pet or a new note is being entered.
    bool addingRecord() const { return AddingPet || AddingNote; }

    // ---- Pets view (frmhistoria_pets.cpp) ----
    void CountIDs();
    void SetAllFromID();
    void SetFocusLastIDField();
    void cmdFirstID_Click();
    void cmdPreviousID_Click();
    void cmdNextID_Click();
    void cmdLastID_Click();
    void lblIDPacID_Change();
    void lblNameHist_Change();
    void lblOtrosDatos_Click();
    void lblHistEdad_Click();
    void picFoto_DblClick();
    void dbcboIDShowNames_Click(int area);
    void datID_Validate(int& action, bool& save);
    void cmdRefresh_Click();
    // The pet boxes of the pets view in the order of their numbers (1 to 11).
    QList<QWidget*> petBoxes() const;

    // ---- Views, panels, toolbar and timers (frmhistoria.cpp) ----
    void InitControls();
    void SetButtons(int view);
    void ShowIDGroup();
    void ShowHistGroup();
    void ShowIDPanel();
    void ShowHistPanel();
    void ShowReportPanel();
    void SetPanelsVisibleFalse();
    void HideAllPanels();
    void DisableAllExits();
    void HideSearchTools();
    void ShowSearchTools();
    void LoadAgenda();
    // Starts the desktop's calculator (the first of the usual ones found).
    void StartCalculator();
    void cmdNegatoscopio_Click();
    // Tools menu: switches the note-search icons off and on.
    void mnuToolsActivSearch_Click();
    void TimerConsulta_Timer();
    void tmrIDLE_Timer();
    // The element of the view frames: 1 pets, 2 notes, 4 report.
    QFrame* fraGroup(int index) const;
    // The system date and time as the clock shows them.
    static QString clockText();
    // The frame in front (1, 2 or 4).
    int frontGroup() const { return m_frontGroup; }
    // The toolbar button of a key ("ID", "Hist", ... "Exit").
    QAction* toolbarButton(const QString& key) const;
    QToolButton* toolbarWidget(const QString& key) const;

    AutoResize* resizer() const { return m_resize; }
    StatusHints* hints() const { return m_hints; }
    // The simple text of the status bar.
    QString statusText() const;

    // ---- Menus (frmhistoria_menus.cpp) ----
    // The font dialog on the active control: its selection (setDefault false) or its whole
    // text, then kept as the default note font (true).
    void Fonts(bool& setDefault);
    void mnuToolsHistFont_Click();
    void mnuToolsFormatoOpen_Click();
    void mnuToolsFormatoSave_Click();
    void mnuToolsOptions_Click();
    void mnuFileSpell_Click();
    void mnuHelpContent_Click();
    void mnuHelpAbout_Click();
    // The note box's caption: applies the note template formato.rtf when there is one.
    void lblHistorial_Click();

    // ---- Notes view (frmhistoria_notes.cpp) ----
    // Every way of storing a note runs this first: true when it may be stored (the time
    // written "hh:mm", the empty note boxes given their texts); false after the message that
    // says why, with the text as typed and the focus in the box at fault.
    bool NoteReadyToStore();
    // Both report their own failure and then return false. The counter is the highest note
    // number stored or given; new notes are numbered from it.
    bool TakeNoteCounter();
    bool SetHist();
    void FillcboDate();
    void CountHist();
    void SortFecha();
    void ConvertComboToArray();
    void ConvertArrayToCombo();
    void SetFocusLastHistField();
    void New_History();
    void cmdNewHist_Click();
    void cmdSaveHist_Click();
    void cmdEditHist_Click();
    void cmdCancelHist_Click();
    void cmdDeleteHist_Click();
    void cmdFirstHist_Click();
    void cmdPreviousHist_Click();
    void cmdNextHist_Click();
    void cmdLastHist_Click();
    void cboDate_Click();
    void datHist_Reposition();
    void datHist_Validate(int& action, bool& save);
    void cmdChangeFont_Click();
    void cmdShowMoreHist_Click();
    void cmdShowNormalHist_Click();
    void imgCopyDiag_Click();
    void imgCopyTto_Click();
    void txtFechaDeLaHistoria_LostFocus();
    void txtHoraDeLaHistoria_LostFocus();
    // The toolbar's Hist key (the current pet's notes) and ID key (back to the note's pet).
    void HistKey();
    void IDKey();
    // The date-list entry of the current note ("dd/mm/yyyy hh:mm"), "" without one.
    QString currentNoteEntry() const;

    // ---- Note searches and diagnosis list (frmhistoria_notesearch.cpp) ----
    // The searches over the notes of all pets: dates, note text, treatment.
    void imgSearchDateHist_Click();
    void imgSearchHist_Click();
    void imgSearchTto_Click();
    // The diagnosis list: filled from all notes (under the first-visit filter), counted.
    void SetAllDiags();
    void SetComboDiag();
    void CountDiags();
    // The diagnosis panel.
    void imgSearchDiag_Click();
    void SpecialSearchDiag();
    void cmdSpecialSearchDiag_Click();
    void cmdSearchDiagPrimeraVez_Click();
    void cmdShowAllDiag_Click();
    void cmdCancelSearchDiag_Click();
    void DBComboSearchDiag_Click(int area);
    // A click on the background of the pets (1) or notes (2) frame.
    void fraGroup_Click(int index);

    // ---- Images panel (frmhistoria_images.cpp) ----
    // The camera of the notes view: opens the panel on the shown note.
    void imgImagenes_Click();
    // Loads the lists from the shown note and shows its first image.
    void FillComboimagenes();
    // The number the next saved image takes.
    int ImgCount();
    // Deletes the selected image (file, entry), renumbers the rest and shows the first.
    void DeleteIMGs();
    void cboDescrImg_Click();
    void cmdInsertFile_Click();
    void cmdCopyClpb_Click();
    void cmdSaveIMG_Click();
    void cmdEditIMG_Click();
    void cmdDeleteIMG_Click();
    void ExportIMGToFile();
    void mnuToolsExportClipBoard_Click();
    void cmdFullScr_Click();
    void cmdExitIMG_Click();

    // ---- Pet search (frmhistoria_search.cpp) ----
    // The column of a field caption of the search list; any other caption is refused with a
    // message and gives "".
    QString BuscarEquivalente(const QString& caption);
    void cmdSearchName_Click();
    void cmdStart_Click();
    void cmdEnd_Click();
    void cmdNull_Click();
    void cmdWithData_Click();
    void cmdDiferent_Click();
    void cmdReset_Click();
    void comboSpecialSearchID_Click();
    void cmdSpecialSearchName_Click();
    void DBComboIDNames_Click(int area);
    void cmdShowAllSearchID_Click();
    void cmdShowAllID_Click();
    void cmdShowPreviousSearch_Click();
    void cmdCancelSearchID_Click();
    // The text modes cleared, the focus in the search text.
    void ResetSearchFlags();
    // Every input and piece of the pet search back to its default.
    void ResetSpecialSearch();
    // Runs the search its pieces make up; no hit brings all pets back.
    void FindData();

    // ---- Prescription (frmhistoria_recipe.cpp) ----
    // "Receta": the note's treatment to the drug window and back.
    void cmdRecipe_Click();

    // ---- Lists (frmhistoria_lists.cpp) ----
    // The notes on view as a tab-separated list on the clipboard, headed by the last date
    // search's range.
    void cmdRHist_Click();
    void CopyReport();
    // The owners directory: the pets with an owner, found through the pet search panel, as a
    // table of a new document.
    void cmdReportEmail_Click();
    void cmdCopyBirthDay();

    // ---- Report view (frmhistoria_report.cpp) ----
    // A report check box and its switch among the report options.
    struct ReportSwitch {
        QCheckBox* box;
        bool ProgramState::*on;
    };
    QList<ReportSwitch> reportSwitches() const;
    void reportSwitch_Click(const ReportSwitch& s);
    // The check boxes from the switches, then the report's title and identification lines.
    void SetReportHeader(report::Draft& draft);
    // The report of the shown note, or of all notes of the pet.
    void SetOneHistReport();
    void SetAllHistReport();
    void cmdRpAllHist_Click();
    // The toolbar's Report key.
    void ReportKey();
    void cmdPrintRp_Click();
    void cmdReportCopy_Click();
    void cmdReportToWord_Click();
    void ReportToWord(const bool& allNotes);

    // ---- Pet records: new, save, update, cancel, delete, photo, pet dialogs (frmhistoria_petedit.cpp) ----
    // Every way of storing a pet runs this first: true when it may be stored (the name
    // trimmed, line breaks in the one-line boxes made blanks); false after the message that
    // says why, with the focus in the box at fault.
    bool PetReadyToStore();
    void keepOneLineBoxesOneLine();
    void cmdNewID_Click();
    void cmdSaveID_Click();
    // The save command's work; false when nothing was stored (its message was shown).
    bool SaveNewID();
    void cmdEditID_Click();
    // The update command's work; false when nothing was stored (its message was shown).
    bool SaveIDChanges();
    void cmdCancelID_Click();
    void cmdDeleteID_Click();
    void cmdDelPhoto_Click();
    void datID_Reposition();
    void dbcboIDShowNames_DblClick(int area);
    // Yes to the pets view's save question: stores through the update command; false when
    // refused (the view then stays on the pet).
    bool ValidateSaveYes();
    // Tells the user why the pets view could not write a change; false for other errors.
    bool ReportIDWriteError(int number, const QString& description);
    void txtAnimalName_LostFocus();
    // A new pet's name that another pet has: said so, the addition ends on that pet.
    void showTakenPet(const QString& name);
    void txtBirthDate_LostFocus();
    void cmdIDAviso_Click();
    void cmdSaveText_Click();
    void cmdCalculateAge_Click();
    void cmdShowID_Click();
    // The alert window for the shown pet, when it has an alert.
    void ShowPetAlert();
    void cmdInsertFileFoto_Click();
    void cmdInsertFileClipB_Click();
    // Writes Picture2's picture as the JPEG destination (written whole or not at all); shows
    // its own failure messages and tells whether the JPEG was written.
    bool ConvBMP2JPG(const QString& strFNameDestination, int intQuality);
    // The shown pet was deleted at another workstation: said so ("La mascota fue eliminada."),
    // and the pets view shows the pets still stored.
    void leaveDeletedPet();
    // Runs `body`; a failure is reported under `location`, a pet deleted elsewhere by
    // leaveDeletedPet. False after a reported failure.
    bool trappedOnShownPet(const QString& location, const std::function<void()>& body);
    // The prescription's hand-back met the note deleted elsewhere (3167): said so when its pet
    // is still stored, and true; false for another error or a pet deleted with its notes.
    bool tellHandBackNoteGone(int number);

    // ---- The gate (frmhistoria_gate.cpp) ----
    // Its halves: the pet shown or being added, the note shown or being added.
    bool AskSaveID(Asker asker = Asker::Command);
    bool AskSaveHist(Asker asker = Asker::Command);
    bool settleNewPet();
    // The message of a change made without the edit right; the change is dropped.
    void refuseChangeWithoutRight();
    // The note shown stored as its record view stores it on leaving: false after the message.
    bool storeNoteAsShown();
    // A move of a record view that would leave the new row it holds (the gate was not passed).
    static bool leavesPendingRow(const DataControl* view, int action);

    // ---- Panels: each an object of its own; what an open panel covers is out of reach ----
    void buildPanels();
    PanelCovers* m_covers = nullptr;
    std::unique_ptr<PetSearchPanel> m_petSearch;
    std::unique_ptr<DiagnosisPanel> m_diagnosisPanel;
    std::unique_ptr<ImagesPanel> m_imagesPanel;
    std::unique_ptr<EnlargedNote> m_enlargedNote;

    // ---- Layout (frmhistoria_layout.cpp) ----
    void buildMenus();
    void buildToolbar();
    void buildPetsView(QFrame* view);
    void buildPetsPanels(QWidget* canvas);
    void buildPetSearch(QFrame* view);
    void buildNotesView(QFrame* view);
    void buildNotesPanels(QWidget* canvas);
    void buildImagesPanel(QFrame* view);
    void buildDiagnosisPanel(QFrame* view);
    void buildReportView(QFrame* view);
    void buildCommon(QWidget* canvas);
    void buildHints();
    QWidget* m_canvas = nullptr;
    AutoResize* m_resize = nullptr;
    StatusHints* m_hints = nullptr;
    // The focus colour of the pet and note boxes.
    FocusColour* m_focusColour = new FocusColour(this);

    // ---- Views, toolbar and the boxes' rules (frmhistoria.cpp) ----
    void bringGroupToFront(int index);
    // The toolbar keys a view enables (1 pets, 2 notes, 4 report); any other view: none changed.
    void setViewKeys(int view);
    QMap<int, QFrame*> m_groups;
    // The clock of "Fecha del sistema".
    QTimer* m_clock = nullptr;
    QMap<QString, QAction*> m_keys;
    int m_frontGroup = 1;
    QObject* m_petRules = nullptr;
    QObject* m_noteRules = nullptr;

    // ---- Load (frmhistoria_load.cpp) ----
    void bindRecordViews();
    // Steps of the load.
    void makeMonthlyCopy(const QString& copyName, const QString& databasePath);
    void openPetRecordsets();
    void openNoteRecordset();
    // The first time centred on the screen; the progress window goes.
    void placeAndShow();
    // Nothing being added, no note search, the spelling switches off, "|" refused.
    void enterNormalUse();
    // The message, the closing of what the failed step held open, and the silent repair of
    // the damaged file; the step the load resumes at.
    int repairDamagedFile(int step, QString& workFile);
    // The failure's message; every database object and window closed; the program ends.
    void endFailedLoad(const QString& message);
    bool m_loaded = false;
    bool m_unloading = false;
    // The exit question was answered "Sí": what is pending is settled for the closing.
    bool m_closing = false;
    // The window was placed on the screen at its first load.
    bool m_placed = false;

    // ---- Menus (frmhistoria_menus.cpp) ----
    void connectMenus();

    // ---- Pets view (frmhistoria_pets.cpp) ----
    void connectCommands();
    // The pets view had no pet to show (CountIDs' empty state: boxes locked, keys off).
    bool m_noPetsShown = false;
    // Undoes that state once there are pets again.
    void leaveNoPetsState();
    // Moves to the pet chosen in a list of pets (quick locate, the search panel's list) once
    // what is pending is settled: false when nothing was chosen, the gate kept the view, or the
    // move failed (reported under `location`).
    bool locateChosenPet(DataCombo* list, const QString& location);

    // ---- Pet records (frmhistoria_petedit.cpp) ----
    void setUpPetEditing();
    QString photosFolder() const;
    QString writePhotoForSave(bool adding);
    // Picture2 holds a photo inserted from a file or the clipboard (not the one on disk).
    bool m_photoInserted = false;
    void commitPhoto(const QString& pending);

    // ---- Pet search (frmhistoria_search.cpp) ----
    void setUpPetSearch();
    // The pet search's text condition on a column, by the text mode.
    void buildTextCondition(const QString& column);
    // The pets a search statement finds become the pets view's rows; when it finds none, all
    // pets come back and the user is told. The search's commands follow; false for no hit.
    bool showFoundPets(const dao::SqlQuery& search);
    // The age boxes' rules.
    QObject* m_ageRules = nullptr;

    // ---- Notes view (frmhistoria_notes.cpp) ----
    // The notes view's commands, key rules and hints.
    void buildNoteCommands();
    // Writes the new note (true) or refuses it with a message (false; the note stays open).
    bool saveNewHist();
    // Writes the changes of the shown note (true) or reports why not (false; they stay on screen).
    bool saveEditedHist();
    // Writes the note boxes into the shown note's row (its plain text too); a failure is raised
    // with the row's edit dropped and the boxes as typed.
    void storeShownNote();
    // Gives the note row being written the plain text of the note it stores: the note box's
    // when that changed, else the one stored now (another workstation's, when it wrote last).
    void setPendingSearchText(dao::Recordset& rs);
    // Selects the date-list entry of the current note without moving to another note.
    void selectCurrentNoteEntry();
    // Selects a date-list entry without moving to its note.
    void showEntryChosen(const QString& entry);
    // The previous/next note commands; location names the command in error reports.
    void moveHist(const QString& location, const std::function<void(dao::Recordset&)>& move);
    // The Hist key's reading of the shown pet's notes: false when it failed (reported).
    bool showPetNotes();
    // The notes view with no note and no command that edits one (after a failed reading).
    void showNoNote();
    void setNoteBoxesOpen(bool open);
    // The note commands of browsing: the panel of moves and edits, the date list, the searches.
    void showBrowsingPanel();
    void stepHist(const QString& location, bool forward);
    // The pet arrows; location names the command in error reports.
    void movePet(const QString& location, const std::function<void(dao::Recordset&)>& move);
    void stepPet(const QString& location, bool forward);
    bool m_selectingEntry = false;
    // Date-list entries that read as no date and time, listed after the sorted ones; the
    // entries of the notes that the last filling of the list found undated.
    QStringList m_unsortedEntries;
    QStringList m_undatedEntries;
    // The date-list entry of the note shown, and whether the last move away from a changed
    // note was refused (its save failed): the list then goes back to that entry.
    QString m_shownEntry;
    bool m_leaveRefused = false;

    // ---- Note searches and diagnosis panel (frmhistoria_notesearch.cpp) ----
    void buildNoteSearches();
    // Shows a search's notes of all pets in the notes view; false when none matched (the pet's
    // notes are back and the user told) or the query failed (reported under location).
    bool showFoundNotes(const QString& location, const dao::SqlQuery& query);
    void searchNoteColumn(const QString& location, const QString& column, const QString& selection);
    void enterNoteSearchView();
    // Leaves a note search for the notes of the pet the pets view shows (the pet of the note
    // last shown); false when they could not be read (reported).
    bool showShownPetNotes();

    // ---- Report view (frmhistoria_report.cpp) ----
    void buildReportCommands();
    void finishReport();
    // Loads the pet's notes in date order and runs write on each, read without moving the
    // notes view; the view then goes back to the note it showed. Raises when there are none.
    void forEachPetNote(const std::function<void(const report::FieldReader&)>& write);

    // ---- Lists (frmhistoria_lists.cpp) ----
    void buildListCommands();
    // The text of the notes list and of the owners directory.
    QString periodListText();
    QString ownersDirectoryText();

    // ---- Prescription (frmhistoria_recipe.cpp) ----
    void buildRecipeCommand();

    // ---- Images panel (frmhistoria_images.cpp) ----
    void buildImageCommands();
    // The prefix of the shown note's image files: its key, or while it is being added a prefix
    // of its own.
    QString imagePrefix();
    // The shown note's image list: the stored one read again, or the pending row's.
    NoteImageList shownNoteImages();
    // Binds the panel to the note shown, as it opens.
    void bindImagesPanel();
    dao::RecordsetPtr panelNewNoteRow() const;
    // The list of the note the panel is bound to.
    NoteImageList panelNoteImages();
    // Settles a pending picture, then a pending description, with the panel's questions, and
    // closes the panel; false when the picture was to be saved and could not be (the panel
    // stays open with it).
    bool leaveImagesPanel();
    // Changes the list of the note the panel is bound to where it is kept, with the changes of
    // `files` (see frmhistoria_images.cpp).
    NoteImageList changeNoteImages(ImageFileChanges& files, const std::function<void(NoteImageList&)>& change);
    // Whether the images folder is there (made when `make`); otherwise the user is told.
    bool imagesFolderReady(bool make);
    void showImageList(const NoteImageList& images);
    void showImageFile(const QString& path);
    // The image at `index` of the panel's lists, as the panel read it.
    ShownImage shownImage(int index) const;
    // The image `shown` is no longer stored as the panel shows it: the user is told and the
    // stored list is shown again.
    // `typed`: the description typed, kept on screen over the same picture.
    void showStoredImagesAgain(const ShownImage& shown, const KeptTyping* typed = nullptr);
    // The file dialog of the panel with its remembered folder; true when a file was chosen.
    bool chooseImageFile(const QString& title, const QString& fileName, const QString& filter, int action,
                         const QString& defaultExt);
    void reportNamesOutsideFolder(const NoteImageList& images);
    QStringList m_reportedOutsideNames;
    // A new note abandoned: its image files are deleted.
    void deleteNewNoteImages();
    QString m_newNoteImagePrefix;
    // The whole-screen view, made at its first showing and kept (hidden) for the next ones: a
    // new window that size takes longer to appear than the picture takes to read.
    class FrmFullScreen* m_fullScreen = nullptr;
};
