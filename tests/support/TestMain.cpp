#include "support/TestMain.h"

#include "platform/GlobalState.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace testutil {
namespace {

// Every case starts as in a process of its own: the global state reset and
// fresh home, configuration and runtime folders (the registry and settings
// files live there). The program's own folders stay for suite set-ups.
class FrischerFall : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_ordner = std::make_unique<EigeneBenutzerOrdner>();
        platform::resetGlobalState();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_ordner.reset(); }

    std::unique_ptr<EigeneBenutzerOrdner> m_ordner;
};

} // namespace

int runAllTests()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FrischerFall);
    const int result = RUN_ALL_TESTS();
    platform::resetGlobalState();
    return result;
}

} // namespace testutil
