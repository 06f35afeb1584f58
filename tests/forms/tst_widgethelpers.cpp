#include "TestEnv.h"

#include "forms/WidgetHelpers.h"

#include <QLineEdit>

class TestWidgetHelpers : public QObject {
    Q_OBJECT

private slots:
    void selectAllAndProgramTexts()
    {
        QLineEdit box;
        box.setText("Smith");
        box.setCursorPosition(2);
        sk::SelectAllText(&box);
        QCOMPARE(box.selectedText(), QStringLiteral("Smith"));
        QCOMPARE(box.selectionStart(), 0);

        // A program text is never cut to the typing limit.
        box.setMaxLength(12);
        sk::setBoxText(&box, "011-604-5551234");
        QCOMPARE(box.text(), QStringLiteral("011-604-5551234"));
        QCOMPARE(box.maxLength(), 15);
        sk::setBoxText(&box, "1");
        QCOMPARE(box.text(), QStringLiteral("1"));
        // The next shown text is short again: typing is held to the design once more.
        QCOMPARE(box.maxLength(), 12);
        box.selectAll();
        QTest::keyClicks(&box, "0116045551234");
        QCOMPARE(box.text(), QStringLiteral("011604555123"));
        sk::SelectAllText(nullptr); // passed over
    }
};

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
