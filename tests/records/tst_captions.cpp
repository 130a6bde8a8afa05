// Every window and dialog shows its captions whole at the desktop's font: each visible button,
// check box, option button and label is at least as wide and as tall as its text needs, each
// list row as tall as its font, and a dialog laid out by Qt opens at least at its size hint.
#include "tst_programwindows.h"

#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/desktopboxes.h"
#include "support/freshfoldertest.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <memory>

namespace {
using programwindows::WindowMaker;

QString shownText(QString text)
{
    // An access key's ampersand takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

bool visibleIn(const QWidget* control, const QWidget* window)
{
    return control->isVisibleTo(window) && control->width() > 0;
}

// The room a control's caption needs: its text and the style's frame or box beside it.
QSize neededFor(const QAbstractButton* button)
{
    const QFontMetrics metrics = button->fontMetrics();
    QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull()) text.rwidth() += button->iconSize().width() + 4;
    QStyle* style = button->style();
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        const bool check = qobject_cast<const QCheckBox*>(button);
        const int box = style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth);
        const int gap =
            style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing);
        return {box + gap + text.width(), text.height()};
    }
    // A push button's frame: its margin and focus frame on each side.
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return {text.width() + margin, text.height() + 4};
}

QSize neededFor(const QLabel* label)
{
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    const int flags = Qt::TextShowMnemonic | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect text = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000), flags,
                                            label->text());
    return {text.width() + (label->width() - room.width()), text.height() + (label->height() - room.height())};
}

// What of `window` does not show its caption whole, one line each.
QStringList cutCaptions(QWidget* window)
{
    QStringList cut;
    const auto check = [&](QWidget* control, const QString& text, const QSize& needed) {
        if (control->width() < needed.width() || control->height() < needed.height())
            cut << QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
                       .arg(control->objectName(), text)
                       .arg(control->width())
                       .arg(control->height())
                       .arg(needed.width())
                       .arg(needed.height());
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!visibleIn(button, window) || shownText(button->text()).trimmed().isEmpty()) continue;
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QCheckBox*>(button) &&
            !qobject_cast<QRadioButton*>(button))
            continue;
        check(button, button->text(), neededFor(button));
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!visibleIn(label, window) || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            label->text().trimmed().isEmpty())
            continue;
        check(label, label->text(), neededFor(label));
    }
    // A window laid out by a layout is as large as the layout asks, whatever it shows now.
    if (QLayout* layout = window->layout()) {
        QSize hint = layout->totalSizeHint();
        if (layout->hasHeightForWidth()) hint.setHeight(layout->totalHeightForWidth(window->width()));
        if (window->width() < hint.width() || window->height() < hint.height())
            cut << QStringLiteral("%1: %2x%3, its layout asks %4x%5")
                       .arg(window->objectName())
                       .arg(window->width())
                       .arg(window->height())
                       .arg(hint.width())
                       .arg(hint.height());
    }
    // A row centres its line: the accents of capitals drawn above the font's ascent need that
    // much room on both sides.
    for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || !list->model() || list->model()->rowCount() == 0) continue;
        const QFontMetrics metrics = list->fontMetrics();
        const int overreach = qMax(0, -metrics.tightBoundingRect(QStringLiteral("Á")).top() - metrics.ascent());
        const int needed = metrics.height() + 2 * overreach;
        const int row = list->visualRect(list->model()->index(0, 0)).height();
        if (row > 0 && row < needed)
            cut << QStringLiteral("%1: rows %2 px high, \"%3\" needs %4")
                       .arg(list->parentWidget() ? list->parentWidget()->objectName() : list->objectName())
                       .arg(row)
                       .arg(list->model()->index(0, 0).data().toString())
                       .arg(needed);
    }
    return cut;
}
} // namespace

class CaptionsTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void init()
    {
        FreshFolderTest::init();
        programwindows::prepareDrugWindows();
        Prog().FarmacosDb->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial) VALUES ('Ácido fólico')"));
    }
    void cleanup()
    {
        if (Prog().FarmacosDb) Prog().FarmacosDb->Close();
        FreshFolderTest::cleanup();
    }

    void everyCaptionShowsWhole_data()
    {
        programwindows::addWindowRows({"welcome", "master key and users", "new password", "new password, second entry",
                                       "pet search", "note search", "date and time", "agenda", "drug window",
                                       "prescription", "prescription header options", "prescription options",
                                       "alert editor", "tools"});
    }
    void everyCaptionShowsWhole()
    {
        QFETCH(WindowMaker, make);
        std::unique_ptr<QWidget> window(make());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The drop-down lists open, their rows on view.
        for (DataCombo* list : window->findChildren<DataCombo*>())
            if (list->isVisible()) list->showList();
        // A window grown to its layout gets its new size from the desktop a moment later.
        QStringList cut;
        QTRY_VERIFY2((cut = cutCaptions(window.get())).isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The print dialog, as the desktop's box host opens it over a window, opens at its full
    // size, its keys whole.
    void printDialogOpensWhole()
    {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("Mirvo"));
        owner.resize(600, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QApplication::setActiveWindow(&owner);
        QString seen;
        QStringList cut;
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                seen = QStringLiteral("no print dialog");
                return;
            }
            (void)QTest::qWaitForWindowExposed(dialog); // its size is read either way
            const QSize hint = dialog->sizeHint();
            if (dialog->width() < hint.width() || dialog->height() < hint.height())
                seen = QStringLiteral("%1x%2, hint %3x%4")
                           .arg(dialog->width())
                           .arg(dialog->height())
                           .arg(hint.width())
                           .arg(hint.height());
            cut = cutCaptions(dialog);
            dialog->reject();
        });
        DesktopBoxHost host;
        PrinterDialogRequest request;
        request.outputFile = AppFolder() + QStringLiteral("x.pdf");
        QVERIFY(!host.printerDialog(request));
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

MIRVO_TEST_CLASS(CaptionsTest)
#include "tst_captions.moc"
