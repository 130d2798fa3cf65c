/*
 * Builds the files the batch-mode tests run on and reads back what a run logged. An order is
 * written through TAuftragDokument itself, and the supplier data through the Excel writer. A log
 * is returned without its date prefixes and, if asked, without the framing lines the run adds
 * around the commands' own lines.
 */
#include "StapelTestDaten.h"

#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace stapeltest {

bool AuftragSchreiben(const QString& home, const QString& name, const QList<QStringList>& zeilen, const QString& kunde)
{
    // The order's folder is created first, and saving is not tried if that fails.
    if (!QDir().mkpath(QFileInfo(home + name).path()))
        return false;
    // Global optimization results are cleared so an earlier test's results do not enter this
    // order.
    Globals().OptimierungsErgebnisse.clear();
    TAuftragDokument dok;
    dok.Kunde = kunde;
    dok.Opt.MaxMaterialLaenge.clear();
    dok.Grid().SetRows(int(zeilen.size()));
    for (int r = 0; r < zeilen.size(); ++r)
        for (int c = 0; c < zeilen[r].size(); ++c)
            dok.Grid().SetCellText(c + 1, dok.Grid().DataRowOf(r + 1), zeilen[r][c]);
    const bool ok = dok.AuftragSpeichern(home + name);
    // The global changed flag is reset whatever the save returned.
    Globals().Geaendert = false;
    return ok;
}

void LieferungSchreiben(const QString& datei)
{
    ExcelStart(datei, QStringLiteral("Materialdaten"));
    // Each of the four texts goes into a row of its own.
    for (const char* z : {"Materialdaten", "", "Material;B;H;Anschnitt;Schnitt;Zugabe;L1;L2", "KVH;6;12;1;4;0;5;6"}) {
        ExcelWriteLine(QString::fromUtf8(z));
        ExcelNextRow();
    }
    ExcelSaveAndRelease();
}

QStringList LogZeilen(const QString& datei)
{
    // The log is decoded from Windows-1252, and empty lines are dropped when splitting.
    const QString text = platform::fromWin1252(testutil::readBytes(datei));
    // A date of dd.mm.yyyy, an optional time, then two spaces.
    static const QRegularExpression datum(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?  "));
    QStringList zeilen;
    for (const QString& z : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = datum.match(z);
        // A line without the prefix fails the test but is kept whole, since the match length is
        // then 0.
        EXPECT_TRUE(m.hasMatch()) << z.toStdString();
        zeilen << z.mid(m.capturedLength());
    }
    return zeilen;
}

QStringList LogKopf()
{
    return {QStringLiteral("Automatischer Programmablauf"), QString(47, u'='),
            QStringLiteral("Warten auf PDF.LOCK...[OK]")};
}

QStringList EigeneLogZeilen(const QStringList& log)
{
    // Header, lock wait, progress lines ending in " ..." with an optional [OK] or [FEHLER], error
    // notes and closing lines.
    static const QRegularExpression rahmen(QStringLiteral(
        "^(Automatischer Programmablauf|={47}|Warten auf PDF\\.LOCK\\.\\.\\.\\[(OK|FEHLER)\\]"
        "|.* \\.\\.\\.( \\[(OK|FEHLER)\\])?"
        "|In der automatischen Optimierung ist ein Fehler aufgetreten\\.|Der automatische Ablauf wird beendet"
        "|Automatischer Ablauf (beendet|abgebrochen).*)$"));
    QStringList eigene;
    for (const QString& z : log)
        if (!rahmen.match(z).hasMatch())
            eigene << z;
    return eigene;
}

} // namespace stapeltest
