/*
 * Tests conversion between UTF-8 and Windows-1252 in place. The QByteArray functions rewrite the
 * array and return its character count, and Utf8PCharToAnsi rewrites a NUL-terminated C buffer.
 */
#include "Allgemeines/UTF8PCHARUnit.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UTF8PCHAR, ConvertsBothWays)
{
    QByteArray s("L\xC3\xA4nge");
    EXPECT_EQ(Utf8ToAnsiInPlace(s), 5);
    EXPECT_EQ(s, QByteArray("L\xE4nge"));
    EXPECT_EQ(AnsiToUtf8InPlace(s), 6);
    EXPECT_EQ(s, QByteArray("L\xC3\xA4nge"));

    struct Case { QByteArray utf8; QByteArray ansi; int chars; };
    // A character without a Windows-1252 byte becomes '?', one for each UTF-16 unit, so a
    // four-byte sequence gives two.
    const Case cases[] = {
        {"", "", 0},
        {"abc", "abc", 3},
        {"\xE2\x82\xAC 5", "\x80 5", 3},
        {"\xD0\x96", "?", 1},            // no Windows-1252 byte
        {"\xF0\x9F\x98\x80", "??", 2},   // two UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8.toStdString());
        QByteArray t = c.utf8;
        EXPECT_EQ(Utf8ToAnsiInPlace(t), c.chars);
        EXPECT_EQ(t, c.ansi);
    }
}

TEST(UTF8PCHAR, BufferIsRewrittenOnlyWhenShorter)
{
    char buf[16] = "Ma\xC3\x9F" "e";
    std::memset(buf + 6, 'x', sizeof buf - 7);   // bytes after the text stay
    buf[15] = 0;
    // The converted text is shorter, so it is written over the start of the buffer with a new
    // terminator.
    Utf8PCharToAnsi(buf);
    EXPECT_STREQ(buf, "Ma\xDF" "e");
    EXPECT_EQ(buf[6], 'x');

    char plain[] = "Rest";
    // Pure ASCII text and an empty buffer stay as they are.
    Utf8PCharToAnsi(plain);
    EXPECT_STREQ(plain, "Rest");
    char empty[] = "";
    Utf8PCharToAnsi(empty);
    EXPECT_STREQ(empty, "");
}
