// Pictures read without the image plugins: a PNG (as every picture of the
// window's start is) is read by Qt's own handler without loading a plugin,
// and so is the icon a menu bar's extension button takes under the kit's
// style; other formats still read, through the plugins. The slots run in
// order in one process: the plugins, once loaded, stay.

#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/qkitstyle.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The image plugins this process has loaded, from its own mappings.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        if (at >= 0 && !found.contains(QString::fromUtf8(line.mid(at))))
            found << QString::fromUtf8(line.mid(at));
    }
    return found;
}

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x + y) % 256, 100 + x % 150));
    return image;
}

// A PNG written byte by byte: Qt's writer would ask every plugin first.
QByteArray pngOf(const QImage &image)
{
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xffffffffu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto big = [](quint32 value) {
        const quint32 b = qToBigEndian(value);
        return QByteArray(reinterpret_cast<const char *>(&b), 4);
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type, 4) + data;
        return big(quint32(data.size())) + body + big(crc(body));
    };
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        rows.append('\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            rows.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
        }
    }
    // 8 bits a sample, RGBA, no interlace.
    const QByteArray header = big(quint32(image.width())) + big(quint32(image.height()))
                              + QByteArray("\x08\x06\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows).mid(4))
           + chunk("IEND", QByteArray());
}

} // namespace

class TestPicturePlugins : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pngIsReadWithoutPlugins_data();
    void pngIsReadWithoutPlugins();
    void menuBarTakesItsIconWithoutPlugins();
    void pluginsLoadWhenAsked();
    void otherFormatsReadThroughThePlugins_data();
    void otherFormatsReadThroughThePlugins();

private:
    QTemporaryDir m_dir;
};

void TestPicturePlugins::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QApplication::setStyle(new QKitStyle);
    QCOMPARE(loadedImagePlugins(), QStringList());
}

void TestPicturePlugins::pngIsReadWithoutPlugins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cached");
    QTest::newRow("png") << "a.png" << false;
    QTest::newRow("png by another name") << "b.picture" << false;
    QTest::newRow("png, no suffix") << "c" << false;
    QTest::newRow("png through the cache") << "d.png" << true;
}

void TestPicturePlugins::pngIsReadWithoutPlugins()
{
    QFETCH(QString, name);
    QFETCH(bool, cached);
    const QImage source = pattern(61, 23);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngOf(source)) > 0);
    file.close();
    QImage read = cached ? QJXPictureCache::picture(path, 2) : QJXPictureCache::read(path);
    QCOMPARE(read.devicePixelRatio(), cached ? 2.0 : 1.0);
    read.setDevicePixelRatio(1);
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), source);
    QCOMPARE(loadedImagePlugins(), QStringList());
}

void TestPicturePlugins::menuBarTakesItsIconWithoutPlugins()
{
    QWidget window;
    auto *bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("Help"));
    auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(extension);
    QVERIFY(!extension->icon().isNull());
    QList<int> widths;
    for (const QSize &size : extension->icon().availableSizes())
        widths << size.width();
    QCOMPARE(widths, (QList<int>{8, 16, 32}));
    QCOMPARE(loadedImagePlugins(), QStringList());
}

void TestPicturePlugins::otherFormatsReadThroughThePlugins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("exact");
    QTest::newRow("jpeg") << "e.jpg" << QByteArray("JPEG") << false;
    QTest::newRow("bmp named as a png") << "f.png" << QByteArray("BMP") << true;
    QTest::newRow("missing") << "" << QByteArray() << false;
}

void TestPicturePlugins::otherFormatsReadThroughThePlugins()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, exact);
    const QImage source = pattern(40, 30).convertToFormat(QImage::Format_RGB32);
    if (name.isEmpty()) {
        QVERIFY(QJXPictureCache::read(m_dir.filePath(QStringLiteral("missing.png"))).isNull());
        return;
    }
    const QString path = m_dir.filePath(name);
    QVERIFY(source.save(path, format.constData()));
    const QImage read = QJXPictureCache::read(path);
    QCOMPARE(read.size(), source.size());
    if (exact)
        QCOMPARE(read.convertToFormat(QImage::Format_RGB32), source);
}

void TestPicturePlugins::pluginsLoadWhenAsked()
{
    QJXPictureCache::loadPlugins();
    const QStringList loaded = loadedImagePlugins();
    QVERIFY2(loaded.filter(QStringLiteral("libqgif")).size() == 1, qPrintable(loaded.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestPicturePlugins)
#include "tst_pictureplugins.moc"
