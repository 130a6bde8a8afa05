#pragma once
// The program-wide variables through which Mirvo's windows and modules hand data to each
// other, in one place, under the names the program's design gives them. Each subsystem adds
// its own group here rather than keeping globals of its own.
#include "core/options.h"
#include "platform/db/dao.h"
#include "platform/db/sqlquery.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

// The file dialog's parameter block: each caller sets what it needs just before FileSelecter;
// the other fields stay as the previous dialog left them.
struct FileDialogParamsBlock {
    QString FileDialogTitle;
    QString FileDialogFilter;   // "description|pattern|description|pattern..."
    QString FileDialogFileName; // in: proposed name; out: name of the chosen existing file
    int FileDialogFilterIndex = 1;
    QString FileDialogDefaultExt;
    int FileDialogAction = 1; // 1 open, 2 save
    QString FileDialogDir;    // out: folder of the chosen file
};

// The prescription print settings (sections RecipeHeader, RecipeHeaderFont, RecipeText and
// RecipeTextFont), each field named after its key and starting at its built-in default.
// Margins and lengths count characters of a fixed-pitch font; colours are the stored numbers
// (kWindowTextColor: the window text colour of the system).
struct RecipeHeaderOptionsGroup {
    bool IncludeName = true;        // the pet name at the left of the header line
    bool IncludeDate = true;        // the date at its end
    int RecipeHeaderLines = 4;      // empty lines before the header line
    int RecipeHeaderLinesAfter = 2; // and after it
    int RecipeLeftMargin = 35;
    int RecipeLenOfLine = 100;      // margin included
};
struct RecipeHeaderFontGroup {
    QString RecipeHFName = QStringLiteral("Times New Roman");
    int RecipeHFSize = 10;
    bool RecipeHFBold = true;
    bool RecipeHFItalic = false;
    double RecipeHFColor = kWindowTextColor;
};
struct RecipeOptionsGroup {
    int RecipeLeftMargin = 16;
    int RecipeLenOfLine = 88;      // margin included
    int RecipeIncludeDate = 1;     // 1: the body ends with the "Próxima cita: " line
    int RecipeEmptyLinesAfter = 2; // empty lines before that line
};
struct RecipeFontGroup {
    QString RecipeFName = QStringLiteral("Courier New");
    int RecipeFSize = 10;
    bool RecipeFBold = false;
    bool RecipeFItalic = false;
    double RecipeFColor = kWindowTextColor;
};

struct ProgramState {
    // Messages (error reporter): the text of nearly every box and the answer of the last question.
    QString MessageText;
    int LastAnswer = 0;
    // The last dialog or operation was cancelled, refused or failed.
    bool CancelFlag = false;

    // Paths, set at start.
    QString MainDbPath;
    QString FarmacosDbPath;

    // The pet handed to the agenda and the drug window.
    QString CurrentPetName;
    // The prescription hand-off between a note, the agenda and the drug window: the next
    // appointment ("dd/mm/yyyy HH:MM hr" or ""), the owner's address (with "Teléfono: " and the
    // telephones on a second line), the note's treatment in and out, and whether it came back
    // changed.
    QString RecipeNextAppointment;
    QString RecipeOwnerAddress;
    QString RecipeTreatmentText;
    bool RecipeChanged = false;
    // The prescription's date as the header prints it ("05/sep/2024"), and the prescription
    // text handed to the body options window's sample.
    QString RecipeDate;
    QString RecipeDraftText;
    // The prescription print settings.
    RecipeHeaderOptionsGroup RecipeHeaderOptions;
    RecipeHeaderFontGroup RecipeHeaderFontOptions;
    RecipeOptionsGroup RecipeOptions;
    RecipeFontGroup RecipeFontOptions;
    // Main window mode: 0 none yet, 1 pets, 2 notes, 10 prescription being composed.
    int HistoriaState = 0;

    // Core services: stored options (sections BackUp, HistFont, Report, Work Dir).
    // The text of each option key ("section/key") as this program last read or wrote it: a
    // Write procedure stores only the keys changed here (settingkeys.h).
    QHash<QString, QString> SettingsSeen;
    QString BackUpPath;
    // The folder backup: the program folder, and the mount point of the volume that receives it.
    QString BackupSource;
    QString BackupTarget;
    // The device of BackupTarget when it was chosen: a copy goes only onto that volume.
    unsigned long long BackupTargetDevice = 0;
    bool DirectPrint = false;
    bool DatePanelError = false;
    bool ResolutionError = false;
    // Default note font. HistoriaFColor holds the stored text, or the built-in number
    // (the window-text system colour), or nothing before the first read.
    QString HistoriaFName;
    int HistoriaFSize = 0;
    bool HistoriaFBold = false;
    bool HistoriaFItalic = false;
    QVariant HistoriaFColor;
    // Which identification lines the clinical report prints.
    bool ReportName = false;
    bool ReportSex = false;
    bool ReportBirthDate = false;
    bool ReportEdad = false;
    bool ReportEspecie = false;
    bool ReportRaza = false;
    bool ReportColor = false;
    bool ReportPeso = false;
    bool ReportPropietario = false;
    bool ReportDom = false;
    bool ReportTel = false;
    bool ReportDatos = false;
    // Last folders of the pet-photo and note-image dialogs.
    QString FotoWorkDir;
    QString IMGWorkDir;
    // Files: last chosen or completed file path; answer of the overwrite question.
    QString FilePath;
    bool OverwriteOK = false;
    // Text tools: the word around the caret (0-based, end exclusive).
    int WordStart = 0;
    int WordEnd = 0;
    bool StopSpelling = false;
    // Progress window.
    bool HideProgressBar = false;
    QString ProgressText;
    // System checks.
    QString CountryName;
    QString LanguageName;
    // The About window shows itself as a start-up banner (the Help menu clears it).
    bool AboutAsSplash = false;

    // Start-up and main window.
    bool NetworkStart = false;   // the program folder could not be made current
    QString ScreenResolution;    // "0x0" after the start-up
    bool NormalExit = false;     // the main window is in normal use (exit question, save prompts)
    dao::SqlQuery CurrentSQL;    // the query just about to be used, with its bound values
    QString AlertText;           // the current pet's alert, for the alert window
    QDate AgeBirthDate;          // the birth date handed to the age dialog and back
    QString ShowIDPetName;       // the pet the identification window shows
    bool UcaseNoAccents = false; // spell checker switches, cleared by every main-window load
    bool BeepOnMisspelling = false;
    // The calendar dialog's date, in and out (null: none).
    QDate CalendarDate;

    // File dialog and note files; find in a note.
    FileDialogParamsBlock FileDialogParams;
    QString WorkText;            // text read by OpenTextFile; the text being searched or checked
    QString SearchText;          // the term of the find dialog and "Buscar siguiente"
    int FindMatchCase = 0;       // 1: compare with letter case
    bool FindIsNew = true;       // the term or search started anew since the last hit
    bool WholeWordFound = false; // result of IsWholeWord
    // The last first, second and third terms of the search dialogs (read by the find dialog).
    QString LastFindText1;
    QString LastFindText2;
    QString LastFindText3;

    // Pet search: the pieces of its WHERE clause (the sex piece is the main window's).
    QString SearchField;         // the column searched, or empty
    dao::SqlQuery TextCondition; // the condition on it, starting with a blank
    dao::SqlQuery AgeCondition;  // the birth-date window, or empty

    // Search dialogs (frmFindDate, frmFindData, frmFind2): set by the caller before, read after.
    QString FindDateFrom;      // start date as typed
    QString FindDateTo;        // end date as typed (the start date when left empty)
    qint16 FirstVisitOnly = 0; // 0 all notes, 1 first visits only, 2 follow-ups only
    bool FindCancelled = false;
    // frmFindData: "LIKE '*text*'" or "IS NULL"; frmFind2: "*" + text + "*". Their text form:
    // queries take FindCondition and FindTermPattern (records/searchdialogs.h) instead.
    QString FindTerm1;
    QString FindTerm2;
    QString FindTerm3;
    QString FindConnector1; // " AND " or " OR " before the second term, or empty
    QString FindConnector2; // the same before the third term
    // frmFindData's condition with its text bound: "LIKE ?" or "IS NULL".
    dao::SqlQuery FindCondition;
    QString FindSelectedText; // the text selected where the search started, offered by frmFind2

    // Data store: the two open databases (opened by the main window's load, closed by
    // CloseAllDAO) and whether this run created MIRVODAT.MDB.
    dao::DatabasePtr MainDb;
    dao::DatabasePtr FarmacosDb;
    bool NewDbCreated = false;

    // Login and users.
    bool UserFullAccess = true;
    QString UserName;
    // The decoded master password (8 characters), empty when none is set.
    QString MasterKey;
    // The chosen user's password; "*" or empty after the user window stored the list.
    QString UserPassword;
    // While true, closing the login window ends the program.
    bool EndOnUnload = false;
};

// The one instance.
ProgramState& Prog();
// Back to the state at program start (tests).
void ResetProgramState();
