// The window tests run on the offscreen platform unless the environment chooses another, in
// a QApplication of their own (as a host's), with the Brazilian number format.

#include <QApplication>
#include <QWidget>

#include "appframework/application.h"
#include "common/formatsettings.h"
#include <QByteArray>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    ::testing::InitGoogleTest(&argc, argv);
    r206::FormatSettings::current() = r206::FormatSettings::brazilian();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        r206::app::shutdownApplication();
    }
    return result;
}
