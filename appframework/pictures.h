#pragma once
// The windows' pictures are files in Qt resource collections (.qrc), loaded by name: an SVG
// drawing rendered at the size asked for, or a raster picture as it is.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace r206::app {

/// The picture at resource path `name` (":/area/pictures/x.svg") as a pixmap of `size`
/// pixels: an SVG is rendered at that size, with antialiasing, on a transparent ground; any
/// other picture is loaded and scaled to it when its own size differs. A missing or
/// unreadable resource gives an empty pixmap of that size.
QPixmap picture(const QString& name, QSize size);

/// An icon with the normal picture `name` and, when given, the disabled picture
/// `disabledName`, both at `size`.
QIcon pictureIcon(const QString& name, QSize size, const QString& disabledName = {});

} // namespace r206::app
