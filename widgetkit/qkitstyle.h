#pragma once
// The application's style: the platform's own, except that the standard
// icons Qt's widgets take as they are built (a menu bar makes its extension
// button at once) are read as the PNGs they are. Qt reads its own icon files
// by guessing their format, which loads every image plugin first to ask it.

#include <QProxyStyle>

class QKitStyle : public QProxyStyle
{
public:
    // Over the style the application would take by default.
    QKitStyle() = default;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
