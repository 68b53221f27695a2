// The windows of HTML mail editing as a user works them: the picture fitting window (zoom by its buttons,
// drag with the mouse, a background colour, the fitted picture saved as a JPEG of the frame's size), the
// text style and the address of a picture.
#include "html/d_GraphicEdit.h"
#include "html/d_TextStyle.h"
#include "html/d_UrlSetting.h"

#include "WindowTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Each slot is a separate Qt Test case that QTEST_MAIN runs in turn; the dialogs are built
// directly, with no main window behind them.
class HtmlEditWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void zoomDragAndSave() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A solid red 400x300 picture against a 200x150 frame, so in the saved JPEG a red pixel
        // means picture and any other colour means the background showing through.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        corvane::ui::d_GraphicEdit dialog(picture, {200, 150}, folder.path().toStdString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto text = [&dialog](const char* name) { return dialog.findChild<QLabel*>(name)->text(); };
        QCOMPARE(text("frameText"), QString("200x150"));
        QCOMPARE(text("zoomText"), QString("100%"));
        // Twenty-five presses from 100% must end at 300%, so this checks the upper limit of the
        // zoom, not the size of one step.
        for (int i = 0; i < 25; ++i)
            dialog.findChild<QPushButton*>("magnifyButton")->click();
        QCOMPARE(text("zoomText"), QString("300%"));
        // Forty presses from 300% must end at 30%, the lower limit, whatever the step size.
        for (int i = 0; i < 40; ++i)
            dialog.findChild<QPushButton*>("shrinkButton")->click();
        QCOMPARE(text("zoomText"), QString("30%"));
        dialog.findChild<QPushButton*>("revertButton")->click();
        QCOMPARE(text("zoomText"), QString("100%"));

        QWidget* canvas = dialog.canvas();
        // Pressed at (20,20), moved to (30,25) and released there, so the reported offset is the
        // difference, 10 across and 5 down. The move is built by hand so that its buttons state
        // carries the left button, as a drag does.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), canvas->mapToGlobal(QPointF(30, 25)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(30, 25));
        QCOMPARE(text("offsetText"), QString("10x5"));
        // Set after the drag, before OK, so the saved image is drawn with it; pixel (2,2) is
        // expected to show it below.
        dialog.canvas()->setBackground(Qt::blue);

        dialog.findChild<QPushButton*>("okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QImage saved(QString::fromStdString(dialog.savedFile().string()));
        QCOMPARE(saved.size(), QSize(200, 150));
        QVERIFY(dialog.savedFile().filename().string().ends_with(".jpg"));
        // JPEG compression shifts colours, so the checks use thresholds (over 200, under 60)
        // instead of exact values.
        QVERIFY(qBlue(saved.pixel(2, 2)) > 200 && qRed(saved.pixel(2, 2)) < 60);       // the background
        QVERIFY(qRed(saved.pixel(100, 80)) > 200 && qBlue(saved.pixel(100, 80)) < 60); // the picture
    }

    void textStyleGivesWhatWasChosen() {
        corvane::html::RichFormat start;
        start.bold = true;
        start.color = 0x00FF00;
        corvane::ui::d_TextStyle dialog(start, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(corvane::test::AccessibilityProblems(&dialog).isEmpty());
        QCOMPARE(dialog.findChild<QComboBox*>("fontSize")->currentText(), QString("Standard"));
        // The test expects index 4 to come back as format size 5 below.
        dialog.findChild<QComboBox*>("fontSize")->setCurrentIndex(4); // "Larger"
        dialog.findChild<QPushButton*>("bold")->click();
        dialog.findChild<QPushButton*>("italic")->click();
        // Together with the start values (bold on, colour 0x00FF00), these clicks should turn bold
        // off, italic on and the colour off.
        dialog.findChild<QPushButton*>("deleteColour")->click();
        QTest::keyClicks(dialog.findChild<QLineEdit*>("link"), "https://example.com/");
        // Return goes to the dialog, not to a button; the test expects it to accept.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const corvane::html::RichFormat chosen = dialog.format();
        QCOMPARE(chosen.size, 5);
        // The colour is tested as a truth value, so a removed colour must come back as zero.
        QVERIFY(!chosen.bold && chosen.italic && !chosen.color);
        QCOMPARE(chosen.face, std::string()); // "None": the text box's own face
        QCOMPARE(chosen.link, std::string("https://example.com/"));
    }

    void urlStartsWithThePicturesValueAndEscapeKeepsIt() {
        corvane::ui::d_UrlSetting dialog("photo.jpg");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLineEdit*>("url")->text(), QString("photo.jpg"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(HtmlEditWindowsTest)
#include "HtmlEditWindowsTest.moc"
