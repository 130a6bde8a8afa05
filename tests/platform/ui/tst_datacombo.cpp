/*
 * Exercises DataCombo, an editable combo that pulls its rows from a reader only when they are
 * needed. ListReader hands out names with a bookmark each and counts the rows read, which lets the
 * tests see how much the combo fetched. Typing looks up a row by prefix and sets SelectedItem to
 * its bookmark, while setting the text by code looks up nothing. Clicks are reported with the
 * number of the area that was hit, after the choice has been made.
 */
#include "platform/ui/datacombo.h"
#include "support/testmain.h"
#include "typetext.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

namespace {
// Rows handed out in order; counts how many were read.
class ListReader : public ComboRowReader {
public:
    // The counter belongs to the test, not the reader: the combo owns its readers and may drop
    // them, and the count has to outlive them.
    ListReader(QStringList names, int* read) : m_names(std::move(names)), m_read(read) {}
    // Appends at most count rows and returns whether more are left. With three names and a count
    // of 2, the first call adds two and returns true, the second adds one and returns false.
    bool read(int count, QList<ComboRow>& out) override
    {
        while (count-- > 0 && m_next < m_names.size()) {
            // Bookmarks are one-based positions written as text, so the name at index 1 gets "2".
            // The expected values in the tests follow from this.
            out.append({m_names.at(m_next), QByteArray::number(m_next + 1)});
            ++m_next;
            ++*m_read;
        }
        return m_next < m_names.size();
    }

private:
    QStringList m_names;
    int m_next = 0;
    int* m_read;
};

// Each call of the factory makes a reader that starts again at the first row. The names are copied
// into the lambda, but the counter is shared, so rows read a second time add to the same total.
ComboRowReaderFactory readerOf(const QStringList& names, int* read)
{
    return [names, read] { return std::make_unique<ListReader>(names, read); };
}
} // namespace

class DataComboTest : public QObject {
    Q_OBJECT
private slots:
    void listInOrderWithBookmarks()
    {
        int read = 0;
        DataCombo combo;
        combo.setRowReader(readerOf({"Bobby", "Canela", "Ángel"}, &read));
        QCOMPARE(read, 0); // nothing read before the list is needed
        // A reader cannot say how many rows it has, so the count is known only after reading to
        // the end.
        QCOMPARE(combo.ListCount(), 3);
        QCOMPARE(combo.ListText(0), QStringLiteral("Bobby"));
        QCOMPARE(combo.ListText(2), QStringLiteral("Ángel"));
        QVERIFY(!combo.hasSelectedItem());
    }

    // Typing locates the first row starting with the text, ignoring case; the text stays typed.
    void prefixLocate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bookmark");
        // "Canela" and "Carbón" both match; the earlier row wins.
        QTest::newRow("first of two") << "ca" << QByteArray("2");
        QTest::newRow("capitals") << "CAR" << QByteArray("3");
        QTest::newRow("whole name") << "Bobby" << QByteArray("1");
        // Ignoring case has to work for accented letters too: "án" finds "Ángel".
        QTest::newRow("accented") << "án" << QByteArray("4");
        QTest::newRow("none") << "x" << QByteArray();
    }
    void prefixLocate()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bookmark);
        int read = 0;
        DataCombo combo;
        combo.setRowReader(readerOf({"Bobby", "Canela", "Carbón", "Ángel"}, &read));
        combo.show();
        combo.textPart()->setFocus();
        typeText(combo.textPart(), typed);
        // The text is not completed to the name of the row found; only the bookmark shows that
        // there was a match.
        QCOMPARE(combo.Text(), typed);
        QCOMPARE(combo.SelectedItem(), bookmark);
    }

    void settingTextByCodeLocatesNothing()
    {
        int read = 0;
        DataCombo combo;
        combo.setRowReader(readerOf({"Bobby", "Canela"}, &read));
        QSignalSpy change(&combo, &DataCombo::Change);
        combo.setText(QStringLiteral("Canela"));
        QCOMPARE(change.count(), 1);
        QCOMPARE(read, 0);
        QVERIFY(!combo.hasSelectedItem());
        // A row chosen before stays chosen only while the text is its text: a name written by
        // code never leaves the bookmark of another row behind it.
        combo.show();
        combo.textPart()->setFocus();
        // Emptied first, or "bo" would be typed into the "Canela" left from above and match no
        // row.
        combo.textPart()->clear();
        typeText(combo.textPart(), "bo");
        QCOMPARE(combo.SelectedItem(), QByteArray("1"));
        combo.setText(QStringLiteral("Bobby"));
        // "Bobby" is the full text of the row that "bo" had located, so the choice survives.
        QCOMPARE(combo.SelectedItem(), QByteArray("1"));
        combo.setText(QStringLiteral("Canela"));
        QVERIFY(!combo.hasSelectedItem());
    }

    // 0 the button, 1 the text part, 2 the list; a list click chooses the row first.
    void areasOfClicks()
    {
        int read = 0;
        DataCombo combo;
        combo.setRowReader(readerOf({"Bobby", "Canela", "Carbón"}, &read));
        combo.resize(200, 24);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QList<int> clicks, doubles;
        QString textAtClick;
        QByteArray chosenAtClick;
        connect(&combo, &DataCombo::Click, &combo, [&](int area) {
            // Text and bookmark are copied inside the handler, because the row must already be
            // chosen when the signal arrives, not just afterwards.
            clicks << area;
            textAtClick = combo.Text();
            chosenAtClick = combo.SelectedItem();
        });
        connect(&combo, &DataCombo::DblClick, &combo, [&](int area) { doubles << area; });

        QTest::mouseClick(combo.textPart(), Qt::LeftButton);
        QCOMPARE(clicks, QList<int>{1});
        QTest::mouseDClick(combo.textPart(), Qt::LeftButton);
        QCOMPARE(doubles, QList<int>{1});

        QTest::mouseDClick(combo.button(), Qt::LeftButton);
        QCOMPARE(doubles, (QList<int>{1, 0}));
        // The double click may have left the list open; closing it makes sure that the single
        // click below is what opens it.
        if (combo.isListShown()) combo.hideList();
        QTest::mouseClick(combo.button(), Qt::LeftButton);
        QCOMPARE(clicks.last(), 0);
        QVERIFY(combo.isListShown());
        QListView* list = combo.listView();
        // The list has to be on screen before a row's rectangle can be used as a mouse target.
        QVERIFY(QTest::qWaitForWindowExposed(list));
        const QRect second = list->visualRect(combo.model()->index(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(clicks.last(), 2);
        QCOMPARE(textAtClick, QStringLiteral("Canela"));
        QCOMPARE(chosenAtClick, QByteArray("2"));
        QVERIFY(!combo.isListShown());
    }

    void simpleStyleListAlwaysShown()
    {
        int read = 0;
        DataCombo combo(nullptr, DataCombo::Simple);
        combo.setRowReader(readerOf({"Bobby", "Canela", "Carbón"}, &read));
        combo.resize(200, 200);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QVERIFY(!combo.button()->isVisible());
        QListView* list = combo.listView();
        // The list is always visible in this style, so its rows arrive without showList; the check
        // waits for them.
        QTRY_COMPARE(combo.model()->rowCount(), 3);
        QList<int> clicks, doubles;
        connect(&combo, &DataCombo::Click, &combo, [&](int area) { clicks << area; });
        connect(&combo, &DataCombo::DblClick, &combo, [&](int area) { doubles << area; });
        const QRect third = list->visualRect(combo.model()->index(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(clicks, QList<int>{2});
        QCOMPARE(combo.Text(), QStringLiteral("Carbón"));
        QCOMPARE(combo.SelectedItem(), QByteArray("3"));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(doubles, QList<int>{2});
        QVERIFY(list->isVisible());
    }

    // A long list is read a block at a time as it is shown and searched.
    void longListReadLazily()
    {
        QStringList names;
        for (int i = 0; i < 100000; ++i)
            names << QStringLiteral("Mascota %1").arg(i, 6, 10, QLatin1Char('0'));
        int read = 0;
        DataCombo combo;
        combo.setRowReader(readerOf(names, &read));
        combo.resize(200, 24);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QCOMPARE(read, 0);
        combo.showList();
        QVERIFY(read > 0);
        // Opening the list may fetch what it shows and a little ahead, but no more than two
        // blocks.
        QVERIFY(read <= 2 * DataComboModel::BlockSize);
        combo.hideList();
        combo.textPart()->setFocus();
        typeText(combo.textPart(), "Mascota 0012");
        // The first name starting with "Mascota 0012" is number 1200, and its one-based bookmark
        // is 1201.
        QCOMPARE(combo.SelectedItem(), QByteArray::number(1201));
        // The search stops soon after the match instead of reading all 100000 rows.
        QVERIFY(read < 2000);
        // ReFill forgets the rows; they are read again when next needed.
        combo.ReFill();
        QCOMPARE(combo.model()->rowsRead(), 0);
        // Counting needs every row, so a new reader runs from the start to the end.
        QCOMPARE(combo.ListCount(), 100000);
    }
};
MIRVO_TEST_CLASS(DataComboTest)
#include "tst_datacombo.moc"
