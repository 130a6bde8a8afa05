#include "reports/noteimages.h"

#include "core/texttools.h"
#include "platform/sys/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <sys/stat.h>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDefault = QStringLiteral("Descripción");

QString twoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// Every image this program names is a ".jpg" file.
bool namesJpeg(const QString& line) { return line.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive); }
} // namespace

bool IsPlainImageName(const QString& file)
{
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

ImageFileChanges::ImageFileChanges(QString folder) : m_folder(std::move(folder)) {}

ImageFileChanges::~ImageFileChanges() { putBack(); }

void ImageFileChanges::rename(const QString& from, const QString& to)
{
    if (QFileInfo::exists(m_folder + to)) RaiseVbError(vberr::FileAlreadyExists);
    QFile file(m_folder + from);
    if (!file.rename(m_folder + to)) RaiseVbError(VbNumberForFileError(file.error(), m_folder + from));
    m_moves.append({from, to});
}

void ImageFileChanges::remove(const QString& file)
{
    if (!QFileInfo(m_folder + file).isFile()) {
        QFile::remove(m_folder + file);
        return;
    }
    const QString aside = file + QStringLiteral(".borrando-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // A file that cannot be set aside is deleted at once; one that cannot be deleted either
    // keeps its entry.
    if (!QFile::rename(m_folder + file, m_folder + aside)) {
        if (!QFile::remove(m_folder + file))
            RaiseVbError(vberr::PermissionDenied, QStringLiteral("No se puede escribir en la carpeta de imágenes: ") +
                                                       QDir::cleanPath(m_folder));
        return;
    }
    m_moves.append({file, aside});
    m_setAside << aside;
}

void ImageFileChanges::keep()
{
    for (const QString& aside : std::as_const(m_setAside))
        QFile::remove(m_folder + aside);
    m_setAside.clear();
    m_moves.clear();
}

void ImageFileChanges::putBack()
{
    while (!m_moves.isEmpty()) {
        const Move move = m_moves.takeLast();
        QFile::rename(m_folder + move.to, m_folder + move.from);
    }
    m_setAside.clear();
}

QString NoImagesText() { return QStringLiteral("No hay imagenes"); }

bool HasImages(const QVariant& stored)
{
    const QString text = dao::IsNull(stored) ? QString() : stored.toString();
    return !text.isEmpty() && text != NoImagesText();
}

NoteImageList ReadImageList(const QVariant& stored)
{
    NoteImageList images;
    if (!HasImages(stored)) return images;
    QStringList lines = stored.toString().split(kCrLf);
    // Every piece ends in CR LF, so the text after the last one is empty.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype i = 0;
    while (i < lines.size()) {
        // A file name without its description line still names a file of the note.
        NoteImage image{lines[i++], QString()};
        if (i < lines.size()) image.description = lines[i++];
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
    for (const NoteImage& image : images)
        text += image.file + kCrLf + OneLineText(image.description) + kCrLf;
    return text;
}

QString NoteImageFileName(const QString& prefix, int number)
{
    return prefix + QLatin1Char('_') + twoDigits(number) + QStringLiteral(".jpg");
}

int ImageNumber(const QString& file)
{
    static const QRegularExpression numbered(QStringLiteral("_(\\d+)\\.jpg$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(file);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int NextImageNumber(const NoteImageList& images)
{
    int highest = int(images.size());
    for (const NoteImage& image : images)
        highest = std::max(highest, ImageNumber(image.file));
    return highest + 1;
}

QString DefaultImageDescription(int number) { return kDefault + QLatin1Char(' ') + twoDigits(number); }

bool IsDefaultImageDescription(const QString& description)
{
    static const QRegularExpression numberedDefault(QStringLiteral("^Descripción \\d+$"));
    return numberedDefault.match(description).hasMatch();
}

QString DescriptionToStore(const QString& typed, int number)
{
    const QString text = OneLineText(typed).trimmed();
    return text.isEmpty() || text == kDefault ? DefaultImageDescription(number) : text;
}

QString PictureFileFilter()
{
    return QStringLiteral("Todos los archivos (*.*)|*.*|Imagenes (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif|Archivos "
                          "Bitmap (*.bmp)|*.bmp|Archivos JPG (*.jpg)|*.jpg|Archivos GIF (*.gif)|*.gif");
}

QString NewNoteImagePrefix()
{
    return QStringLiteral("nueva-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

ShownImage ShownImageNow(const NoteImage& image, const QString& folder)
{
    ShownImage shown{image, {}};
    struct stat st {};
    if (IsPlainImageName(image.file) && ::stat(QFile::encodeName(folder + image.file).constData(), &st) == 0)
        shown.stamp = {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                       qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return shown;
}

qsizetype IndexOfShownImage(const NoteImageList& images, const QString& folder, const ShownImage& shown)
{
    const auto at =
        std::find_if(images.begin(), images.end(), [&](const NoteImage& i) { return i.file == shown.entry.file; });
    if (at == images.end() || at->description != shown.entry.description) return -1;
    return ShownImageNow(*at, folder).stamp == shown.stamp ? at - images.begin() : -1;
}

bool DeleteNoteImage(NoteImageList& images, ImageFileChanges& files, const QString& prefix, const ShownImage& shown,
                     std::optional<VbError>& renameFailure)
{
    const qsizetype at = IndexOfShownImage(images, files.folder(), shown);
    if (at < 0) return false;
    if (IsPlainImageName(shown.entry.file)) files.remove(shown.entry.file);
    images.removeAt(at);
    try {
        RenumberImages(images, files, prefix);
    } catch (const VbError& e) {
        renameFailure = e;
    }
    return true;
}

void RenumberImages(NoteImageList& images, ImageFileChanges& files, const QString& prefix)
{
    for (qsizetype k = 0; k < images.size(); ++k) {
        if (IsDefaultImageDescription(images[k].description))
            images[k].description = DefaultImageDescription(int(k + 1));
    }
    // A deletion frees one number: renaming upwards always renames into a name just freed.
    for (qsizetype k = 0; k < images.size(); ++k) {
        const QString wanted = NoteImageFileName(prefix, int(k + 1));
        if (images[k].file == wanted || !IsPlainImageName(images[k].file)) continue;
        files.rename(images[k].file, wanted);
        images[k].file = wanted;
    }
}

NoteImageList ImagesUnderKey(const NoteImageList& images, long key)
{
    NoteImageList named = images;
    for (qsizetype k = 0; k < named.size(); ++k)
        named[k].file = NoteImageFileName(QString::number(key), int(k + 1));
    return named;
}

QStringList MoveImagesToKey(NoteImageList& images, const QString& folder, long key)
{
    const NoteImageList named = ImagesUnderKey(images, key);
    QStringList kept;
    for (qsizetype k = 0; k < images.size(); ++k) {
        if (images[k].file == named[k].file || !IsPlainImageName(images[k].file)) continue;
        const QString to = folder + named[k].file;
        // A file of that name belongs to a deleted note of the same key: it is replaced.
        QFile::remove(to);
        if (QFile::rename(folder + images[k].file, to))
            images[k].file = named[k].file;
        else
            kept << images[k].file;
    }
    return kept;
}

void DeleteImageFiles(const NoteImageList& images, const QString& folder)
{
    for (const NoteImage& image : images)
        if (IsPlainImageName(image.file)) QFile::remove(folder + image.file);
}

NoteImageList StoredImageList(const dao::DatabasePtr& db, long key)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT Imagenes FROM Historias WHERE IDHistoria = ?"), dao::dbOpenSnapshot, 0, {qlonglong(key)});
    const QVariant stored = rs->HasCurrent() ? rs->Value(0) : QVariant();
    rs->Close();
    return ReadImageList(stored);
}

NoteImageList ChangeStoredImageList(const dao::DatabasePtr& db, long key, long pet,
                                    const std::function<void(NoteImageList&)>& change)
{
    db->BeginTrans();
    try {
        // Writing the row first takes the database's write lock, so no other workstation can
        // change the list between this reading and the writing below.
        db->Execute(QStringLiteral("UPDATE Historias SET Imagenes = Imagenes WHERE IDHistoria = ? AND IDPac = ?"), 0,
                    {qlonglong(key), qlonglong(pet)});
        if (db->RecordsAffected() == 0) RaiseVbError(3167, QStringLiteral("El registro se ha eliminado."));
        NoteImageList images = StoredImageList(db, key);
        change(images);
        db->Execute(QStringLiteral("UPDATE Historias SET Imagenes = ? WHERE IDHistoria = ?"), 0,
                    {WriteImageList(images), qlonglong(key)});
        db->CommitTrans();
        return images;
    } catch (...) {
        try {
            db->Rollback();
        } catch (...) {
        }
        throw;
    }
}
