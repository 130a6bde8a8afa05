#pragma once
// Pictures of one colour each, told by their description, and the images panel's steps, for
// the tests that check which picture a file holds after a crash.
#include "tst_notefixture.h"

#include "platform/sys/appfolder.h"
#include "platform/sys/workfiles.h"
#include "platform/ui/simplecombo.h"
#include "reports/noteimages.h"
#include "reports/petphoto.h"
#include "support/dbrows.h"

#include <QDirIterator>

#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QMap>
#include <QToolButton>

namespace picturesteps {

inline QString imagesFolder() { return AppFolder() + QStringLiteral("Imagenes/"); }
inline QString photosFolder() { return AppFolder() + QStringLiteral("Fotos/"); }

// Each picture is of one colour, told by its description.
inline QColor colourOf(const QString& description)
{
    static const QMap<QString, QColor> colours{
        {QStringLiteral("Rojo"), Qt::red},        {QStringLiteral("Verde"), Qt::green},
        {QStringLiteral("Hoja"), Qt::green},      {QStringLiteral("Azul"), Qt::blue},
        {QStringLiteral("Amarillo"), Qt::yellow}, {QStringLiteral("Cian"), Qt::cyan},
        {QStringLiteral("Magenta"), Qt::magenta}};
    return colours.value(description, Qt::black);
}

inline QImage filled(const QColor& colour)
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The colour at the centre of a picture file; black when it cannot be read.
inline QColor colourIn(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(image.width() / 2, image.height() / 2);
}

inline bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

// The note's descriptions in list order (empty when there is no such note).
inline QStringList descriptionsOf(long key)
{
    QStringList out;
    const QStringList rows = mirvotest::rowsOf(
        Prog().MainDbPath, QStringLiteral("SELECT Imagenes FROM Historias WHERE IDHistoria = %1").arg(key));
    for (const NoteImage& image : ReadImageList(rows.value(0)))
        out << image.description;
    return out;
}

// The photo of Bruno (pet 1), blue.
inline const QString kBrunoPhoto = QStringLiteral("Dueño de Bruno@1.jpg");

// These pets (Bruno first), Bruno's photo and his note 125 with Rojo, Verde and Azul, each in a
// file of its colour.
inline void makeNoteWithPictures(const QStringList& pets)
{
    notefixture::makeDatabases(pets, {{125, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Cojera"),
                                       QStringLiteral("Luxación"), QStringLiteral("Reposo"),
                                       QStringLiteral("125_01.jpg\r\nRojo\r\n125_02.jpg\r\nVerde\r\n125_03.jpg\r\nAzul\r\n")}});
    QDir().mkpath(imagesFolder());
    QDir().mkpath(photosFolder());
    const QStringList names{QStringLiteral("Rojo"), QStringLiteral("Verde"), QStringLiteral("Azul")};
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(filled(colourOf(names[i])).save(imagesFolder() + NoteImageFileName(QStringLiteral("125"), i + 1), "JPG"));
    QVERIFY(filled(Qt::blue).save(photosFolder() + kBrunoPhoto, "JPG"));
    dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
    db->Execute(QStringLiteral("UPDATE Identificacion SET Foto = ? WHERE IDPac = 1"), 0, {kBrunoPhoto});
    db->Close();
    CloseAllDAO();
}

// Work files anywhere under the program folder, but the database engine's lock and journal (a
// journal killed before it held a whole header is no hot journal: the engine ignores it and
// the next write replaces it).
inline QStringList workFilesLeft()
{
    QStringList left;
    QDirIterator it(AppFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (workfiles::IsWorkFile(it.fileName()) && !it.fileName().endsWith(QLatin1String("-mirvolock")) &&
            !it.fileName().endsWith(QLatin1String("-journal")))
            left << QDir(AppFolder()).relativeFilePath(path);
    }
    return left;
}

// A second process's start on the program folder its first process shares with it.
inline FrmHistoria* startOnSharedFolder(const QString& home)
{
    qputenv("MIRVO_HOME", home.toLocal8Bit());
    ResetAppFolder();
    ResetProgramState();
    return notefixture::start();
}

// Clicks the notes panel's camera, whichever of its two is shown.
inline void openImagesPanel(FrmHistoria* w)
{
    QTest::mouseClick(Inside(w)->imgImagenes[0]->isVisible() ? Inside(w)->imgImagenes[0] : Inside(w)->imgImagenes[1],
                      Qt::LeftButton);
    QVERIFY(Inside(w)->fraImagenes->isVisible());
}

inline void chooseEntry(FrmHistoria* w, int index)
{
    QListWidget* list = Inside(w)->cboDescrImg->listPart();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
}

} // namespace picturesteps
