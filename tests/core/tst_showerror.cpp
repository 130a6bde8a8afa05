/*
 * Checks the text of the error box and the wrappers that run code and deal with its errors.
 * ShowError gets a location, a number and a description, and the whole box is compared;
 * ShowErrorText is checked without a box for the long message of error 48. Trapped and
 * IgnoringErrors both answer whether the code ran to its end, but the first reports a failure in a
 * box and the second keeps quiet. Expected messages are registered with the scripted box host
 * before the call, and the boxes shown are read back from it.
 */
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/vberror.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>
#include <stdexcept>

class ShowErrorTest : public QObject {
    Q_OBJECT
private slots:
    // The box host is shared by the tests. Boxes recorded by an earlier one would break the check
    // for an empty list in ignoringErrorsShowsNothing.
    void init() { mirvotest::boxes().reset(); }

    void boxText_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        // The text is "Error no. N en location.", the description, then the advice for that
        // number. The first two parts each end with \r\n and the advice does not, so a number
        // without advice leaves the text ending in a line break.
        QTest::newRow("no advice ends with the line break")
            << "modMain/GetOptions" << 5 << "Llamada no válida"
            << "Error no. 5 en modMain/GetOptions.\r\nLlamada no válida\r\n";
        // An empty description still gets its line break, hence two in a row.
        QTest::newRow("zero and empty description") << "frmX/Y" << 0 << ""
                                                    << "Error no. 0 en frmX/Y.\r\n\r\n";
        QTest::newRow("negative number") << "frmX/Y" << -2147 << "d"
                                         << "Error no. -2147 en frmX/Y.\r\nd\r\n";
        // The space at the end of the location stays in front of the full stop, so nothing is
        // trimmed.
        QTest::newRow("location kept as passed") << "modFile/ChangeExt() " << 53 << "No se encontró"
                                                 << "Error no. 53 en modFile/ChangeExt() .\r\nNo se encontró\r\n"
                                                    "ERROR: No se encontró el archivo.";
        QTest::newRow("52") << "a" << 52 << "d"
                            << "Error no. 52 en a.\r\nd\r\nERROR: Nombre de archivo incorrecto.";
        QTest::newRow("64 as 52") << "a" << 64 << "d"
                                  << "Error no. 64 en a.\r\nd\r\nERROR: Nombre de archivo incorrecto.";
        QTest::newRow("54") << "a" << 54 << "d"
                            << "Error no. 54 en a.\r\nd\r\nERROR: Modo de acceso erroneo.";
        QTest::newRow("55") << "a" << 55 << "d"
                            << "Error no. 55 en a.\r\nd\r\nERROR: El archivo ya está abierto.";
        QTest::newRow("57") << "a" << 57 << "d"
                            << "Error no. 57 en a.\r\nd\r\nERROR: I/O Error.";
        QTest::newRow("58") << "a" << 58 << "d"
                            << "Error no. 58 en a.\r\nd\r\nERROR: El archivo ya existe.";
        QTest::newRow("61") << "a" << 61 << "d"
                            << "Error no. 61 en a.\r\nd\r\nERROR: Disco lleno.";
        QTest::newRow("67") << "a" << 67 << "d"
                            << "Error no. 67 en a.\r\nd\r\nERROR: Hay muchos archivos abiertos.";
        QTest::newRow("71") << "a" << 71 << "d"
                            << "Error no. 71 en a.\r\nd\r\nERROR: La unidad de discos no está lista.";
        // The advice for 7 and for 3024 goes without the "ERROR: " prefix that the rows above
        // have.
        QTest::newRow("7") << "a" << 7 << "d"
                           << "Error no. 7 en a.\r\nd\r\nExiste error por falta de memoria o de recursos del sistema "
                              "de Windows. Cierre otras aplicaciones que tenga abiertas e inténtelo de nuevo.";
        QTest::newRow("3024 names both files")
            << "a" << 3024 << "d"
            << "Error no. 3024 en a.\r\nd\r\nNo se encuentra la base de datos. Verifique que las bases de datos "
               "[MIRVODAT.MDB] y [FARMACOS.MDB] se encuentren en la misma carpeta que este programa.";
    }
    void boxText()
    {
        QFETCH(QString, location);
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        // Marker values: the last two checks show that ShowError leaves the program's own message
        // text and last answer as they were.
        Prog().MessageText = QStringLiteral("untouched");
        Prog().LastAnswer = 6;
        mirvotest::boxes().expectMessage(expected);
        ShowError(location, number, description);
        const RecordedBox box = mirvotest::boxes().shown().last();
        // expectMessage accepts patterns with *, so the recorded text is compared once more,
        // character by character.
        QCOMPARE(box.text, expected);
        QCOMPARE(box.title, QStringLiteral("Mirvo"));
        QCOMPARE(box.style, int(vb::OKOnly | vb::Exclamation));
        QCOMPARE(Prog().MessageText, QStringLiteral("untouched"));
        QCOMPARE(Prog().LastAnswer, 6);
    }

    void error48HasTenLines()
    {
        // Ten parts mean nine line breaks, with none at the end because the last part holds text.
        // Parts 0 and 1 are the heading and the description, so the advice starts at index 2.
        const QStringList lines =
            ShowErrorText(QStringLiteral("x"), 48, QStringLiteral("desc")).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10);
        // The comparison is literal, down to the space at the end.
        QCOMPARE(lines[2], QStringLiteral("Error 48 (Error al cargar la bibloteca DLL) "));
        QCOMPARE(lines[7], QStringLiteral("Mirvo encontrará un archivo que se llama"));
        QCOMPARE(lines[9], QStringLiteral("el registro de la base de datos Access 2000."));
    }

    void trappedReportsAndStops()
    {
        // The * at the end covers the advice that error 53 adds after the description.
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 53 en frmX/cmdOK_Click.\r\nfalta\r\n*"));
        bool after = false;
        const bool ran = Trapped(QStringLiteral("frmX/cmdOK_Click"), [&] {
            RaiseVbError(53, QStringLiteral("falta"));
            // Must stay unreached: the raise leaves the code at once, and Trapped does not resume
            // it.
            after = true;
        });
        QVERIFY(!ran);
        QVERIFY(!after);
    }

    void trappedReportsOtherExceptionsAsError5()
    {
        // A standard exception carries no error number, so it is reported as 5, with its what()
        // text as the description.
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 5 en frmX/Y.\r\nboom\r\n"));
        QVERIFY(!Trapped(QStringLiteral("frmX/Y"), [] { throw std::runtime_error("boom"); }));
    }

    void trappedPassesWithoutBox()
    {
        // No message is expected here, so a box would fail the test.
        QVERIFY(Trapped(QStringLiteral("frmX/Y"), [] {}));
    }

    void ignoringErrorsShowsNothing()
    {
        // The false result is the one sign the caller gets that the code failed.
        QVERIFY(!IgnoringErrors([] { RaiseVbError(70); }));
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }
};

MIRVO_TEST_CLASS(ShowErrorTest)
#include "tst_showerror.moc"
