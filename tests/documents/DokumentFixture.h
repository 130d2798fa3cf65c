#pragma once

#include "app/Optimierungstypen.h"
#include "support/DbTestServer.h"
#include "platform/Interaction.h"
#include "report/RpReport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

struct TEtikettFormat;

// A label format of 70 x 36 mm labels, eight down, with a Courier New
// label text around Text (RTF).
TEtikettFormat etikettenFormat(const QString& horizontal, int anzahl, int sortierung, const QByteArray& text = "<E>");

// A cutting plan: Anzahl bars of the material cut into the pieces.
TOptimierungsErgebnis plan(const QString& material, int anzahl, double stange, const TOptimierteTeile& teile = {},
                           int restId = 0);

// An order with plans for the document tests: a temporary home folder with
// the SQLite demo master data, the order file Auftrag7.KVH of the test data
// loaded, messages scripted and PDF readers recorded instead of started.
class DokumentFixture : public ::testing::Test {
public:
    // Text of the written file, pages joined by form feeds (pdftotext -layout).
    static QString layoutText(const QString& datei);
    // Page size as pdfinfo gives it, "596 x 842".
    static QString seitenGroesse(const QString& datei);

    struct Aufruf {
        QString programm;
        QStringList argumente;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const;
    // Writes "PDF.INI" into the home folder (Windows-1252, CR LF).
    void pdfIni(const QString& text);
    void sql(const QString& statement, const QVariantList& werte = {});
    // Messages shown since the start of the test.
    QStringList meldungen() const;

    // Programs the viewer step started.
    std::shared_ptr<std::vector<Aufruf>> m_aufrufe = std::make_shared<std::vector<Aufruf>>();

private:
    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<platform::Interaction> m_alteInteraktion;
    platform::ScriptedInteraction* m_interaktion = nullptr;
};
