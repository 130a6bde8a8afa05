#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/desktopboxes.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Runs `step` on the modal widget once it is up (the desktop host blocks in exec()).
void whenModal(std::function<void(QWidget*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

QString plain(QString text) { return text.remove('&'); }

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << plain(b->text());
    texts.sort();
    return texts;
}
} // namespace

class DesktopBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsReadSpanish_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes/No") << int(vb::YesNo | vb::Question) << QStringList{"No", "Sí"} << int(QMessageBox::No)
                                << int(vb::No);
        QTest::newRow("OK/Cancel") << int(vb::OKCancel) << QStringList{"Aceptar", "Cancelar"}
                                   << int(QMessageBox::Cancel) << int(vb::Cancel);
        QTest::newRow("OK") << int(vb::OKOnly | vb::Exclamation) << QStringList{"Aceptar"} << int(QMessageBox::Ok)
                            << int(vb::OK);
        QTest::newRow("Yes/No/Cancel") << int(vb::YesNoCancel) << QStringList{"Cancelar", "No", "Sí"}
                                       << int(QMessageBox::Yes) << int(vb::Yes);
    }
    void buttonsReadSpanish()
    {
        QFETCH(int, style);
        QFETCH(QStringList, texts);
        QFETCH(int, press);
        QFETCH(int, answer);
        DesktopBoxHost host;
        QStringList seen;
        QString title;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seen = buttonTexts(box);
            title = box->windowTitle();
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QCOMPARE(host.messageBox({QStringLiteral("¿Desea salir del programa?"), style, QStringLiteral("Mirvo")}),
                 answer);
        QCOMPARE(seen, texts);
        QCOMPARE(title, QStringLiteral("Mirvo"));
    }

    void defaultButtonAndEscape()
    {
        DesktopBoxHost host;
        QString defaultText;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            defaultText = plain(box->defaultButton()->text());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(host.messageBox(
                     {QStringLiteral("¿Borrar?"), vb::YesNoCancel | vb::DefaultButton2, QStringLiteral("Mirvo")}),
                 int(vb::Cancel));
        QCOMPARE(defaultText, QStringLiteral("No"));
    }

    void fontSizeOutsideRangeIsRefused()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.name = QStringLiteral("Arial");
        request.size = 12;
        request.minSize = 8;
        request.maxSize = 24;
        QString warning;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFontDialog*>(modal);
            QVERIFY(dialog);
            QFont big = dialog->currentFont();
            big.setPointSize(30);
            dialog->setCurrentFont(big);
            // The warning comes up over the dialog; close it, then choose a size in range.
            whenModal([&, dialog](QWidget* over) {
                auto* box = qobject_cast<QMessageBox*>(over);
                QVERIFY(box);
                warning = box->text();
                box->accept();
                QTimer::singleShot(0, dialog, [dialog] {
                    QVERIFY(dialog->isVisible());
                    QFont ok = dialog->currentFont();
                    ok.setPointSize(14);
                    dialog->setCurrentFont(ok);
                    dialog->accept();
                });
            });
            dialog->accept();
        });
        QVERIFY(host.fontDialog(request));
        QCOMPARE(warning, QStringLiteral("El tamaño debe estar entre 8 y 24 puntos."));
        QCOMPARE(request.size, 14);
    }

    void fontDialogCancel()
    {
        DesktopBoxHost host;
        FontDialogRequest request;
        request.size = 12;
        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!host.fontDialog(request));
        QCOMPARE(request.size, 12);
    }

    void printerDialogCancel()
    {
        DesktopBoxHost host;
        PrinterDialogRequest request;
        whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!host.printerDialog(request));
    }

    void cancelCanRaise32755()
    {
        mirvotest::boxes().expectFontDialog([](FontDialogRequest&) { return false; });
        mirvotest::boxes().expectPrinterDialog([](PrinterDialogRequest&) { return false; });
        mirvotest::boxes().expectFontDialog([](FontDialogRequest&) { return false; });
        FontDialogRequest font;
        PrinterDialogRequest printer;
        int error = 0;
        try {
            ShowFontDialog(font, true);
        } catch (const VbError& e) {
            error = e.number();
        }
        QCOMPARE(error, 32755);
        error = 0;
        try {
            ShowPrinterDialog(printer, true);
        } catch (const VbError& e) {
            error = e.number();
        }
        QCOMPARE(error, 32755);
        QVERIFY(!ShowFontDialog(font)); // without the flag a Cancel is just false
    }
};

MIRVO_TEST_CLASS(DesktopBoxesTest)
#include "tst_desktopboxes.moc"
