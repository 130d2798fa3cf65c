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

// A text the code page cannot hold is stored as its UTF-8 bytes, marked as
// the registry store marks binary values; it comes back byte for byte and
// the stored form holds no separator of the program's formats.
TEST(Win1252, StoredTextsComeBackAsTheyWere)
{
    struct Fall {
        QString text;
        QString trenner;
        QString gespeichert; // empty: stored as it is
    };
    const Fall faelle[] = {
        {QStringLiteral("/a/Aufträge Müller ß €.KVH"), QString(), QString()},
        {QStringLiteral("/a/Aufträge_Łódź.KVH"), QString(),
         QStringLiteral("hex:2f,61,2f,41,75,66,74,72,c3,a4,67,65,5f,c5,81,c3,b3,64,c5,ba,2e,4b,56,48")},
        {QString(), QString(), QString()},
        {QStringLiteral("Drucker ¦|¶ 1"), QString(), QString()},
        {QStringLiteral("297|210"), QStringLiteral("|"), QStringLiteral("hex:32,39,37,7c,32,31,30")},
        {QStringLiteral("297 x 210"), QStringLiteral("|"), QString()},
        // Texts that read like a marked value: stored as they are when they
        // would be read back so, marked themselves otherwise.
        {QStringLiteral("hex:41,42"), QString(), QString()},
        {QStringLiteral("hex:c5,81"), QString(), QStringLiteral("hex:68,65,78,3a,63,35,2c,38,31")},
        {QStringLiteral("hex:7c"), QStringLiteral("|"), QStringLiteral("hex:68,65,78,3a,37,63")},
        {QStringLiteral("Зал 𝄞"), QString(), QStringLiteral("hex:d0,97,d0,b0,d0,bb,20,f0,9d,84,9e")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        const QString gespeichert = platform::toStoredText(f.text, f.trenner);
        EXPECT_EQ(gespeichert, f.gespeichert.isEmpty() ? f.text : f.gespeichert);
        EXPECT_EQ(platform::fromStoredText(gespeichert, f.trenner).toUtf8(), f.text.toUtf8());
        EXPECT_EQ(platform::fromWin1252(platform::toWin1252(gespeichert)), gespeichert);
        if (!f.gespeichert.isEmpty()) {
            for (const QChar c : QStringLiteral("|¦¶=\\\r\n"))
                EXPECT_FALSE(gespeichert.contains(c)) << QString(c).toStdString();
        }
    }
}

// Values of older files are read as they stand unless the writer would
// have marked them.
TEST(Win1252, OlderValuesReadAsBefore)
{
    const char* const werte[] = {"hex:", "hex:41", "hex:c5", "hex:ff,fe", "hex:c5,8", "hex:c5;81", "hex:+5,81",
                                 "Hex-Wert", "hex:c581", "/a/Alt ?.KVH"};
    for (const char* w : werte) {
        SCOPED_TRACE(w);
        EXPECT_EQ(platform::fromStoredText(QString::fromLatin1(w)), QString::fromLatin1(w));
    }
    EXPECT_EQ(platform::fromStoredText(QStringLiteral("HEX:C5,81")), QStringLiteral("Ł"));
    EXPECT_EQ(platform::fromStoredText(QStringLiteral("hex:7c")), QStringLiteral("hex:7c"));
    EXPECT_EQ(platform::fromStoredText(QStringLiteral("hex:7c"), u"|"), QStringLiteral("|"));
}

// A log line keeps the names it holds: a word Windows-1252 cannot hold is
// written in the stored form, the rest of the line as it reads.
TEST(Win1252, LogLinesKeepTheirNames)
{
    const struct {
        QString line;
        QByteArray want;
    } faelle[] = {
        {QStringLiteral("ÖFFNEN=Müller €.KVH"), QByteArray("\xD6" "FFNEN=M\xFCller \x80.KVH")},
        {QStringLiteral("ÖFFNEN=Łódź.KVH"), QByteArray("\xD6" "FFNEN=hex:c5,81,c3,b3,64,c5,ba,2e,4b,56,48")},
        {QStringLiteral("/a/Łódź.KVH:   OPTIMIERUNG OK\r\n"),
         QByteArray("hex:2f,61,2f,c5,81,c3,b3,64,c5,ba,2e,4b,56,48,3a   OPTIMIERUNG OK\r\n")},
        {QStringLiteral("Fehler: Datei Dvořák\tfehlt"), QByteArray("Fehler: Datei hex:44,76,6f,c5,99,c3,a1,6b\tfehlt")},
        {QStringLiteral("Зал=Зал"), QByteArray("hex:d0,97,d0,b0,d0,bb,3d,d0,97,d0,b0,d0,bb")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.line.toStdString());
        EXPECT_EQ(platform::toWin1252Log(f.line), f.want);
    }
}
