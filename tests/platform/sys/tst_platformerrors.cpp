/*
 * Checks error numbers, the program's folder and the end-of-program hook against the real system
 * where possible: files are opened so that they fail, folders are made and locked, and a handler
 * stands where the program would end. Error sources of three kinds, errno values, QFile errors and
 * caught exceptions, are all brought down to VB numbers. The process's current folder and the
 * end-of-program handler and flag outlive a single test, so the tests that change them put them
 * back at their end.
 */
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/vberror.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <stdexcept>
#include <unistd.h>

class PlatformErrorsTest : public QObject {
    Q_OBJECT
private slots:
    // Several errno values share one VB number, so the number alone does not tell which system
    // error it came from: EACCES, EPERM, EROFS and EBUSY all give PermissionDenied.
    void errnoToVbNumber_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("number");
        QTest::newRow("missing file") << ENOENT << vberr::FileNotFound;
        // ENOTDIR means that a part of the path used as a folder is a file, so it counts as a
        // wrong path and not as a missing file.
        QTest::newRow("a file where a folder should be") << ENOTDIR << vberr::PathNotFound;
        QTest::newRow("permission") << EACCES << vberr::PermissionDenied;
        QTest::newRow("not permitted") << EPERM << vberr::PermissionDenied;
        QTest::newRow("read-only file system") << EROFS << vberr::PermissionDenied;
        QTest::newRow("in use") << EBUSY << vberr::PermissionDenied;
        QTest::newRow("disk full") << ENOSPC << vberr::DiskFull;
        QTest::newRow("quota") << EDQUOT << vberr::DiskFull;
        QTest::newRow("already there") << EEXIST << vberr::FileAlreadyExists;
        QTest::newRow("name too long") << ENAMETOOLONG << vberr::BadFileName;
        QTest::newRow("invalid argument") << EINVAL << vberr::BadFileName;
        QTest::newRow("too many open") << EMFILE << vberr::TooManyFiles;
        QTest::newRow("i/o") << EIO << vberr::DeviceIOError;
        QTest::newRow("no medium") << ENOMEDIUM << vberr::DiskNotReady;
        QTest::newRow("no such device or address") << ENXIO << vberr::DiskNotReady;
        QTest::newRow("no such device") << ENODEV << vberr::DiskNotReady;
        QTest::newRow("the volume's driver ended") << ENOTCONN << vberr::DiskNotReady;
        // EXDEV, a rename or link across file systems, has no number of its own here and shows the
        // fallback for codes outside the mapping.
        QTest::newRow("anything else") << EXDEV << vberr::PathFileAccessError;
    }
    void errnoToVbNumber()
    {
        QFETCH(int, err);
        QFETCH(int, number);
        QCOMPARE(VbNumberForErrno(err), number);
    }

    // The path goes in beside QFile's error because QFileDevice has no separate codes for a
    // missing file and a missing folder: both opens fail, and the results must still differ.
    void failedFileOperations()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nada.txt"));
        QFile reading(missing);
        QVERIFY(!reading.open(QIODevice::ReadOnly));
        QCOMPARE(VbNumberForFileError(reading.error(), missing), vberr::FileNotFound);

        // Opening for writing would create a missing file but not its missing folders, so it is
        // "no/hay" that makes this open fail.
        const QString inMissingFolder = dir.filePath(QStringLiteral("no/hay/nada.txt"));
        QFile writing(inMissingFolder);
        QVERIFY(!writing.open(QIODevice::WriteOnly));
        QCOMPARE(VbNumberForFileError(writing.error(), inMissingFolder), vberr::PathNotFound);

        // With no error the answer is 0 even though the path does not exist: the path matters only
        // once an operation has failed.
        QCOMPARE(VbNumberForFileError(QFileDevice::NoError, missing), 0);

        if (geteuid() != 0) { // the superuser writes read-only files all the same
            const QString locked = dir.filePath(QStringLiteral("solo.txt"));
            QFile file(locked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // The file has to exist and be closed first. Only then does the second open fail for
            // lack of write permission and not for another reason.
            QFile::setPermissions(locked, QFileDevice::ReadOwner);
            QVERIFY(!file.open(QIODevice::WriteOnly));
            QCOMPARE(VbNumberForFileError(file.error(), locked), vberr::PermissionDenied);
        }
    }

    void fullDiskIsError61()
    {
        // /dev/full is a Linux device on which writes fail with ENOSPC, so a full disk can be had
        // without filling one.
        if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
        QFile full(QStringLiteral("/dev/full"));
        // Unbuffered sends the write to the device at once. With a buffer, write() would accept
        // the 5 bytes and the failure would show only at the flush.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(full.write("datos"), qint64(-1));
        QCOMPARE(VbNumberForFileError(full.error(), full.fileName()), vberr::DiskFull);
    }

    // An exception_ptr can hold a thrown value of whatever type, and CaughtError makes a VbError
    // of it: a VbError keeps its number and text, a std::exception keeps its text under
    // InvalidProcedureCall, and another type gets that number with its stock text.
    void caughtErrorsGiveNumberAndText()
    {
        const VbError vb = CaughtError(std::make_exception_ptr(VbError(3022, QStringLiteral("Clave duplicada"))));
        QCOMPARE(vb.number(), 3022);
        QCOMPARE(vb.description(), QStringLiteral("Clave duplicada"));
        // The accents come through only if what() is read as UTF-8.
        const VbError other = CaughtError(std::make_exception_ptr(std::runtime_error("año inválido")));
        QCOMPARE(other.number(), vberr::InvalidProcedureCall);
        QCOMPARE(other.description(), QStringLiteral("año inválido"));
        const VbError unknown = CaughtError(std::make_exception_ptr(42));
        QCOMPARE(unknown.number(), vberr::InvalidProcedureCall);
        QCOMPARE(unknown.description(), VbErrorText(vberr::InvalidProcedureCall));
    }

    // Given a number alone, RaiseVbError supplies the stock Spanish text; given a text as well, it
    // carries that one.
    void raisedErrorsCarryTheirText()
    {
        try {
            RaiseVbError(vberr::FileNotFound);
            // Reached only if RaiseVbError returns; without it a call that raised nothing would
            // pass unnoticed.
            QFAIL("nothing raised");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), 53);
            QCOMPARE(e.description(), QStringLiteral("No se ha encontrado el archivo"));
            QCOMPARE(QString::fromUtf8(e.what()), e.description());
        }
        try {
            RaiseVbError(vberr::CancelError);
            QFAIL("nothing raised");
        } catch (const VbError& e) {
            QCOMPARE(e.description(), QStringLiteral("Se ha seleccionado Cancelar."));
        }
        try {
            RaiseVbError(vberr::InvalidFileFormat);
            QFAIL("nothing raised");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), 321);
            QCOMPARE(e.description(), QStringLiteral("Formato de archivo no válido"));
        }
        try {
            RaiseVbError(3049, QStringLiteral("Base de datos dañada"));
            QFAIL("nothing raised");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), 3049);
            QCOMPARE(e.description(), QStringLiteral("Base de datos dañada"));
        }
    }
};

class ProgramFolderTest : public QObject {
    Q_OBJECT
private slots:
    void rule()
    {
        QTemporaryDir root;
        const QString home = root.filePath(QStringLiteral("casa/"));
        const QString exe = root.filePath(QStringLiteral("bin"));
        const QString data = root.filePath(QStringLiteral("datos/Mirvo"));
        // Only "bin" exists beforehand. "casa" and "datos/Mirvo" are left out so that the calls
        // below have to make them.
        QDir().mkpath(exe);
        // MIRVO_HOME first, whatever it looks like, with exactly one final "/".
        QCOMPARE(ProgramFolderFrom(home, exe, data), root.path() + QStringLiteral("/casa/"));
        QVERIFY(QDir(home).exists()); // made when missing
        // Else the executable's folder when it can be written.
        QCOMPARE(ProgramFolderFrom(QString(), exe, data), exe + '/');
        // Else the per-user data folder, made when missing.
        QCOMPARE(ProgramFolderFrom(QString(), root.filePath(QStringLiteral("no-existe")), data), data + '/');
        QVERIFY(QDir(data).exists());
        // The superuser could write to the folder whatever its mode. The execute bit stays set, so
        // the folder can still be entered and only writing is refused.
        if (geteuid() != 0) {
            QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QCOMPARE(ProgramFolderFrom(QString(), exe, data), data + '/');
            QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    void namesResolveAgainstTheProgramFolder()
    {
        const QString folder = AppFolder();
        QVERIFY(folder.endsWith('/'));
        // MIRVO_HOME has to be set before this runs, without a final "/", since the expected value
        // adds one.
        QCOMPARE(folder, QString::fromLocal8Bit(qgetenv("MIRVO_HOME")) + '/');
        // The process's current folder plays no part.
        const QString before = QDir::currentPath();
        // Moves away from the starting folder, so a name resolved against the current folder would
        // give a different path.
        QDir::setCurrent(QDir::tempPath());
        QCOMPARE(AppPath(QStringLiteral("MIRVODAT.MDB")), folder + QStringLiteral("MIRVODAT.MDB"));
        QCOMPARE(AppPath(QStringLiteral("Respaldo QZ/MIRVODAT.BK4")),
                 folder + QStringLiteral("Respaldo QZ/MIRVODAT.BK4"));
        QDir::setCurrent(before);
        // An absolute path comes back unchanged.
        QCOMPARE(AppPath(QStringLiteral("/otra/carpeta/x.rtf")), QStringLiteral("/otra/carpeta/x.rtf"));
    }
};

class EndProgramTest : public QObject {
    Q_OBJECT
private slots:
    void endAtOnceGoesToTheHook()
    {
        int calls = 0;
        // The handler holds a reference to the local counter, so it must be replaced before this
        // function returns.
        SetEndProgramHandler([&calls] { ++calls; });
        QVERIFY(!ProgramEnded());
        // With a handler set the call returns, which is what lets the checks after it run.
        EndProgramNow();
        QCOMPARE(calls, 1);
        QVERIFY(ProgramEnded());
        SetEndProgramHandler([] {});
        // The flag would otherwise stay set for the rest of the process, and the check above that
        // it starts false would fail on another run.
        ResetProgramEnded();
    }
};

MIRVO_TEST_CLASS(PlatformErrorsTest)
MIRVO_TEST_CLASS(ProgramFolderTest)
MIRVO_TEST_CLASS(EndProgramTest)
#include "tst_platformerrors.moc"
