/*
 * Tests the optimisation-options dialog TOptForm against an order document built in SetUp with
 * three order rows. Vorbereiten fills the oversize grid and the option controls from the order's
 * TOptEinstellungen, and Uebernehmen writes them back; the tests also cover header clicks, the row
 * popup, the defaults button and the modal run. The fixture installs a ScriptedInteraction, so
 * every question the form asks is answered from queued values and recorded for inspection. It also
 * stubs MaterialLesen so that only KVH0612, in any case, has master data.
 */
#include "app/ui/OptForm.h"

#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/TREdit.h"
#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/Interaction.h"

#include "support/TestUtil.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class OptFormTest : public ::testing::Test {
protected:
    // Keeps the previous dialog service in m_alt for TearDown, then builds an order in which rows
    // 1 and 2 share the material KVH0612 in different case and row 3 is Eiche.
    void SetUp() override
    {
        m_alt = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        // Only KVH0612, compared without case, reports master data: present, an oversize of 1, and
        // three stock lengths 5000, 6000 and 7000, all marked for optimising. Any other material
        // gets a default-constructed TOptMaterialDaten.
        m_form.MaterialLesen = [](const QString& material) {
            TOptMaterialDaten d;
            if (material.compare(QStringLiteral("KVH0612"), Qt::CaseInsensitive) == 0) {
                d.Vorhanden = true;
                d.UebermassL = 1;
                d.Laengen.resize(3);
                for (size_t i = 0; i < 3; ++i) {
                    d.Laengen[i].Laenge = 5000 + 1000 * double(i);
                    d.Laengen[i].Optimieren = true;
                }
            }
            return d;
        };
        TMyGridModel& g = m_auftrag.Grid();
        // Columns are quantity, length with a comma as decimal mark, and material. Grid row r
        // takes zeilen[r - 1] because grid rows count from 1.
        const char* const zeilen[][3] = {{"2", "4,500", "KVH0612"}, {"1", "7,250", "kvh0612"}, {"3", "3,000", "Eiche"}};
        g.SetRows(3);
        for (int r = 1; r <= 3; ++r) {
            g.SetCellValue(spMenge, r, QString::fromUtf8(zeilen[r - 1][0]));
            g.SetCellValue(spLaenge, r, QString::fromUtf8(zeilen[r - 1][1]));
            g.SetCellValue(spMaterial, r, QString::fromUtf8(zeilen[r - 1][2]));
        }
        // The stored oversize rows name Eiche with 4,0 cm and Rest N, and a material Weg that no
        // order row uses. The first test expects only Eiche and KVH0612 in the grid, so Weg is
        // left out.
        m_auftrag.Opt.UebermassGrid = {{QStringLiteral("Eiche"), QStringLiteral("4,0 cm"), QString(), QStringLiteral("N")},
                                       {QStringLiteral("Weg"), QString(), QString(), QStringLiteral("J")}};
    }
    // Restores the dialog service that was active before SetUp, releases the data module and
    // resets the globals. This keeps state set by a test, such as Globals().Auftrag or
    // ImportDatei, from reaching the next one.
    void TearDown() override
    {
        platform::setInteraction(std::move(m_alt));
        DataModule1Freigeben();
        ResetGlobals();
    }
    // The static_cast holds only while the ScriptedInteraction from SetUp is the active service,
    // that is, between SetUp and TearDown.
    platform::ScriptedInteraction& dialoge()
    {
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    // Reads the oversize grid by the row the user sees; DataRowOf maps it to the stored row, so
    // the checks hold whatever order the grid displays its rows in.
    QString zelle(int col, int displayRow) const
    {
        const TMyGridModel& g = m_form.UebermassGrid->Model();
        return g.GetCellText(col, g.DataRowOf(displayRow));
    }

    std::unique_ptr<platform::Interaction> m_alt;
    TAuftragDokument m_auftrag;
    TOptForm m_form;
};

TEST_F(OptFormTest, VorbereitenShowsTheOrdersMaterialsAndOptions)
{
    TOptEinstellungen& o = m_auftrag.Opt;
    o.MaxMaterialLaenge = QStringLiteral("13,50 m");
    o.Nachbestellen = 2;
    o.ResteVerwenden = true;
    o.LangeTeileBevorzugen = false;
    o.AufschlagPRZ = QStringLiteral("7,5 %");
    o.Mengenberechnung = 2;
    o.ZuschnittskostenTyp = 1;
    m_form.Vorbereiten(m_auftrag);

    // The two KVH0612 order rows, one written kvh0612, become one grid row. Eiche keeps its stored
    // 4,0 cm, while KVH0612, having no stored row, takes its master-data oversize of 1, shown as
    // 1,0 cm, and its count of 3 stock lengths.
    ASSERT_EQ(m_form.UebermassGrid->Rows(), 2);
    EXPECT_EQ(zelle(ueMaterial, 1), QStringLiteral("Eiche"));
    EXPECT_EQ(zelle(ueUebermass, 1), QStringLiteral("4,0 cm"));
    EXPECT_EQ(zelle(ueMaterial, 2), QStringLiteral("KVH0612"));
    EXPECT_EQ(zelle(ueUebermass, 2), QStringLiteral("1,0 cm"));
    EXPECT_EQ(zelle(ueLG, 2), QStringLiteral("3"));
    // The order's lengths are 4,500, 7,250 and 3,000, so the longest part is 7,250, shown in
    // metres as 7,25 m.
    EXPECT_EQ(m_form.LaengstesTeil->text(), QStringLiteral("7,25 m"));
    EXPECT_TRUE(m_form.LaengstesTeil->isReadOnly());
    EXPECT_EQ(m_form.MaxMaterialLaenge->text(), QStringLiteral("13,50 m"));
    // Nachbestellen 2 maps to the grayed state of the three-state box and ZuschnittskostenTyp 1 to
    // checked. Mengenberechnung is the id of the checked button in its group.
    EXPECT_EQ(m_form.Nachbestellen->State(), TCheckBoxState::cbGrayed);
    EXPECT_TRUE(m_form.ResteVerwenden->Checked());
    EXPECT_FALSE(m_form.LangeTeileBevorzugen->Checked());
    EXPECT_EQ(m_form.AufschlagPRZ->text(), QStringLiteral("7,5 %"));
    EXPECT_EQ(m_form.Mengenberechnung->checkedId(), 2);
    EXPECT_EQ(m_form.ZuschnittskostenTyp->State(), TCheckBoxState::cbChecked);

    // controls back into the order
    m_form.Nachbestellen->SetState(TCheckBoxState::cbUnchecked);
    // Reverse mapping through Uebernehmen: unchecked gives 0, grayed gives 2, button 0 gives 0. A
    // maximum length of 0 is stored as an empty string.
    m_form.Mengenberechnung->button(0)->setChecked(true);
    m_form.ZuschnittskostenTyp->SetState(TCheckBoxState::cbGrayed);
    m_form.MaxMaterialLaenge->SetValue(0);
    // The model cell at the data row of display row 2 (KVH0612) is changed directly, so
    // Uebernehmen must read the grid itself to store 2,5 cm.
    m_form.UebermassGrid->Model().SetCellValue(ueUebermass, m_form.UebermassGrid->Model().DataRowOf(2),
                                               QStringLiteral("2,5 cm"));
    m_form.Uebernehmen();
    EXPECT_EQ(o.Nachbestellen, 0);
    EXPECT_EQ(o.Mengenberechnung, 0);
    EXPECT_EQ(o.ZuschnittskostenTyp, 2);
    EXPECT_EQ(o.MaxMaterialLaenge, QString());
    // The list holds exactly the two grid rows, so after Uebernehmen the Weg row is no longer in
    // the order, and index 1 is KVH0612.
    ASSERT_EQ(o.UebermassGrid.size(), 2u);
    EXPECT_EQ(o.UebermassGrid[1].Uebermass, QStringLiteral("2,5 cm"));

    // no item selected stays so
    o.Mengenberechnung = -1;
    // The value -1 stands for no calculation mode; Vorbereiten must leave the whole button group
    // unchecked rather than fall back to some button.
    m_form.Vorbereiten(m_auftrag);
    EXPECT_EQ(m_form.Mengenberechnung->checkedId(), -1);
    // a typed oversize survives reopening
    EXPECT_EQ(zelle(ueUebermass, 2), QStringLiteral("2,5 cm"));
}

TEST_F(OptFormTest, ResteVerwendenClickSetsEveryRow)
{
    m_auftrag.Opt.ResteVerwenden = false;
    m_form.Vorbereiten(m_auftrag);
    // Shown so the checkbox has a geometry and QTest::mouseClick reaches it as a real click.
    m_form.show();
    // Starting unchecked, the first click checks the box and gives J, and the second unchecks it
    // and gives N. The grid and the order's stored list both change at once, without Uebernehmen.
    for (const char* want : {"J", "N"}) {
        QTest::mouseClick(m_form.ResteVerwenden, Qt::LeftButton);
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(zelle(ueRest, r), QString::fromUtf8(want));
        for (const TUebermassZeile& z : m_auftrag.Opt.UebermassGrid)
            EXPECT_EQ(z.Rest, QString::fromUtf8(want));
    }
}

TEST_F(OptFormTest, GrundeinstellungTakesTheSettingsDefaults)
{
    // The defaults live in the Einstellungen store. The order starts with different values
    // (ResteVerwenden true, Nachbestellen 2) so the checks show the defaults winning.
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
    Einstellungen().SetState(QStringLiteral("ResteVerwenden"), 0);
    Einstellungen().SetItemIndex(QStringLiteral("Mengenberechnung"), 1);
    Globals().ImportDatei = QStringLiteral("import.xls");
    m_auftrag.Opt.ResteVerwenden = true;
    m_auftrag.Opt.Nachbestellen = 2;
    m_form.Vorbereiten(m_auftrag);
    // Button1 clears both oversizes, sets Rest to N, empties the maximum length and the global
    // import file, and applies the defaults. It writes Nachbestellen 1 straight into the order, as
    // the last check shows.
    m_form.Button1->click();

    EXPECT_EQ(zelle(ueUebermass, 1), QString());
    EXPECT_EQ(zelle(ueUebermass, 2), QString());
    EXPECT_EQ(zelle(ueRest, 1), QStringLiteral("N"));
    EXPECT_EQ(m_form.MaxMaterialLaenge->text(), QString());
    EXPECT_EQ(m_form.Nachbestellen->State(), TCheckBoxState::cbChecked);
    EXPECT_FALSE(m_form.ResteVerwenden->Checked());
    EXPECT_EQ(m_form.Mengenberechnung->checkedId(), 1);
    EXPECT_EQ(Globals().ImportDatei, QString());
    EXPECT_EQ(m_auftrag.Opt.Nachbestellen, 1);
}

TEST_F(OptFormTest, HeadingClickAsksForTheWholeColumn)
{
    m_form.Vorbereiten(m_auftrag);
    // The answer must be queued before the signal, because the slot asks while it runs and the
    // request count is checked right after.
    dialoge().pushValue(QStringLiteral("2"));
    // Emitting sectionClicked directly runs the form's slot without a shown widget. Column 1 is
    // the oversize: the answer 2 becomes 2,0 cm in every row.
    Q_EMIT m_form.UebermassGrid->horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, QStringLiteral("Übermaß für alle Zeilen:"));
    EXPECT_EQ(zelle(ueUebermass, 1), QStringLiteral("2,0 cm"));
    EXPECT_EQ(zelle(ueUebermass, 2), QStringLiteral("2,0 cm"));
    // the material column asks nothing
    Q_EMIT m_form.UebermassGrid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(dialoge().requests().size(), 1);
}

TEST_F(OptFormTest, PopupOnTheCurrentRow)
{
    m_form.Vorbereiten(m_auftrag);
    // Display row 2 is KVH0612, which has master data, so the popup offers its master data and
    // hides "new material". Display row 1 is Eiche, without master data, so it is the other way
    // round.
    m_form.UebermassGrid->SetCurrentDataCell(ueMaterial, m_form.UebermassGrid->Model().DataRowOf(2));
    m_form.PopupVorbereiten();
    EXPECT_FALSE(m_form.MaterialNeuItem->isVisible());
    EXPECT_TRUE(m_form.MaterialStammdatenItem->isVisible());
    m_form.UebermassGrid->SetCurrentDataCell(ueMaterial, m_form.UebermassGrid->Model().DataRowOf(1));
    m_form.PopupVorbereiten();
    EXPECT_TRUE(m_form.MaterialNeuItem->isVisible());
    EXPECT_FALSE(m_form.MaterialStammdatenItem->isVisible());

    // "Eiche" becomes a fixed price: its order row gets it, its row goes
    dialoge().pushValue(QStringLiteral("500,00 €/m³"));
    // With Eiche current, the answer 500,00 €/m³ becomes 500,00 € in the Festpreis column of order
    // row 3, the Eiche row. KVH0612's order row 1 stays empty, and Eiche leaves the oversize grid.
    m_form.MaterialFestpreisItem->trigger();
    EXPECT_EQ(m_auftrag.Grid().GetCellText(spFestpreis, 3), QStringLiteral("500,00 €"));
    EXPECT_EQ(m_auftrag.Grid().GetCellText(spFestpreis, 1), QString());
    ASSERT_EQ(m_form.UebermassGrid->Rows(), 1);
    EXPECT_EQ(zelle(ueMaterial, 1), QStringLiteral("KVH0612"));
}

TEST_F(OptFormTest, AusfuehrenGivesTrueForOptimierenAndKeepsChangesOnCancel)
{
    // OptFormAusfuehren runs the form modally; the zero-delay timer fires inside that event loop,
    // so the click happens while the dialog is open, and OK gives true.
    QTimer::singleShot(0, &m_form, [this] { m_form.OKButton->click(); });
    EXPECT_TRUE(m_form.OptFormAusfuehren(m_auftrag));

    // Escape cancels and gives false, yet the 12,5 set before it has already reached the order as
    // 12,5 %.
    QTimer::singleShot(0, &m_form, [this] {
        m_form.AufschlagPRZ->SetValue(12.5);
        QTest::keyClick(&m_form, Qt::Key_Escape);
    });
    EXPECT_FALSE(m_form.OptFormAusfuehren(m_auftrag));
    EXPECT_EQ(m_auftrag.Opt.AufschlagPRZ, QStringLiteral("12,5 %"));
}

TEST_F(OptFormTest, OptFormAusfuehrenWorksOnTheCurrentOrder)
{
    // The free function works on Globals().Auftrag and the shared OptForm(); with no current order
    // it returns false.
    EXPECT_FALSE(OptFormAusfuehren());
    auto auftrag = std::make_shared<TAuftragDokument>();
    auftrag->Grid().SetRows(1);
    auftrag->Grid().SetCellValue(spMenge, 1, QStringLiteral("1"));
    auftrag->Grid().SetCellValue(spLaenge, 1, QStringLiteral("2,000"));
    auftrag->Grid().SetCellValue(spMaterial, 1, QStringLiteral("Fichte"));
    Globals().Auftrag = auftrag;
    // The shared form gets its own stub in which no material has master data, so Fichte is listed
    // without any.
    OptForm().MaterialLesen = [](const QString&) { return TOptMaterialDaten{}; };
    QTimer::singleShot(0, &OptForm(), [] { OptForm().OKButton->click(); });
    EXPECT_TRUE(OptFormAusfuehren());
    // OK wrote the grid back: the current order's list now holds one row, for its only material
    // Fichte.
    ASSERT_EQ(auftrag->Opt.UebermassGrid.size(), 1u);
    EXPECT_EQ(auftrag->Opt.UebermassGrid.front().Material, QStringLiteral("Fichte"));
    // without master data the material offers to be created, and the
    // editor is not opened for a material that is not there
    bool editor = false;
    // Records whether the master-data editor was called; for Fichte, which has no master data,
    // triggering the item must not call it.
    OptForm().OnStammdatenEditor = [&](TDataSource&) { editor = true; };
    OptForm().UebermassGrid->SetCurrentDataCell(ueMaterial, 1);
    OptForm().PopupVorbereiten();
    EXPECT_TRUE(OptForm().MaterialNeuItem->isVisible());
    OptForm().MaterialStammdatenItem->trigger();
    EXPECT_FALSE(editor);
}

TEST_F(OptFormTest, Grab)
{
    // Renders the prepared and shown form into OptimierungsEinstellungen/OptForm.png under the
    // test output folder. The test fails if the folder cannot be made or the image is null or
    // cannot be saved.
    m_form.Vorbereiten(m_auftrag);
    m_form.show();
    const QString ordner = testutil::outputDir() + QStringLiteral("/OptimierungsEinstellungen");
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QPixmap bild = m_form.grab();
    EXPECT_FALSE(bild.isNull());
    EXPECT_TRUE(bild.save(ordner + QStringLiteral("/OptForm.png")));
}

} // namespace
