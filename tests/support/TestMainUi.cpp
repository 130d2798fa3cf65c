// Test entry for widget tests, headless on the offscreen platform.
#include "support/TestMain.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const testutil::EigeneBenutzerOrdner benutzerOrdner;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return testutil::runAllTests();
}
