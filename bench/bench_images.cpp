// mirvo-bench images: the images panel on a note of the clinical database of the db benchmark
// (full: 100,000 pets and 1,000,000 notes) holding 20 camera-like JPEGs of 8 megapixels
// (2 to 3 MB each), against the least work that shows or stores such a picture.
//
//   open:        the camera clicked until the first picture is drawn, against QImageReader
//                reading that file at the picture box's size;
//   step20:      the 20 images chosen one after the other, against 20 such reads;
//   fullscreen:  the whole-screen view (at the screen's size, in the case's name), against
//                QImageReader reading the file at the screen's size;
//   save:        an 8-megapixel clipboard picture saved as a new image ("Guardar"), against
//                QImageWriter writing it as a JPEG of quality 80.
// Each side is the best of five rounds, the two sides taking turns.
#include "bench/bench.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/ui/simplecombo.h"
#include "records/frmhistoria.h"
#include "tests/support/mainwindowaccess.h"
#include "records/programrun.h"
#include "reports/noteimages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QRandomGenerator>
#include <QScreen>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kImages = 20;
constexpr int kRounds = 5;
const QSize kCameraSize(3264, 2448); // 8 megapixels

// A picture with what makes camera pictures large: smooth shading, detail and sensor noise.
QImage cameraLikePicture(int seed)
{
    QImage image(kCameraSize, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    const double fx = 0.004 + 0.001 * (seed % 5), fy = 0.003 + 0.001 * (seed % 3);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double shade = 0.5 + 0.25 * std::sin(x * fx) + 0.25 * std::cos(y * fy + seed);
            const int noise = int(random.bounded(25)) - 12;
            const int base = int(200 * shade);
            line[x] = qRgb(qBound(0, base + noise, 255), qBound(0, base / 2 + 40 + noise, 255),
                           qBound(0, 180 - base / 3 + noise, 255));
        }
    }
    return image;
}

// The camera files, made once in the temporary folder.
QStringList cameraFiles()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-images");
    QDir().mkpath(folder);
    QStringList files;
    for (int n = 1; n <= kImages; ++n) {
        const QString path = folder + QStringLiteral("/camera_%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "writing %s ...\n", qPrintable(path));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(92);
            if (!writer.write(cameraLikePicture(n))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                std::exit(1);
            }
        }
        files << path;
    }
    return files;
}

// The least work that shows a picture file within box.
QImage readAtSize(const QString& path, const QSize& box)
{
    QImageReader reader(path);
    reader.setScaledSize(reader.size().scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

void best(double& ms, double candidate) { ms = std::min(ms, candidate); }

int runImages(bench::Scale scale)
{
    bench::UnattendedBoxes boxes;
    bench::ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    const QStringList camera = cameraFiles();
    bench::UseProgramFolder(bench::PreparedProgramFolder(scale, true));
    bench::StartProgram();
    FrmHistoria* w = MainWindow();
    w->Toolbar_ButtonClick(QStringLiteral("Hist"));
    if (Inside(w)->AddingNote) {
        std::fprintf(stderr, "the first pet has no note\n");
        return 1;
    }
    const QString key = Inside(w)->lblIDHistoria->text();
    const QString folder = AppFolder() + QStringLiteral("Imagenes/");
    NoteImageList images;
    for (int n = 1; n <= kImages; ++n) {
        images.append({NoteImageFileName(key, n), QStringLiteral("Radiografía %1").arg(n)});
        if (!QFile::exists(folder + images.last().file)) QFile::copy(camera[n - 1], folder + images.last().file);
    }
    const auto storeList = [&] {
        Prog().MainDb->Execute(QStringLiteral("UPDATE Historias SET Imagenes = ? WHERE IDHistoria = ?"), 0,
                               {WriteImageList(images), key.toLongLong()});
    };
    storeList();
    const QSize box = Inside(w)->picImg->size();
    const QSize screen = w->screen()->geometry().size();

    double openOurs = 1e300, openRef = 1e300, stepOurs = 1e300, stepRef = 1e300;
    double fullOurs = 1e300, fullRef = 1e300, saveOurs = 1e300, saveRef = 1e300;
    const QImage clipboardPicture = cameraLikePicture(99);
    const QString written = QDir::tempPath() + QStringLiteral("/mirvo-bench-images/written.jpg");
    for (int round = 0; round < kRounds; ++round) {
        best(openRef, bench::TimeMs([&] { readAtSize(folder + images[0].file, box); }));
        best(openOurs, bench::TimeMs([&] {
                 Inside(w).imgImagenes_Click();
                 QCoreApplication::processEvents();
             }));

        best(stepOurs, bench::TimeMs([&] {
                 for (int i = 1; i <= kImages; ++i) {
                     Inside(w)->cboDescrImg->setListIndex(i % kImages);
                     QCoreApplication::processEvents();
                 }
             }));
        best(stepRef, bench::TimeMs([&] {
                 for (int i = 1; i <= kImages; ++i)
                     readAtSize(folder + images[i % kImages].file, box);
             }));

        best(fullRef, bench::TimeMs([&] { readAtSize(folder + images[0].file, screen); }));
        best(fullOurs, bench::TimeMs([&] {
                 Inside(w).cmdFullScr_Click();
                 QCoreApplication::processEvents();
             }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frmFullScreen")) top->close();
        QCoreApplication::processEvents();

        Clipboard::SetImage(clipboardPicture);
        Inside(w).cmdCopyClpb_Click();
        best(saveOurs, bench::TimeMs([&] { Inside(w).cmdSaveIMG_Click(); }));
        best(saveRef, bench::TimeMs([&] {
                 QImageWriter writer(written, "jpeg");
                 writer.setQuality(80);
                 writer.write(clipboardPicture);
             }));
        // Back to the 20 images for the next round.
        QFile::remove(folder + NoteImageFileName(key, kImages + 1));
        storeList();
        Inside(w).cmdExitIMG_Click();
    }
    bench::Report(QStringLiteral("open"), openOurs, openRef);
    bench::Report(QStringLiteral("step20"), stepOurs, stepRef);
    bench::Report(QStringLiteral("fullscreen_%1x%2").arg(screen.width()).arg(screen.height()), fullOurs, fullRef);
    bench::Report(QStringLiteral("save"), saveOurs, saveRef);
    bench::StopProgram();
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("images", runImages)
