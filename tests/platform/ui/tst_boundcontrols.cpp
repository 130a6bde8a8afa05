/*
 * Exercises the wrappers that carry a database field's value into a Qt widget and back. A test
 * builds a widget, wraps it, usually describes the field with setFieldInfo, calls load with a
 * stored value, edits the widget by keys or by code, and then compares dataChanged and storedValue
 * with what should be written. A load sets the baseline, so it must leave dataChanged false, while
 * a later edit makes it true. The free functions for line ends and dates are also checked
 * directly. The last tests cover CodeListBox, whose Click signal follows its selection.
 */
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/codelistbox.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {
// A rich-text box as the record views see it: RTF in, RTF out, a change flag.
class FakeRtfBox : public RtfBindable {
public:
    // Wraps the plain text in a fixed header and a closing brace, so "Consulta" comes out as
    // "{\rtf1 Consulta}". It is the exact reverse of setBoundRtf, which lets a loaded text be
    // compared with the stored one.
    QString boundRtf() const override { return QStringLiteral("{\\rtf1 ") + edit.toPlainText() + QStringLiteral("}"); }
    void setBoundRtf(const QString& rtf) override
    {
        QString body = rtf;
        // The header is seven characters long: mid(7) leaves "Consulta}" and chopped(1) takes off
        // the brace. A text without the header, such as an empty one, is shown as it is.
        if (body.startsWith(QLatin1String("{\\rtf1 "))) body = body.mid(7).chopped(1);
        edit.setPlainText(body);
        changed = false;
    }
    bool boundChanged() const override { return changed; }
    void clearBoundChanged() override { changed = false; }
    QWidget* bindingWidget() override { return &edit; }
    QTextEdit edit;
    // Nothing in this class raises the flag; the test sets it by hand to play an edit that leaves
    // the text alone. Loading or clearBoundChanged lowers it.
    bool changed = false;
};
} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the table for
// the slot it is named after, which then runs once per row.
class BoundControlsTest : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("widget");
        // Kept apart from the stored column because the round trip normalises: whatever break came
        // in, CR LF goes out.
        QTest::addColumn<QString>("storedBack");
        QTest::newRow("crlf") << "Calle 1\r\nCol. Centro"
                              << "Calle 1\nCol. Centro"
                              << "Calle 1\r\nCol. Centro";
        // Three stored characters come back as four, so an old text with bare line feeds changes
        // once it is written again.
        QTest::newRow("lone lf") << "a\nb"
                                 << "a\nb"
                                 << "a\r\nb";
        QTest::newRow("lone cr") << "a\rb"
                                 << "a\nb"
                                 << "a\r\nb";
        // Breaks at the start and the end count like those in the middle: four characters in the
        // widget become seven stored ones.
        QTest::newRow("blank lines") << "\r\n\r\nx\r\n"
                                     << "\n\nx\n"
                                     << "\r\n\r\nx\r\n";
        QTest::newRow("none") << "555-1234"
                              << "555-1234"
                              << "555-1234";
    }
    void lineEnds()
    {
        QFETCH(QString, stored);
        QFETCH(QString, widget);
        QFETCH(QString, storedBack);
        QCOMPARE(bound::ToWidgetText(stored), widget);
        QCOMPARE(bound::ToStoredText(widget), storedBack);
        // StoredLength takes the widget's text but answers for the stored form, so "a\nb" counts
        // as 4. The length limit of a multi-line box depends on the two agreeing.
        QCOMPARE(bound::StoredLength(widget), int(storedBack.size()));
    }

    void multiLineStoresCrLf()
    {
        QPlainTextEdit edit;
        BoundMultiLine tel(&edit, QStringLiteral("Tel"));
        tel.setFieldInfo({bound::FieldKind::Text, 100});
        tel.load(QStringLiteral("555 1234\r\n555 9876"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("555 1234\n555 9876"));
        // The widget holds bare line feeds while the stored text has CR LF; that difference alone
        // must not count as an edit.
        QVERIFY(!tel.dataChanged());
        QCOMPARE(tel.storedValue().toString(), QStringLiteral("555 1234\r\n555 9876"));
        edit.setFocus();
        // The cursor has to be moved to the end first, or the new line would be typed in front of
        // the stored text.
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, "oficina");
        QVERIFY(tel.dataChanged());
        QCOMPARE(tel.storedValue().toString(), QStringLiteral("555 1234\r\n555 9876\r\noficina"));
    }

    // The limit counts the stored characters: a line break takes two.
    void multiLineLimitCountsStoredLength()
    {
        QPlainTextEdit edit;
        BoundMultiLine box(&edit, QStringLiteral("Domicilio"));
        box.setFieldInfo({bound::FieldKind::Text, 10});
        QCOMPARE(box.maxLength(), 10);
        box.load(QString());
        edit.setFocus();
        QTest::keyClicks(&edit, "abcd");
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, "efghijk");
        // "abcd" takes 4 and the break 2, which leaves 4 of the 10 for "efgh"; the keys i, j and k
        // are refused.
        QCOMPARE(box.storedValue().toString(), QStringLiteral("abcd\r\nefgh"));
        QCOMPARE(box.storedValue().toString().size(), 10);
        // The window's own limit wins over the field's (a memo box limited to 210).
        box.setFieldInfo({bound::FieldKind::Memo, 0});
        // A field size of 0 means no limit, and it replaces the 10 taken from the earlier field.
        QCOMPARE(box.maxLength(), 0);
        box.setMaxLength(210);
        QCOMPARE(box.maxLength(), 210);
    }

    void lineEditMaxLengthFromField()
    {
        QLineEdit edit;
        BoundLineEdit name(&edit, QStringLiteral("Mascotas"));
        name.setFieldInfo({bound::FieldKind::Text, 21});
        QCOMPARE(name.maxLength(), 21);
        QCOMPARE(edit.maxLength(), 21);
        QTest::keyClicks(&edit, QStringLiteral("x").repeated(30));
        QCOMPARE(edit.text().size(), 21);
        // The note time box takes 11 characters though its field holds 5.
        QLineEdit hora;
        BoundLineEdit time(&hora, QStringLiteral("HoraDeLaHistoria"));
        // Set before the field is known, on purpose: the field's 5 arrives afterwards and must not
        // replace the window's 11.
        time.setMaxLength(11);
        time.setFieldInfo({bound::FieldKind::Text, 5});
        QCOMPARE(hora.maxLength(), 11);
        // No limit at all: the next-appointment box.
        QLineEdit cita;
        BoundLineEdit prox(&cita, QStringLiteral("ProxCita"));
        // Zero is a choice of its own, "no limit", and not the same as having set nothing;
        // otherwise the field's 16 would apply and the 40 digits below would be cut.
        prox.setMaxLength(0);
        prox.setFieldInfo({bound::FieldKind::Text, 16});
        QCOMPARE(prox.maxLength(), 0);
        QTest::keyClicks(&cita, QStringLiteral("9").repeated(40));
        QCOMPARE(cita.text().size(), 40);
        // A limit the window set on the box itself stays when the field's size comes.
        QLineEdit own;
        // Here the limit is put on the widget before the wrapper exists, so the wrapper can learn
        // of it only from the widget itself.
        own.setMaxLength(11);
        BoundLineEdit ownBox(&own, QStringLiteral("HoraDeLaHistoria"));
        ownBox.setFieldInfo({bound::FieldKind::Text, 5});
        QCOMPARE(own.maxLength(), 11);
        QCOMPARE(ownBox.maxLength(), 11);
        // A negative value withdraws the window's limit, including one found on the widget, and
        // the size remembered from setFieldInfo applies again.
        ownBox.setMaxLength(-1); // back to the field's size
        QCOMPARE(own.maxLength(), 5);
    }

    // A stored text longer than the box's limit is shown and written back whole; typing is
    // still limited, and a shorter row brings the limit back.
    void longerStoredTextNotCut()
    {
        QLineEdit edit;
        BoundLineEdit box(&edit, QStringLiteral("Color"));
        box.setFieldInfo({bound::FieldKind::Text, 25});
        box.setMaxLength(15);
        // This text has 25 characters against a limit of 15. QLineEdit cuts a text longer than its
        // maxLength, so the limit has to give way while such a row is shown.
        box.load(QStringLiteral("Blanco con manchas negras"));
        QCOMPARE(edit.text(), QStringLiteral("Blanco con manchas negras"));
        QVERIFY(!box.dataChanged());
        edit.setFocus();
        edit.end(false);
        QTest::keyClicks(&edit, QStringLiteral("xy"));
        // Neither key got in: the text is already past the limit, so there is no room to add to
        // it.
        QCOMPARE(edit.text(), QStringLiteral("Blanco con manchas negras"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        // Deleting is still allowed, and the 24 characters left are not cut down to 15 either.
        QCOMPARE(box.storedValue().toString(), QStringLiteral("Blanco con manchas negra"));
        box.load(QStringLiteral("Gris"));
        QCOMPARE(edit.maxLength(), 15);
        QTest::keyClicks(&edit, QStringLiteral("x").repeated(20));
        // "Gris" fills 4 places, so 11 of the 20 typed letters fit.
        QCOMPARE(edit.text().size(), 15);

        // The same in a multi-line box: a key typed into the longer text is refused, the
        // text is not cut.
        QPlainTextEdit lines;
        BoundMultiLine address(&lines, QStringLiteral("Domicilio"));
        address.setFieldInfo({bound::FieldKind::Text, 10});
        // Stored length 11 + 2 + 2 = 15, against a limit of 10.
        address.load(QStringLiteral("Calle Mayor\r\n12"));
        QCOMPARE(lines.toPlainText(), QStringLiteral("Calle Mayor\n12"));
        lines.setFocus();
        lines.moveCursor(QTextCursor::End);
        QTest::keyClicks(&lines, QStringLiteral("b"));
        QCOMPARE(address.storedValue().toString(), QStringLiteral("Calle Mayor\r\n12"));
        QTest::keyClick(&lines, Qt::Key_Backspace);
        // The remaining 14 characters are still over the limit, yet the deletion stands and
        // nothing more is lost.
        QCOMPARE(address.storedValue().toString(), QStringLiteral("Calle Mayor\r\n1"));
        QVERIFY(address.dataChanged());
        address.load(QStringLiteral("Sol"));
        lines.moveCursor(QTextCursor::End);
        QTest::keyClicks(&lines, QStringLiteral(" 1234567890"));
        // "Sol" takes 3, so 7 more characters fit: the space and the digits 1 to 6.
        QCOMPARE(address.storedValue().toString(), QStringLiteral("Sol 123456"));
    }

    // Null and empty text, per kind of box and field.
    void nullAndEmpty_data()
    {
        // The kind travels through the table as an int and is cast back to bound::FieldKind in the
        // test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("writtenBack");
        const int text = int(bound::FieldKind::Text), date = int(bound::FieldKind::Date),
                  number = int(bound::FieldKind::Number), memo = int(bound::FieldKind::Memo);
        // An empty text or memo box gives back "", never Null, because "" is a value such a field
        // can hold. An empty date or number box gives back Null, as there is no empty date or
        // number.
        QTest::newRow("text null shows empty, writes empty text") << text << QVariant() << "" << QVariant(QString(""));
        QTest::newRow("text empty") << text << QVariant(QString("")) << "" << QVariant(QString(""));
        QTest::newRow("text value") << text << QVariant(QString("Gato")) << "Gato" << QVariant(QString("Gato"));
        QTest::newRow("memo null") << memo << QVariant() << "" << QVariant(QString(""));
        QTest::newRow("date null") << date << QVariant() << "" << QVariant();
        QTest::newRow("date value") << date << QVariant(QDate(2005, 12, 24)) << "24/12/2005"
                                    << QVariant(QDate(2005, 12, 24));
        QTest::newRow("number null") << number << QVariant() << "" << QVariant();
        // The box shows text, but the value comes back as a number: the field kind decides the
        // type of the result.
        QTest::newRow("number value") << number << QVariant(qlonglong(1234)) << "1234" << QVariant(qlonglong(1234));
    }
    void nullAndEmpty()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QVariant, writtenBack);
        QLineEdit edit;
        BoundLineEdit box(&edit, QStringLiteral("F"));
        box.setFieldInfo({bound::FieldKind(kind), 50});
        box.load(stored);
        QCOMPARE(edit.text(), shown);
        // This matters most for a Null text field: storedValue would give "", so only the unset
        // change flag tells the caller to leave the Null in place.
        QVERIFY(!box.dataChanged());
        const QVariant back = box.storedValue();
        // Nullness is compared on its own first, so that any null variant is accepted; the values
        // are compared only when there is one.
        QCOMPARE(back.isNull(), writtenBack.isNull());
        if (!writtenBack.isNull()) QCOMPARE(back, writtenBack);
        // The same through a label.
        BoundLabel label;
        BoundLabelControl lbl(&label, QStringLiteral("F"));
        lbl.setFieldInfo({bound::FieldKind(kind), 50});
        lbl.load(stored);
        QCOMPARE(label.text(), shown);
        QCOMPARE(lbl.storedValue().isNull(), writtenBack.isNull());
    }

    void dateBoxReadsDayFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("dd/mm/yyyy") << "24/12/2005" << QVariant(QDate(2005, 12, 24));
        // Both readings of 1/2 are possible here, and day first wins: 1 February.
        QTest::newRow("d/m/yyyy") << "1/2/2005" << QVariant(QDate(2005, 2, 1));
        QTest::newRow("two-digit year") << "07-03-04" << QVariant(QDate(2004, 3, 7));
        // 95 becomes 1995 while 04 above becomes 2004, so two-digit years are split between the
        // centuries. These rows do not pin down where the split lies.
        QTest::newRow("old two-digit year") << "07/03/95" << QVariant(QDate(1995, 3, 7));
        // There is no month 24, so the text is read again with the month in front.
        QTest::newRow("month first when day first fails") << "12/24/2005" << QVariant(QDate(2005, 12, 24));
        // A text with a time gives a QDateTime, one without gives a plain QDate.
        QTest::newRow("with time") << "24/12/2005 4:30 PM" << QVariant(QDateTime(QDate(2005, 12, 24), QTime(16, 30)));
        QTest::newRow("no date") << "ayer" << QVariant();
        // 32 is neither a day nor a month, so both readings fail and the result is an invalid
        // variant.
        QTest::newRow("day 32") << "32/01/2005" << QVariant();
    }
    void dateBoxReadsDayFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QCOMPARE(bound::ParseDateText(typed), value);
        QLineEdit edit;
        BoundLineEdit box(&edit, QStringLiteral("BirthDate"));
        box.setFieldInfo({bound::FieldKind::Date, 0});
        // Loading Null gives the box an empty baseline, so that the text set next counts as a
        // change.
        box.load(QVariant());
        edit.setText(typed);
        QVERIFY(box.dataChanged());
        if (value.isValid()) {
            QCOMPARE(box.storedValue(), value);
        } else {
            // Typing a wrong date is allowed and marks the box as changed; the refusal comes only
            // when the value is asked for. Callers of storedValue must therefore be ready for a
            // VbError.
            try {
                box.storedValue();
                QFAIL("a text that is no date was accepted");
            } catch (const VbError& e) {
                QCOMPARE(e.number(), 3421);
            }
        }
    }

    void dateShownWithTimeOnlyWhenItHasOne()
    {
        // Midnight stands for "no time", so a value stored at exactly 00:00 is shown like a plain
        // date.
        QCOMPARE(bound::FormatDateValue(QDateTime(QDate(2004, 3, 7), QTime(0, 0))), QStringLiteral("07/03/2004"));
        QCOMPARE(bound::FormatDateValue(QDateTime(QDate(2004, 3, 7), QTime(9, 5, 0))),
                 QStringLiteral("07/03/2004 09:05:00"));
        // A date that arrives as ISO text is turned into the day-first form as well.
        QCOMPARE(bound::FormatDateValue(QStringLiteral("2004-03-07")), QStringLiteral("07/03/2004"));
    }

    // Code that writes a box, a check box or a label's caption changes the field, as typing does.
    void changesByCodeCount()
    {
        QLineEdit edit;
        BoundLineEdit box(&edit, QStringLiteral("Notas"));
        box.load(QStringLiteral("x"));
        QVERIFY(!box.dataChanged());
        edit.setText(QStringLiteral("Texto predeterminado"));
        QVERIFY(box.dataChanged());

        QCheckBox check;
        BoundCheckBox first(&check, QStringLiteral("PrimeraVez"));
        first.setFieldInfo({bound::FieldKind::Boolean, 0});
        first.load(QVariant()); // Null: unchecked
        QVERIFY(!check.isChecked());
        QVERIFY(!first.dataChanged());
        first.load(true);
        QVERIFY(check.isChecked());
        // The load itself ticked the box, so the wrapper has to tell its own writes from later
        // ones.
        QVERIFY(!first.dataChanged());
        check.click();
        QVERIFY(first.dataChanged());
        QCOMPARE(first.storedValue(), QVariant(false));

        BoundLabel label;
        BoundLabelControl key(&label, QStringLiteral("IDHistoria"));
        key.setFieldInfo({bound::FieldKind::Number, 0});
        QSignalSpy changeEvents(&label, &BoundLabel::changed);
        key.load(qlonglong(7));
        QCOMPARE(changeEvents.count(), 1); // the Change event runs on a load too
        // The label's signal and the change flag are separate: a load raises the first and leaves
        // the second alone.
        QVERIFY(!key.dataChanged());
        label.setText(QStringLiteral("8"));
        QVERIFY(key.dataChanged());
        // The caption "8" comes back as a number because the field is one.
        QCOMPARE(key.storedValue(), QVariant(qlonglong(8)));
        QCOMPARE(changeEvents.count(), 2);
        label.setText(QStringLiteral("8")); // the same caption is no change event
        QCOMPARE(changeEvents.count(), 2);
    }

    void richTextThroughItsInterface()
    {
        FakeRtfBox rtf;
        BoundRichText note(&rtf, QStringLiteral("Historia"));
        note.setFieldInfo({bound::FieldKind::Memo, 0});
        note.load(QStringLiteral("{\\rtf1 Consulta}"));
        QCOMPARE(rtf.edit.toPlainText(), QStringLiteral("Consulta"));
        QVERIFY(!note.dataChanged());
        rtf.changed = true; // the box reports an edit of its own (a format change)
        QVERIFY(note.dataChanged());
        note.setDataChanged(false);
        // Clearing the wrapper's flag must reach the box too, or the box would go on reporting its
        // edit and the row would stay changed.
        QVERIFY(!rtf.changed);
        rtf.edit.setPlainText(QStringLiteral("Vómito"));
        // The box's own flag is still down here, so the change is noticed through the text.
        QVERIFY(note.dataChanged());
        QCOMPARE(note.storedValue().toString(), QStringLiteral("{\\rtf1 Vómito}"));
        note.load(QVariant());
        QCOMPARE(rtf.edit.toPlainText(), QString());
        QVERIFY(!note.dataChanged());
    }

    // Click of the list box: by the user and by code, only when the entry changes.
    void listBoxClickOnCodeSelection()
    {
        CodeListBox list;
        list.AddItem(QStringLiteral("07/03/2004 09:05"));
        list.AddItem(QStringLiteral("07/03/2004 10:00"));
        list.AddItem(QStringLiteral("24/12/2005 16:30"));
        list.resize(200, 120);
        list.show();
        // The mouse clicks below are aimed at item positions, which are reliable only once the
        // list is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QStringList clicks;
        // The handler reads the text while the signal is running, so this also checks that the
        // selection is already in place when Click is raised.
        connect(&list, &CodeListBox::Click, &list, [&] { clicks << list.Text(); });
        list.setText(QStringLiteral("24/12/2005 16:30"));
        QCOMPARE(clicks, QStringList{QStringLiteral("24/12/2005 16:30")});
        QCOMPARE(list.ListIndex(), 2);
        list.setText(QStringLiteral("24/12/2005 16:30")); // same entry: no click
        QCOMPARE(clicks.size(), 1);
        list.setListIndex(0);
        QCOMPARE(clicks.last(), QStringLiteral("07/03/2004 09:05"));
        QCOMPARE(clicks.size(), 2);
        // The user's click on another entry, then on the same entry again.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        QCOMPARE(clicks.size(), 3);
        QCOMPARE(clicks.last(), QStringLiteral("07/03/2004 10:00"));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        // A user's click counts even on the entry already selected, unlike setText with the same
        // entry above.
        QCOMPARE(clicks.size(), 4);
        // A text in no entry selects nothing (and that is a change).
        list.setText(QStringLiteral("01/01/1999 00:00"));
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.Text(), QString());
        QCOMPARE(clicks.size(), 5);
        list.Clear();
        QCOMPARE(list.ListCount(), 0);
        // Nothing was selected any more, so emptying the list changes no selection and raises no
        // Click.
        QCOMPARE(clicks.size(), 5);
    }

    // Tabbing into a list with nothing selected selects nothing; the arrow keys then do.
    void listBoxFocusSelectsNothing()
    {
        CodeListBox list;
        list.AddItem(QStringLiteral("07/03/2004 09:05"));
        list.AddItem(QStringLiteral("24/12/2005 16:30"));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QStringList clicks;
        connect(&list, &CodeListBox::Click, &list, [&] { clicks << list.Text(); });
        list.activateWindow();
        list.setFocus(Qt::TabFocusReason);
        // Focus arrives through the event loop, so it is polled for instead of checked at once.
        QTRY_VERIFY(list.hasFocus());
        // A Qt item view makes an item current when it gains focus with none; that must show
        // neither as a selection nor as a Click.
        QCOMPARE(list.ListIndex(), -1);
        QVERIFY(clicks.isEmpty());
        QTest::keyClick(&list, Qt::Key_Down);
        // The first Down lands on entry 0, not 1, since no entry counted as selected before.
        QCOMPARE(list.ListIndex(), 0);
        QCOMPARE(clicks, QStringList{QStringLiteral("07/03/2004 09:05")});
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks.last(), QStringLiteral("24/12/2005 16:30"));
        // Ctrl+click on the selected entry leaves it selected.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list.visualItemRect(list.item(1)).center());
        QCOMPARE(list.ListIndex(), 1);
        // Qt keeps the current item and the selected state apart, and Ctrl+click can clear the
        // second alone, so both are checked.
        QVERIFY(list.item(1)->isSelected());
        QCOMPARE(list.Text(), QStringLiteral("24/12/2005 16:30"));
    }
};
MIRVO_TEST_CLASS(BoundControlsTest)
#include "tst_boundcontrols.moc"
