#pragma once
// The program-wide variables through which Mirvo's windows and modules hand data to each
// other, in one place, under the names the program's design gives them. Each subsystem adds
// its own group here rather than keeping globals of its own.
#include <QString>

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
    // Main window mode: 0 none yet, 1 pets, 2 notes, 10 prescription being composed.
    int HistoriaState = 0;

    // Login and users.
    bool UserFullAccess = true;
    QString UserName;
};

// The one instance.
ProgramState& Prog();
// Back to the state at program start (tests).
void ResetProgramState();
