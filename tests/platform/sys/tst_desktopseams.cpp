/*
 * Exercises the hourglass pointer, a timer, twip conversion, the clipboard and event processing
 * through their public calls, then checks the result in Qt's own state or by reading values back.
 * The pointer, the timer stop and the forced dpi outlive a single test, so those three classes
 * have a cleanup slot that resets them after each test function or data row. The pointer tests
 * also measure Qt's cursor stack, to catch an hourglass pushed twice or left behind.
 */
#include "platform/sys/clipboard.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbtimer.h"
#include "support/testmain.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {
// Depth of Qt's override-cursor stack.
int overrideDepth()
{
    // Qt gives only the top cursor, so the stack is emptied while counting and then rebuilt.
    // Callers find it as it was.
    int depth = 0;
    QList<QCursor> popped;
    while (QGuiApplication::overrideCursor()) {
        // The cursor is copied before the restore, which discards the entry the pointer refers to.
        // Prepending leaves the bottom cursor first in the list, so pushing in list order restores
        // the original order.
        popped.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& c : popped)
        QGuiApplication::setOverrideCursor(c);
    return depth;
}
} // namespace

class MousePointerTest : public QObject {
    Q_OBJECT
private slots:
    // The override cursor belongs to the whole application, so a test that ends with the hourglass
    // on would change the depth the next one counts.
    void cleanup() { SetDefaultPointer(); }

    void hourglassOnAndOffKeepsStackBalanced()
    {
        SetHourglass();
        SetHourglass(); // twice, as procedures that call each other do
        QVERIFY(HourglassShown());
        QCOMPARE(overrideDepth(), 1);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        SetDefaultPointer();
        QVERIFY(!HourglassShown());
        QCOMPARE(overrideDepth(), 0);
        // One more call than there were hourglasses: it must leave the empty stack alone.
        SetDefaultPointer();
        QCOMPARE(overrideDepth(), 0);
    }

    void guardRestoresWhenAnErrorPasses()
    {
        try {
            // Declared inside the try block, so it is destroyed while the exception unwinds,
            // before the checks below run.
            PointerGuard guard;
            SetHourglass();
            throw std::runtime_error("failure");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!HourglassShown());
        QCOMPARE(overrideDepth(), 0);
    }

    void guardKeepsTheHourglassOfTheCaller()
    {
        SetHourglass();
        {
            // The guard ends at the inner brace and must bring the hourglass back, although the
            // pointer was set to normal in between; the depth of 1 shows it was not pushed twice.
            PointerGuard guard;
            SetDefaultPointer(); // the inner procedure ends with the normal pointer
        }
        QVERIFY(HourglassShown());
        QCOMPARE(overrideDepth(), 1);
    }

    // Code that empties Qt's cursor stack itself takes the hourglass away: the next hourglass
    // is shown again, and the normal pointer after it leaves the stack empty.
    void hourglassAfterTheStackWasEmptiedElsewhere()
    {
        SetHourglass();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        // The answer has to follow Qt's stack, not just a remembered SetHourglass call, or the
        // next SetHourglass would show nothing.
        QVERIFY(!HourglassShown());
        SetHourglass();
        QVERIFY(HourglassShown());
        QCOMPARE(overrideDepth(), 1);
        SetDefaultPointer();
        QCOMPARE(overrideDepth(), 0);
    }
};

class VbTimerTest : public QObject {
    Q_OBJECT
private slots:
    // Lifts the stop set by stoppedTimersDoNotFireButCanBeFired, without which
    // firesOnItsOwnWhenEnabled could wait in vain.
    void cleanup() { VbTimer::StopAllForTests(false); }

    void firesOnItsOwnWhenEnabled()
    {
        VbTimer timer(nullptr, 10, true);
        QSignalSpy spy(&timer, &VbTimer::Timer);
        // The wait ends at the first signal; 2000 ms is only the upper limit for a 10 ms timer.
        QVERIFY(spy.wait(2000));
    }

    void stoppedTimersDoNotFireButCanBeFired()
    {
        // Called before the timer exists, so the stop must hold for timers created later too.
        VbTimer::StopAllForTests(true);
        VbTimer timer(nullptr, 5, true);
        QSignalSpy spy(&timer, &VbTimer::Timer);
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
        // The signal is emitted within the call itself: the spy counts it with no event loop run
        // in between.
        QVERIFY(timer.fire());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(timer.firedCount(), 1);
    }

    void disabledOrZeroIntervalNeverFires()
    {
        VbTimer disabled(nullptr, 5, false);
        VbTimer zero(nullptr, 0, true);
        QSignalSpy spyDisabled(&disabled, &VbTimer::Timer);
        QSignalSpy spyZero(&zero, &VbTimer::Timer);
        QTest::qWait(50);
        QCOMPARE(spyDisabled.count(), 0);
        QCOMPARE(spyZero.count(), 0);
        // Firing by hand respects the enabled state but not the interval.
        QVERIFY(!disabled.fire());
        QVERIFY(zero.fire()); // enabled: a test may still run its event
    }
};

class TwipsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetLogicalDpiForTests(0); }
    void scaledByDpi_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        // An inch has 1440 twips, so 96 dpi gives 1440 / 96 = 15 twips per pixel, and 1500 twips
        // make 100 pixels.
        QTest::newRow("96 dpi: 15 per pixel") << 96.0 << 1500 << 100;
        QTest::newRow("120 dpi: 12 per pixel") << 120.0 << 1200 << 100;
        QTest::newRow("144 dpi: 10 per pixel") << 144.0 << 1000 << 100;
        // 22 / 15 is about 1.47, which gives 1.
        QTest::newRow("rounded") << 96.0 << 22 << 1;
    }
    void scaledByDpi()
    {
        QFETCH(double, dpi);
        QFETCH(int, twips);
        QFETCH(int, pixels);
        SetLogicalDpiForTests(dpi);
        QCOMPARE(TwipsToPixelsX(twips), pixels);
        QCOMPARE(TwipsToPixelsY(twips), pixels);
        QCOMPARE(TwipsToPixels(QSize(twips, twips)), QSize(pixels, pixels));
    }
    void backToTwips()
    {
        SetLogicalDpiForTests(96);
        QCOMPARE(TwipsPerPixelX(), 15.0);
        QCOMPARE(PixelsToTwipsX(100), 1500);
        // 7 pixels of 15 twips each.
        QCOMPARE(PixelsToTwipsY(7), 105);
    }
};

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void textReplacesWhatWasThere()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        Clipboard::SetImage(image);
        QVERIFY(Clipboard::HasImage());
        // Setting text replaces the whole clipboard content, so the image must be gone and not
        // just hidden behind the text.
        Clipboard::SetText(QStringLiteral("Pérez"));
        QVERIFY(Clipboard::HasText());
        QVERIFY(!Clipboard::HasImage());
        QCOMPARE(Clipboard::GetText(), QStringLiteral("Pérez"));
    }
    void imageRoundTrip()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        Clipboard::SetImage(image);
        QCOMPARE(Clipboard::GetImage().size(), QSize(3, 2));
        QCOMPARE(Clipboard::GetImage().pixelColor(0, 0), QColor(Qt::blue));
        // With only an image there, asking for text gives an empty string and no error.
        QCOMPARE(Clipboard::GetText(), QString());
    }
    void otherFormatsAddToText()
    {
        Clipboard::SetText(QStringLiteral("hola"));
        // SetData adds a format beside those present, unlike SetText, so the text has to be set
        // first.
        Clipboard::SetData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 hola}"));
        QCOMPARE(Clipboard::GetText(), QStringLiteral("hola"));
        QCOMPARE(Clipboard::GetData(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 hola}"));
        Clipboard::Clear();
        QVERIFY(!Clipboard::HasText());
        QVERIFY(!Clipboard::HasFormat(QStringLiteral("text/rtf")));
    }
};

class DoEventsTest : public QObject {
    Q_OBJECT
private slots:
    void runsPendingEventsAndCounts()
    {
        bool ran = false;
        // Queued, so the lambda waits in the event queue; a direct call would run at once and
        // prove nothing about DoEvents.
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
        // Compared as a difference, since earlier calls in the same process may have raised the
        // count.
        const int before = DoEventsCount();
        DoEvents();
        QVERIFY(ran);
        QCOMPARE(DoEventsCount(), before + 1);
    }
};

MIRVO_TEST_CLASS(MousePointerTest)
MIRVO_TEST_CLASS(VbTimerTest)
MIRVO_TEST_CLASS(TwipsTest)
MIRVO_TEST_CLASS(ClipboardTest)
MIRVO_TEST_CLASS(DoEventsTest)
#include "tst_desktopseams.moc"
