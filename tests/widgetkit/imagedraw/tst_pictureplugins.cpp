// A PNG (every picture of the window's start) is read by Qt's own handler
// without loading an image plugin, and so is the icon a menu bar takes under
// the kit's style; other formats read through the plugins. The slots run in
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

// The image plugins this process has mapped.
QString loadedImagePlugins()
{
    // The process's memory map lists each mapped file, so an image plugin library shows up by its
    // imageformats folder.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map returns non-empty text, so checks that expect an empty result fail instead
    // of passing.
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("(maps unreadable)");
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            found << QString::fromUtf8(line.mid(line.indexOf("/imageformats/")));
    // A library appears once per mapped segment, so duplicates are removed.
    found.removeDuplicates();
    return found.join(QLatin1Char(' '));
}

// Each channel varies along x or y, and alpha stays between 100 and 249, so a read that loses any
// channel fails the exact comparison.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x + y) % 256, 100 + x % 150));
    return image;
}

// An RGBA PNG written byte by byte: Qt's writer would ask every plugin first.
QByteArray pngOf(const QImage &image)
{
    const auto big = [](quint32 value) {
        const quint32 b = qToBigEndian(value);
        return QByteArray(reinterpret_cast<const char *>(&b), 4);
    };
    const auto chunk = [&big](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type, 4) + data;
        // This is the standard CRC-32 that PNG requires, taken over the chunk type and data; it
        // starts at all ones and is inverted at the end.
        quint32 crc = 0xffffffffu;
        for (const char byte : body) {
            crc ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        // A chunk is the data length, the type, the data and the CRC, with numbers in big-endian
        // order.
        return big(quint32(data.size())) + body + big(~crc);
    };
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        // Each row starts with filter byte 0, so the rows are stored unfiltered.
        rows.append('\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            rows.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
        }
    }
    const QByteArray header = big(quint32(image.width())) + big(quint32(image.height()))
                              + QByteArray("\x08\x06\0\0\0", 5);
    // qCompress puts the uncompressed size in four bytes ahead of the zlib stream; mid(4) leaves
    // only the stream that the IDAT chunk holds.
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
    void otherFormatsReadThroughThePlugins();

private:
    QTemporaryDir m_dir;
};

void TestPicturePlugins::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The style is installed before the first check, so installing it must itself map no image
    // plugin.
    QApplication::setStyle(new QKitStyle);
    QCOMPARE(loadedImagePlugins(), QString());
}

void TestPicturePlugins::pngIsReadWithoutPlugins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("ratio"); // 0: read uncached
    QTest::newRow("png") << "a.png" << 0.0;
    QTest::newRow("png by another name") << "b.picture" << 0.0;
    QTest::newRow("png through the cache") << "c.png" << 2.0;
    // The empty name selects the menu bar branch below.
    QTest::newRow("a menu bar's icon") << QString() << 0.0;
}

void TestPicturePlugins::pngIsReadWithoutPlugins()
{
    QFETCH(QString, name);
    QFETCH(qreal, ratio);
    if (name.isEmpty()) {
        QWidget window;
        auto *extension =
            (new QMenuBar(&window))->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension);
        QList<int> widths;
        for (const QSize &size : extension->icon().availableSizes())
            widths << size.width();
        // The three sizes show the icon was built under the kit's style, and the plugin check
        // after the branch shows that building it loaded none.
        QCOMPARE(widths, (QList<int>{8, 16, 32}));
    } else {
        const QImage source = pattern(61, 23);
        QFile file(m_dir.filePath(name));
        // The file is written by hand, so no plugin is consulted to write it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngOf(source)) > 0);
        file.close();
        QImage read = ratio > 0 ? QJXPictureCache::picture(file.fileName(), ratio)
                                : QJXPictureCache::read(file.fileName());
        QCOMPARE(read.devicePixelRatio(), ratio > 0 ? ratio : 1.0);
        // The ratio is set back to 1 so that the comparison with the source, whose ratio is 1,
        // comes down to pixels.
        read.setDevicePixelRatio(1);
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), source);
    }
    // The check runs after every row, since all slots share one process.
    QCOMPARE(loadedImagePlugins(), QString());
}

void TestPicturePlugins::otherFormatsReadThroughThePlugins()
{
    // Plugins are loaded on request; the GIF plugin serves as the evidence, and the failure
    // message lists what was mapped.
    QJXPictureCache::loadPlugins();
    QVERIFY2(loadedImagePlugins().contains(QLatin1String("libqgif")), qPrintable(loadedImagePlugins()));
    // RGB32 is used because JPEG keeps no alpha.
    const QImage source = pattern(40, 30).convertToFormat(QImage::Format_RGB32);
    // A JPEG, and a BMP under a PNG's name (read exactly).
    for (const auto &[name, format] : {std::pair{"e.jpg", "JPEG"}, std::pair{"f.png", "BMP"}}) {
        const QString path = m_dir.filePath(QLatin1String(name));
        QVERIFY(source.save(path, format));
        const QImage read = QJXPictureCache::read(path);
        QCOMPARE(read.size(), source.size());
        // JPEG is lossy, so only its size is compared; the BMP read under a .png name must match
        // exactly, which shows the format comes from the content.
        if (QByteArray(format) == "BMP")
            QCOMPARE(read.convertToFormat(QImage::Format_RGB32), source);
    }
    // A missing file reads as a null image.
    QVERIFY(QJXPictureCache::read(m_dir.filePath(QStringLiteral("missing.png"))).isNull());
}

QTEST_MAIN(TestPicturePlugins)
#include "tst_pictureplugins.moc"
