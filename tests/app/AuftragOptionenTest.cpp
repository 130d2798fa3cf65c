/*
 * Checks the order settings helpers: Grundeinstellung copies the given defaults into a
 * TOptEinstellungen and clears the import file in the globals. OptEinstellungenAlsText writes the
 * six-line text form, and OptEinstellungenAusText reads it back. ResteVerwendenSetzen carries the
 * flag into the oversize grid.
 */
#include "app/AuftragOptionen.h"

#include "app/Globals.h"

#include <gtest/gtest.h>

namespace {

TEST(AuftragOptionen, GrundeinstellungTakesTheDefaults)
{
    for (const bool reste : {true, false}) {
        SCOPED_TRACE(reste);
        // ResetGlobals runs before each pass so the import file set next is the only one
        // Grundeinstellung can clear, and the call after the loop leaves no file set behind.
        ResetGlobals();
        Globals().ImportDatei = QStringLiteral("import.xls");
        TOptEinstellungen opt;
        // Starting from the opposite flag shows that Grundeinstellung overwrites ResteVerwenden
        // instead of keeping it.
        opt.ResteVerwenden = !reste;
        opt.UebermassGrid = {{QStringLiteral("A"), QStringLiteral("1,0 cm"), QStringLiteral("2"), QStringLiteral("J")},
                             {QStringLiteral("B"), QStringLiteral("2,0 cm"), QStringLiteral("1"), QStringLiteral("N")}};
        TOptGrundwerte v;
        v.Nachbestellen = 0;
        v.ResteVerwenden = reste;
        v.LangeTeileBevorzugen = false;
        v.AufschlagPRZ = QStringLiteral("7,5 %");
        v.Mengenberechnung = 1;
        v.ZuschnittskostenTyp = 2;
        Grundeinstellung(opt, v);

        // Each grid row keeps its material and third cell, loses its oversize text and gets J or N
        // from v.ResteVerwenden, whatever its Rest cell held before.
        const QString rest = reste ? QStringLiteral("J") : QStringLiteral("N");
        const std::vector<TUebermassZeile> zeilen{{QStringLiteral("A"), QString(), QStringLiteral("2"), rest},
                                                  {QStringLiteral("B"), QString(), QStringLiteral("1"), rest}};
        EXPECT_EQ(opt.UebermassGrid, zeilen);
        EXPECT_EQ(opt.MaxMaterialLaenge, QString());
        EXPECT_EQ(opt.Nachbestellen, 0);
        EXPECT_EQ(opt.ResteVerwenden, reste);
        EXPECT_FALSE(opt.LangeTeileBevorzugen);
        EXPECT_EQ(opt.AufschlagPRZ, QStringLiteral("7,5 %"));
        EXPECT_EQ(opt.Mengenberechnung, 1);
        EXPECT_EQ(opt.ZuschnittskostenTyp, 2);
        EXPECT_EQ(Globals().ImportDatei, QString());
    }
    ResetGlobals();
}

TEST(AuftragOptionen, TextOfTheSixLines)
{
    TOptEinstellungen opt;
    Grundeinstellung(opt, TOptGrundwerte{});
    QString text = QStringLiteral("vorher\r\n");
    OptEinstellungenAlsText(opt, text);
    // the settings form's own initial values: grayed, no item selected
    EXPECT_EQ(text, QStringLiteral("vorher\r\n\r\n\r\n2JJ\r\n10,0 %\r\n-1\r\n2\r\n"));

    // mid(8) drops the eight characters of "vorher\r\n"; the reader must take exactly the six
    // settings lines and leave the following Kunde line in rest.
    QString rest = text.mid(8) + QStringLiteral("Kunde=X\r\n");
    TOptEinstellungen gelesen;
    OptEinstellungenAusText(gelesen, rest, false);
    EXPECT_EQ(gelesen, opt);
    EXPECT_EQ(rest, QStringLiteral("Kunde=X\r\n"));
}

TEST(AuftragOptionen, ClickOnResteVerwendenSetsEveryRow)
{
    TOptEinstellungen opt;
    opt.UebermassGrid = {{QStringLiteral("A"), {}, {}, QStringLiteral("J")}, {QStringLiteral("B"), {}, {}, {}}};
    // The Rest cell is set in every row, including a row whose cell was empty.
    opt.ResteVerwendenSetzen(false);
    EXPECT_EQ(opt.UebermassGrid[0].Rest, QStringLiteral("N"));
    EXPECT_EQ(opt.UebermassGrid[1].Rest, QStringLiteral("N"));
    opt.ResteVerwendenSetzen(true);
    EXPECT_EQ(opt.UebermassGrid[1].Rest, QStringLiteral("J"));
}

} // namespace
