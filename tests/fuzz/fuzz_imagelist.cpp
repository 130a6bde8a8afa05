// Fuzz target: any stored image list of a note must read, come back the same once written and
// read again, and deleting or renumbering its images must touch no file outside the images
// folder.
#include "fuzzsupport.h"
#include "platform/sys/vberror.h"
#include "reports/noteimages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
fuzz::Seeds seeds()
{
    return {WriteImageList({{QStringLiteral("12_01.jpg"), QStringLiteral("Rojo")},
                            {QStringLiteral("12_02.jpg"), QStringLiteral("Descripción 02")}})
                .toUtf8(),
            WriteImageList({{QStringLiteral("nueva-0123456789abcdef_01.jpg"), QString()}}).toUtf8(),
            NoImagesText().toUtf8(), QByteArray("12_07.jpg\r\nSin descripci\xc3\xb3n")};
}

// A folder "Imagenes" inside a folder that holds one file of its own, the one that must stay.
struct Sandbox {
    QTemporaryDir root;
    QString images = root.path() + QStringLiteral("/Imagenes/");
    QString outside = root.path() + QStringLiteral("/fuera.jpg");
    Sandbox()
    {
        QDir().mkpath(images);
        for (const QString& path : {outside, images + QStringLiteral("12_01.jpg"), images + QStringLiteral("12_02.jpg")}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) fuzz::Fail("cannot make the sandbox");
        }
    }
    bool untouched() const
    {
        return QFile::exists(outside) &&
               QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 2;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromUtf8(fuzz::BytesOf(data, size));
    const NoteImageList images = ReadImageList(stored);
    if (ReadImageList(WriteImageList(images)) != images) fuzz::Fail("written and read again differs");
    NextImageNumber(images);
    if (images.isEmpty() || images.size() > 8) return 0;
    Sandbox sandbox;
    NoteImageList changed = images;
    std::optional<VbError> renameFailure;
    ImageFileChanges files(sandbox.images, QStringLiteral("12"));
    try {
        DeleteNoteImage(changed, files, QStringLiteral("12"), ShownImageNow(images.first(), sandbox.images),
                        renameFailure);
    } catch (const VbError&) {
    }
    try {
        RenumberImages(changed, files, QStringLiteral("12"));
    } catch (const VbError&) {
    }
    files.keep();
    try {
        ImageFileChanges moves(sandbox.images, QStringLiteral("13"));
        MoveImagesToKey(changed, moves, 13);
        moves.keep();
    } catch (const VbError&) {
    }
    DeleteImageFiles(changed, sandbox.images);
    if (!sandbox.untouched()) fuzz::Fail("a file outside the images folder was touched");
    return 0;
}
