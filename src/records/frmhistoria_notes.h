#pragma once
// The notes view's state (frmhistoria_notes.cpp).
#include "platform/db/dao.h"

class QLineEdit;

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVector>

// The note box's normal height, in twips at the window's loading height.
inline constexpr int kNoteBoxTwips = 2145;

struct NotesViewState {
    // A new note is being entered: from New to its save or its cancel.
    bool AddingNote = false;
    // The notes recordset bound to datHist and datHistDiag: all notes after the load, then the
    // current pet's notes, a note search's or the diagnosis list's.
    dao::RecordsetPtr WorkRecordset;
    // The recordset holds no note.
    bool NoNotes = false;
    // The highest IDHistoria known; a new note reserves the next free key above it.
    long LastIDHistoria = 0;
    // The pet's last diagnosis and treatment when a new note was started, for the copy icons.
    QString PrevDiagnosis, PrevTreatment;
    // Dates of the note-date list while it is re-sorted, entries 1 to NoteDateCount.
    int NoteDateCount = 0;
    QVector<QDateTime> NoteDates;
    // The note-date list stopped at its last line.
    bool DateListFull = false;
    // The note box that last lost the focus: 1 note text, 2 diagnosis, 3 treatment.
    int LastHistField = 0;
    // Refused entries of the note date and time boxes, for the life of the window.
    int BadNoteDateCount = 0;
    int BadNoteTimeCount = 0;
    // The date or time box whose entry was refused in this turn of events, and that entry: the
    // leave of the box or the pick in the date list that follows does not tell it again.
    QPointer<QLineEdit> ToldBadBox;
    QString ToldBadText;
};
