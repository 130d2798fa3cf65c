/*
 * Tests that reset callbacks registered under names all run on a reset, newest first, and stay
 * registered, and that a reset puts the interaction back to batch mode and clears the unattended
 * flag.
 */
#include "platform/GlobalState.h"

#include "platform/Interaction.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Pieces of this test; they stay registered for the whole program.
int erster = 1;
int zweiter = 2;
QStringList reihenfolge;

} // namespace

TEST(GlobalState, ResetPutsEveryPieceBackNewestFirst)
{
    // The static flag registers the two pieces once per program, so a repeated run of the test
    // does not add them twice.
    static const bool registriert = [] {
        registerGlobalState(QStringLiteral("Test.Erster"), [] {
            erster = 0;
            reihenfolge << QStringLiteral("Erster");
        });
        return registerGlobalState(QStringLiteral("Test.Zweiter"), [] {
            zweiter = 0;
            reihenfolge << QStringLiteral("Zweiter");
        });
    }();
    ASSERT_TRUE(registriert);
    EXPECT_TRUE(globalStateNames().contains(QStringLiteral("Test.Erster")));
    EXPECT_TRUE(globalStateNames().contains(QStringLiteral("Test.Zweiter")));

    // The values are set again before each reset, so the checks below see only the reset's own
    // work.
    erster = 1;
    zweiter = 2;
    reihenfolge.clear();
    resetGlobalState();
    EXPECT_EQ(erster, 0);
    EXPECT_EQ(zweiter, 0);
    EXPECT_EQ(reihenfolge, QStringList({"Zweiter", "Erster"}));
    // The pieces stay registered: a later reset puts them back again.
    erster = 5;
    resetGlobalState();
    EXPECT_EQ(erster, 0);
}

TEST(GlobalState, ServicesOfThisLayerGoBackToTheirStart)
{
    setInteraction(std::make_unique<ScriptedInteraction>());
    setUnattendedRun(true);
    ASSERT_NE(dynamic_cast<ScriptedInteraction*>(&interaction()), nullptr);

    resetGlobalState();
    EXPECT_NE(dynamic_cast<BatchInteraction*>(&interaction()), nullptr);
    EXPECT_FALSE(unattendedRun());
}
