#include "platform/Win1252.h"

#include <gtest/gtest.h>

using platform::fromWin1252;
using platform::toWin1252;

TEST(Win1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toWin1252(fromWin1252(all)), all);
}

TEST(Win1252, SpecialCharactersHaveTheirBytes)
{
    const QString text = QStringLiteral("\u20AC\u00A6\u00B6\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF\u201E\u201C");
    EXPECT_EQ(toWin1252(text), QByteArray("\x80\xA6\xB6\xE4\xF6\xFC\xC4\xD6\xDC\xDF\x84\x93"));
    EXPECT_EQ(fromWin1252(QByteArray("\x80\xA6\xB6")), QStringLiteral("\u20AC\u00A6\u00B6"));
}

TEST(Win1252, CharactersWithoutByteBecomeQuestionMarks)
{
    EXPECT_EQ(toWin1252(QStringLiteral("a\u0416b\u4E2D")), QByteArray("a?b?"));
}
