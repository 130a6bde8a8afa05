/*
 * Keeps the picture list in a note's Imagenes field and the picture files in step, even when a
 * change is cut short. ImageFileChanges writes down each file step in a record file before taking
 * it, and ChangeStoredImageList runs the change and the list's update in one transaction. After
 * the commit the caller calls keep(); without it, the destructor puts the files back. A record
 * left behind is later finished or undone by SettleImageChanges, depending on whether the list was
 * committed. SettleImagesFolder does this for the whole folder and puts aside pictures that cannot
 * be matched to a note.
 */
#include "reports/noteimages.h"

#include "core/texttools.h"
#include "platform/db/changemarks.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDefault = QStringLiteral("Descripción");

// Pads to two digits without cutting longer numbers: 3 gives "03" and 120 gives "120".
QString twoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// Every image this program names is a ".jpg" file.
bool namesJpeg(const QString& line) { return line.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive); }
} // namespace

bool IsPlainImageName(const QString& file)
{
    // A name from the list is joined to the folder path, so a separator or ".." could lead out of
    // the folder. "57_01.jpg" is accepted, "../57_01.jpg" is not.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) return false;
    return std::none_of(file.begin(), file.end(), [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 32; });
}

QStringList NamesOutsideFolder(const NoteImageList& images)
{
    QStringList names;
    for (const NoteImage& image : images)
        if (!IsPlainImageName(image.file)) names << image.file;
    return names;
}

namespace {
std::function<void(const QString&)>& changeHook()
{
    // Empty unless a test sets it; ImageChangeStep checks for that before calling.
    static std::function<void(const QString&)> hook;
    return hook;
}

// These tags begin the lines of a change record and are read back by readRecord. Changing one
// would make records already on disk unreadable.
const QString kMoveTag = QStringLiteral("mover");
const QString kAsideTag = QStringLiteral("apartar");
const QString kNewTag = QStringLiteral("nueva");
const QString kWholeTag = QStringLiteral("completa");
const QString kListTag = QStringLiteral("lista");

bool exists(const QString& path) { return QFileInfo::exists(path); }

QString stepText(const ImageFileChanges::Step& step)
{
    switch (step.kind) {
    case ImageFileChanges::Step::Move: return kMoveTag + u' ' + step.from + QStringLiteral(" → ") + step.to;
    case ImageFileChanges::Step::SetAside: return kAsideTag + u' ' + step.from;
    case ImageFileChanges::Step::New: return kNewTag + u' ' + step.to;
    }
    return {};
}

// Undoes the steps, newest first. Each step is written down before it is taken, and the next
// one only once it was: only the last one may not have been (its old name is still there).
void undoSteps(const QString& folder, const QList<ImageFileChanges::Step>& steps)
{
    // Going backwards frees the names in the right order: if 02 was set aside and 03 then became
    // 02, 03 must leave that name before the old 02 can return.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const ImageFileChanges::Step& step = steps[i];
        const bool last = i == steps.size() - 1;
        if (step.kind == ImageFileChanges::Step::New) {
            // Anything that had this name before was set aside by add() as an earlier step, so the
            // file here is the new one. The work file goes as well.
            QFile::remove(folder + step.to);
            if (!step.from.isEmpty()) QFile::remove(folder + step.from);
        } else if (!last || (!exists(folder + step.from) && exists(folder + step.to)))
            QFile::rename(folder + step.to, folder + step.from);
    }
}

// The files set aside go.
void dropSetAside(const QString& folder, const QList<ImageFileChanges::Step>& steps)
{
    // This makes the deletions final, so it may run only once the change is committed.
    for (const ImageFileChanges::Step& step : steps)
        if (step.kind == ImageFileChanges::Step::SetAside) QFile::remove(folder + step.to);
}

// The steps and the list a record names, and what each new picture held once written whole.
struct Record {
    QList<ImageFileChanges::Step> steps;
    QHash<QString, QString> whole; // final name -> ContentIdentity of its work file
    // Unset when the change ended before storing() wrote its list; such a change is undone.
    std::optional<QString> list;
};

// A committed change's new pictures: each in place under its name, or put there from its work
// file only when that holds what the record says it was written with; work files go.
void finishNew(const QString& folder, const Record& record)
{
    for (const ImageFileChanges::Step& step : record.steps) {
        // An empty work name means the line named none, and a missing work file means there is
        // nothing left to place.
        if (step.kind != ImageFileChanges::Step::New || step.from.isEmpty() || !exists(folder + step.from)) continue;
        const QString identity = record.whole.value(step.to);
        if (!exists(folder + step.to) && !identity.isEmpty() && workfiles::ContentIdentity(folder + step.from) == identity)
            QFile::rename(folder + step.from, folder + step.to);
        else
            QFile::remove(folder + step.from);
    }
}

Record readRecord(QFile& file)
{
    // Lines with an unexpected tag or number of parts are skipped, among them the empty piece
    // after the last line end.
    Record r;
    // The file is opened on an existing handle, which may not stand at the beginning.
    file.seek(0);
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(u'\t');
        if (parts.size() == 3 && parts[0] == kMoveTag) r.steps.append({ImageFileChanges::Step::Move, parts[1], parts[2]});
        else if (parts.size() == 3 && parts[0] == kAsideTag) r.steps.append({ImageFileChanges::Step::SetAside, parts[1], parts[2]});
        else if (parts.size() == 2 && parts[0] == kNewTag) r.steps.append({ImageFileChanges::Step::New, QString(), parts[1]});
        else if (parts.size() == 3 && parts[0] == kNewTag) r.steps.append({ImageFileChanges::Step::New, parts[2], parts[1]});
        else if (parts.size() == 3 && parts[0] == kWholeTag) r.whole.insert(parts[1], parts[2]);
        else if (parts.size() == 2 && parts[0] == kListTag)
            r.list = QString::fromUtf8(QByteArray::fromBase64(parts[1].toLatin1()));
    }
    return r;
}

// Null becomes an empty text, so it can be compared with the list kept in a record.
QString storedListText(const QVariant& stored) { return dao::IsNull(stored) ? QString() : stored.toString(); }

// Prefixes of new notes whose pictures this process is making.
QHash<QString, std::shared_ptr<workfiles::HeldFile>>& heldPrefixes()
{
    // The entry alone marks a prefix as in use by this process; the held lock file tells other
    // processes.
    static QHash<QString, std::shared_ptr<workfiles::HeldFile>> held;
    return held;
}
} // namespace

void SetImageChangeHookForTests(std::function<void(const QString&)> hook) { changeHook() = std::move(hook); }

void ImageChangeStep(const QString& step)
{
    if (changeHook()) changeHook()(step);
}

// File names are joined directly to the folder, so it must end in a separator.
ImageFileChanges::ImageFileChanges(QString folder, QString prefix)
    : m_folder(std::move(folder)), m_prefix(std::move(prefix))
{
}

// A change that was not kept is undone here. After keep() there are no steps left, so nothing
// happens.
ImageFileChanges::~ImageFileChanges() { putBack(); }

void ImageFileChanges::record(const QString& line)
{
    // The record is made with the first line, so a change that touches no file leaves none. It
    // stays held until finish(), which keeps SettleImageChanges from treating a running change as
    // an abandoned one.
    if (!m_record) {
        m_recordPath = m_folder + workfiles::ChangeRecordName(m_prefix);
        std::shared_ptr<workfiles::HeldFile> held = workfiles::HeldFile::Take(m_recordPath, true);
        if (!held)
            RaiseVbError(vberr::PermissionDenied,
                         QStringLiteral("No se puede escribir en la carpeta de imágenes: ") + QDir::cleanPath(m_folder));
        m_record = held;
    }
    const auto* held = static_cast<workfiles::HeldFile*>(m_record.get());
    // The line goes to disk before the caller takes the step it describes, so a cut at any moment
    // leaves at most one recorded step that was not taken.
    const QByteArray bytes = line.toUtf8() + '\n';
    // A partly written line counts as a failure too, and the error stops the step from being
    // taken.
    if (::write(held->handle(), bytes.constData(), size_t(bytes.size())) != bytes.size())
        RaiseVbError(vberr::DeviceIOError, QStringLiteral("No se puede escribir en la carpeta de imágenes: ") +
                                               QDir::cleanPath(m_folder));
    ::fdatasync(held->handle());
}

void ImageFileChanges::rename(const QString& from, const QString& to)
{
    // Tested before anything is recorded, so a name already in use leaves neither a line nor a
    // step behind.
    if (exists(m_folder + to)) RaiseVbError(vberr::FileAlreadyExists);
    const Step step{Step::Move, from, to};
    record(kMoveTag + u'\t' + from + u'\t' + to);
    // The step is listed before it is tried. If the renaming fails, undoSteps sees that the old
    // name is still there and leaves the file alone.
    m_steps.append(step);
    ImageChangeStep(QStringLiteral("antes ") + stepText(step));
    QFile file(m_folder + from);
    if (!file.rename(m_folder + to)) RaiseVbError(VbNumberForFileError(file.error(), m_folder + from));
    ImageChangeStep(QStringLiteral("después ") + stepText(step));
}

void ImageFileChanges::remove(const QString& file)
{
    // With no regular file under that name there is nothing to bring back, so no step is recorded
    // and the result of the deletion is ignored.
    if (!QFileInfo(m_folder + file).isFile()) {
        QFile::remove(m_folder + file);
        return;
    }
    // The file is renamed instead of deleted, so that putBack() can return it until keep() drops
    // it.
    const Step step{Step::SetAside, file, workfiles::SetAsideName(file)};
    record(kAsideTag + u'\t' + step.from + u'\t' + step.to);
    m_steps.append(step);
    ImageChangeStep(QStringLiteral("antes ") + stepText(step));
    if (!QFile::rename(m_folder + step.from, m_folder + step.to)) {
        // Nothing was moved, so putBack() must not find this step.
        m_steps.removeLast();
        // A file that cannot be set aside cannot be deleted either.
        RaiseVbError(vberr::PermissionDenied,
                     QStringLiteral("No se puede escribir en la carpeta de imágenes: ") + QDir::cleanPath(m_folder));
    }
    ImageChangeStep(QStringLiteral("después ") + stepText(step));
}

QString ImageFileChanges::add(const QString& to)
{
    // A picture already under that name is set aside as a step of its own, so undoing the change
    // brings it back.
    if (exists(m_folder + to)) remove(to);
    const Step step{Step::New, workfiles::PendingPictureName(to), to};
    record(kNewTag + u'\t' + to + u'\t' + step.from);
    m_steps.append(step);
    ImageChangeStep(QStringLiteral("antes ") + stepText(step));
    // The caller writes the picture to this work file; it takes its final name in placeNew().
    return m_folder + step.from;
}

void ImageFileChanges::placeNew()
{
    for (Step& step : m_steps) {
        // Pictures already placed are passed over, since both storing() and keep() come through
        // here.
        if (step.kind != Step::New || step.from.isEmpty()) continue;
        // Its record says what it holds before it takes its name.
        const QString identity = workfiles::ContentIdentity(m_folder + step.from);
        // An empty identity gives nothing to compare the file with later, so the change stops
        // here.
        if (identity.isEmpty())
            RaiseVbError(vberr::DeviceIOError, QStringLiteral("No se puede escribir en la carpeta de imágenes: ") +
                                                   QDir::cleanPath(m_folder));
        record(kWholeTag + u'\t' + step.to + u'\t' + identity);
        QFile file(m_folder + step.from);
        if (!file.rename(m_folder + step.to)) RaiseVbError(VbNumberForFileError(file.error(), m_folder + step.from));
        // From here on an undo has only the final name to remove.
        step.from.clear();
    }
}

void ImageFileChanges::storing(const dao::DatabasePtr& db, const QString& listText)
{
    // A change without file steps has nothing to settle later, so it needs neither a list nor a
    // mark.
    if (m_steps.isEmpty()) return;
    placeNew();
    // Base64 keeps the list's own line breaks from splitting the record's line.
    record(kListTag + u'\t' + QString::fromLatin1(listText.toUtf8().toBase64()));
    // The names on disk before the list that names them is stored.
    workfiles::SyncFolder(m_folder);
    // The mark is written in the caller's transaction, so it is stored or lost together with the
    // list. If none could be written, m_markedIn stays empty and a later settling compares the
    // lists instead.
    if (dao::WriteChangeMark(db, markName())) m_markedIn = db;
}

QString ImageFileChanges::markName() const { return QFileInfo(m_recordPath).fileName(); }

void ImageFileChanges::keep()
{
    // Needed for a change that did not go through storing(); otherwise its pictures are already in
    // place.
    placeNew();
    dropSetAside(m_folder, m_steps);
    finish();
}

void ImageFileChanges::putBack()
{
    undoSteps(m_folder, m_steps);
    finish();
}

void ImageFileChanges::finish()
{
    m_steps.clear();
    // The record is deleted while it is still held, so nobody can take it for an abandoned change
    // in between.
    if (m_record) QFile::remove(m_recordPath);
    m_record.reset();
    // The mark goes only once its record is gone: a record without its mark is undone.
    if (const dao::DatabasePtr db = std::exchange(m_markedIn, nullptr)) {
        // The change itself is over by now, so a failure here is not raised. SettleImagesFolder
        // later drops marks whose record is gone.
        try {
            dao::DropChangeMark(db, markName());
        } catch (const VbError&) {
        }
    }
}

bool SettleImageChanges(const dao::DatabasePtr& db, const QString& folder, const QString& prefix)
{
    bool settled = false;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({workfiles::ChangeRecordPattern(prefix)}, QDir::Files | QDir::Hidden)) {
        const std::unique_ptr<workfiles::HeldFile> held = workfiles::HeldFile::Take(dir.filePath(name), false);
        // Held by a change under way, or settled by another reading meanwhile.
        if (!held || !held->stillNamed()) continue;
        QFile file;
        if (!file.open(held->handle(), QIODevice::ReadOnly)) continue;
        const Record record = readRecord(file);
        file.close();
        // Committed when the file holds the change's mark (a file without counters: when the
        // note stores the list the change stored).
        bool committed = false;
        // Without a list line the change stopped before its database write, so it counts as not
        // committed.
        if (record.list) {
            const std::optional<bool> marked = dao::ChangeMarked(db, name);
            // The mark decides when there is an answer about it. Otherwise the change counts as
            // committed if the note now stores the very list in the record.
            committed = marked ? *marked : *record.list == storedListText(StoredImageText(db, prefix.toLong()));
        }
        if (committed) {
            finishNew(folder, record);
            dropSetAside(folder, record.steps);
        } else {
            undoSteps(folder, record.steps);
        }
        // The renamings are settled on disk before the record goes, so a cut before its removal
        // leaves the record to be settled again.
        workfiles::SyncFolder(folder);
        QFile::remove(held->path());
        // As in finish(), the mark outlives the record: a record found without its mark would be
        // undone although it was committed.
        if (record.list) dao::DropChangeMark(db, name);
        settled = true;
    }
    return settled;
}

namespace {
// The name a picture put aside keeps in the folder of kept pictures: its own, without the marks
// of the work it was left by ("nueva-", ".borrando-..."), never a work file's name.
QString keptName(const QDir& kept, const QString& name)
{
    // Takes the name apart at ".jpg": "nueva-ab_01.jpg.borrando-x" has the stem "nueva-ab_01" and
    // the tail "borrando-x", and is kept as "ab_01 (borrando-x).jpg". Skipping five characters
    // also drops the dot after the extension.
    const qsizetype jpg = name.indexOf(QLatin1String(".jpg"), 0, Qt::CaseInsensitive);
    QString stem = jpg < 0 ? name : name.left(jpg);
    const QString tail = jpg < 0 ? QString() : name.mid(jpg + 5);
    if (stem.startsWith(QLatin1String("nueva-"))) stem = stem.mid(6);
    if (!tail.isEmpty()) stem += QStringLiteral(" (") + tail + u')';
    QString kept1 = stem + QStringLiteral(".jpg");
    // A taken name gets a number from 2 on, as in "ab_01 2.jpg", so an earlier kept picture is not
    // replaced.
    for (int n = 2; kept.exists(kept1); ++n)
        kept1 = stem + u' ' + QString::number(n) + QStringLiteral(".jpg");
    return kept1;
}

// The one stored note that lists "<key>_<nn>.jpg" for every number, each missing from the
// folder: the note whose pictures waited under a new note's name; 0 when none or several.
long claimingNote(const dao::DatabasePtr& db, const QString& folder, const QList<int>& numbers)
{
    long found = 0;
    const dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT IDHistoria, Imagenes FROM Historias WHERE Imagenes IS NOT NULL"), dao::dbOpenSnapshot);
    for (; rs->HasCurrent(); rs->MoveNext()) {
        const long key = long(rs->Value(0).toLongLong());
        QStringList files;
        for (const NoteImage& image : ReadImageList(rs->Value(1)))
            files << image.file;
        // For the numbers 1 and 2, note 57 claims the pictures if it lists 57_01.jpg and 57_02.jpg
        // and neither file exists. The numbers must not be empty, as the test would then hold for
        // any note.
        const bool claims = std::all_of(numbers.begin(), numbers.end(), [&](int n) {
            const QString wanted = NoteImageFileName(QString::number(key), n);
            return files.contains(wanted) && !exists(folder + wanted);
        });
        if (!claims) continue;
        // With a second claimant the owner cannot be told, so the search ends without one.
        if (found != 0) return 0;
        found = key;
    }
    rs->Close();
    return found;
}
} // namespace

QStringList SettleImagesFolder(const dao::DatabasePtr& db, const QString& folder)
{
    const QDir dir(folder);
    // Matches only records whose prefix is a note's key, such as "57.cambiando-" for note 57. New
    // notes have other prefixes and are handled further down.
    static const QRegularExpression record(QStringLiteral("^(\\d+)\\.cambiando-"));
    QList<long> keys;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = record.match(name);
        if (m.hasMatch() && !keys.contains(m.captured(1).toLong())) keys << m.captured(1).toLong();
    }
    // Called for the settling it does when a record exists; the list it returns is not used.
    for (long key : std::as_const(keys))
        StoredImageList(db, folder, key);
    // Marks whose change is over (its record gone before the mark).
    try {
        for (const QString& mark : dao::ChangeMarks(db, QString()))
            if (mark.contains(QLatin1String(".cambiando-")) && !exists(dir.filePath(mark))) dao::DropChangeMark(db, mark);
    } catch (const VbError&) {
    }

    QStringList kept;
    const QDir keptDir(folder + KeptPicturesFolder());
    const auto putAside = [&](const QString& name) {
        // If the folder cannot be made, the picture stays where it is and is not reported as kept.
        if (!QDir().mkpath(keptDir.path())) return;
        const QString to = keptName(keptDir, name);
        if (QFile::rename(dir.filePath(name), keptDir.filePath(to))) kept << KeptPicturesFolder() + u'/' + to;
    };
    // The pictures of new notes nobody holds: a note stored with them names them under its key;
    // those no stored note claims are kept aside, never deleted.
    QStringList prefixes;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QString prefix = workfiles::NewNotePrefixOf(name);
        // Prefixes held by this process or by another are passed over, since their notes are still
        // being written.
        if (prefix.isEmpty() || prefixes.contains(prefix) || heldPrefixes().contains(prefix) ||
            workfiles::IsHeld(dir.filePath(workfiles::LockName(prefix))))
            continue;
        prefixes << prefix;
    }
    for (const QString& prefix : std::as_const(prefixes)) {
        // Unfinished changes are settled first, because that may rename or remove the pictures
        // gathered below.
        SettleImageChanges(db, folder, prefix);
        QFile::remove(dir.filePath(workfiles::LockName(prefix)));
        const QRegularExpression picture(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                         QStringLiteral("_(\\d+)\\.jpg$"));
        QStringList pictures;
        QList<int> numbers;
        for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch m = picture.match(name);
            // Only finished pictures count here; work files with the same prefix are left to the
            // last loop.
            if (!m.hasMatch()) continue;
            pictures << name;
            // Both lists grow together, so numbers[i] is the number of pictures[i].
            numbers << m.captured(1).toInt();
        }
        if (pictures.isEmpty()) continue;
        long key = 0;
        try {
            // If the notes cannot be read, the key stays 0 and the pictures are put aside.
            key = claimingNote(db, folder, numbers);
        } catch (const VbError&) {
        }
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const QString named = NoteImageFileName(QString::number(key), numbers[i]);
            // QFile::rename does not replace an existing file, so a picture whose new name is
            // taken is put aside as well.
            if (key == 0 || !QFile::rename(dir.filePath(pictures[i]), dir.filePath(named))) putAside(pictures[i]);
        }
    }
    // Pictures set aside, on their way or written for a change that has no record left (an
    // earlier version's): which note they belong to cannot be told, so they are kept aside.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!name.contains(QLatin1String(".borrando-")) && !name.contains(QLatin1String(".moviendo-")) &&
            !name.endsWith(QLatin1String(".part")))
            continue;
        const QString prefix = name.left(name.indexOf(u'_'));
        // While a record with this prefix exists, its settling decides about these files.
        if (prefix.isEmpty() || !dir.entryList({workfiles::ChangeRecordPattern(prefix)}, QDir::Files | QDir::Hidden).isEmpty())
            continue;
        if (heldPrefixes().contains(prefix) || workfiles::IsHeld(dir.filePath(workfiles::LockName(prefix)))) continue;
        putAside(name);
    }
    if (!kept.isEmpty()) workfiles::SyncFolder(folder);
    return kept;
}

QString KeptPicturesFolder() { return QStringLiteral("Conservadas"); }

QString NoImagesText() { return QStringLiteral("No hay imagenes"); }

bool HasImages(const QVariant& stored)
{
    // An empty list is stored as the text of NoImagesText(), so that text means no images just as
    // Null and "" do.
    const QString text = dao::IsNull(stored) ? QString() : stored.toString();
    return !text.isEmpty() && text != NoImagesText();
}

NoteImageList ReadImageList(const QVariant& stored)
{
    NoteImageList images;
    if (!HasImages(stored)) return images;
    // The list alternates file name and description. "57_01.jpg", "Pata", "57_02.jpg" and "Cola",
    // each closed by CR LF, split into five pieces, the last one empty.
    QStringList lines = stored.toString().split(kCrLf);
    // Every piece ends in CR LF, so the text after the last one is empty.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype i = 0;
    while (i < lines.size()) {
        // A file name without its description line still names a file of the note.
        NoteImage image{lines[i++], QString()};
        // The line after a name is taken as its description even if it ends in ".jpg".
        if (i < lines.size()) image.description = lines[i++];
        // Further lines up to the next ".jpg" belong to the same description: "Pata" and
        // "izquierda" become "Pata izquierda".
        while (i < lines.size() && !namesJpeg(lines[i]))
            image.description += QLatin1Char(' ') + lines[i++];
        image.description = OneLineText(image.description);
        images.append(image);
    }
    return images;
}

QString WriteImageList(const NoteImageList& images)
{
    if (images.isEmpty()) return NoImagesText();
    QString text;
    // Descriptions are reduced to one line because ReadImageList tells the entries apart by their
    // lines.
    for (const NoteImage& image : images)
        text += image.file + kCrLf + OneLineText(image.description) + kCrLf;
    return text;
}

QString NoteImageFileName(const QString& prefix, int number)
{
    // The prefix "57" and the number 3 give "57_03.jpg".
    return prefix + QLatin1Char('_') + twoDigits(number) + QStringLiteral(".jpg");
}

int ImageNumber(const QString& file)
{
    static const QRegularExpression numbered(QStringLiteral("_(\\d+)\\.jpg$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(file);
    // A name without a number gives 0, which does not raise the highest number in NextImageNumber.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int NextImageNumber(const NoteImageList& images)
{
    // Starting from the count covers names without numbers. With 57_01 and 57_05 the result is 6,
    // the larger of 2 and 5 plus one, so no listed number is used again.
    int highest = int(images.size());
    for (const NoteImage& image : images)
        highest = std::max(highest, ImageNumber(image.file));
    return highest + 1;
}

QString DefaultImageDescription(int number) { return kDefault + QLatin1Char(' ') + twoDigits(number); }

bool IsDefaultImageDescription(const QString& description)
{
    // Only an untouched default such as "Descripción 03" matches; a text like "Descripción del
    // ojo" is the user's own and survives renumbering.
    static const QRegularExpression numberedDefault(QStringLiteral("^Descripción \\d+$"));
    return numberedDefault.match(description).hasMatch();
}

QString DescriptionToStore(const QString& typed, int number)
{
    const QString text = OneLineText(typed).trimmed();
    // The bare word "Descripción" counts as nothing typed: with number 4 it is stored as
    // "Descripción 04".
    return text.isEmpty() || text == kDefault ? DefaultImageDescription(number) : text;
}

QString PictureFileFilter()
{
    // Labels and patterns alternate, parted by "|", and the patterns within one entry by ";".
    return QStringLiteral("Todos los archivos (*.*)|*.*|Imagenes (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif|Archivos "
                          "Bitmap (*.bmp)|*.bmp|Archivos JPG (*.jpg)|*.jpg|Archivos GIF (*.gif)|*.gif");
}

QString NewNoteImagePrefix(const QString& folder)
{
    const QString prefix = workfiles::NewNotePrefix();
    // The lock file is held as long as the prefix is in use, which keeps SettleImagesFolder from
    // moving the pictures of a note still being written. ReleaseNewNoteImagePrefix ends this.
    heldPrefixes().insert(prefix, workfiles::HeldFile::Take(folder + workfiles::LockName(prefix), true));
    return prefix;
}

void ReleaseNewNoteImagePrefix(const QString& prefix)
{
    // The entry leaves the table first; the lock itself lasts until this function ends, after its
    // file is removed.
    const std::shared_ptr<workfiles::HeldFile> held = heldPrefixes().take(prefix);
    if (held) QFile::remove(held->path());
}

ShownImage ShownImageNow(const NoteImage& image, const QString& folder)
{
    ShownImage shown{image, {}};
    struct stat st {};
    // Device, inode, size and time of change in nanoseconds identify the file as it is now. If the
    // file is missing or its name is not plain, the stamp keeps its default value.
    if (IsPlainImageName(image.file) && ::stat(QFile::encodeName(folder + image.file).constData(), &st) == 0)
        shown.stamp = {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                       qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return shown;
}

qsizetype IndexOfShownImage(const NoteImageList& images, const QString& folder, const ShownImage& shown)
{
    const auto at =
        std::find_if(images.begin(), images.end(), [&](const NoteImage& i) { return i.file == shown.entry.file; });
    // A changed description means the entry is no longer the one the user saw, even under the same
    // file name.
    if (at == images.end() || at->description != shown.entry.description) return -1;
    // The stamp reveals a different picture stored under the same name, as happens when
    // renumbering moves 03 to 02.
    return ShownImageNow(*at, folder).stamp == shown.stamp ? at - images.begin() : -1;
}

bool DeleteNoteImage(NoteImageList& images, ImageFileChanges& files, const QString& prefix, const ShownImage& shown,
                     std::optional<VbError>& renameFailure)
{
    const qsizetype at = IndexOfShownImage(images, files.folder(), shown);
    // The list no longer holds what was shown, so neither the list nor a file is touched.
    if (at < 0) return false;
    // An entry with a path in its name only leaves the list; no file is removed for it.
    if (IsPlainImageName(shown.entry.file)) files.remove(shown.entry.file);
    images.removeAt(at);
    try {
        RenumberImages(images, files, prefix);
    } catch (const VbError& e) {
        // The deletion stands even if a renaming fails, and the caller learns of it through
        // renameFailure. An error from files.remove above goes straight to the caller.
        renameFailure = e;
    }
    return true;
}

void RenumberImages(NoteImageList& images, ImageFileChanges& files, const QString& prefix)
{
    for (qsizetype k = 0; k < images.size(); ++k) {
        // Default descriptions follow the position: after the second of three is deleted,
        // "Descripción 03" becomes "Descripción 02". Typed descriptions stay as they are.
        if (IsDefaultImageDescription(images[k].description))
            images[k].description = DefaultImageDescription(int(k + 1));
    }
    // A deletion frees one number: renaming upwards always renames into a name just freed.
    for (qsizetype k = 0; k < images.size(); ++k) {
        const QString wanted = NoteImageFileName(prefix, int(k + 1));
        if (images[k].file == wanted || !IsPlainImageName(images[k].file)) continue;
        files.rename(images[k].file, wanted);
        // Set only after the renaming worked, so if a later one raises, the list still names the
        // files as they are on disk.
        images[k].file = wanted;
    }
}

NoteImageList ImagesUnderKey(const NoteImageList& images, long key)
{
    NoteImageList named = images;
    // Only this copy of the list gets the new names. MoveImagesToKey numbers by the same
    // positions, so the moved files match it.
    for (qsizetype k = 0; k < named.size(); ++k)
        named[k].file = NoteImageFileName(QString::number(key), int(k + 1));
    return named;
}

void MoveImagesToKey(const NoteImageList& images, ImageFileChanges& files, long key)
{
    const NoteImageList named = ImagesUnderKey(images, key);
    for (qsizetype k = 0; k < images.size(); ++k) {
        if (images[k].file == named[k].file || !IsPlainImageName(images[k].file)) continue;
        // A file of that name belongs to a deleted note of the same key: it goes.
        if (exists(files.folder() + named[k].file)) files.remove(named[k].file);
        // The list passed in keeps its old names; the caller gets the new ones from
        // ImagesUnderKey.
        files.rename(images[k].file, named[k].file);
    }
}

void DeleteImageFiles(const NoteImageList& images, const QString& folder)
{
    // Deletes at once, without a record, so it cannot be undone; files that cannot be removed are
    // passed over.
    for (const NoteImage& image : images)
        if (IsPlainImageName(image.file)) QFile::remove(folder + image.file);
}

namespace {
bool noteOfPet(const dao::DatabasePtr& db, long key, long pet)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT IDPac FROM Historias WHERE IDHistoria = ?"),
                                                   dao::dbOpenSnapshot, 0, {qlonglong(key)});
    const bool of = rs->HasCurrent() && rs->Value(0).toLongLong() == pet;
    rs->Close();
    return of;
}
} // namespace

QVariant StoredImageText(const dao::DatabasePtr& db, long key)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT Imagenes FROM Historias WHERE IDHistoria = ?"), dao::dbOpenSnapshot, 0, {qlonglong(key)});
    // A missing note gives an invalid value, whose text is empty, so ReadImageList finds no images
    // in it.
    const QVariant stored = rs->HasCurrent() ? rs->Value(0) : QVariant();
    rs->Close();
    return stored;
}

NoteImageList StoredImageList(const dao::DatabasePtr& db, const QString& folder, long key)
{
    const QString prefix = QString::number(key);
    // The write lock is taken only when a record is waiting, so an ordinary reading does not
    // change the database.
    if (!QDir(folder).entryList({workfiles::ChangeRecordPattern(prefix)}, QDir::Files | QDir::Hidden).isEmpty()) {
        // Settled under the row's lock, so that no change of the note runs meanwhile.
        try {
            ImageFileChanges none(folder, prefix);
            // The empty change is there for the settling that ChangeStoredImageList does before it
            // reads the list. Pet 0 skips the check of the owner. If this fails, the list is still
            // read as stored.
            ChangeStoredImageList(db, key, 0, none, [](NoteImageList&) {});
        } catch (const VbError&) {
        }
    }
    return ReadImageList(StoredImageText(db, key));
}

NoteImageList ChangeStoredImageList(const dao::DatabasePtr& db, long key, long pet, ImageFileChanges& files,
                                    const std::function<void(NoteImageList&)>& change)
{
    db->BeginTrans();
    try {
        // Writing the row first takes the database's write lock, so no other workstation can
        // change the list between this reading and the writing below.
        db->Execute(QStringLiteral("UPDATE Historias SET Imagenes = Imagenes WHERE IDHistoria = ?"), 0,
                    {qlonglong(key)});
        // No row touched means the note is gone. The count is taken here because later statements
        // would replace it.
        const bool stored = db->RecordsAffected() > 0;
        // An unfinished change must be settled before the list is read, as it may still occupy the
        // names the new change needs.
        SettleImageChanges(db, files.folder(), QString::number(key));
        // A note that belongs to another pet is reported as deleted; a pet of 0 or less skips that
        // test.
        if (!stored || (pet > 0 && !noteOfPet(db, key, pet)))
            RaiseVbError(3167, QStringLiteral("El registro se ha eliminado."));
        NoteImageList images = ReadImageList(StoredImageText(db, key));
        // The callback edits the list and takes its file steps through `files`. If it raises, both
        // the files and the row go back.
        change(images);
        const QString text = WriteImageList(images);
        // Comes before the update and the commit, so the files have their names and the record its
        // list before the database can name them.
        files.storing(db, text);
        db->Execute(QStringLiteral("UPDATE Historias SET Imagenes = ? WHERE IDHistoria = ?"), 0,
                    {text, qlonglong(key)});
        ImageChangeStep(QStringLiteral("antes de guardar"));
        // The files can still be undone after this, so the caller must call files.keep() once this
        // function returns.
        db->CommitTrans();
        ImageChangeStep(QStringLiteral("después de guardar"));
        return images;
    } catch (...) {
        // The files first, while the row is still locked.
        files.putBack();
        // A failing rollback must not replace the error that led here.
        try {
            db->Rollback();
        } catch (...) {
        }
        throw;
    }
}
