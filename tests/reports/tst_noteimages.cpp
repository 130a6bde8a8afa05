// The image list of a note: its stored text read and written back, the files' names and
// numbers, deleting with renumbering on disk, a new note's files moved under its key, and the
// stored list changed inside one transaction.
#include "reports/noteimages.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Checks the image list of a note on three levels: as text, as files in a folder, and as a
// database field. The text tests pass stored values through the reader and writer. The disk tests
// create files that hold their own original names, run one operation through an ImageFileChanges
// object and then compare the list, the folder listing and the contents, so a rename that hit the
// wrong picture shows. The database test opens the same file twice to play two workstations. The
// two metatype declarations let QTest carry images and lists as data columns.
Q_DECLARE_METATYPE(NoteImage)
Q_DECLARE_METATYPE(NoteImageList)

namespace {
const QString kCrLf = QStringLiteral("\r\n");

NoteImage img(const QString& file, const QString& description) { return {file, description}; }

// Image files whose content is the name they were created with, to follow them through renames.
void makeFiles(const QString& folder, const NoteImageList& images)
{
    // QVERIFY needs a function returning void, and on failure it leaves only this helper, not the
    // test that called it. Names are appended straight to the folder, so the folder text must end
    // in a slash, and a subfolder in a name must exist already.
    for (const NoteImage& i : images) {
        QFile f(folder + i.file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(i.file.toUtf8());
    }
}

QString contentOf(const QString& path)
{
    // A file that is missing, or a folder of that name, gives an empty text. As makeFiles never
    // writes an empty file, comparing the result with an expected name also proves that the file
    // is there.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList filesIn(const QString& folder)
{
    // Folders are listed too, so a leftover directory makes a comparison fail just as a leftover
    // file does.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// QTest runs init() before each test function and each data row, so no case sees the files of
// another; `folder` is filled there and holds the image folder with its closing slash.
class NoteImagesTest : public mirvotest::FreshFolderTest {
    Q_OBJECT

    QString folder;

private slots:
    void init()
    {
        // This slot hides the one of the base class, so the base has to be called by name, and
        // first: the image folder is made inside the application folder it prepares.
        FreshFolderTest::init();
        folder = AppFolder() + QStringLiteral("Imagenes/");
        QDir().mkpath(folder);
    }

    void listTextReadAndWrittenBack_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<NoteImageList>("images");
        QTest::addColumn<QString>("written");
        // Null, empty text and the fixed sentence all read as an empty list, and an empty list is
        // written back as the sentence, never as Null or empty text.
        QTest::newRow("Null") << QVariant() << NoteImageList{} << QStringLiteral("No hay imagenes");
        QTest::newRow("empty") << QVariant(QString()) << NoteImageList{} << QStringLiteral("No hay imagenes");
        QTest::newRow("none left") << QVariant(QStringLiteral("No hay imagenes")) << NoteImageList{}
                                   << QStringLiteral("No hay imagenes");
        // Each image takes two lines, the file name and then the description, and the last line is
        // closed by a line break as well.
        const QString one = QStringLiteral("125_01.jpg\r\nDescripción 01\r\n");
        QTest::newRow("one pair") << QVariant(one)
                                  << NoteImageList{img(QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01"))}
                                  << one;
        const QString two = one + QStringLiteral("125_02.jpg\r\nPerfil izquierdo\r\n");
        QTest::newRow("two pairs") << QVariant(two)
                                   << NoteImageList{img(QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01")),
                                                    img(QStringLiteral("125_02.jpg"), QStringLiteral("Perfil izquierdo"))}
                                   << two;
        // An empty description stays with its own file; the pairs after it stay in step.
        const QString gap = QStringLiteral("7_01.jpg\r\n\r\n7_02.jpg\r\nOreja\r\n");
        QTest::newRow("empty description")
            << QVariant(gap)
            << NoteImageList{img(QStringLiteral("7_01.jpg"), QString()), img(QStringLiteral("7_02.jpg"), QStringLiteral("Oreja"))}
            << gap;
        // Far past 32,765 characters: read whole, written back whole.
        NoteImageList many;
        QString long40k;
        // The loop ends with the pair that reaches 40,000. With the names and descriptions used
        // here that is image 1030, at 40,025 characters, so the row also covers numbers of three
        // and four digits.
        for (int n = 1; long40k.size() < 40000; ++n) {
            many << img(NoteImageFileName(QStringLiteral("9"), n), QStringLiteral("Radiografía de control %1").arg(n));
            long40k += many.last().file + kCrLf + many.last().description + kCrLf;
        }
        QTest::newRow("40,000 characters") << QVariant(long40k) << many << long40k;
        // A description stored with a line break by an earlier version: one description, no
        // image named by its second line, and the pairs after it in step.
        QTest::newRow("description over two lines")
            << QVariant(QStringLiteral("125_01.jpg\r\nOreja\r\nderecha\r\n125_02.jpg\r\nPerfil\r\n"))
            << NoteImageList{img(QStringLiteral("125_01.jpg"), QStringLiteral("Oreja derecha")),
                             img(QStringLiteral("125_02.jpg"), QStringLiteral("Perfil"))}
            << QStringLiteral("125_01.jpg\r\nOreja derecha\r\n125_02.jpg\r\nPerfil\r\n");
        // Two shapes of broken description: a lone line feed inside the first one, and a second
        // line after the last pair, where no file name follows to mark its end. Each break becomes
        // one space, so the written text differs from the stored one.
        QTest::newRow("lone line feeds, last description over lines")
            << QVariant(QStringLiteral("3_01.jpg\r\nA\nB\r\n3_02.jpg\r\nC\r\nD\r\n"))
            << NoteImageList{img(QStringLiteral("3_01.jpg"), QStringLiteral("A B")),
                             img(QStringLiteral("3_02.jpg"), QStringLiteral("C D"))}
            << QStringLiteral("3_01.jpg\r\nA B\r\n3_02.jpg\r\nC D\r\n");
    }
    void listTextReadAndWrittenBack()
    {
        QFETCH(QVariant, stored);
        QFETCH(NoteImageList, images);
        QFETCH(QString, written);
        // One parse serves both directions: the list must match the expected images, and writing
        // that same list must give the expected text. HasImages works from the raw stored value
        // and has to agree with the parse, also for the sentence that stands for no images.
        const NoteImageList read = ReadImageList(stored);
        QCOMPARE(read, images);
        QCOMPARE(HasImages(stored), !images.isEmpty());
        QCOMPARE(WriteImageList(read), written);
    }

    void namesNumbersAndDescriptions()
    {
        // Numbers are padded to two digits and simply grow wider from 100 on, so file names do not
        // sort by number once a note passes 99 images.
        QCOMPARE(NoteImageFileName(QStringLiteral("125"), 3), QStringLiteral("125_03.jpg"));
        QCOMPARE(NoteImageFileName(QStringLiteral("125"), 100), QStringLiteral("125_100.jpg"));
        QCOMPARE(ImageNumber(QStringLiteral("125_100.jpg")), 100);
        // A name without a number after an underscore counts as 0, not as an error.
        QCOMPARE(ImageNumber(QStringLiteral("foto.jpg")), 0);
        // A new image is numbered after the highest, also when a failed rename left a gap.
        QCOMPARE(NextImageNumber({}), 1);
        QCOMPARE(NextImageNumber({img(QStringLiteral("5_02.jpg"), {}), img(QStringLiteral("5_03.jpg"), {})}), 4);
        // Neither name carries a number, yet the next one is 3: the two entries count even when
        // their names give nothing to go by.
        QCOMPARE(NextImageNumber({img(QStringLiteral("a.jpg"), {}), img(QStringLiteral("b.jpg"), {})}), 3);

        // The number passed in is 4. Blank text and the bare word get it appended, while a text
        // with its own number keeps that number. Outer spaces and a trailing break are cut, and an
        // inner break becomes one space. The last column is about the text as typed, which is why
        // the first three rows are false although their stored form is a default.
        const struct {
            const char* typed;
            const char* stored;
            bool isDefault;
        } cases[] = {
            {"Descripción", "Descripción 04", false},
            {"  Descripción ", "Descripción 04", false},
            {"", "Descripción 04", false},
            {"Descripción 02", "Descripción 02", true},
            {"Radiografía 3", "Radiografía 3", false},
            {"Perfil", "Perfil", false},
            {"Oreja\r\nderecha", "Oreja derecha", false},
            {"Rx\nlateral\r", "Rx lateral", false},
        };
        for (const auto& c : cases) {
            QCOMPARE(DescriptionToStore(QString::fromUtf8(c.typed), 4), QString::fromUtf8(c.stored));
            QCOMPARE(IsDefaultImageDescription(QString::fromUtf8(c.typed)), c.isDefault);
        }
        // Every way a description is written keeps it on one line.
        QCOMPARE(WriteImageList({img(QStringLiteral("4_01.jpg"), QStringLiteral("Oreja\r\nderecha\rizquierda"))}),
                 QStringLiteral("4_01.jpg\r\nOreja derecha izquierda\r\n"));
        // Two calls in a row must differ, so that two new notes open at once do not share file
        // names. The number has to be readable behind such a prefix just as behind a note's key.
        const QString prefix = NewNoteImagePrefix(folder);
        QVERIFY(prefix != NewNoteImagePrefix(folder));
        QCOMPARE(ImageNumber(NoteImageFileName(prefix, 7)), 7);
    }

    void deletingRenumbersOnDisk_data()
    {
        QTest::addColumn<NoteImageList>("before");
        QTest::addColumn<NoteImage>("deleted");
        QTest::addColumn<NoteImageList>("after");
        QTest::addColumn<QStringList>("contents"); // what each file of `after` held before
        const NoteImageList three = {img(QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01")),
                                     img(QStringLiteral("125_02.jpg"), QStringLiteral("Perfil")),
                                     img(QStringLiteral("125_03.jpg"), QStringLiteral("Radiografía 3"))};
        // Perfil moves to 125_01.jpg and keeps its text, and so does Radiografía 3 although its
        // file is now number 2: a description that is not of the default form does not follow the
        // number.
        QTest::newRow("first of three")
            << three << three[0]
            << NoteImageList{img(QStringLiteral("125_01.jpg"), QStringLiteral("Perfil")),
                             img(QStringLiteral("125_02.jpg"), QStringLiteral("Radiografía 3"))}
            << QStringList{QStringLiteral("125_02.jpg"), QStringLiteral("125_03.jpg")};
        const NoteImageList defaults = {img(QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01")),
                                        img(QStringLiteral("125_02.jpg"), QStringLiteral("Descripción 02")),
                                        img(QStringLiteral("125_03.jpg"), QStringLiteral("Descripción 03"))};
        // Image 3 becomes image 2, and its default description changes from 03 to 02 with it. The
        // contents column shows that the picture is still the one from 125_03.jpg.
        QTest::newRow("middle, defaults follow")
            << defaults << defaults[1]
            << NoteImageList{img(QStringLiteral("125_01.jpg"), QStringLiteral("Descripción 01")),
                             img(QStringLiteral("125_02.jpg"), QStringLiteral("Descripción 02"))}
            << QStringList{QStringLiteral("125_01.jpg"), QStringLiteral("125_03.jpg")};
        // Nothing comes after the deleted image, so no file is renamed and the contents keep their
        // own names.
        QTest::newRow("last of three") << three << three[2] << three.mid(0, 2)
                                       << QStringList{QStringLiteral("125_01.jpg"), QStringLiteral("125_02.jpg")};
        QTest::newRow("the only one") << three.mid(0, 1) << three[0] << NoteImageList{}
                                      << QStringList{};
        NoteImageList hundredAndOne, hundred;
        QStringList moved;
        for (int n = 1; n <= 101; ++n)
            hundredAndOne << img(NoteImageFileName(QStringLiteral("8"), n), QStringLiteral("Corte %1").arg(n));
        // After the first of 101 goes, image n sits under number n - 1 and still reads Corte n.
        // The file 8_100.jpg therefore has to hold what 8_101.jpg held, a rename between two names
        // of three digits; 8_99.jpg takes its content from 8_100.jpg.
        for (int n = 2; n <= 101; ++n) {
            hundred << img(NoteImageFileName(QStringLiteral("8"), n - 1), QStringLiteral("Corte %1").arg(n));
            moved << NoteImageFileName(QStringLiteral("8"), n);
        }
        QTest::newRow("a hundredth image") << hundredAndOne << hundredAndOne[0] << hundred << moved;
    }
    void deletingRenumbersOnDisk()
    {
        QFETCH(NoteImageList, before);
        QFETCH(NoteImage, deleted);
        QFETCH(NoteImageList, after);
        QFETCH(QStringList, contents);
        makeFiles(folder, before);
        NoteImageList images = before;
        std::optional<VbError> failure;
        // The prefix is the part before the first underscore, 125 for 125_01.jpg. It is taken from
        // `before` because `after` is empty when the only image goes.
        const QString prefix = before.first().file.section(QLatin1Char('_'), 0, 0);
        ImageFileChanges files(folder, prefix);
        // ShownImageNow records the entry together with the state of its file, so it has to run
        // while the file is still in place; as an argument it is evaluated before the deletion
        // starts.
        QVERIFY(DeleteNoteImage(images, files, prefix, ShownImageNow(deleted, folder), failure));
        // The changes are confirmed before the folder is compared, so the listing below shows the
        // final state and not one that could still be taken back.
        files.keep();
        QVERIFY(!failure);
        QCOMPARE(images, after);
        QStringList names;
        // The rows are matched by position: entry i of `contents` is the name under which the
        // picture now called after[i] was created.
        for (qsizetype i = 0; i < after.size(); ++i) {
            names << after[i].file;
            QCOMPARE(contentOf(folder + after[i].file), contents[i]);
        }
        // The listing is ordered by name, not by number: 8_100.jpg comes between 8_10.jpg and
        // 8_11.jpg. The expected names are sorted to match.
        names.sort();
        QCOMPARE(filesIn(folder), names);
        if (after.size() >= 100) QVERIFY(QFile::exists(folder + QStringLiteral("8_100.jpg")));
        QCOMPARE(WriteImageList(images), after.isEmpty() ? QStringLiteral("No hay imagenes") : WriteImageList(after));
        // An image the list no longer holds as it was shown (deleted or described anew by
        // another workstation) changes nothing.
        QVERIFY(!DeleteNoteImage(images, files, prefix, ShownImageNow(img(QStringLiteral("125_09.jpg"), {}), folder),
                                 failure));
        // The file name is right and only the description differs, which is enough for a refusal.
        // The row that deletes the only image has no entry left to try this with.
        if (!after.isEmpty())
            QVERIFY(!DeleteNoteImage(images, files, prefix,
                                     ShownImageNow(img(after[0].file, QStringLiteral("Otra")), folder), failure));
        QCOMPARE(images, after);
        QCOMPARE(filesIn(folder), names);
    }

    // The deleted image's file could not be removed (a folder holds its name), so the next
    // image cannot take its name: the renumbering stops, the list names the files as they
    // are, and the failure comes back.
    void aFailedRenameLeavesTheListNamingTheFilesAsTheyAre()
    {
        const NoteImageList four = {img(QStringLiteral("4_01.jpg"), QStringLiteral("Uno")),
                                    img(QStringLiteral("4_02.jpg"), QStringLiteral("Dos")),
                                    img(QStringLiteral("4_03.jpg"), QStringLiteral("Tres")),
                                    img(QStringLiteral("4_04.jpg"), QStringLiteral("Cuatro"))};
        // The first image gets no file. A directory takes its name instead, which blocks the
        // rename of 4_02.jpg to 4_01.jpg.
        makeFiles(folder, four.mid(1));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("4_01.jpg")));
        NoteImageList images = four;
        std::optional<VbError> failure;
        ImageFileChanges files(folder, QStringLiteral("4"));
        // The call returns true although a failure is set: the entry was found and taken off the
        // list, and only the work on the files fell short. A caller has to look at both results.
        QVERIFY(DeleteNoteImage(images, files, QStringLiteral("4"), ShownImageNow(four[0], folder), failure));
        files.keep();
        QVERIFY(failure);
        // 58 is Visual Basic's "File already exists".
        QCOMPARE(failure->number(), 58);
        // All three remaining entries keep their old names and descriptions, since the very first
        // rename was refused; a list already renumbered would point at files that do not exist.
        QCOMPARE(images, four.mid(1));
        for (const NoteImage& i : images)
            QCOMPARE(contentOf(folder + i.file), i.file);
        // The next image is numbered after every name the list holds, never over 4_04.jpg.
        QCOMPARE(NextImageNumber(images), 5);
    }

    // The image a window read is found while its entry and its file stay as they were read;
    // not once another picture took its name and description (a renumbering elsewhere).
    void aShownImageIsFoundOnlyAsItWasRead()
    {
        const NoteImageList two = {img(QStringLiteral("6_01.jpg"), QStringLiteral("Descripción 01")),
                                   img(QStringLiteral("6_02.jpg"), QStringLiteral("Descripción 02"))};
        makeFiles(folder, two);
        // The stamp is taken before any rename; the last check compares this older state with what
        // lies under the same name later.
        const ShownImage first = ShownImageNow(two[0], folder);
        QCOMPARE(IndexOfShownImage(two, folder, first), 0);
        QCOMPARE(IndexOfShownImage(two, folder, ShownImageNow(two[1], folder)), 1);
        // The stamp still matches here and the description does not, so a matching file alone is
        // not enough to find the image.
        QCOMPARE(IndexOfShownImage(two, folder, {img(QStringLiteral("6_01.jpg"), QStringLiteral("Otra")), first.stamp}),
                 -1);
        // After these two steps 6_01.jpg exists again but holds the other picture, while name and
        // description in the list equal those that were read. Both contents are eight characters
        // long, so the file size alone could not tell them apart.
        QVERIFY(QFile::remove(folder + QStringLiteral("6_01.jpg")));
        QVERIFY(QFile::rename(folder + QStringLiteral("6_02.jpg"), folder + QStringLiteral("6_01.jpg")));
        QCOMPARE(IndexOfShownImage(two.mid(0, 1), folder, first), -1);
    }

    void aNewNotesFilesMoveUnderItsKey()
    {
        const QString prefix = NewNoteImagePrefix(folder);
        const NoteImageList images = {img(NoteImageFileName(prefix, 1), QStringLiteral("Uno")),
                                      img(NoteImageFileName(prefix, 2), QStringLiteral("Dos"))};
        makeFiles(folder, images);
        // A deleted note of key 31 left its first image behind: it goes.
        makeFiles(folder, {img(QStringLiteral("31_01.jpg"), {})});
        // Only the part before the number changes. ImagesUnderKey works out names and touches no
        // file, so it can be asked before and after the move.
        QCOMPARE(ImagesUnderKey(images, 31).first().file, QStringLiteral("31_01.jpg"));
        {
            // The object is made for the target key 31, not for the temporary prefix. The block
            // ends its life before the folder is examined.
            ImageFileChanges files(folder, QStringLiteral("31"));
            MoveImagesToKey(images, files, 31);
            files.keep();
        }
        // The content is the temporary name, which proves that the moved picture replaced the file
        // left by the deleted note.
        QCOMPARE(contentOf(folder + QStringLiteral("31_01.jpg")), NoteImageFileName(prefix, 1));
        // The lock file of the prefix outlives the move; it is there until
        // ReleaseNewNoteImagePrefix() is called at the end.
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("31_01.jpg"), QStringLiteral("31_02.jpg"),
                                               workfiles::LockName(prefix)}));

        // A file that cannot be moved stops the move, and the ones moved get their names back.
        const NoteImageList stuck = {img(QStringLiteral("31_01.jpg"), QStringLiteral("Uno")),
                                     img(NoteImageFileName(prefix, 9), QStringLiteral("Nueve"))};
        bool raised = false;
        {
            // keep() is not called this time. When the block ends, the object goes away
            // unconfirmed, and the listing afterwards must show the names from before the attempt.
            ImageFileChanges files(folder, QStringLiteral("40"));
            try {
                MoveImagesToKey(stuck, files, 40);
            } catch (const VbError&) {
                raised = true;
            }
        }
        QVERIFY(raised);
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("31_01.jpg"), QStringLiteral("31_02.jpg"),
                                               workfiles::LockName(prefix)}));
        ReleaseNewNoteImagePrefix(prefix);
        // The folder ends up empty only if both the pictures and the lock file are gone, so the
        // last check covers this call and the release before it.
        DeleteImageFiles(ImagesUnderKey(images, 31), folder);
        QCOMPARE(filesIn(folder), QStringList());
    }

    // A list read from the database names "../x" (and other names that are no plain file
    // name): deleting, renumbering or moving the note's images leaves those files alone.
    void namesOutsideTheFolderAreLeftAlone_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("delete an image") << 0;
        QTest::newRow("delete the outside name") << 1;
        QTest::newRow("move under the key") << 2;
        QTest::newRow("delete every file") << 3;
    }
    void namesOutsideTheFolderAreLeftAlone()
    {
        // `operation` selects a case in the switch below; the numbers mean nothing beyond this
        // test.
        QFETCH(int, operation);
        const QString outside = folder + QStringLiteral("../x");
        const QString sub = folder + QStringLiteral("sub/");
        // The subfolder has to exist before makeFiles, which opens sub/y but creates no
        // directories.
        QDir().mkpath(sub);
        makeFiles(folder, {img("12_01.jpg", "Rojo"), img("12_03.jpg", "Azul"), img("../x", ""), img("sub/y", "")});
        // The odd names stand between and after the plain ones, so a renumbering has to step past
        // them to get from 12_01.jpg to 12_03.jpg. The entry ".." has no file of its own: it names
        // the parent directory.
        NoteImageList images{img("12_01.jpg", "Rojo"), img("../x", "Verde"), img("12_03.jpg", "Azul"),
                             img("sub/y", "Gris"), img("..", "Punto")};
        std::optional<VbError> failure;
        ImageFileChanges files(folder, QStringLiteral("12"));
        switch (operation) {
        case 0: QVERIFY(DeleteNoteImage(images, files, "12", ShownImageNow(img("12_01.jpg", "Rojo"), folder), failure)); break;
        // An odd name can still be deleted as an entry of the list: the call must find it and
        // return true, while the file it points to stays.
        case 1: QVERIFY(DeleteNoteImage(images, files, "12", ShownImageNow(img("../x", "Verde"), folder), failure)); break;
        case 2: MoveImagesToKey(images, files, 13); break;
        // This deletion works on the folder directly and does not go through the ImageFileChanges
        // object.
        case 3: DeleteImageFiles(images, folder); break;
        }
        files.keep();
        // Passing over an odd name does not count as a failure.
        QVERIFY(!failure);
        // Existence alone would not do: the content must still be the name given at creation, so
        // an overwritten file would be noticed too.
        QCOMPARE(contentOf(outside), QStringLiteral("../x"));
        QCOMPARE(contentOf(sub + "y"), QStringLiteral("sub/y"));
        QVERIFY(QFileInfo(folder).isDir());
        if (operation != 1) QVERIFY(images.contains(img("../x", "Verde")));
        // Besides paths, the empty name and a name with a backslash are refused; a backslash
        // separates folders on Windows.
        QVERIFY(!IsPlainImageName("../x") && !IsPlainImageName("sub/y") && !IsPlainImageName("..") &&
                !IsPlainImageName("") && !IsPlainImageName("a\\b") && IsPlainImageName("12_01.jpg"));
        QCOMPARE(NamesOutsideFolder({img("a.jpg", ""), img("../x", ""), img("sub/y", "")}),
                 QStringList({"../x", "sub/y"}));
    }

    void theStoredListIsChangedInOneTransaction()
    {
        // Both paths have to be set before EnsureDatabases(), so that the databases are made in
        // the folder of this test.
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        EnsureDatabases();
        CloseAllDAO();
        // Two connections to the same file act as two workstations: `mine` makes the changes,
        // `other` interferes and later reads what was really stored.
        const dao::DatabasePtr mine = dao::OpenDatabase(Prog().MainDbPath);
        const dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
        mine->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('Bruno')"));
        mine->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, Imagenes) VALUES (5, 1, ?)"), 0,
                      {QStringLiteral("5_01.jpg\r\nUno\r\n")});
        // Another workstation added an image since this one read the list.
        other->Execute(QStringLiteral("UPDATE Historias SET Imagenes = ? WHERE IDHistoria = 5"), 0,
                       {QStringLiteral("5_01.jpg\r\nUno\r\n5_02.jpg\r\nDos\r\n")});
        ImageFileChanges files(AppFolder(), QStringLiteral("5"));
        // The callback gets the list as it is stored now, not as it was first written: it sees two
        // images, so the new one is number 3. Working from the older list of one image would give
        // 5_02.jpg again and lose the entry Dos.
        const NoteImageList written = ChangeStoredImageList(mine, 5, 1, files, [](NoteImageList& images) {
            images.append(img(NoteImageFileName(QStringLiteral("5"), NextImageNumber(images)), QStringLiteral("Tres")));
        });
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last().file, QStringLiteral("5_03.jpg"));
        // Read through the second connection, so the change must have been committed and not
        // merely be visible inside the first one.
        QCOMPARE(StoredImageList(other, AppFolder(), 5), written);

        // A change that fails writes nothing.
        bool raised = false;
        try {
            // The list is emptied before the error is raised, so a write of the half-done change
            // would show as a lost list. 61 is Visual Basic's "Disk full".
            ChangeStoredImageList(mine, 5, 1, files, [](NoteImageList& images) {
                images.clear();
                RaiseVbError(61);
            });
        } catch (const VbError& e) {
            raised = e.number() == 61;
        }
        QVERIFY(raised);
        // The transaction must be closed on the way out of the error, or the next change on this
        // connection would start inside it.
        QVERIFY(!mine->InTransaction());
        QCOMPARE(StoredImageList(other, AppFolder(), 5), written);

        // A note deleted meanwhile, or its number now another pet's note: nothing is written.
        for (const auto& [key, pet] : {std::pair{6L, 1L}, std::pair{5L, 2L}}) {
            raised = false;
            try {
                ChangeStoredImageList(mine, key, pet, files, [](NoteImageList& images) { images.clear(); });
            } catch (const VbError& e) {
                // 3167 is the DAO error for a deleted record. Any other number leaves `raised`
                // false and fails the test.
                raised = e.number() == 3167;
            }
            QVERIFY(raised);
        }
        QCOMPARE(StoredImageList(other, AppFolder(), 5), written);
        other->Close();
        mine->Close();
        CloseAllDAO();
    }
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code from there.
MIRVO_TEST_CLASS(NoteImagesTest)
#include "tst_noteimages.moc"
