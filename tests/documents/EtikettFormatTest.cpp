/*
 * Checks how a label format (TEtikettFormat) is turned into file bytes by EtikettDateiInhalt and
 * read back by EtikettAusInhalt. It also checks how the dialog helpers keep quantity, sort order
 * and remnant choices consistent, how EtikettVorschauHoehe derives a preview height, and how
 * EtikettSpeichern, EtikettLaden and EtikettDateien name, find and write files in the home folder.
 * The file holds a first line of seventeen bar-terminated fields, then a line of font name, size
 * and style, then the RTF label text. File tests run in the EtikettDatei fixture, which points
 * HomeVerzeichnis at a temporary folder and answers every dialog through a ScriptedInteraction
 * whose recorded requests the tests inspect.
 */
#include "documents/EtikettFormat.h"

#include "app/Globals.h"
#include "platform/Interaction.h"
#include "tests/support/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// RTF label text with CRLF line ends, kept as raw bytes; the expected file in
// WritesTheFileByteForByte is the two header lines followed by exactly these bytes, so the text
// passes through the writer unchanged.
const QByteArray kRtf = "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 \xABMATERIAL\xBB\\par\r\n\xABLAENGE\xBB m\\par\r\n}\r\n";

// 3 across, 8 down, 70 x 36 mm, per piece, remnants sorted by remnant id.
TEtikettFormat musterFormat()
{
    TEtikettFormat f;
    f.ET_horizontal = QStringLiteral("3");
    f.ET_vertikal = QStringLiteral("8");
    f.ET_Breite = QStringLiteral("70");
    f.ET_Hoehe = QStringLiteral("36");
    f.ET_linkerRand = QStringLiteral("0");
    f.ET_obererRand = QStringLiteral("5");
    // Differs from the 1 a default-constructed format writes in the seventh field, so the byte
    // test would catch a value replaced by the default.
    f.ET_anzahl = 0;
    f.Restetiketten = true;
    f.Etiketten_sortierung = 1;
    // Contains a non-ASCII letter; the byte test expects it as a single byte of the file's code
    // page, not as UTF-8.
    f.Etikettendrucker = QStringLiteral("Etiketten Büro");
    f.Papiergroesse = QStringLiteral("297 x 210");
    f.NurRestetiketten = false;
    f.EtikettenDruckrichtung = 0;
    f.Sortierung_RestID = true;
    f.MitFestpreisTeilen = false;
    f.SchriftName = QStringLiteral("Arial");
    f.SchriftGroesse = 10;
    // The OR of two style flags; the font line stores it as one decimal number, 5 in the expected
    // bytes.
    f.SchriftStil = EtikettStilFett | EtikettStilUnterstrichen;
    f.Etiketten_text = kRtf;
    return f;
}

// Compares every persisted field one by one so that a failure names the field; EtikettName is not
// compared here, the file tests check it on their own.
void expectSameFormat(const TEtikettFormat& got, const TEtikettFormat& want)
{
    EXPECT_EQ(got.ET_horizontal, want.ET_horizontal);
    EXPECT_EQ(got.ET_vertikal, want.ET_vertikal);
    EXPECT_EQ(got.ET_Breite, want.ET_Breite);
    EXPECT_EQ(got.ET_Hoehe, want.ET_Hoehe);
    EXPECT_EQ(got.ET_linkerRand, want.ET_linkerRand);
    EXPECT_EQ(got.ET_obererRand, want.ET_obererRand);
    EXPECT_EQ(got.Papiergroesse, want.Papiergroesse);
    EXPECT_EQ(got.ET_anzahl, want.ET_anzahl);
    EXPECT_EQ(got.Etiketten_sortierung, want.Etiketten_sortierung);
    EXPECT_EQ(got.Restetiketten, want.Restetiketten);
    EXPECT_EQ(got.NurRestetiketten, want.NurRestetiketten);
    EXPECT_EQ(got.Sortierung_RestID, want.Sortierung_RestID);
    // A method rather than a field, compared so that the settings it reports on agree after a
    // round trip.
    EXPECT_EQ(got.Sortierung_Schnittplan(), want.Sortierung_Schnittplan());
    EXPECT_EQ(got.MitFestpreisTeilen, want.MitFestpreisTeilen);
    EXPECT_EQ(got.Etikettendrucker, want.Etikettendrucker);
    EXPECT_EQ(got.EtikettenDruckrichtung, want.EtikettenDruckrichtung);
    EXPECT_EQ(got.SchriftName, want.SchriftName);
    EXPECT_EQ(got.SchriftGroesse, want.SchriftGroesse);
    EXPECT_EQ(got.SchriftStil, want.SchriftStil);
    EXPECT_EQ(got.Etiketten_text, want.Etiketten_text);
}

// Runs file tests inside a temporary home folder with scripted dialogs, and puts the interaction,
// the globals and the current directory back afterwards.
class EtikettDatei : public testing::Test {
protected:
    void SetUp() override
    {
        // Every later step writes into this folder, so an unusable temporary folder stops the test
        // here.
        ASSERT_TRUE(m_dir.isValid());
        // A save makes the home folder current (checked in SavesIntoTheHomeFolderAndLoadsBack), so
        // TearDown restores this path and later tests start where they expect.
        m_altesVerzeichnis = QDir::currentPath();
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // Raw pointer kept for inspection; ownership moves to the platform in the next call, and
        // the pointer stays usable until TearDown puts the previous interaction back.
        m_scripted = scripted.get();
        m_alt = platform::setInteraction(std::move(scripted));
        // With this, saves and relative loads land in the temporary folder.
        Globals().HomeVerzeichnis = m_dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // Reinstalls the interaction that was active before SetUp; the scripted one is released,
        // so m_scripted must not be used after this.
        platform::setInteraction(std::move(m_alt));
        ResetGlobals();
        QDir::setCurrent(m_altesVerzeichnis);
    }
    QString pfad(const QString& name) const { return m_dir.filePath(name); }
    // Collects only Message requests; the name inputs and replace questions of a save are skipped,
    // so a test can expect an empty list after a save that asked for a name.
    QStringList meldungen() const
    {
        QStringList texte;
        for (const platform::DialogRequest& r : m_scripted->requests())
            if (r.kind == platform::DialogKind::Message)
                texte << r.text;
        return texte;
    }

    QTemporaryDir m_dir;
    QString m_altesVerzeichnis;
    platform::ScriptedInteraction* m_scripted = nullptr;
    std::unique_ptr<platform::Interaction> m_alt;
};

} // namespace

TEST(Etikettendef, WritesTheFileByteForByte)
{
    // Fields seven to nine hold ET_anzahl 0, Restetiketten 1 and Etiketten_sortierung 1; fields
    // twelve and thirteen are empty; the last two are J or N for Sortierung_RestID and
    // MitFestpreisTeilen; every field, the last included, ends in a bar.
    const QByteArray want = QByteArray("3|8|70|36|0|5|0|1|1|Etiketten B\xFCro|297 x 210|||0|0|J|N|\r\n"
                                       "Arial|10|5\r\n")
                            + kRtf;
    EXPECT_EQ(EtikettDateiInhalt(musterFormat()), want);

    TEtikettFormat leer;
    // A default format writes 1 as ET_anzahl and 0 or N for the other choices; its font line ends
    // without a bar and no text follows.
    EXPECT_EQ(EtikettDateiInhalt(leer), QByteArray("||||||1|0|0|||||0|0|N|N|\r\n|0|0\r\n"));
}

TEST(Etikettendef, ReadingBackRestoresEveryField)
{
    // Every flag and choice is the opposite of musterFormat's, so a value read from the wrong
    // field would fail in one of the two rounds.
    TEtikettFormat gegenteil = musterFormat();
    gegenteil.ET_anzahl = 2;
    gegenteil.Restetiketten = false;
    gegenteil.Etiketten_sortierung = 2;
    gegenteil.NurRestetiketten = true;
    gegenteil.EtikettenDruckrichtung = 1;
    gegenteil.Sortierung_RestID = false;
    gegenteil.MitFestpreisTeilen = true;
    // All style bits set at once.
    gegenteil.SchriftStil = 15;
    gegenteil.Etikettendrucker = QString(300, u'x'); // longer than one old line buffer
    // An empty text checks that the reader needs nothing after the font line.
    gegenteil.Etiketten_text = QByteArray();

    for (const TEtikettFormat& f : {musterFormat(), gegenteil}) {
        // ET_anzahl is 0 in one round and 2 in the other, which tells them apart in a failure
        // message.
        SCOPED_TRACE(f.ET_anzahl);
        TEtikettFormat gelesen;
        EtikettAusInhalt(EtikettDateiInhalt(f), gelesen);
        expectSameFormat(gelesen, f);
    }
    TEtikettFormat gelesen;
    EtikettAusInhalt(EtikettDateiInhalt(musterFormat()), gelesen);
    // With Etiketten_sortierung 1 and Sortierung_RestID true this reports false; the loop above
    // only showed that both sides agree.
    EXPECT_FALSE(gelesen.Sortierung_Schnittplan());
}

TEST(Etikettendef, ReadsFieldsStrictly)
{
    // Each row is one first line with the values the reader must produce from it.
    struct Case { QByteArray zeile; int anzahl; bool rest; int sortierung; bool nurRest; int richtung; bool restId; bool festpreis; };
    // Row two: "x" gives 0, "J" in a 0/1 field is false, "2" and "1 " with a space give 0 or
    // false, and lower-case "j" or "Y" in a J/N field are false. Row three: "-1" and "9" are taken
    // as they stand, while "11", "01" and " J" are false. Row four ends after six fields:
    // everything missing reads as 0 or false, not as the value before.
    const Case cases[] = {
        {"3|8|70|36|0|5|2|1|1|P|A4|||1|1|J|J|", 2, true, 1, true, 1, true, true},
        {"3|8|70|36|0|5|x|J|||A4|a|b|2|1 |j|Y|", 0, false, 0, false, 0, false, false},
        {"3|8|70|36|0|5|-1|11|9|P|A4|||01||N| J|", -1, false, 9, false, 0, false, false},
        {"3|8|70|36|0|5|", 0, false, 0, false, 0, false, false}, // fields missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeile.toStdString());
        TEtikettFormat f = musterFormat();
        // The font line "Courier New|x|" gives size 0 for the non-number and style 0 for the empty
        // field; nothing follows it, so the text is emptied.
        EtikettAusInhalt(c.zeile + "\r\nCourier New|x|\r\n", f);
        EXPECT_EQ(f.ET_anzahl, c.anzahl);
        EXPECT_EQ(f.Restetiketten, c.rest);
        EXPECT_EQ(f.Etiketten_sortierung, c.sortierung);
        EXPECT_EQ(f.NurRestetiketten, c.nurRest);
        EXPECT_EQ(f.EtikettenDruckrichtung, c.richtung);
        EXPECT_EQ(f.Sortierung_RestID, c.restId);
        EXPECT_EQ(f.MitFestpreisTeilen, c.festpreis);
        // The sixth field is taken in every row, the short one included.
        EXPECT_EQ(f.ET_obererRand, QStringLiteral("5"));
        EXPECT_EQ(f.SchriftName, QStringLiteral("Courier New"));
        EXPECT_EQ(f.SchriftGroesse, 0);
        EXPECT_EQ(f.SchriftStil, 0);
        EXPECT_EQ(f.Etiketten_text, QByteArray());
    }
}

TEST(Etikettendef, FirstLineWithoutBarKeepsTheLayout)
{
    const TEtikettFormat vorher = musterFormat();
    TEtikettFormat f = vorher;
    // This first line has sixteen bars and does not end in one, so none of its values replace the
    // layout; the font line and the text after it are still read.
    EtikettAusInhalt("1|1|50|20|0|0|1|0|0|X|A4|||1|1|N|J\r\nTimes|12|2\r\n{\\rtf1 neu}", f);
    TEtikettFormat want = vorher;
    want.SchriftName = QStringLiteral("Times");
    want.SchriftGroesse = 12;
    // Style 2 reads back as EtikettStilKursiv.
    want.SchriftStil = EtikettStilKursiv;
    want.Etiketten_text = "{\\rtf1 neu}";
    expectSameFormat(f, want);

    // An empty file clears font and text only.
    f = vorher;
    EtikettAusInhalt(QByteArray(), f);
    want = vorher;
    want.SchriftName.clear();
    want.SchriftGroesse = 0;
    want.SchriftStil = 0;
    want.Etiketten_text.clear();
    expectSameFormat(f, want);
}

TEST(Etikettendef, DialogChoicesSetOtherChoices)
{
    struct Case { const char* name; std::function<void(TEtikettFormat&)> wahl; int anzahl; int sortierung; bool rest; bool nurRest; };
    // Choosing one label per order row resets the sort to 0. Choosing plan order, remnant labels
    // or only remnant labels forces ET_anzahl 0 and sort 1, and only-remnants turns remnant labels
    // on as well. Choosing quantity 2, sort 0 or switching a remnant choice off leaves the other
    // starting values alone.
    const Case cases[] = {
        {"pro Auftragszeile", [](TEtikettFormat& f) { EtikettAnzahlGewaehlt(f, 1); }, 1, 0, false, false},
        {"pro Zuschnitt", [](TEtikettFormat& f) { EtikettAnzahlGewaehlt(f, 2); }, 2, 2, false, false},
        {"nach Schnittplan", [](TEtikettFormat& f) { EtikettSortierungGewaehlt(f, 1); }, 0, 1, false, false},
        {"nach lfd Nr", [](TEtikettFormat& f) { EtikettSortierungGewaehlt(f, 0); }, 2, 0, false, false},
        {"Reste", [](TEtikettFormat& f) { EtikettRestetikettenGewaehlt(f, true); }, 0, 1, true, false},
        {"keine Reste", [](TEtikettFormat& f) { EtikettRestetikettenGewaehlt(f, false); }, 2, 2, false, false},
        {"nur Reste", [](TEtikettFormat& f) { EtikettNurRestetikettenGewaehlt(f, true); }, 0, 1, true, true},
        {"nicht nur Reste", [](TEtikettFormat& f) { EtikettNurRestetikettenGewaehlt(f, false); }, 2, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEtikettFormat f;
        // Both start at 2, a value none of the choices sets, so each case shows which fields its
        // choice overwrites.
        f.ET_anzahl = 2;
        f.Etiketten_sortierung = 2;
        c.wahl(f);
        EXPECT_EQ(f.ET_anzahl, c.anzahl);
        EXPECT_EQ(f.Etiketten_sortierung, c.sortierung);
        EXPECT_EQ(f.Restetiketten, c.rest);
        EXPECT_EQ(f.NurRestetiketten, c.nurRest);
    }
}

TEST(Etikettendef, PreviewHeightFollowsTheLabelHeight)
{
    struct Case { const char* mm; int hoehe; };
    // The height is millimetres times 3.78 pixels, rounded, plus 4, with the product capped at 253
    // so that large heights end at 257: 36 mm gives 136,08 and 140. A decimal comma is accepted.
    // "10", "0", empty and non-numeric text give -1, while "10,5" already gives a height.
    const Case cases[] = {
        {"36", 140},     // 136,08 + 4
        {"10,5", 44},    // 39,69 + 4
        {"25", 99},      // 94,5 rounds up
        {"70", 257},     // 264,6 + 4 capped
        {"9E99", 257},   // capped before the 4 pixels are added
        {"1,7E308", 257},
        {"10", -1},
        {"0", -1},
        {"", -1},
        {"abc", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mm);
        EXPECT_EQ(EtikettVorschauHoehe(QString::fromLatin1(c.mm)), c.hoehe);
    }
}

// What is typed into a text field comes back as typed: a "|" (which ends
// a field) or a character the code page lacks is kept as a marked value,
// so no later field shifts and the first line keeps its seventeen fields.
TEST(Etikettendef, TypedSeparatorsComeBackAsTyped)
{
    // Every free-text field, the font name on the second line included, so a separator in any of
    // them is covered.
    const std::pair<const char*, std::function<QString&(TEtikettFormat&)>> felder[] = {
        {"ET_horizontal", [](TEtikettFormat& f) -> QString& { return f.ET_horizontal; }},
        {"ET_vertikal", [](TEtikettFormat& f) -> QString& { return f.ET_vertikal; }},
        {"ET_Breite", [](TEtikettFormat& f) -> QString& { return f.ET_Breite; }},
        {"ET_Hoehe", [](TEtikettFormat& f) -> QString& { return f.ET_Hoehe; }},
        {"ET_linkerRand", [](TEtikettFormat& f) -> QString& { return f.ET_linkerRand; }},
        {"ET_obererRand", [](TEtikettFormat& f) -> QString& { return f.ET_obererRand; }},
        {"Papiergroesse", [](TEtikettFormat& f) -> QString& { return f.Papiergroesse; }},
        {"Etikettendrucker", [](TEtikettFormat& f) -> QString& { return f.Etikettendrucker; }},
        {"SchriftName", [](TEtikettFormat& f) -> QString& { return f.SchriftName; }},
    };
    // A value with one separator inside, a lone separator, a name with letters outside the file's
    // code page, and several separators in a row.
    for (const QString& getippt : {QStringLiteral("297|210"), QStringLiteral("|"), QStringLiteral("Łódź"),
                                   QStringLiteral("a|b|c|d|e")}) {
        for (const auto& [name, feld] : felder) {
            SCOPED_TRACE(std::string(name) + " = " + getippt.toStdString());
            TEtikettFormat f = musterFormat();
            // Both set so that the last two first-line fields are J; a typed value that shifted
            // them would show in the comparison.
            f.NurRestetiketten = true;
            f.MitFestpreisTeilen = true;
            feld(f) = getippt;
            const QByteArray inhalt = EtikettDateiInhalt(f);
            // Counts the bars of the first line only; seventeen means the typed text added no
            // field.
            EXPECT_EQ(inhalt.left(inhalt.indexOf('\r')).count('|'), 17);
            TEtikettFormat gelesen;
            EtikettAusInhalt(inhalt, gelesen);
            expectSameFormat(gelesen, f);
        }
    }
}

TEST_F(EtikettDatei, SavesIntoTheHomeFolderAndLoadsBack)
{
    QString name = QStringLiteral("anderswo/Muster.ETK");
    TEtikettFormat f = musterFormat();
    // The folder part is dropped and the extension lower-cased; the in-out name and EtikettName
    // both report the stored name.
    ASSERT_TRUE(EtikettSpeichern(name, false, f));
    EXPECT_EQ(name, QStringLiteral("Muster.etk"));
    EXPECT_EQ(f.EtikettName, QStringLiteral("Muster.etk"));
    EXPECT_EQ(testutil::readBytes(pfad(QStringLiteral("Muster.etk"))), EtikettDateiInhalt(musterFormat()));
    // After a save the home folder is the current directory.
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(m_dir.path()));

    // Found ignoring case, name kept as given without folder.
    TEtikettFormat gelesen;
    // The file on disk is Muster.etk; the upper-case path still finds it.
    ASSERT_TRUE(EtikettLaden(pfad(QStringLiteral("MUSTER.ETK")), gelesen));
    expectSameFormat(gelesen, musterFormat());
    EXPECT_EQ(gelesen.EtikettName, QStringLiteral("MUSTER.ETK"));
    // The whole round trip raised no message dialog.
    EXPECT_EQ(meldungen(), QStringList());
}

TEST_F(EtikettDatei, SaveAsAsksForTheName)
{
    struct Case { QStringList antworten; bool ok; QString datei; int fragen; };
    // Empty answers ask again, so the second case needs three questions. ".txt" is not taken for
    // the label extension, so ".etk" is appended, and ".ETK" is lower-cased. With no answer
    // scripted, the save returns false after one question.
    const Case cases[] = {
        {{QStringLiteral("Neu")}, true, QStringLiteral("Neu.etk"), 1},
        {{QString(), QString(), QStringLiteral("Reste.txt")}, true, QStringLiteral("Reste.txt.etk"), 3},
        {{QStringLiteral("Gross.ETK")}, true, QStringLiteral("Gross.etk"), 1},
        {{}, false, QString(), 1}, // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datei.toStdString());
        // Requests of the previous case are cleared, so the count below covers this save only.
        m_scripted->clear();
        for (const QString& a : c.antworten)
            m_scripted->pushValue(a);
        QString name = QStringLiteral("Vorlage.etk");
        TEtikettFormat f = musterFormat();
        EXPECT_EQ(EtikettSpeichern(name, true, f), c.ok);
        ASSERT_EQ(m_scripted->requests().size(), c.fragen);
        // In every case the first request is the name input, prefilled with the name passed in.
        const platform::DialogRequest& r = m_scripted->requests().first();
        EXPECT_EQ(r.kind, platform::DialogKind::Input);
        EXPECT_EQ(r.caption, QStringLiteral("Etikett speichern"));
        EXPECT_EQ(r.text, QStringLiteral("Dateiname"));
        EXPECT_EQ(r.value, QStringLiteral("Vorlage.etk"));
        if (c.ok) {
            EXPECT_EQ(name, c.datei);
            EXPECT_EQ(f.EtikettName, c.datei);
            EXPECT_EQ(testutil::readBytes(pfad(c.datei)), EtikettDateiInhalt(f));
        }
    }
    // Vorlage.etk was never written and the cancelled case left nothing, so these three are the
    // whole folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Gross.etk"), QStringLiteral("Neu.etk"), QStringLiteral("Reste.txt.etk")}));
}

// "Speichern unter" replaced another format unasked: "Lager" wrote over
// Lager.etk, and "Etikett 12.03" over "Etikett 12.etk" (its dot was taken
// for an extension). Another existing file is replaced only after "Ja";
// the format's own file and a new name are written without a question.
TEST_F(EtikettDatei, SaveAsAsksBeforeAnotherFormatIsReplaced)
{
    const QByteArray alt = "alt";
    struct Fall {
        const char* eigene;     // the format's own file
        const char* getippt;
        int antwort;            // to the question, mrNone when none is expected
        bool ok;
        const char* datei;      // the file written, or the name that stays
    };
    // "lager.ETK" matches Lager.etk ignoring case, and the question names the file as it exists.
    // "Etikett 12.03" keeps its dot as part of the name and becomes a new file. "MUSTER" is the
    // format's own file and is written as Muster.etk without a question. With no own file, "Lager"
    // counts as another format and asks.
    const Fall faelle[] = {
        {"Muster.etk", "Lager", platform::mrNo, false, "Lager.etk"},
        {"Muster.etk", "lager.ETK", platform::mrNo, false, "Lager.etk"},
        {"Muster.etk", "Lager", platform::mrYes, true, "Lager.etk"},
        {"Muster.etk", "Etikett 12.03", platform::mrNone, true, "Etikett 12.03.etk"},
        {"Muster.etk", "Etikett 12", platform::mrNo, false, "Etikett 12.etk"},
        {"Muster.etk", "MUSTER", platform::mrNone, true, "Muster.etk"},
        {"", "Lager", platform::mrNo, false, "Lager.etk"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.eigene) + " -> " + fall.getippt);
        // Each case starts from the same three files holding "alt" and without the new file of the
        // fourth case, so no earlier save decides this one.
        for (const char* datei : {"Muster.etk", "Lager.etk", "Etikett 12.etk"})
            ASSERT_TRUE(testutil::writeBytes(pfad(QString::fromLatin1(datei)), alt));
        QFile::remove(pfad(QStringLiteral("Etikett 12.03.etk")));
        m_scripted->clear();
        m_scripted->pushValue(QString::fromLatin1(fall.getippt));
        // The answer to the replace question follows the name; mrNone cases script none, so an
        // unexpected question shows in the request count.
        if (fall.antwort != platform::mrNone)
            m_scripted->pushButton(fall.antwort);
        TEtikettFormat f = musterFormat();
        f.EtikettName = QString::fromLatin1(fall.eigene);
        QString name = f.EtikettName;
        EXPECT_EQ(EtikettSpeichern(name, true, f), fall.ok);
        const QString datei = QString::fromLatin1(fall.datei);
        ASSERT_EQ(m_scripted->requests().size(), fall.antwort == platform::mrNone ? 1 : 2);
        if (fall.antwort != platform::mrNone) {
            EXPECT_EQ(m_scripted->requests().back().text,
                      QStringLiteral("Die Datei ") + datei + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"));
        }
        // A refused replace leaves the old bytes; an accepted one holds this format's
        // serialization.
        EXPECT_EQ(testutil::readBytes(pfad(datei)), fall.ok ? EtikettDateiInhalt(f) : alt);
        // EtikettName moves to the new file only when the write took place.
        EXPECT_EQ(f.EtikettName, fall.ok ? datei : QString::fromLatin1(fall.eigene));
        // Nothing else was written.
        for (const char* andere : {"Muster.etk", "Lager.etk", "Etikett 12.etk"}) {
            if (QString::fromLatin1(andere) != datei) {
                EXPECT_EQ(testutil::readBytes(pfad(QString::fromLatin1(andere))), alt) << andere;
            }
        }
    }
}

TEST_F(EtikettDatei, ReportsFilesThatCannotBeReadOrWritten)
{
    TEtikettFormat f = musterFormat();
    EXPECT_FALSE(EtikettLaden(QStringLiteral("Fehlt.etk"), f));
    // A failed load leaves the target format as it was.
    expectSameFormat(f, musterFormat());
    ASSERT_EQ(meldungen().size(), 1);
    // The reason is German, not Qt's "No such file or directory".
    EXPECT_EQ(meldungen().first(),
              QStringLiteral("Etikett Fehlt.etk kann nicht gelesen werden.\r\nDatei oder Ordner nicht gefunden"));

    // A folder of the same name is in the way: the write fails.
    m_scripted->clear();
    // A directory named like the target file makes the write fail.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Besetzt.etk")));
    QString name = QStringLiteral("Besetzt");
    EXPECT_FALSE(EtikettSpeichern(name, false, f));
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen().first().startsWith(QStringLiteral("Etikett Besetzt.etk kann nicht gespeichert werden.\r\n")))
        << meldungen().first().toStdString();

    // A full disk: the old format stays whole.
    m_scripted->clear();
    const QString alt = m_dir.filePath(QStringLiteral("Voll.etk"));
    ASSERT_TRUE(testutil::writeBytes(alt, "alt"));
    name = QStringLiteral("Voll");
    {
        // The limit holds for this block only; the serialization is longer than 16 bytes, so the
        // write cannot complete.
        testutil::FileSizeLimit grenze(16);
        EXPECT_FALSE(EtikettSpeichern(name, false, f));
    }
    // The three old bytes are still there after the failed write.
    EXPECT_EQ(testutil::readBytes(alt), QByteArray("alt"));
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen().first().startsWith(QStringLiteral("Etikett Voll.etk kann nicht gespeichert werden.\r\n")))
        << meldungen().first().toStdString();
}

// A format read from "Demo.ETK" is saved back into that file, not beside
// it as "Demo.etk"; a new name typed with ".ETK" is written as ".etk".
TEST_F(EtikettDatei, SavingReplacesTheFileTheFormatWasReadFrom)
{
    // The existing file has an upper-case extension, which a save under a new name would write
    // lower-case.
    ASSERT_TRUE(testutil::writeBytes(pfad(QStringLiteral("Demo.ETK")), EtikettDateiInhalt(musterFormat())));
    struct Fall { const char* gelesen; const char* getippt; bool fragen; const char* geschrieben; };
    // In whatever case the format was loaded or the name typed, an existing file keeps its own
    // spelling; only a name without an existing file is written with ".etk".
    const Fall faelle[] = {
        {"Demo.ETK", nullptr, false, "Demo.ETK"},
        {"demo.etk", nullptr, false, "Demo.ETK"},
        {"Demo.ETK", "Demo", true, "Demo.ETK"},
        {"Demo.ETK", "demo.Etk", true, "Demo.ETK"},
        {"Demo.ETK", "Neu.ETK", true, "Neu.etk"},
    };
    // Incremented before each save (11 to 15), so the content shows which save wrote last: the
    // fourth case writes 14 into Demo.ETK, the fifth 15 into Neu.etk.
    int breite = 10;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.gelesen) + " " + (fall.getippt ? fall.getippt : ""));
        m_scripted->clear();
        TEtikettFormat f;
        ASSERT_TRUE(EtikettLaden(pfad(QString::fromLatin1(fall.gelesen)), f));
        f.ET_Breite = QString::number(++breite);
        if (fall.getippt)
            m_scripted->pushValue(QString::fromLatin1(fall.getippt));
        QString name = f.EtikettName;
        ASSERT_TRUE(EtikettSpeichern(name, fall.fragen, f));
        EXPECT_EQ(name, QString::fromLatin1(fall.geschrieben));
        EXPECT_EQ(f.EtikettName, QString::fromLatin1(fall.geschrieben));
        EXPECT_EQ(testutil::readBytes(pfad(name)), EtikettDateiInhalt(f));
    }
    // Hidden files are listed too, so nothing left over from the writes stands beside the two
    // formats.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Demo.ETK"), QStringLiteral("Neu.etk")}));
    TEtikettFormat gelesen;
    // A relative name works because the saves made the home folder current.
    ASSERT_TRUE(EtikettLaden(QStringLiteral("Demo.ETK"), gelesen));
    EXPECT_EQ(gelesen.ET_Breite, QStringLiteral("14"));
    EXPECT_EQ(meldungen(), QStringList());
}

// The file list shows each format once: names that differ only in case
// (left by an older save beside the file it read) are one format, listed
// under the name written last.
TEST_F(EtikettDatei, FileListShowsEachFormatOnce)
{
    // Times are relative to now, so the newest of each group is fixed: Demo.etk (-60) over
    // Demo.ETK (-120), Zwei.etk (-30) over ZWEI.ETK (-90) and zwei.ETK (-200).
    const QDateTime jetzt = QDateTime::currentDateTime();
    const std::pair<const char*, int> dateien[] = {
        {"Demo.ETK", -120}, {"Demo.etk", -60}, {"Kanten.etk", -60}, {"alt.Etk", -60}, {"Notiz.txt", -60},
        {"Zwei.etk", -30}, {"ZWEI.ETK", -90}, {"zwei.ETK", -200},
    };
    for (const auto& [name, sekunden] : dateien) {
        QFile datei(pfad(QString::fromLatin1(name)));
        // Empty files are enough; only names and modification times matter here.
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        ASSERT_TRUE(datei.setFileTime(jetzt.addSecs(sekunden), QFileDevice::FileModificationTime));
    }
    // A directory with the label extension is not a format.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Ordner.etk")));
    // Notiz.txt is left out, alt.Etk counts whatever the case of its extension, and the list is
    // ordered ignoring case, which puts alt.Etk before Demo.etk.
    EXPECT_EQ(EtikettDateien(m_dir.path()),
              (QStringList{QStringLiteral("alt.Etk"), QStringLiteral("Demo.etk"), QStringLiteral("Kanten.etk"),
                           QStringLiteral("Zwei.etk")}));
}

// A format without a name is not written as ".etk": refused with a message
// when saved as it is, asked again when the name is asked.
TEST_F(EtikettDatei, AnEmptyNameIsRefused)
{
    // Each of these leaves no name once the folder part and the extension are removed or only
    // blanks remain.
    for (const char* name : {"", ".etk", "  ", "anderswo/", ".ETK"}) {
        SCOPED_TRACE(name);
        m_scripted->clear();
        QString datei = QString::fromLatin1(name);
        TEtikettFormat f = musterFormat();
        f.EtikettName = QStringLiteral("Alt.etk");
        // Saved without asking: refused with a message, and the old name is kept.
        EXPECT_FALSE(EtikettSpeichern(datei, false, f));
        ASSERT_EQ(meldungen().size(), 1);
        EXPECT_TRUE(meldungen().first().startsWith(QStringLiteral("Das Etikett hat keinen Namen")))
            << meldungen().first().toStdString();
        EXPECT_EQ(f.EtikettName, QStringLiteral("Alt.etk"));
    }
    m_scripted->clear();
    // Asked instead: ".etk" and " " are asked again, and "Neu" is taken on the third question.
    for (const char* antwort : {".etk", " ", "Neu"})
        m_scripted->pushValue(QString::fromLatin1(antwort));
    // With asking on, the empty starting name is not refused before the question.
    QString datei;
    TEtikettFormat f = musterFormat();
    EXPECT_TRUE(EtikettSpeichern(datei, true, f));
    EXPECT_EQ(m_scripted->requests().size(), 3);
    EXPECT_EQ(datei, QStringLiteral("Neu.etk"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("Neu.etk")}));
}

// Files past the bound are refused before they are read, also a device
// without a size; the format stays as it was.
TEST_F(EtikettDatei, ReadsNoFilePastTheSizeBound)
{
    const QString gross = pfad(QStringLiteral("Gross.etk"));
    {
        QFile datei(gross);
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        // Resizing past the bound is enough; the content is never read.
        ASSERT_TRUE(datei.resize(EtikettMaxBytes + 1));
    }
    // The message names the bound in megabytes; the whole text is compared.
    const QString grenze = QStringLiteral("Die Datei ist größer als 32 MB.");
    // /dev/zero reports no size of its own and has no end; it is refused like the large file.
    for (const QString& name : {gross, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(name.toStdString());
        m_scripted->clear();
        TEtikettFormat f = musterFormat();
        EXPECT_FALSE(EtikettLaden(name, f));
        expectSameFormat(f, musterFormat());
        ASSERT_EQ(meldungen().size(), 1);
        EXPECT_EQ(meldungen().first(),
                  QStringLiteral("Etikett ") + name + QStringLiteral(" kann nicht gelesen werden.\r\n") + grenze);
    }
    // At the bound it is read.
    {
        QFile datei(gross);
        // ReadWrite keeps the file, the serialization overwrites its start, and resize then cuts
        // it to exactly EtikettMaxBytes.
        ASSERT_TRUE(datei.open(QIODevice::ReadWrite));
        ASSERT_TRUE(datei.write(EtikettDateiInhalt(musterFormat())) > 0);
        ASSERT_TRUE(datei.resize(EtikettMaxBytes));
    }
    m_scripted->clear();
    TEtikettFormat f;
    EXPECT_TRUE(EtikettLaden(gross, f));
    // Only the first field is compared, since zero bytes follow the serialization up to the bound.
    EXPECT_EQ(f.ET_horizontal, musterFormat().ET_horizontal);
    EXPECT_TRUE(meldungen().isEmpty());
}
