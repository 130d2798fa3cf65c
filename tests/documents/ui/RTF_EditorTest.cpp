/*
 * Tests the RTF editor widget and the label text form built on it: table RTF, tool buttons, line
 * spacing answers, bold and font sizes kept while typing, tab stops and indents set from the
 * ruler, editing in an outside word processor, the placeholder menu, guide lines and painting. The
 * fixture swaps the global interaction for a scripted one, which answers prompts from values
 * pushed in advance and records every request; TearDown puts the previous one back. Results are
 * read back as RtfDokument, either from the editor's QTextDocument through RtfAusQt or from its
 * RTF text through RtfLesen, and are compared as paragraphs, runs and formats.
 */
#include "documents/ui/RTF_Editor.h"
#include "documents/ui/EtikettBearbeitenUnit.h"

#include "platform/Interaction.h"
#include "report/rtf/RtfQt.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

class RTF_EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // The raw pointer is taken before ownership moves into setInteraction; tests use it to
        // push answers and read requests.
        m_scripted = scripted.get();
        // Keeps the interaction that was active, for TearDown to restore.
        m_previous = platform::setInteraction(std::move(scripted));
        m_editor.resize(800, 400);
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }

    // Converts the editor's current document, so each call sees the edits made so far.
    RtfDokument dokument() const { return RtfAusQt(*m_editor.Text()->document()); }

    platform::ScriptedInteraction* m_scripted = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    TRTFEditor m_editor;
};

TEST(RTF_Editor, TabellenRtf)
{
    // Four columns give cell edges every 2500 twips up to 10000, each cell opened with
    // \pard\intbl, followed by a \li100 paragraph, \row and a closing \pard.
    const QByteArray gewollt = "{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                               "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n\\trowd\\trgaph100\r\n"
                               "\\cellx2500\\pard\\intbl\r\n\\cellx5000\\pard\\intbl\r\n\\cellx7500\\pard\\intbl\r\n"
                               "\\cellx10000\\pard\\intbl\r\n\\li100\r\\row\r\n\n\\pard\r\n}";
    EXPECT_EQ(TabellenRtf(4, 700), gewollt);
    // Column counts outside 1 to 15 give no RTF at all; 15 is still accepted.
    for (const int spalten : {0, -1, 16, 20})
        EXPECT_TRUE(TabellenRtf(spalten, 700).isEmpty()) << spalten;
    EXPECT_TRUE(TabellenRtf(15, 700).contains("\\cellx9000\\pard"));
}

// Every tool button without a letter of its own shows an icon, with its
// German hint as tooltip.
TEST_F(RTF_EditorTest, WerkzeugknoepfeMitSymbolUndHinweis)
{
    const struct {
        const char* name;
        const char* hinweis;
    } knoepfe[] = {
        {"CutButton", "Ausschneiden"},       {"CopyButton", "Kopieren"},
        {"PasteButton", "Einfügen"},         {"UndoButton", "Rückgängig"},
        {"LeftAlign", "Linksbündig"},        {"CenterAlign", "Zentriert"},
        {"RightAlign", "Rechtsbündig"},      {"BulletsButton", "Aufzählungszeichen"},
        {"ToolButton26", "Tabelle einfügen"}, {"ToolButton32", "Bild einfügen"},
        {"ToolButton1", "In Textverarbeitung bearbeiten"},
    };
    // Each button is found by object name and must carry the German tooltip, no text and an icon
    // that renders as a 16 by 16 pixmap.
    for (const auto& k : knoepfe) {
        SCOPED_TRACE(k.name);
        const auto* b = m_editor.findChild<QToolButton*>(QString::fromLatin1(k.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(k.hinweis));
        EXPECT_EQ(b->text(), QString());
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull());
    }
}

TEST_F(RTF_EditorTest, TabelleEinfuegenAmRandRechts)
{
    // As in EinzuegeVomLineal, the right margin marker sits 10 px inside the ruler width less the
    // right indent; with none, 710 - 10 = 700.
    m_editor.LinealPanel()->resize(710, 35);
    // Only "4" yields a table; "16" is above the 15-column limit, "0" below 1 and "vier" no
    // number, so these three insert nothing.
    for (const char* antwort : {"4", "16", "0", "vier"}) {
        m_scripted->pushValue(QString::fromLatin1(antwort));
        m_editor.TabelleEinfuegen();
    }
    EXPECT_EQ(m_editor.RandRechts()->x(), 700);
    const RtfDokument d = dokument();
    // Exactly one table row must exist, with the four edges of TabellenRtf(4, ...).
    int zeilen = 0;
    for (const RtfAbsatz& a : d.Absaetze)
        if (a.Format.Tabelle) {
            ++zeilen;
            EXPECT_EQ(a.Format.Zellgrenzen, (QList<int>{2500, 5000, 7500, 10000}));
        }
    EXPECT_EQ(zeilen, 1);
    // One request per answer; the first also shows the caption, the prompt and 4 as preset value.
    ASSERT_EQ(m_scripted->requests().size(), 4);
    EXPECT_EQ(m_scripted->requests()[0].caption, "Tabelle einfügen");
    EXPECT_EQ(m_scripted->requests()[0].text, "Anzahl der Spalten");
    EXPECT_EQ(m_scripted->requests()[0].value, "4");
}

TEST(RTF_Editor, ZeilenabstandAntworten)
{
    struct Fall {
        const char* antwort;
        bool gilt;
        int regel;
        int wert;
    };
    // Answers in lines count 240 per line for RtfAbstandZeilen: "3" gives 720 and "2,5 fach" 600,
    // while 1, 1.5 and 2 lines have rules of their own with value 0. Zero, empty text and words
    // are refused.
    const Fall faelle[] = {
        {"1,5 fach", true, RtfAbstandAnderthalb, 0}, {"3", true, RtfAbstandZeilen, 720},
        {"1 fach", true, RtfAbstandEinfach, 0},      {"2", true, RtfAbstandDoppelt, 0},
        {"2,5 fach", true, RtfAbstandZeilen, 600},   {"0", false, 0, 0},
        {"", false, 0, 0},                           {"viel", false, 0, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.antwort);
        int regel = -1;
        int wert = -1;
        EXPECT_EQ(ZeilenabstandAusAntwort(QString::fromUtf8(f.antwort), regel, wert), f.gilt);
        if (f.gilt) {
            EXPECT_EQ(regel, f.regel);
            EXPECT_EQ(wert, f.wert);
        }
    }
    // ZeilenabstandVorschlag turns rule and value back into answer text with "fach", so 720 reads
    // "3 fach".
    EXPECT_EQ(ZeilenabstandVorschlag(RtfAbstandEinfach, 0), "1 fach");
    EXPECT_EQ(ZeilenabstandVorschlag(RtfAbstandAnderthalb, 0), "1,5 fach");
    EXPECT_EQ(ZeilenabstandVorschlag(RtfAbstandDoppelt, 0), "2 fach");
    EXPECT_EQ(ZeilenabstandVorschlag(RtfAbstandZeilen, 720), "3 fach");
    EXPECT_EQ(ZeilenabstandVorschlag(RtfAbstandZeilen, 600), "2,5 fach");
}

TEST_F(RTF_EditorTest, ZeilenabstandImText)
{
    // The cursor stays in the first paragraph, so only its spacing changes.
    m_editor.SetRtfText("{\\rtf1 eins\\par zwei}");
    const auto regel = [this] { return dokument().Absaetze[0].Format; };
    m_scripted->pushValue(QStringLiteral("1,5 fach"));
    m_editor.Zeilenabstand();
    EXPECT_EQ(regel().Zeilenabstandsregel, RtfAbstandAnderthalb);
    // Each request offers the spacing in force before the answer: first "1 fach", after 1.5 lines
    // "1,5 fach".
    EXPECT_EQ(m_scripted->requests().back().value, "1 fach");
    m_scripted->pushValue(QStringLiteral("3"));
    m_editor.Zeilenabstand();
    EXPECT_EQ(regel().Zeilenabstandsregel, RtfAbstandZeilen);
    EXPECT_EQ(regel().Zeilenabstand, 720);
    EXPECT_EQ(m_scripted->requests().back().value, "1,5 fach");
    // Refused answers leave the rule and its 720 unchanged.
    for (const char* nichts : {"0", ""}) {
        m_scripted->pushValue(QString::fromLatin1(nichts));
        m_editor.Zeilenabstand();
        EXPECT_EQ(regel().Zeilenabstand, 720);
    }
    // The refused answers were asked with 3 lines as proposal.
    EXPECT_EQ(m_scripted->requests().back().value, "3 fach");
    // The second paragraph kept single spacing; the RTF says so too.
    EXPECT_EQ(dokument().Absaetze[1].Format.Zeilenabstandsregel, RtfAbstandEinfach);
    // RtfText writes 3 lines as \sl720 with \slmult1.
    EXPECT_TRUE(m_editor.RtfText().contains("\\sl720\\slmult1"));
}

TEST_F(RTF_EditorTest, FettOhneAuswahlGiltFuerDasGetippte)
{
    m_editor.SetRtfText("{\\rtf1 alt}");
    // With the cursor at the end and nothing selected, bold applies to what is typed next, so
    // "neu" forms a second run while "alt" stays plain.
    m_editor.Text()->moveCursor(QTextCursor::End);
    m_editor.BoldClick(true);
    m_editor.Text()->insertPlainText(QStringLiteral("neu"));
    const RtfDokument d = dokument();
    ASSERT_EQ(d.Absaetze[0].Laeufe.size(), 2u);
    EXPECT_FALSE(d.Absaetze[0].Laeufe[0].Format.Fett);
    EXPECT_EQ(d.Absaetze[0].Laeufe[1].Text, "neu");
    EXPECT_TRUE(d.Absaetze[0].Laeufe[1].Format.Fett);
}

// Read, edited and written back, every size from 6 to 72 pt in half points
// stays, for the loaded text and for text typed into it.
TEST_F(RTF_EditorTest, SchriftgroessenBleibenBeimBearbeiten)
{
    // 12 to 144 half points are 6 to 72 pt; each pass loads one \fs size, types into the first
    // paragraph and at the end of the second, writes RTF and reads it back.
    for (int halbPunkte = 12; halbPunkte <= 144; ++halbPunkte) {
        SCOPED_TRACE(halbPunkte);
        m_editor.SetRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs" + QByteArray::number(halbPunkte)
                            + " Text <E>\\par zwei}");
        QTextCursor cursor = m_editor.Text()->textCursor();
        // Position 2 lies between "Te" and "xt", giving "Teneuxt"; Text() separates paragraphs
        // with \r.
        cursor.setPosition(2);
        m_editor.Text()->setTextCursor(cursor);
        m_editor.Text()->insertPlainText(QStringLiteral("neu"));
        m_editor.Text()->moveCursor(QTextCursor::End);
        m_editor.Text()->insertPlainText(QStringLiteral(" ende"));
        const RtfLeseErgebnis gelesen = RtfLesen(m_editor.RtfText());
        ASSERT_TRUE(gelesen.Ok());
        EXPECT_EQ(gelesen.Dokument.Text(), QStringLiteral("Teneuxt <E>\rzwei ende"));
        // Every run, typed or loaded, must keep the loaded size.
        for (const RtfAbsatz& absatz : gelesen.Dokument.Absaetze)
            for (const RtfLauf& lauf : absatz.Laeufe)
                EXPECT_EQ(lauf.Format.HalbPunkte, halbPunkte) << lauf.Text.toStdString();
    }
}

// Text typed into an empty label text is written at the size it is shown in.
TEST_F(RTF_EditorTest, GetippterTextBehaeltDieAngezeigteGroesse)
{
    // A null text and RTF without any text both count as empty.
    for (const QByteArray& leer : {QByteArray(), QByteArray("{\\rtf1\\ansi }")}) {
        SCOPED_TRACE(leer.toStdString());
        m_editor.SetRtfText(leer);
        m_editor.Text()->insertPlainText(QStringLiteral("neu"));
        const QTextCharFormat angezeigt = m_editor.Text()->textCursor().charFormat();
        // A char format without its own size reports 0 or less; then the document's default font
        // gives the size shown.
        const double punkte = angezeigt.fontPointSize() > 0 ? angezeigt.fontPointSize()
                                                            : m_editor.Text()->document()->defaultFont().pointSizeF();
        const RtfDokument d = RtfLesen(m_editor.RtfText()).Dokument;
        ASSERT_EQ(d.Absaetze.at(0).Laeufe.size(), 1u);
        EXPECT_EQ(d.Absaetze[0].Laeufe[0].Format.Punkte(), punkte);
        // The editor shows that size, and reopened the text keeps it.
        m_editor.SetRtfText(m_editor.RtfText());
        EXPECT_EQ(RtfLesen(m_editor.RtfText()).Dokument.Absaetze[0].Laeufe[0].Format.Punkte(), punkte);
    }
}

TEST_F(RTF_EditorTest, TabstoppsAmLineal)
{
    m_editor.SetRtfText("{\\rtf1 a\\tab b}");
    // Ruler positions are px and TabStops are pt, 0.75 pt per px: 100 px gives 75.
    m_editor.SetTabAt(100);
    EXPECT_EQ(m_editor.TabStops(), (QList<int>{75}));
    // Within 6 px the stop moves instead of a new one.
    m_editor.SetTabAt(105);
    // 105 px times 0.75 is 78.75, rounded to 79.
    EXPECT_EQ(m_editor.TabStops(), (QList<int>{79}));
    // A stop far from the others is added: 40 px gives 30, listed ahead of 79.
    m_editor.SetTabAt(40);
    EXPECT_EQ(m_editor.TabStops(), (QList<int>{30, 79}));
    // Clearing near the stop at 79 leaves a 0 in its place rather than shortening the list.
    m_editor.ClearTabAt(103);
    EXPECT_EQ(m_editor.TabStops(), (QList<int>{30, 0}));
    // No stop lies near 300 px, so nothing changes.
    m_editor.ClearTabAt(300);
    EXPECT_EQ(m_editor.TabStops(), (QList<int>{30, 0}));
    // The paragraph holds the stops in twips, 20 per pt, so 30 pt is 600.
    EXPECT_EQ(dokument().Absaetze[0].Format.Tabstopps, (QList<int>{0, 600}));
}

TEST_F(RTF_EditorTest, EinzuegeVomLineal)
{
    m_editor.SetRtfText("{\\rtf1\\li400\\fi-200\\ri300 text}");
    // First line at (400 - 200) / 15 px, the others at 400 / 15 px.
    EXPECT_EQ(m_editor.RandLinks2()->x(), 13);
    EXPECT_EQ(m_editor.RandLinks1()->x(), 27);
    EXPECT_EQ(m_editor.RandLinks0()->x(), 27);
    // The right marker sits 10 px inside the ruler, plus the right indent of 300 / 15 = 20 px.
    EXPECT_EQ(m_editor.RandRechts()->x(), m_editor.LinealPanel()->width() - 10 - 20);
    m_editor.RandLinks2()->move(40, m_editor.RandLinks2()->y());
    m_editor.RulerToParagraph();
    const RtfAbsatzformat p = dokument().Absaetze[0].Format;
    // First line 30 pt, the others 30 + round(27 x 0.75 - 30) = 20 pt.
    EXPECT_EQ(p.LinkerEinzug + p.ErstzeilenEinzug, 600);
    // The left indent stays 400 twips, so the first-line indent becomes 200.
    EXPECT_EQ(p.LinkerEinzug, 400);
    EXPECT_EQ(p.RechterEinzug, 300);
}

TEST_F(RTF_EditorTest, TextverarbeitungMitEigenemOrdner)
{
    m_editor.SetRtfText("{\\rtf1 alt}");
    // With no command, editing outside only shows one message and starts nothing.
    m_editor.RtfEditorBefehl = [] { return QString(); };
    m_editor.InTextverarbeitungBearbeiten();
    ASSERT_EQ(m_scripted->requests().size(), 1);
    EXPECT_TRUE(m_scripted->requests()[0].text.startsWith(u"Es ist kein Programm zum Bearbeiten von RTF-Texten"_qs));

    // A stand-in word processor that changes the text and notes where the file was.
    QTemporaryDir dir;
    const QString skript = dir.filePath(QStringLiteral("textverarbeitung.sh"));
    const QString protokoll = dir.filePath(QStringLiteral("datei.txt"));
    QFile f(skript);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script logs the file path, then the octal permissions of its folder, and replaces "alt"
    // with "neu" in place.
    f.write("#!/bin/sh\necho \"$1\" > \"" + protokoll.toUtf8() + "\"\nstat -c %a \"$(dirname \"$1\")\" >> \""
            + protokoll.toUtf8() + "\"\nsed -i 's/alt/neu/' \"$1\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The command is the quoted script path; the editor passes the file, which the script reads as
    // $1.
    m_editor.RtfEditorBefehl = [&] { return u'"' + skript + u'"'; };
    m_editor.InTextverarbeitungBearbeiten();
    // The changed file is read back into the editor once the command returns.
    EXPECT_EQ(dokument().Text(), "neu");
    QFile p(protokoll);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    const QStringList zeilen = QString::fromUtf8(p.readAll()).split(u'\n');
    ASSERT_GE(zeilen.size(), 2);
    // The file is Text.rtf, in a folder only its owner may read, write and enter (700).
    EXPECT_TRUE(zeilen[0].endsWith(u"/Text.rtf"_qs));
    EXPECT_EQ(zeilen[1], "700");
    // The folder is gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(zeilen[0]));
    // The text is usable again afterwards.
    EXPECT_TRUE(m_editor.Text()->isEnabled());
}

TEST(EtikettBearbeiten, PlatzhalterMenueUndFuehrungslinien)
{
    TEtikettenTextForm* form = EtikettenTextForm();
    form->show();
    form->hide();
    form->PlatzhalterMenueErzeugen({QStringLiteral("Menge"), QStringLiteral("Länge [m]"), QStringLiteral("Material")});
    const QList<QAction*> eintraege = form->PopupMenu()->actions();
    // Three fixed entries, one per given name as <1> to <3>, and five more: index 5 is the third
    // name.
    ASSERT_EQ(eintraege.size(), 3 + 3 + 5);
    EXPECT_EQ(eintraege[0]->text(), "<A> = Auftrag");
    EXPECT_EQ(eintraege[2]->text(), "<0> = Lfd. Nr.");
    EXPECT_EQ(eintraege[5]->text(), "<3> = Material");
    EXPECT_EQ(eintraege[10]->text(), "<L> = Rest-Lagerort");
    form->Editor()->SetRtfText("{\\rtf1 Teil }");
    form->Editor()->Text()->moveCursor(QTextCursor::End);
    // Clicking an entry inserts its placeholder at the cursor.
    form->itemClick(eintraege[5]);
    EXPECT_EQ(RtfAusQt(*form->Editor()->Text()->document()).Text(), "Teil <3>");

    const QRect text = form->Editor()->Text()->geometry();
    form->BegrenzungSetzen(50, 30);
    EXPECT_EQ(form->BegrenzungX()->geometry(), QRect(text.left() + 190, text.top(), 3, 3 + 114));
    EXPECT_EQ(form->BegrenzungY()->geometry(), QRect(text.left(), text.top() + 114, 190, 3));
    form->BegrenzungSetzen(0, 0);
    EXPECT_EQ(form->BegrenzungX()->x(), text.left() + 76);
    EXPECT_EQ(form->BegrenzungY()->y(), text.top() + 76);
}

TEST(EtikettBearbeiten, TextGehtImmerZurueck)
{
    // A scripted interaction keeps any prompt from waiting for a user; the old one is restored at
    // the end.
    auto vorher = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Etikett <A>}";
    // BearbeiteEtikettText runs the form modally; a zero timer fires inside that loop, checks the
    // form and acts on it.
    QTimer::singleShot(0, [] {
        TEtikettenTextForm* form = EtikettenTextForm();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), "Etikett bearbeiten");
        EXPECT_EQ(form->Editor()->Text()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The placeholder menu is the text's menu now.
        form->Editor()->Text()->moveCursor(QTextCursor::End);
        // The first menu entry, <A>, goes in at the end of the text before reject closes the form.
        form->itemClick(form->PopupMenu()->actions().front());
        form->reject();
    });
    // Even after reject the edit comes back: the call returns true and rtf holds the doubled <A>.
    EXPECT_TRUE(BearbeiteEtikettText(rtf, 50, 30));
    const RtfLeseErgebnis gelesen = RtfLesen(rtf);
    ASSERT_TRUE(gelesen.Ok());
    EXPECT_EQ(gelesen.Dokument.Text(), "Etikett <A><A>");
    EXPECT_TRUE(rtf.contains("Etikett <A><A>"));
    // Opened and closed without a change: not changed, the text stays.
    QTimer::singleShot(0, [] { EtikettenTextForm()->accept(); });
    const QByteArray vorherText = rtf;
    EXPECT_FALSE(BearbeiteEtikettText(rtf, 50, 30));
    EXPECT_EQ(rtf, vorherText);
    platform::setInteraction(std::move(vorher));
}

// Painting the window, the ruler included, with a picture for people in
// the build's output folder.
TEST(EtikettBearbeiten, FensterWirdGezeichnet)
{
    // A text with a tab stop, indents, bold, italic and a two-cell table, so ruler and text both
    // have something to draw.
    TEtikettenTextForm* form = EtikettenTextForm();
    form->show();
    form->Editor()->SetRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard\\tx1500\\li300\\fi-150 <A> Auftrag"
                               "\\tab <K>\\par\\b Fett\\b0  und \\i kursiv\\i0\\par\\trowd\\trgaph100\\cellx2500"
                               "\\cellx5000\\pard\\intbl a\\cell b\\cell\\row\\pard Ende}");
    form->BegrenzungSetzen(50, 30);
    const QImage bild = form->grab().toImage();
    // Saved for people to look at; the checks below use only the image in memory.
    bild.save(testutil::outputDir() + QStringLiteral("/Etikett_bearbeiten.png"));
    form->hide();
    ASSERT_EQ(bild.size(), form->size());
    // The vertical guide line 190 px right of the text's corner is grey.
    const QPoint linie = form->Editor()->mapTo(form, form->BegrenzungX()->geometry().center());
    EXPECT_EQ(QColor(bild.pixel(linie)), QColor(Qt::gray));
}

} // namespace
