// The screen comparisons run on the offscreen platform with the Brazilian settings and a
// text cursor that does not blink, so that a picture does not depend on the moment it is taken.

#include <QWidget> // before application.h, which keeps QPointer<QWidget>

#include "appframework/application.h"
#include "common/formatsettings.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);
    r206::FormatSettings::current() = r206::FormatSettings::brazilian();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    r206::app::shutdownApplication();
    return rc;
}
