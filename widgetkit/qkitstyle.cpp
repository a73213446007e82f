/*
 * Gives the toolbar extension icons to the proxy style by reading each size of Qt's common-style
 * PNGs directly, and passes every other standard icon to the base style.
 */
#include "widgetkit/qkitstyle.h"

#include "widgetkit/qjxpicturecache.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QStyleOption>

#include <array>

QIcon QKitStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // The direction comes from the option when there is one, else from the application; only the
    // horizontal icon has a right-to-left variant.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    QString stem;
    std::array<int, 3> sizes = {8, 16, 32};
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        stem = rightToLeft ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
    } else if (icon == SP_ToolBarVerticalExtensionButton) {
        stem = QStringLiteral("toolbar-ext-v-");
        sizes = {5, 10, 20};
    } else {
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // The files the common style names for these icons, in Qt's resources.
    QIcon made;
    for (const int size : sizes) {
        const QImage image = QJXPictureCache::read(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + stem + QString::number(size)
            + QStringLiteral(".png"));
        if (!image.isNull())
            made.addPixmap(QPixmap::fromImage(image));
    }
    // Sizes that fail to read are skipped. If none read, the base style's icon is used.
    return made.isNull() ? QProxyStyle::standardIcon(icon, option, widget) : made;
}
