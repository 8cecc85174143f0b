// The report tests need a GUI application for font metrics; they pin the Brazilian number
// and date settings.

#include "common/formatsettings.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    r206::FormatSettings::current() = r206::FormatSettings::brazilian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
