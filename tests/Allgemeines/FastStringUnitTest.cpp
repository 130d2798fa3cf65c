/*
 * Tests the 1-based text search FastPos, with its variants FastPosDispatch, FastPosCase and
 * FastPosNoCase, which return 0 when nothing is found. It also tests the upper-case rule
 * FastUpCase that the case-insensitive search uses, and FastReplace and FastReplaceAll, which
 * replace non-overlapping matches in place and return their count. Fixed tables cover the edge
 * cases. Seeded random runs compare the results with QString and with a plain search over
 * FastUpCase.
 */
#include "Allgemeines/FastStringUnit.h"
#include "Allgemeines/Lib.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

// start and want count from 1, and want is 0 when there is no match at or after start.
struct PosCase {
    const char16_t* find;
    const char16_t* text;
    bool noCase;
    int start;
    int want;
};

TEST(FastPos, TableOfCases)
{
    // "abab" in "abaabab" gives 4, so a partial match at 1 must not skip the real match. An empty
    // pattern, a pattern longer than the text and a start past the end each give 0.
    const PosCase cases[] = {
        {u"AB", u"xaBy", true, 1, 2},
        {u"AB", u"xaBy", false, 1, 0},
        {u"aB", u"xaBy", false, 1, 2},
        {u"abcde", u"abc", true, 1, 0},       // longer than the text
        {u"", u"abc", true, 1, 0},            // empty pattern
        {u"a", u"", false, 1, 0},
        {u"a", u"a", false, 1, 1},
        {u"a", u"banana", false, 3, 4},      // position counts from the text's start
        {u"ana", u"banana", false, 3, 4},
        {u"ana", u"banana", false, 5, 0},
        {u"na", u"banana", false, 6, 0},
        {u"na", u"banana", false, 100, 0},
        {u"ÄRGER", u"kein ärger hier", true, 1, 6},
        {u"straße", u"STRASSE Straße", true, 1, 9}, // ß does not become SS
        {u"ÿ", u"xŸ", true, 1, 2},
        {u"œuvre", u"ŒUVRE", true, 1, 1},    // above the Latin-1 table
        {u"|", u"a|b|", false, 3, 4},
        {u"abab", u"abaabab", false, 1, 4},
    };
    for (const PosCase& c : cases) {
        SCOPED_TRACE(qPrintable(QString::fromUtf16(c.find) + QStringLiteral(" in ") + QString::fromUtf16(c.text)));
        // FastPosDispatch and FastPos must give the same result for every case.
        EXPECT_EQ(FastPosDispatch(QString::fromUtf16(c.find), QString::fromUtf16(c.text), c.noCase, c.start),
                  c.want);
        EXPECT_EQ(FastPos(QString::fromUtf16(c.find), QString::fromUtf16(c.text), c.noCase, c.start), c.want);
    }
}

TEST(FastPos, LongPatterns)
{
    // The word is 100 letters cycling from a to z. The text is 200 x, the upper-case word at 201
    // to 300, five y at 301 to 305 and the word at 306, so the case-sensitive search and the one
    // starting at 202 both find 306.
    QString word;
    for (int i = 0; i < 100; ++i)
        word.append(QChar(u'a' + i % 26));
    const QString text = QString(200, u'x') + word.toUpper() + QString(5, u'y') + word;
    EXPECT_EQ(FastPosNoCase(word, text, 1), 201);
    EXPECT_EQ(FastPosNoCase(word, text, 202), 306);
    EXPECT_EQ(FastPosCase(word, text, 1), 306);
    QString s = text;
    EXPECT_EQ(FastReplaceAll(word, u"-", s, true), 2);
    EXPECT_EQ(s, QString(200, u'x') + QStringLiteral("-yyyyy-"));
}

// A start below 1 throws std::logic_error instead of returning 0.
TEST(FastPos, StartBelowOneIsAProgrammingError)
{
    EXPECT_THROW(FastPosCase(u"a", u"abc", 0), std::logic_error);
    EXPECT_THROW(FastPosNoCase(u"a", u"abc", -1), std::logic_error);
}

TEST(FastPos, UpperCaseTable)
{
    // ß, µ, ÷ and € stay as they are, while ÿ maps to Ÿ, which lies outside Latin-1.
    const struct {
        char16_t in, want;
    } cases[] = {
        {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'1', u'1'}, {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'ü', u'Ü'},
        {u'ß', u'ß'}, {u'µ', u'µ'}, {u'÷', u'÷'}, {u'ÿ', u'Ÿ'}, {u'é', u'É'}, {u'š', u'Š'}, {u'ž', u'Ž'},
        {u'€', u'€'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastUpCase(c.in), c.want) << int(c.in);
}

// Random texts over a small alphabet whose characters share low bytes
// (a and U+0161, | and U+017C) so that colliding skip entries are exercised.
TEST(FastPos, AgreesWithQStringOnRandomTexts)
{
    const QString alphabet = QString::fromUtf16(u"aAbBäÄ|xšŠżŻ");
    std::mt19937 rng(4711);
    auto randomText = [&](int len) {
        QString s;
        for (int i = 0; i < len; ++i)
            s.append(alphabet.at(int(rng() % alphabet.size())));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(int(rng() % 40));
        const QString find = randomText(1 + int(rng() % 4));
        const int start = 1 + int(rng() % 10);
        for (const bool noCase : {false, true}) {
            // QString counts from 0 and gives -1 for no match. Starting at start - 1 and adding 1
            // maps -1 to 0 and index 3 to position 4, the same scale FastPosDispatch uses.
            const qsizetype ref =
                text.indexOf(find, start - 1, noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
            ASSERT_EQ(FastPosDispatch(find, text, noCase, start), int(ref + 1))
                << qPrintable(find) << " in " << qPrintable(text) << " from " << start << " noCase " << noCase;
        }
    }
}

// Characters that upper-case into another one from outside the Latin-1
// range (dotless i, long s, y with diaeresis), checked against a plain
// search over the same upper-case rule.
TEST(FastPos, AgreesWithAPlainSearchOverTheUpperCaseRule)
{
    const QString alphabet = QString::fromUtf16(u"iIısSſÿŸµ#ab");
    // The reference compares each character through FastUpCase, so the case-insensitive search
    // must follow exactly that rule and not the one QString uses.
    auto plain = [](const QString& find, const QString& text, int start) {
        for (qsizetype i = start - 1; i + find.size() <= text.size(); ++i) {
            qsizetype k = 0;
            while (k < find.size() && FastUpCase(text[i + k].unicode()) == FastUpCase(find[k].unicode()))
                ++k;
            if (k == find.size())
                return int(i + 1);
        }
        return 0;
    };
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = 0, n = int(rng() % 70); i < n; ++i)
            text.append(alphabet.at(int(rng() % alphabet.size())));
        QString find;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i)
            find.append(alphabet.at(int(rng() % alphabet.size())));
        const int start = 1 + int(rng() % 20);
        ASSERT_EQ(FastPosNoCase(find, text, start), plain(find, text, start))
            << qPrintable(find) << " in " << qPrintable(text) << " from " << start;
    }
}

// count is the number of replacements made. want is the text after replacing.
struct ReplaceCase {
    const char16_t* find;
    const char16_t* replace;
    const char16_t* text;
    bool noCase;
    const char16_t* want;
    int count;
};

TEST(FastReplace, TableOfCases)
{
    // Matches are taken from left to right without overlap, so "aaa" becomes "ba". A
    // case-sensitive search leaves "%programfiles%" in place, and an empty find changes nothing.
    const ReplaceCase cases[] = {
        {u"aa", u"b", u"aaaa", false, u"bb", 2},
        {u"aa", u"b", u"aaa", false, u"ba", 1},
        {u"a", u"aa", u"aaa", false, u"aaaaaa", 3},      // replaced text is not searched again
        {u"x", u"y", u"", false, u"", 0},
        {u"", u"y", u"abc", false, u"abc", 0},
        {u"abc", u"y", u"ab", false, u"ab", 0},
        {u"B", u"[]", u"abAB", true, u"a[]A[]", 2},
        {u"B", u"[]", u"abAB", false, u"abA[]", 1},
        {u"ä", u"ae", u"Ärger ärgert", true, u"aerger aergert", 2},
        {u"|", u"", u"|a||b|", false, u"ab", 4},
        {u"%ProgramFiles%", u"/opt", u"%ProgramFiles%/x/%programfiles%", false, u"/opt/x/%programfiles%", 1},
        {u"xyz", u"0123456789", u"xyzxyz-xyz", false, u"01234567890123456789-0123456789", 3},
    };
    for (const ReplaceCase& c : cases) {
        QString s = QString::fromUtf16(c.text);
        SCOPED_TRACE(qPrintable(s));
        EXPECT_EQ(FastReplace(QString::fromUtf16(c.find), QString::fromUtf16(c.replace), s, c.noCase), c.count);
        EXPECT_EQ(s, QString::fromUtf16(c.want));
    }
}

TEST(FastReplace, AgreesWithQStringOnRandomTexts)
{
    std::mt19937 rng(815);
    const QString alphabet = QStringLiteral("abcab|");
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int len = int(rng() % 60);
        for (int i = 0; i < len; ++i)
            text.append(alphabet.at(int(rng() % alphabet.size())));
        QString find;
        for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i)
            find.append(alphabet.at(int(rng() % alphabet.size())));
        const QString replace = QString(int(rng() % 5), QChar(u'Z'));
        QString ours = text;
        const int count = FastReplaceAll(find, replace, ours, false);
        QString ref = text;
        ref.replace(find, replace);
        ASSERT_EQ(ours, ref) << qPrintable(find) << " in " << qPrintable(text);
        int refCount = 0;
        // Each match is counted and the search jumps past it, so refCount counts non-overlapping
        // matches the way QString::replace makes them.
        for (qsizetype p = text.indexOf(find); p >= 0; p = text.indexOf(find, p + find.size()))
            ++refCount;
        ASSERT_EQ(count, refCount);
    }
}

// A replacement so long that the upper bound of the result does not fit:
// the buffer starts smaller and has to grow while replacing.
TEST(FastReplace, GrowsWhenTheUpperBoundIsTooLarge)
{
    // The replacement is 1048576 characters with marked ends, so a misplaced or cut copy shows.
    // The X characters sit at 7, 607, 1207 and so on, so 5 matches add about 5 million characters.
    QString replace(1 << 20, u'r');
    replace[0] = u'<';
    replace[replace.size() - 1] = u'>';
    for (const int matches : {1, 2, 5}) {
        QString text(3000, u'.');
        for (int k = 0; k < matches; ++k)
            text[k * 600 + 7] = u'X';
        QString ours = text;
        QString ref = text;
        ref.replace(u'x', replace, Qt::CaseInsensitive);
        EXPECT_EQ(FastReplaceAll(u"x", replace, ours, true), matches);
        EXPECT_EQ(ours.size(), ref.size());
        // Compares with == so that a failure does not print the multi-megabyte strings.
        EXPECT_TRUE(ours == ref) << "matches " << matches;
    }
}

TEST(FastReplace, ReplaceMayBeAViewIntoTheText)
{
    QString s = QStringLiteral("ab-ab");
    const QString copy = s;
    // The replacement "-ab" is a view into s itself. The result "-ab--ab" shows that it is read as
    // it was before s changes.
    EXPECT_EQ(FastReplaceAll(QStringView(copy).first(2), QStringView(s).last(3), s, false), 2);
    EXPECT_EQ(s, QStringLiteral("-ab--ab"));
}

} // namespace
