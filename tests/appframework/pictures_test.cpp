// Pictures loaded by name: an SVG drawing rendered at the size asked for, a raster picture
// scaled to it, and an empty picture of that size for a name that does not exist.

#include <QWidget> // before application.h, which keeps QPointer<QWidget>

#include "app_fixture.h"

#include "appframework/pictures.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using r206::app::picture;
using r206::app::pictureIcon;

namespace {

// Pictures need a QGuiApplication: a host's, left behind by none of the tests.
class Pictures : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        hostApplication();
    }
};

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A 16 × 16 drawing: red left half, transparent right half.
const QByteArray kHalfRed = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect x="0" y="0" width="8" height="16" fill="#ff0000"/></svg>)";

TEST_F(Pictures, AnSvgIsDrawnAtTheSizeAskedFor)
{
    QTemporaryDir dir;
    const QString svg = write(dir, "metade ção.svg", kHalfRed);
    for (const int size : {12, 16, 33}) {
        const QImage image = picture(svg, QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(QColor(image.pixel(1, size / 2)), QColor(Qt::red)) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size / 2)), 0) << size;
    }
}

TEST_F(Pictures, ARasterPictureIsScaledOnlyWhenItsSizeDiffers)
{
    QTemporaryDir dir;
    QImage blue(4, 2, QImage::Format_ARGB32);
    blue.fill(QColor(0, 70, 160));
    const QString png = QDir(dir.path()).filePath(QStringLiteral("azul.png"));
    ASSERT_TRUE(blue.save(png));
    EXPECT_EQ(picture(png, QSize(4, 2)).toImage().convertToFormat(QImage::Format_ARGB32), blue);
    const QImage scaled = picture(png, QSize(8, 8)).toImage();
    EXPECT_EQ(scaled.size(), QSize(8, 8));
    EXPECT_EQ(QColor(scaled.pixel(4, 4)), QColor(0, 70, 160));
}

TEST_F(Pictures, AMissingNameGivesAnEmptyPictureOfTheSize)
{
    for (const char* name : {":/nowhere/none.svg", ":/nowhere/none.png"}) {
        const QImage image = picture(QString::fromUtf8(name), QSize(5, 7)).toImage();
        ASSERT_EQ(image.size(), QSize(5, 7)) << name;
        EXPECT_EQ(qAlpha(image.pixel(2, 3)), 0) << name;
    }
}

TEST_F(Pictures, TheIconCarriesTheDisabledPicture)
{
    QTemporaryDir dir;
    const QString red = write(dir, "red.svg", kHalfRed);
    QByteArray greyBytes = kHalfRed;
    greyBytes.replace("#ff0000", "#808080");
    const QString grey = write(dir, "grey.svg", greyBytes);
    const QIcon icon = pictureIcon(red, QSize(16, 16), grey);
    EXPECT_EQ(QColor(icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().pixel(2, 8)), QColor(Qt::red));
    EXPECT_EQ(QColor(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixel(2, 8)), QColor(128, 128, 128));
}

} // namespace
