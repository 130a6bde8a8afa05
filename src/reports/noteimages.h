#pragma once
// The clinical images of a consultation note: the list kept in Historias.Imagenes, the JPEG
// files in the "Imagenes" folder, their names and their renumbering after a deletion.
//
// The stored list is, for every image in display order, its file name, CR LF, its description,
// CR LF; "No hay imagenes" once the last image was deleted; Null when the note never had one.
// A description is one line: every line break written into one becomes a blank. The list is
// read as lines taken in pairs, so an empty description stays with its own file and a list of
// any length is read whole; the lines after a description up to the next ".jpg" name belong to
// that description (a line break an earlier version stored), each joined with a blank.
//
// Files are named "<prefix>_<nn>.jpg": the note's IDHistoria (or, while the note is new, a
// prefix of its own, NewNoteImagePrefix) and the image's number of at least two digits.
#include "platform/db/dao.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class VbError;

struct NoteImage {
    QString file;
    QString description;
    bool operator==(const NoteImage&) const = default;
};
using NoteImageList = QList<NoteImage>;

// A name of the list is used only when it is a plain file name, which keeps it inside the
// images folder: not empty, not "." or "..", without a folder separator or a control
// character. Files of other names (the list comes from the database, which other programs can
// write) are never shown, renamed, moved or deleted; they stay in the list as they are.
bool IsPlainImageName(const QString& file);
// The names of the list that are no plain file name, in list order.
QStringList NamesOutsideFolder(const NoteImageList& images);

// "No hay imagenes": the list of a note whose images were all deleted.
QString NoImagesText();
// A stored value names images: neither Null, empty nor "No hay imagenes".
bool HasImages(const QVariant& stored);
NoteImageList ReadImageList(const QVariant& stored);
QString WriteImageList(const NoteImageList& images);

// "<prefix>_<nn>.jpg", nn of at least two digits.
QString NoteImageFileName(const QString& prefix, int number);
// The number of a name "<anything>_<digits>.jpg"; 0 when it has none.
int ImageNumber(const QString& file);
// The number for a new image: above both the list's count and every number it names, so that
// a new file never takes the name of an image in the list.
int NextImageNumber(const NoteImageList& images);

// "Descripción nn".
QString DefaultImageDescription(int number);
// True for "Descripción", a blank and digits: a description the program gave.
bool IsDefaultImageDescription(const QString& description);
// The description a saved image gets: the trimmed text on one line (OneLineText), or the
// numbered default when that is empty or "Descripción".
QString DescriptionToStore(const QString& typed, int number);

// The filter of the dialogs that choose a picture file.
QString PictureFileFilter();

// A prefix for the images of a note not stored yet, unique across workstations. The prefix is
// held (a lock file beside the images) until ReleaseNewNoteImagePrefix, so that no other
// reading takes its pictures for leftovers.
QString NewNoteImagePrefix(const QString& folder);
void ReleaseNewNoteImagePrefix(const QString& prefix);

// One change of the picture files of a note (`prefix`: its key, or a new note's prefix) made
// together with its stored list. Each step is written down in a record beside the pictures
// (workfiles::ChangeRecordName) before it is taken, and the record names the list the change
// stores; the record is held while the change lasts. keep(), once the list is stored, deletes
// the files set aside and the record; otherwise putBack() (or the object's end) undoes every
// step, newest first. A record that nobody holds (the program was killed) is settled by the
// next reading of the note (SettleImageChanges): kept when the note stores the list it names,
// put back otherwise.
class ImageFileChanges {
public:
    ImageFileChanges(QString folder, QString prefix);
    ~ImageFileChanges();
    ImageFileChanges(const ImageFileChanges&) = delete;
    ImageFileChanges& operator=(const ImageFileChanges&) = delete;

    const QString& folder() const { return m_folder; }
    // Renames within the folder; raises 58 when `to` is taken, 75 for any other refusal.
    void rename(const QString& from, const QString& to);
    // Sets the file aside (a file already gone is no failure); a file that can be neither set
    // aside nor deleted raises 70, "No se puede escribir en la carpeta de imágenes: <folder>".
    void remove(const QString& file);
    // A new picture named `to`, written whole by the caller into the path returned, a work
    // name of its own; it takes its name, its size and checksum written down first, when the
    // change is stored (a file left under that name by a deleted note is set aside first).
    QString add(const QString& to);
    // The list text the change is about to store in the open transaction of `db`: the new
    // pictures take their names, the folder is put on disk and the change's mark is written in
    // that transaction.
    void storing(const dao::DatabasePtr& db, const QString& listText);
    // The list was stored: the files set aside are deleted.
    void keep();
    // Every file back under its name as before, in reverse order; new pictures deleted.
    void putBack();

    struct Step {
        enum Kind { Move, SetAside, New } kind;
        QString from; // Move: the old name; SetAside: the file; New: its work name until placed
        QString to;   // Move: the new name; SetAside: its name aside; New: the picture
    };

private:
    void record(const QString& line);
    void placeNew();
    QString markName() const;
    void finish();
    dao::DatabasePtr m_markedIn;
    QString m_folder;
    QString m_prefix;
    QList<Step> m_steps;
    std::shared_ptr<void> m_record; // the held record, while there is one
    QString m_recordPath;
};

// Settles every change of the pictures of `prefix` that ended without finishing (its record
// held by nobody): finished when its mark is in `db` (it committed, whatever was stored since),
// put back otherwise. Runs inside the caller's write transaction, which drops the marks. A
// record still held is left to its change. Returns whether one was settled.
bool SettleImageChanges(const dao::DatabasePtr& db, const QString& folder, const QString& prefix);
// Settles what killed work left in the images folder: every change record nobody holds (as the
// reading of its note does), then the pictures of new notes whose prefix nobody holds (each
// takes the name a stored note lists for it under its key, when exactly one note lists it and
// misses it), then pictures set aside or written for a change with no record. Nothing is
// deleted unread: what cannot be placed goes into the folder of kept pictures. Returns what
// went there, as paths from the images folder.
QStringList SettleImagesFolder(const dao::DatabasePtr& db, const QString& folder);
// The folder of kept pictures, inside the images folder.
QString KeptPicturesFolder();

// Tests stop a change at each of its steps: called with "antes <step>" and "después <step>"
// for every step, and with "antes de guardar" and "después de guardar" around the commit.
void SetImageChangeHookForTests(std::function<void(const QString& step)> hook);
void ImageChangeStep(const QString& step);

// What tells an image file from another one put under its name later: its number on its
// volume, its size and its time of change. A renamed file keeps its stamp; a missing file, or
// a name outside the folder, has the empty one.
struct ImageFileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const ImageFileStamp&) const = default;
};

// An image as a window read it: its entry and the stamp its file had then.
struct ShownImage {
    NoteImage entry;
    ImageFileStamp stamp;
};
// The image with the stamp its file in `folder` has now.
ShownImage ShownImageNow(const NoteImage& image, const QString& folder);

// The position of the image `shown` in the list as it is now: of the entry naming its file,
// while that entry still has its description and its file the same stamp; -1 when another
// workstation deleted, renumbered or described it anew since (a renumbering keeps the
// program's own descriptions with the numbers, over other pictures).
qsizetype IndexOfShownImage(const NoteImageList& images, const QString& folder, const ShownImage& shown);

// Takes the image `shown` out of the list, deletes its file (a file already gone is no
// failure; one that cannot be deleted raises, the list unchanged) and renumbers the rest
// (RenumberImages). False, with nothing changed, when the list no longer holds it as shown
// (IndexOfShownImage). A failed rename is handed back in `renameFailure`; the list then names
// the files as they are.
bool DeleteNoteImage(NoteImageList& images, ImageFileChanges& files, const QString& prefix, const ShownImage& shown,
                     std::optional<VbError>& renameFailure);

// Gives the images the numbers 1..N of their positions: files renamed to
// "<prefix>_<nn>.jpg" in list order, and default descriptions renumbered with them (the
// user's own descriptions stay as typed). Stops at the first rename that fails, raising it
// (VbError 58 when the new name is taken, 75 otherwise); the list then names every file as it
// is on disk.
void RenumberImages(NoteImageList& images, ImageFileChanges& files, const QString& prefix);

// The images of a new note as they are named under its stored key.
NoteImageList ImagesUnderKey(const NoteImageList& images, long key);
// Gives the files of a new note the names under its key, inside the transaction that stores
// the note (a file left there by a deleted note of that key is set aside). Raises when one
// cannot be renamed; `files` then puts back the ones done.
void MoveImagesToKey(const NoteImageList& images, ImageFileChanges& files, long key);
// Deletes the files of the list (errors ignored).
void DeleteImageFiles(const NoteImageList& images, const QString& folder);

// The stored list text of note `key`: Null when there is no such note.
QVariant StoredImageText(const dao::DatabasePtr& db, long key);
// The stored list of note `key` (empty for Null, "No hay imagenes" or no such note), once the
// changes of its pictures a killed program left in `folder` are settled.
NoteImageList StoredImageList(const dao::DatabasePtr& db, const QString& folder, long key);
// Changes the stored list of note `key` of pet `pet` (any pet when 0) inside one write
// transaction: the row is locked, what a killed change left settled, its list read again
// (another workstation may have changed it), `change` applied and the result written with the
// changes of `files`. A note number can come back after its note is deleted: a note of that
// number with another pet is not that note (3167, as a deleted one). A failure (in `change`
// too) puts the files back, rolls back and is raised. Returns the list written; the caller
// keeps the files.
NoteImageList ChangeStoredImageList(const dao::DatabasePtr& db, long key, long pet, ImageFileChanges& files,
                                    const std::function<void(NoteImageList&)>& change);
