/*
 * Imports remnants from the first sheet of a workbook into the table Rest. ResteEinlesen checks
 * each row's number cells and hands the row to Importer, which inserts, updates or deletes a
 * remnant according to the row's ID and count. All rows are written inside one InTransaktion call,
 * after an optional delete of every remnant. A database error ends the import with only its
 * message. ResteImportieren asks whether to delete first, and ResteImportAuswahl admits only .XLS
 * and .XLSX files.
 */
#include "app/ResteImport.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZConnection.h"
#include "app/DataModul.h"
#include "app/VerarbeitungBuchung.h"
#include "platform/Interaction.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

const QString kRest = QStringLiteral("Rest");

// A number cell: empty is 0; false when the cell holds something else.
bool zellZahl(const TExcel& excel, int spalte, double& wert)
{
    // Set first, so that a null or blank cell leaves 0.
    wert = 0;
    const QVariant v = excel.CellValue(spalte);
    if (v.isNull())
        return true;
    if (IstZahl(v)) {
        wert = v.toDouble();
        return true;
    }
    // A text cell counts when its trimmed text parses as a number: " 12 " gives 12, while "abc"
    // gives false.
    const QString text = excel.CellText(spalte).trimmed();
    return text.isEmpty() || TryStrToFloat(text, wert);
}

struct Zeile {
    int ID = 0;
    QString Material;
    int Anzahl = 0;
    double Laenge = 0;
    QString Texte[3];
};

class Importer {
public:
    // The table's columns by position, as zeile uses them: 0 is the ID, 1 the material, 2 the
    // length, 3 the count and 4 to 6 the three texts.
    explicit Importer(TZConnection& c) : m_c(c), m_felder(c.FeldNamen(kRest)) {}

    void zeile(const Zeile& z)
    {
        QStringList felder;
        QVariantList werte;
        // A position past the table's last column drops that value without notice, so a table with
        // fewer columns takes only what it has.
        const auto setzen = [&](int pos, const QVariant& wert) {
            if (pos < m_felder.size()) {
                felder << m_felder.at(pos);
                werte << wert;
            }
        };
        // Only filled values are collected. An empty material or text, or a count or length of 0
        // or less, is left out, so an update keeps the stored value of that column.
        if (!z.Material.isEmpty())
            setzen(1, z.Material);
        if (z.Anzahl > 0)
            setzen(3, z.Anzahl);
        if (z.Laenge > 0)
            setzen(2, z.Laenge);
        for (int i = 0; i < 3; ++i)
            if (!z.Texte[i].isEmpty())
                setzen(4 + i, z.Texte[i]);

        // An ID below 1 goes to RestMitNeuerIDEinfuegen with the ID column and 0 in front,
        // whatever the count.
        if (z.ID < 1) {
            RestMitNeuerIDEinfuegen(QStringList{m_felder.at(0)} + felder, QVariantList{0} + werte);
            return;
        }
        const TSqlBedingung id = BedingungGleich(m_c, kRest, {m_felder.at(0)}, {z.ID});
        const QString tabelle = m_c.QuoteIdent(kRest);
        QSqlQuery q = m_c.Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabelle, id.Text),
                                     id.Werte);
        const bool vorhanden = q.next() && q.value(0).toInt() > 0;
        // An existing ID with count 0 is deleted. A negative count is never collected, so it
        // updates only the other columns of an existing remnant.
        if (vorhanden && z.Anzahl == 0) {
            m_c.Ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabelle, id.Text), id.Werte);
        } else if (vorhanden) {
            if (felder.isEmpty())
                return;
            QStringList zuweisungen;
            for (const QString& f : felder)
                zuweisungen << m_c.QuoteIdent(f) + QStringLiteral(" = ?");
            // The values follow the placeholder order: the SET values first, then the ID of the
            // WHERE condition.
            m_c.Ausfuehren(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tabelle, zuweisungen.join(u','), id.Text),
                           werte + id.Werte);
        } else if (z.Anzahl != 0) {
            felder.prepend(m_felder.at(0));
            werte.prepend(z.ID);
            QStringList spalten, marken;
            for (const QString& f : felder) {
                spalten << m_c.QuoteIdent(f);
                marken << QStringLiteral("?");
            }
            m_c.Ausfuehren(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(tabelle, spalten.join(u','), marken.join(u',')),
                           werte);
        }
    }

private:
    TZConnection& m_c;
    QStringList m_felder;
};

} // namespace

TResteImportErgebnis ResteEinlesen(const QString& Datei, bool AlleLoeschen)
{
    TResteImportErgebnis ergebnis;
    TExcel excel;
    if (!excel.Open(Datei)) {
        ergebnis.Fehler = QStringLiteral("Excel-Datei ") + Datei + QStringLiteral(" kann nicht geöffnet werden!");
        return ergebnis;
    }
    if (!excel.SelectSheetByIndex(0)) {
        ergebnis.Fehler = QStringLiteral("Excel-Import: Arbeitsblatt kann nicht geöffnet werden");
        return ergebnis;
    }
    TZConnection& c = DataModule1().Connection;
    try {
        InTransaktion(c, [&] {
            // The delete of every remnant runs inside the same InTransaktion call as the rows that
            // follow.
            if (AlleLoeschen)
                c.Ausfuehren(QStringLiteral("DELETE FROM %1").arg(c.QuoteIdent(kRest)));
            Importer importer(c);
            excel.First();
            while (excel.Next()) {
                // Every remark of a row starts with this label, for example "Zeile 3  ".
                const QString zeile = QStringLiteral("Zeile ") + QString::number(excel.CurrentRow())
                    + QStringLiteral("  ");
                if (excel.RowEmpty())
                    continue;
                Zeile z;
                double id = 0, anzahl = 0;
                // A cell that is no number would otherwise count as 0 and
                // delete the remnant of that ID: the row is left out.
                bool ok = true;
                // Column 1 holds the ID, 3 the count and 4 the length; columns 2 and 5 to 7 are
                // read as text below.
                const int spalten[] = {1, 3, 4};
                double* ziele[] = {&id, &anzahl, &z.Laenge};
                for (int i = 0; i < 3; ++i) {
                    if (!zellZahl(excel, spalten[i], *ziele[i])) {
                        ergebnis.Protokoll << zeile + QStringLiteral("keine Zahl in Spalte ")
                                + QString::number(spalten[i]) + QStringLiteral(": ") + excel.CellText(spalten[i]);
                        ok = false;
                        break;
                    }
                }
                // An ID or count an integer cannot hold is no value of the row.
                for (int i = 0; ok && i < 2; ++i) {
                    // Only the ID and the count, the first two targets, are range-checked. For
                    // example, 3000000000 is above 2147483647 and refuses the row, which keeps the
                    // int casts below in range.
                    if (std::fabs(*ziele[i]) <= double(std::numeric_limits<int>::max()))
                        continue;
                    ergebnis.Protokoll << zeile + QStringLiteral("Zahl zu groß in Spalte ")
                            + QString::number(spalten[i]) + QStringLiteral(": ") + excel.CellText(spalten[i]);
                    ok = false;
                }
                // A fraction would be cut off and name another remnant (or
                // another count): no value of the row either.
                for (int i = 0; ok && i < 2; ++i) {
                    // 2.5 differs from its truncation 2 and refuses the row; 4.0 passes.
                    if (*ziele[i] == std::trunc(*ziele[i]))
                        continue;
                    ergebnis.Protokoll << zeile + QStringLiteral("keine ganze Zahl in Spalte ")
                            + QString::number(spalten[i]) + QStringLiteral(": ") + excel.CellText(spalten[i]);
                    ok = false;
                }
                // A refused row gets exactly one remark, because each check stops once ok is
                // false.
                if (!ok)
                    continue;
                z.ID = int(id);
                z.Anzahl = int(anzahl);
                z.Material = excel.CellText(2).trimmed();
                for (int i = 0; i < 3; ++i)
                    z.Texte[i] = excel.CellText(5 + i);
                // A material not found in KVHBSH only adds a remark; the row is still written.
                if (!z.Material.isEmpty()
                    && !DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), z.Material,
                                       nullptr, LookupGleich, 1))
                    ergebnis.Protokoll << zeile + QStringLiteral("Material nicht gefunden: ") + z.Material;
                importer.zeile(z);
            }
        }, [&] { ergebnis.Protokoll.clear(); });
    } catch (const EDatabaseError& e) {
        ergebnis.Fehler = e.Message();
        // The row remarks are dropped, so that the failure shows only the database's message.
        ergebnis.Protokoll.clear();
        return ergebnis;
    }
    excel.Close();
    ergebnis.Ok = true;
    return ergebnis;
}

void ResteImportieren(const QString& Datei)
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::CustomButtons;
    r.msgType = platform::MsgType::Confirmation;
    r.text = QStringLiteral("Sollen alle vorhandenen Reste gelöscht werden?");
    r.items = QStringList{QStringLiteral("Reste Löschen"), QStringLiteral("Hinzufügen / Ändern"),
                          QStringLiteral("Abbrechen")};
    // Index 0 deletes all remnants first and 1 adds or changes them; Abbrechen or any other answer
    // does nothing.
    const int wahl = platform::interaction().ask(r).index;
    if (wahl != 0 && wahl != 1)
        return;
    const TResteImportErgebnis e = ResteEinlesen(Datei, wahl == 0);
    if (!e.Fehler.isEmpty())
        platform::MessageDlg(e.Fehler, platform::MsgType::Error, {platform::mrOk});
    else if (!e.Protokoll.isEmpty())
        platform::ShowMessage(e.Protokoll.join(QStringLiteral("\r\n")));
}

void ResteImportAuswahl(const QString& Datei)
{
    // The suffix is compared in upper case, so "daten.xlsx" passes; a file without a suffix is
    // reported as "Unbekannter Dateityp .".
    const QString ext = QStringLiteral(".") + QFileInfo(Datei).suffix().toUpper();
    if (ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX"))
        ResteImportieren(Datei);
    else
        platform::MessageDlg(QStringLiteral("Unbekannter Dateityp ") + ext, platform::MsgType::Error,
                             {platform::mrOk});
}
