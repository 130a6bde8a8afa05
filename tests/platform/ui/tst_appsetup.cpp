// Enter on a focused button: clicks it in a window, goes to the default button in a dialog.
#include "platform/ui/appsetup.h"
#include "support/testmain.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

class EnterOnButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void enterOnAFocusedButton_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("window, Enter") << false << int(Qt::Key_Return) << 0 << "focused";
        QTest::newRow("window, keypad Enter") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "focused";
        QTest::newRow("window, Shift+Enter") << false << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "";
        QTest::newRow("dialog, Enter") << true << int(Qt::Key_Return) << 0 << "default";
    }
    void enterOnAFocusedButton()
    {
        QFETCH(bool, dialog);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clicked);
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* layout = new QHBoxLayout(window.get());
        auto* focused = new QPushButton(QStringLiteral("&Activar"));
        auto* byDefault = new QPushButton(QStringLiteral("C&ontinuar"));
        layout->addWidget(focused);
        layout->addWidget(byDefault);
        for (QPushButton* b : {focused, byDefault})
            b->setAutoDefault(false);
        byDefault->setDefault(true);
        QString got;
        connect(focused, &QPushButton::clicked, [&] { got += QStringLiteral("focused"); });
        connect(byDefault, &QPushButton::clicked, [&] { got += QStringLiteral("default"); });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(got, clicked);
    }
};

MIRVO_TEST_CLASS(EnterOnButtonsTest)
#include "tst_appsetup.moc"
