/*
 * Tests the video display. A one-colour clip is encoded with ffmpeg and played through the
 * playback engine into a VideoImageWindow. The centre pixel of the OpenGL framebuffer is then
 * compared with the colour that shaderColour derives from the clip's own YUV sample. The
 * non-OpenGL bitmap view of QVideoShowWidget is also tested: nine waiting frames are accepted and
 * a tenth is refused, the queue drains once events run, and null data clears the picture. Planar
 * YUV frames are accepted only with OpenGL on. m_dir holds the clip and is checked once in
 * initTestCase.
 */
#include "capture/bitmapvideoview.h"
#include "capture/qvideoshowwidget.h"
#include "capture/videoimagewindow.h"
#include "media/jxqplayobject.h"
#include "testsupport.h"
#include "widgetkit/views/qjxvideoshowwidget.h"

#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What the display's shader makes of one YUV sample (video-range BT.601).
QColor shaderColour(int y, int u, int v)
{
    // Each sample is scaled to 0..1; luma is offset by 0.0625 and chroma is centred on 0.5. For
    // y=u=v=128, yy≈0.4395 and uu=vv≈0.002, so red≈0.515, which gives 131.
    const double yy = y / 255.0 - 0.0625, uu = u / 255.0 - 0.5, vv = v / 255.0 - 0.5;
    // Each channel is clamped to 0..1 before scaling, so out-of-range sums become 0 or 255 instead
    // of wrapping, and it is rounded to the nearest integer.
    auto clamp = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    return QColor(clamp(1.164 * yy + 1.596 * vv), clamp(1.164 * yy - 0.392 * uu - 0.813 * vv),
                  clamp(1.164 * yy + 2.017 * uu));
}

// Compares each channel's absolute difference against the tolerance and ignores alpha.
bool within(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestVideoImageWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneColourVideoRendersThroughThePlaybackEngine();
    void bitmapViewDropsTheTenthWaitingFrame();
    void bitmapViewTakesNoPlanarFrames();

private:
    QTemporaryDir m_dir;
};

void TestVideoImageWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestVideoImageWindow::oneColourVideoRendersThroughThePlaybackEngine()
{
    // A lossless one-colour clip, and the exact YUV sample it holds.
    const QString clip = m_dir.filePath("colour.mkv");
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                "color=c=0x3366CC:s=160x120:r=25:d=2", "-pix_fmt",
                                                "yuv420p", "-c:v", "ffv1", clip}),
             0);
    QByteArray raw;
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-v", "error", "-i", clip, "-frames:v", "1", "-f",
                                                "rawvideo", "-pix_fmt", "yuv420p", "-"},
                                     60000, &raw),
             0);
    // A yuv420p frame is a 19200-byte luma plane plus two 4800-byte quarter-size chroma planes,
    // 28800 bytes in all.
    QCOMPARE(raw.size(), 160 * 120 * 3 / 2);
    // The U plane starts at byte 19200 and the V plane at 24000. The clip is one colour, so the
    // first sample of each plane stands for every pixel.
    const int y = quint8(raw[0]), u = quint8(raw[160 * 120]), v = quint8(raw[160 * 120 * 5 / 4]);
    const QColor expected = shaderColour(y, u, v);

    VideoImageWindow window;
    window.resize(320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QJXVideoShowWidget *display = window.imageWidget();
    // Waits for a valid GL context before the engine is given the window, so frames have somewhere
    // to be drawn.
    QTRY_VERIFY(display->context() && display->context()->isValid());

    JXQPlayObject engine;
    engine.setPlayWindows(&window);
    engine.SetPlayFile(clip, 0, 0);
    // 4:3 letter-boxed into 320 × 240 fills it, once the file is open.
    QTRY_COMPARE_WITH_TIMEOUT(window.getVideoRect(), QRect(0, 0, 320, 240), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(display->frameSize() == QSize(160, 120), 5000);
    // No frames are left waiting before the grab, so the framebuffer shows a drawn frame.
    QTRY_COMPARE(display->pendingFrames(), 0);
    const QImage picture = display->grabFramebuffer();
    const QColor got = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // A tolerance of 2 per channel absorbs the GPU's rounding against the double-precision
    // formula.
    QVERIFY2(within(got, expected, 2), qPrintable(QString("got %1, expected %2 from YUV %3 %4 %5")
                                                       .arg(got.name(), expected.name())
                                                       .arg(y).arg(u).arg(v)));
    TestSupport::saveScreenshot(&window, "screenarea_videoimagewindow");
    engine.OnBtnStop();
}

void TestVideoImageWindow::bitmapViewDropsTheTenthWaitingFrame()
{
    QVideoShowWidget host;
    host.resize(64, 48);
    host.SetOpenGl(false);
    QVERIFY(!host.isOpenGl());
    // Four bytes per pixel in blue, green, red, alpha order, with a row stride of 256 bytes.
    std::vector<unsigned char> pixels(64 * 48 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;     // blue
        pixels[i + 1] = 100; // green
        pixels[i + 2] = 50;  // red
        pixels[i + 3] = 255;
    }
    // Nothing runs the event loop here, so nothing is drawn meanwhile.
    for (int i = 0; i < 9; ++i)
        QVERIFY(host.showImage(pixels.data(), 64, 48, 64 * 4));
    // The tenth frame is offered while nine still wait, so it is refused and the count stays at 9.
    QVERIFY(!host.showImage(pixels.data(), 64, 48, 64 * 4));
    QCOMPARE(host.bitmapView()->pendingFrames(), 9);
    QTRY_COMPARE(host.bitmapView()->pendingFrames(), 0);
    // Bytes 200, 100, 50 read back as red 50, green 100, blue 200.
    QCOMPARE(host.bitmapView()->picture().pixelColor(10, 10), QColor(50, 100, 200));
    QVERIFY(host.showImage(pixels.data(), 64, 48, 64 * 4));
    // Null data clears the picture.
    QVERIFY(host.showImage(nullptr, 0, 0, 0));
    QTRY_VERIFY(host.bitmapView()->picture().isNull());
}

void TestVideoImageWindow::bitmapViewTakesNoPlanarFrames()
{
    QVideoShowWidget host;
    host.SetOpenGl(false);
    std::vector<unsigned char> plane(64 * 48, 128);
    const unsigned char *planes[3] = {plane.data(), plane.data(), plane.data()};
    // Chroma rows are half the luma width, as in 4:2:0; the single 3072-byte plane is large enough
    // for all three.
    const int strides[3] = {64, 32, 32};
    QVERIFY(!host.showYUVImage(planes, 64, 48, strides));
    host.SetOpenGl(true);
    QVERIFY(host.openGlView());
    QVERIFY(host.showYUVImage(planes, 64, 48, strides));
}

QTEST_MAIN(TestVideoImageWindow)
#include "tst_videowindow.moc"
