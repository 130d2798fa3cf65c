#include "support/TestMain.h"

#include "platform/GlobalState.h"

#include <gtest/gtest.h>

namespace testutil {
namespace {

class GlobalStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { platform::resetGlobalState(); }
};

} // namespace

int runAllTests()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalStateReset);
    const int result = RUN_ALL_TESTS();
    platform::resetGlobalState();
    return result;
}

} // namespace testutil
