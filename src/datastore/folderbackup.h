#pragma once
// The incremental backup of the program folder onto another volume. The copy of a source
// path is the target mount point followed by the path itself: /home/ana/Mirvo/MIRVODAT.MDB goes
// to /media/ana/RESPALDO/home/ana/Mirvo/MIRVODAT.MDB. A file is copied unless its copy there has
// its size and its time of last change (as finely as the target's file system keeps times: to
// the nanosecond on ext4, in steps of 2 seconds on FAT). Nothing on the target is ever deleted
// but the temporary copies interrupted runs left.
//
// Three stages: (1) the list of folders and files, breadth first, as rows of text (a name that
// is no UTF-8 keeps its bytes: see ShownPath); (2) the folders on the way to the databases;
// (3) the databases, then the other folders, then the other files, so that a stick too small
// for everything still gets the databases. Each copy is written to a temporary name beside its
// target and renamed over it only when its source did not change while it was read, so the
// stick never keeps a copy that matches no version of the file; the databases are read under
// their read locks. The copies' folders are reached from the volume's root without following a
// link or entering another volume: such a folder is marked and nothing is written through it.
// Links to folders outside the program folder are followed; links to its own folders are not
// (each real folder is stored once, under its own path). Two names the receiving volume takes as
// one (Foto.jpg and foto.jpg on FAT) never share its copy: the first is copied, the second marked.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

inline const QString kDirRowTag = QStringLiteral("[dir]  ");
inline const QString kFileRowTag = QStringLiteral("[file] ");
inline const QString kSkippedMark = QStringLiteral("      **Pasado por alto**");
inline const QString kNotCopiedMark = QStringLiteral("      **No se pudo copiar**");
inline const QString kUnreadableMark = QStringLiteral("      **No se pudo leer**");
inline const QString kNotMadeMark = QStringLiteral("      **No se pudo crear**");
inline const QString kChangingMark = QStringLiteral("      **Cambió durante la copia**");
inline const QString kOffStickMark = QStringLiteral("      **Lleva fuera del disco de respaldo**");
inline const QString kSameNameMark =
    QStringLiteral("      **Otro archivo o carpeta con el mismo nombre en el disco de respaldo**");

// A path (or row) of the work list as the window shows it. The bytes of a name that are no
// UTF-8 (a Latin-1 name from an old stick) are kept in the path as they are, and shown as the
// Windows-1252 letters they most likely stand for.
QString ShownPath(const QString& path);
class TargetFolders;

// What the run tells its window. Every call has a default that does nothing.
class BackupView {
public:
    virtual ~BackupView() = default;
    virtual void statusText(const QString&) {}
    // Rows [first, rows().size()) were appended to the work list.
    virtual void rowsAppended(int) {}
    // The work list was sorted (stage 1 is complete).
    virtual void rowsSorted() {}
    // Stage 3 reached row i; the row's text may have changed.
    virtual void rowHandled(int) {}
    // A file was copied: the last pair shown.
    virtual void fileCopied(const QString&, const QString&) {}
    // The counters changed.
    virtual void countsChanged() {}
    // A point where the window's events may run (a press of "Pausa" waits here).
    virtual void eventPoint() {}
    // A point where the window may repaint but takes no press: a database's read locks are held,
    // which a pause would keep from every other workstation.
    virtual void paintPoint() {}
};

// The actions the copy performs through system calls; tests inject an errno into any of them.
// ReadEntry: the look at one entry of a folder's listing (its kind and size).
enum class BackupAction { ListFolder, ReadEntry, CreateFolder, OpenSource, ReadSource, OpenTarget, WriteTarget, FinishTarget };
// Returns the errno to fail the action on path with, or 0. nullptr: no faults.
void SetBackupFaultHook(std::function<int(BackupAction, const QString& path)> hook);

// How a folder of the receiving volume compares names: FAT and exFAT take names differing only
// in case as one, and some file systems drop the dots and blanks that end a name.
struct BackupNameRules {
    bool foldsCase = true;
    bool dropsTrailingDotsAndSpaces = true;
};
// The rules of a target folder (its path), in place of those learnt from the volume. nullptr:
// learnt from the volume.
void SetBackupNameRulesHook(std::function<BackupNameRules(const QString& targetFolder)> hook);

class FolderBackup {
public:
    // source: the program folder; targetMount: the mount point of the receiving volume, and
    // targetDevice the device mounted there when it was chosen (DeviceOf).
    FolderBackup(const QString& source, const QString& targetMount, unsigned long long targetDevice,
                 BackupView& view);
    ~FolderBackup();
    // The databases: copied before all other files, in this order, each under its read locks so
    // that the copy is a consistent database whatever other workstations do meanwhile.
    void setDatabases(const QStringList& paths);

    // Stages 1 and 2; a program folder that cannot be listed raises VbError, and so does a
    // target whose copy would be the program folder itself. A folder that cannot be made, or
    // whose copy is a link or another volume, is noted, and marked with its files in stage 3. A
    // target no longer on the chosen volume ends stage 2 and is kept in incompleteError().
    void listAndCreateFolders();
    // Stage 3: the rows after those of stage 2, folders made as they come. Files (and folders
    // that cannot be read or made, or that lead off the volume) that fail one by one are marked
    // and counted apart, and the copy goes on; a file that changes while it is read is read
    // again, and marked when it changed every time; a target no longer on the chosen volume ends the
    // stage, the failure kept in incompleteError() and every file not copied marked.
    void copyChangedFiles();
    // Flushes the target volume once, after the last row; a failure makes the backup incomplete.
    void flushTarget();

    // The work list: each row is its tag followed by the full path, marks appended in stage 3.
    const QStringList& rows() const { return m_rows; }
    QString targetPathOf(const QString& sourcePath) const;

    int filesCopied = 0;  // files copied
    int foldersMade = 0;  // folders created on the target
    int filesSkipped = 0; // folder rows plus files not changed
    int filesFailed = 0;  // files not copied
    int filesChanging = 0; // files not copied because they changed during every copy
    int foldersNotMade = 0; // folders that could not be made on the target
    int foldersUnread = 0;  // folders that could not be read
    int foldersOffStick = 0; // folders whose copy is a link or another volume
    int entriesUnread = 0;   // files (and entries of unknown kind) the listing could not look at
    int namesTaken = 0;      // files and folders whose name the target takes as one handled before
    // Rows marked as failed, of every kind: the run is complete only without any.
    int failures() const;
    double kBytesCopied = 0;
    double bytesTotal = 0;
    double bytesDone = 0;
    int lastRowHandled = -1;
    // "Error n ..." of the failure that ended stage 3, or empty.
    QString incompleteError() const { return m_incomplete; }

private:
    void walk();
    void scanFolder(const QString& folder, QStringList& queue);
    void addAncestorRows();
    // Makes the folder's copy, or notes that it cannot be made or leads off the volume; false
    // when the target is gone.
    bool makeTargetFolder(const QString& folder);
    // Whether folder is a database's folder or lies above one.
    bool onWayToADatabase(const QString& folder) const;
    // Copies one file row; false when the target can take no more.
    bool handleFileRow(int row, const QString& path);
    // Makes, marks or passes over one folder row of stage 3; false when the target is gone.
    bool handleFolderRow(int row);
    // The mount point as a path ("/" for the root).
    QString targetMount() const;
    bool targetStillMounted() const;
    void statusOfListing();
    // Takes the name of a file or folder (a source path) in its target folder, open as `at`;
    // false when the target takes it as a name handled before in this run.
    bool takeName(const QString& path, int at);
    // Whether the real folder behind folder (links resolved) is met for the first time.
    bool firstVisit(const QString& folder);
    // The order of the copy: the folders on the way to the databases, the databases, the other
    // folders, the databases' copies, then the rest.
    int copyRank(const QString& row) const;
    void markFilesNotReached(int from);

    QString m_source; // without trailing "/"
    QString m_target; // the mount point, without trailing "/" ("" for "/")
    BackupView& m_view;
    QStringList m_rows;
    QStringList m_databases;
    QString m_incomplete;
    unsigned long long m_targetDevice = 0;
    int m_statusInterval = 10;
    QSet<QString> m_realFolders; // met so far, links resolved
    QSet<QString> m_unreadable;  // folders that could not be listed
    QSet<QString> m_notMade;     // folders whose copy could not be made
    QSet<QString> m_offStick;    // folders whose copy is a link or another volume
    QSet<QString> m_nameTaken;   // folders whose name the target takes as one handled before
    QSet<QString> m_unreadEntries; // entries the listing could not look at
    // Per source folder: the names taken on the target in this run, by their loosest key, and
    // the rules of the target folder once learnt.
    QHash<QString, QHash<QString, QStringList>> m_takenNames;
    QHash<QString, BackupNameRules> m_nameRules;
    std::unique_ptr<TargetFolders> m_targetFolders;
    int m_foldersMadeBefore = 0; // rows of stage 2
    qint64 m_timeStep = 0;       // how finely the target keeps times, in nanoseconds (0: not known yet)
    QString m_realSource;        // the program folder, links resolved
};
