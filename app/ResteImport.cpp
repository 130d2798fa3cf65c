#include "app/ResteImport.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZConnection.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/VerarbeitungBuchung.h"
#include "platform/Interaction.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

const QString kRest = QStringLiteral("Rest");

class Importer {
public:
    explicit Importer(TZConnection& c) : m_c(c), m_felder(c.FeldNamen(kRest)) {}

    void zeile(const TResteZeile& z)
    {
        QStringList felder;
        QVariantList werte;
        const auto setzen = [&](int pos, const QVariant& wert) {
            if (pos < m_felder.size()) {
                felder << m_felder.at(pos);
                werte << wert;
            }
        };
        if (!z.Material.isEmpty())
            setzen(1, z.Material);
        if (z.Anzahl > 0)
            setzen(3, z.Anzahl);
        if (z.Laenge > 0)
            setzen(2, z.Laenge);
        for (int i = 0; i < 3; ++i)
            if (!z.Texte[i].isEmpty())
                setzen(4 + i, z.Texte[i]);

        if (z.ID < 1) {
            RestMitNeuerIDEinfuegen(QStringList{m_felder.at(0)} + felder, QVariantList{0} + werte);
            return;
        }
        const TSqlBedingung id = BedingungGleich(m_c, kRest, {m_felder.at(0)}, {z.ID});
        const QString tabelle = m_c.QuoteIdent(kRest);
        QSqlQuery q = m_c.Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabelle, id.Text),
                                     id.Werte);
        const bool vorhanden = q.next() && q.value(0).toInt() > 0;
        if (vorhanden && z.Anzahl == 0) {
            m_c.Ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabelle, id.Text), id.Werte);
        } else if (vorhanden) {
            if (felder.isEmpty())
                return;
            QStringList zuweisungen;
            for (const QString& f : felder)
                zuweisungen << m_c.QuoteIdent(f) + QStringLiteral(" = ?");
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

TResteDatei ResteLesen(const QString& Datei)
{
    TResteDatei daten;
    TExcel excel;
    if (!excel.Open(Datei)) {
        daten.Fehler = QStringLiteral("Excel-Datei ") + Datei + QStringLiteral(" kann nicht geöffnet werden!");
        return daten;
    }
    if (!excel.SelectSheetByIndex(0)) {
        daten.Fehler = QStringLiteral("Excel-Import: Arbeitsblatt kann nicht geöffnet werden");
        return daten;
    }
    // "Gesperrt" is stored as the optimizer reads it, wherever the field stands.
    const QStringList felder = DataModule1().Connection.FeldNamen(kRest);
    const bool gesperrtFeld = felder.size() > 4 && felder.at(4).compare(QStringLiteral("Gesperrt"), Qt::CaseInsensitive) == 0;
    excel.First();
    while (excel.Next()) {
        if (excel.RowEmpty())
            continue;
        const QString zeile = QStringLiteral("Zeile ") + QString::number(excel.CurrentRow()) + QStringLiteral("  ");
        const auto abweisen = [&](const QString& grund, int spalte) {
            const QString text = zeile + grund + QStringLiteral(" in Spalte ") + QString::number(spalte)
                + QStringLiteral(": ") + excel.CellText(spalte);
            daten.Protokoll << text;
            daten.Abgewiesen << text;
        };
        TResteZeile z;
        double id = 0, anzahl = 0;
        // A cell that is no number would otherwise count as 0 and delete
        // the remnant of that ID: the row is left out.
        bool ok = true;
        const int spalten[] = {1, 3, 4};
        double* ziele[] = {&id, &anzahl, &z.Laenge};
        for (int i = 0; ok && i < 3; ++i) {
            if (!excel.CellNumber(spalten[i], *ziele[i])) {
                abweisen(QStringLiteral("keine Zahl"), spalten[i]);
                ok = false;
            }
        }
        // An ID or count an integer cannot hold is no value of the row, nor
        // a length longer than an order row may be.
        const double grenzen[] = {double(std::numeric_limits<int>::max()), double(std::numeric_limits<int>::max()),
                                  MaxLaenge * 1000};
        for (int i = 0; ok && i < 3; ++i) {
            if (std::fabs(*ziele[i]) <= grenzen[i])
                continue;
            abweisen(QStringLiteral("Zahl zu groß"), spalten[i]);
            ok = false;
        }
        // A fraction would be cut off and name another remnant (or
        // another count): no value of the row either.
        for (int i = 0; ok && i < 2; ++i) {
            if (*ziele[i] == std::trunc(*ziele[i]))
                continue;
            abweisen(QStringLiteral("keine ganze Zahl"), spalten[i]);
            ok = false;
        }
        // A negative count or length is no stock; it was dropped unseen,
        // leaving a remnant without count or length.
        for (int i = 1; ok && i < 3; ++i) {
            if (!(*ziele[i] < 0))
                continue;
            abweisen(QStringLiteral("negative Zahl"), spalten[i]);
            ok = false;
        }
        if (!ok)
            continue;
        z.ID = int(id);
        z.Anzahl = int(anzahl);
        z.Material = excel.CellText(2).trimmed();
        for (int i = 0; i < 3; ++i)
            z.Texte[i] = excel.CellText(5 + i);
        if (gesperrtFeld && !z.Texte[0].isEmpty()) {
            if (JNToBool(z.Texte[0], false) != JNToBool(z.Texte[0], true)) {
                abweisen(QStringLiteral("weder J noch N"), 5);
                continue;
            }
            z.Texte[0] = QString(BoolToJN(JNToBool(z.Texte[0])));
        }
        if (!z.Material.isEmpty()
            && !DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), z.Material, nullptr,
                               LookupGleich, 1))
            daten.Protokoll << zeile + QStringLiteral("Material nicht gefunden: ") + z.Material;
        daten.Zeilen.push_back(std::move(z));
    }
    excel.Close();
    return daten;
}

TResteImportErgebnis ResteSchreiben(const TResteDatei& Daten, bool AlleLoeschen)
{
    TResteImportErgebnis ergebnis;
    ergebnis.Fehler = Daten.Fehler;
    if (!ergebnis.Fehler.isEmpty())
        return ergebnis;
    ergebnis.Protokoll = Daten.Protokoll;
    if (Daten.Zeilen.empty()) {
        // Nothing to put in their place: the remnants stay.
        if (AlleLoeschen)
            ergebnis.Fehler = QStringLiteral("Keine Zeile der Datei kann übernommen werden; die Reste bleiben, wie sie sind.");
        ergebnis.Ok = !AlleLoeschen;
        return ergebnis;
    }
    TZConnection& c = DataModule1().Connection;
    try {
        InTransaktion(c, [&] {
            if (AlleLoeschen)
                c.Ausfuehren(QStringLiteral("DELETE FROM %1").arg(c.QuoteIdent(kRest)));
            Importer importer(c);
            for (const TResteZeile& z : Daten.Zeilen)
                importer.zeile(z);
        });
    } catch (const EDatabaseError& e) {
        ergebnis.Fehler = e.Message();
        ergebnis.Protokoll.clear();
        return ergebnis;
    }
    ergebnis.Ok = true;
    return ergebnis;
}

TResteImportErgebnis ResteEinlesen(const QString& Datei, bool AlleLoeschen)
{
    return ResteSchreiben(ResteLesen(Datei), AlleLoeschen);
}

namespace {

QString anzahlText(qsizetype n, const char* einzahl, const char* mehrzahl)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? einzahl : mehrzahl);
}

// The refused rows, at most the first ten of them.
QStringList abgewiesen(const TResteDatei& daten)
{
    constexpr qsizetype genannt = 10;
    QStringList zeilen = daten.Abgewiesen.mid(0, genannt);
    if (daten.Abgewiesen.size() > genannt)
        zeilen << QStringLiteral("... und %1 weitere.").arg(daten.Abgewiesen.size() - genannt);
    return zeilen;
}

} // namespace

void ResteImportieren(const QString& Datei)
{
    // Read and checked before the question: its answer may delete every
    // remnant, and what comes in their place is known only now.
    const TResteDatei daten = ResteLesen(Datei);
    if (!daten.Fehler.isEmpty()) {
        platform::MessageDlg(daten.Fehler, platform::MsgType::Error, {platform::mrOk});
        return;
    }
    const QString name = QStringLiteral("„") + ExtractFileName(Datei) + QStringLiteral("“");
    if (daten.Zeilen.empty()) {
        platform::MessageDlg(QStringLiteral("Aus der Datei ") + name + QStringLiteral(" kann keine Zeile übernommen werden; "
                                                                                      "die Reste bleiben, wie sie sind.")
                                 + (daten.Protokoll.isEmpty() ? QString() : kCrLf + daten.Protokoll.join(kCrLf)),
                             platform::MsgType::Error, {platform::mrOk});
        return;
    }
    TZConnection& c = DataModule1().Connection;
    qsizetype vorhanden = 0;
    try {
        QSqlQuery anzahl = c.Ausfuehren(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.QuoteIdent(kRest)));
        vorhanden = anzahl.next() ? anzahl.value(0).toLongLong() : 0;
    } catch (const EDatabaseError& e) {
        platform::MessageDlg(e.Message(), platform::MsgType::Error, {platform::mrOk});
        return;
    }
    QString text = QStringLiteral("Aus der Datei ") + name + QStringLiteral(" werden ")
        + anzahlText(qsizetype(daten.Zeilen.size()), "Zeile", "Zeilen") + QStringLiteral(" übernommen");
    if (!daten.Abgewiesen.isEmpty())
        text += QStringLiteral(" und ") + QString::number(daten.Abgewiesen.size()) + QStringLiteral(" abgewiesen:") + kCrLf
            + abgewiesen(daten).join(kCrLf);
    else
        text += QLatin1Char('.');
    text += kCrLf + kCrLf + QStringLiteral("Sollen alle vorhandenen Reste gelöscht werden? ")
        + (vorhanden == 0 ? QStringLiteral("Es ist kein Rest vorhanden.")
                          : QStringLiteral("Vorhanden ") + (vorhanden == 1 ? QStringLiteral("ist ") : QStringLiteral("sind "))
                                + anzahlText(vorhanden, "Rest", "Reste") + QLatin1Char('.'));
    platform::DialogRequest r;
    r.kind = platform::DialogKind::CustomButtons;
    r.msgType = platform::MsgType::Confirmation;
    r.text = text;
    r.items = QStringList{QStringLiteral("Reste Löschen"), QStringLiteral("Hinzufügen / Ändern"),
                          QStringLiteral("Abbrechen")};
    const int wahl = platform::interaction().ask(r).index;
    if (wahl != 0 && wahl != 1)
        return;
    const TResteImportErgebnis e = ResteSchreiben(daten, wahl == 0);
    if (!e.Fehler.isEmpty())
        platform::MessageDlg(e.Fehler, platform::MsgType::Error, {platform::mrOk});
    else if (!e.Protokoll.isEmpty())
        platform::ShowMessage(e.Protokoll.join(QStringLiteral("\r\n")));
}

void ResteImportAuswahl(const QString& Datei)
{
    const QString ext = QStringLiteral(".") + QFileInfo(Datei).suffix().toUpper();
    if (ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX"))
        ResteImportieren(Datei);
    else
        platform::MessageDlg(QStringLiteral("Unbekannter Dateityp ") + ext, platform::MsgType::Error,
                             {platform::mrOk});
}
