// Test entry for engine tests: a GUI application object on the offscreen
// platform, so that fonts and images work without a display.
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const testutil::EigeneBenutzerOrdner benutzerOrdner;
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return testutil::runAllTests();
}
