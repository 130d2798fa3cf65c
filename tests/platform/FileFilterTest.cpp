/*
 * Checks that a "|"-separated string of caption and mask pairs becomes Qt name filters, and that
 * filterMasks picks the masks of one pair by a one-based index.
 */
#include "platform/FileFilter.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(FileFilter, TranslatesPairsAndMasks)
{
    const QString filter = QStringLiteral("Aufträge (*.KVH)|*.KVH|Tabellen|*.xls;*.xlsx|Alle Dateien|*.*");
    EXPECT_EQ(qtNameFilters(filter),
              (QStringList{QStringLiteral("Aufträge (*.KVH) (*.KVH)"), "Tabellen (*.xls *.xlsx)", "Alle Dateien (*)"}));
    EXPECT_EQ(filterMasks(filter, 2), (QStringList{"*.xls", "*.xlsx"}));
    EXPECT_EQ(filterMasks(filter, 3), QStringList{"*"});
    // Indexes 0 and 4 lie outside the three pairs and give no masks.
    EXPECT_EQ(filterMasks(filter, 0), QStringList{});
    EXPECT_EQ(filterMasks(filter, 4), QStringList{});
    EXPECT_EQ(qtNameFilters(""), QStringList{});
    // A caption without masks is dropped.
    EXPECT_EQ(qtNameFilters("Text|*.txt|Rest"), QStringList{"Text (*.txt)"});
}
