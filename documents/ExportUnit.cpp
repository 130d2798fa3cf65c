/*
 * Builds the REFA exports of an optimised order: either the material demand (one line per
 * material, bar length and stock remnant) or the cut parts per bar group. Settings are read from
 * the "EXPORT" section of the user ini. The order's plans are condensed into TDatenRec records,
 * which are then completed from the lookup database (supplier, article number, stock,
 * disposition). The records become value lists in the chosen field order and are written as a
 * workbook or as a ";"-separated Windows-1252 text file. A text file is refused whole when any
 * value cannot be encoded or holds a separator. AuftragExportieren is the entry point: it exports
 * automatically, or through a save dialog that stores the chosen kind for later runs.
 */
#include "documents/ExportUnit.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZConnection.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/ExceptionText.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Shared by load and save; every key in it starts with "REFA" (material) or "REFA-Teile" (parts).
const QString Abschnitt = QStringLiteral("EXPORT");

QString iniDatei(const QString& datei)
{
    // An empty name stands for the user's ini file from the globals.
    return datei.isEmpty() ? Globals().BenutzerIni : datei;
}

// Names cut at "," outside double quotes; a quoted name is read back as
// it was stored ("" inside stands for one quote).
QStringList felderAusText(const QString& text)
{
    QStringList felder;
    QString name;
    bool inQuotes = false;
    // The loop runs one place past the end with a virtual ",", so the last name is flushed by the
    // same branch. Example: a,"b ""c""",d yields a, then b "c", then d.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u',');
        if (c == u'"') {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == u'"') {
                name += c;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == u',' && (!inQuotes || i == text.size())) {
            if (!name.isEmpty())
                felder << name;
            name.clear();
            inQuotes = false;
        } else {
            name += c;
        }
    }
    return felder;
}

// Entries holding a blank, a comma or a double quote are quoted.
QString felderAlsText(const QStringList& felder)
{
    QStringList teile;
    // The loop variable is a copy, so the replace below does not touch the caller's list.
    for (QString f : felder) {
        if (f.contains(u' ') || f.contains(u',') || f.contains(u'"'))
            f = u'"' + f.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        teile << f;
    }
    return teile.join(u',');
}

bool gleicheLaenge(double a, double b)
{
    // Lengths from the database are compared with values derived by dividing millimetres by 1000,
    // so exact equality is not required.
    return std::abs(a - b) < 1e-9;
}

// 3 decimals with "." and no thousands separators, "" for 0.
QString teileLaenge(double x)
{
    return x == 0 ? QString() : FloatToStrDot(x, 3);
}

QString mitEndung(const QString& datei, const QString& endung)
{
    // The last separator is found first so that a dot in a folder name is not taken for an
    // extension. "x/a.b/auftrag" keeps its whole name, while "x/auftrag.opt" loses ".opt". An
    // empty endung just strips the extension.
    const qsizetype trenner = std::max(datei.lastIndexOf(u'/'), datei.lastIndexOf(u'\\'));
    const qsizetype punkt = datei.lastIndexOf(u'.');
    return (punkt > trenner ? datei.left(punkt) : datei) + endung;
}

// An export of that name whose extension differs only in case is the one
// replaced, as it would be one file on Windows.
QString zielFuerFormat(const QString& datei, int format)
{
    // Format 0 is the workbook, 1 and 2 are the same ";" text with different extensions. Any other
    // value gives "", and the export then stops without a message.
    switch (format) {
    case 0: return platform::withExtensionKeepingCase(datei, QStringLiteral(".XLS"));
    case 1: return platform::withExtensionKeepingCase(datei, QStringLiteral(".CSV"));
    case 2: return platform::withExtensionKeepingCase(datei, QStringLiteral(".TXT"));
    default: return QString();
    }
}

QString restText(int restId)
{
    // A remnant number of 1 or more becomes e.g. "R12"; DatensatzErgaenzen reads the number back
    // after the "R".
    return restId >= 1 ? u'R' + QString::number(restId) : QString();
}

void unbekannt(const QString& feld)
{
    platform::ShowMessage(QStringLiteral("Unbekanntes Feld: ") + feld);
}

// The first value the text file cannot hold (its readers take Windows-1252 and
// split at ";" and line ends), named by its line and field; empty when every
// value fits.
QString nichtDarstellbar(const TExportArt& art, const std::vector<QStringList>& zeilen)
{
    // Each character that does not fit is listed once, in the order it first appears in the value.
    const auto fehler = [&](int zeile, const QString& feld, const QString& wert) {
        QString zeichen;
        for (const QChar c : wert)
            if (!platform::fitsWin1252(QStringView(&c, 1)) && !zeichen.contains(c))
                zeichen += c;
        return QStringLiteral("Zeile %1, Feld \"%2\": \"%3\" enthält Zeichen, die Windows-1252 nicht kennt (%4). "
                              "Die Exportdatei wird nicht geschrieben.")
            .arg(zeile)
            .arg(feld, wert, zeichen);
    };
    // The line has no quoting: a ";" or a line break would shift every field after it.
    const auto trennt = [](const QString& wert) {
        return wert.contains(u';') || wert.contains(u'\r') || wert.contains(u'\n');
    };
    const auto trennfehler = [](int zeile, const QString& feld, const QString& wert) {
        return QStringLiteral("Zeile %1, Feld \"%2\": \"%3\" enthält das Trennzeichen \";\" oder einen "
                              "Zeilenumbruch. Die Exportdatei wird nicht geschrieben.")
            .arg(zeile)
            .arg(feld, wert);
    };
    int zeile = 0;
    if (art.Ueberschrift) {
        ++zeile;
        // Heading names are checked only for their encoding, not for separators.
        for (const QString& f : art.Felder)
            if (!platform::fitsWin1252(f))
                return fehler(zeile, f, f);
    }
    for (const QStringList& werte : zeilen) {
        ++zeile;
        for (int i = 0; i < werte.size(); ++i) {
            // Values past the end of the field list (further parts from ExportWerte) are reported
            // with an empty field name.
            const QString feld = i < art.Felder.size() ? art.Felder[i] : QString();
            if (!platform::fitsWin1252(werte[i]))
                return fehler(zeile, feld, werte[i]);
            if (trennt(werte[i]))
                return trennfehler(zeile, feld, werte[i]);
        }
    }
    return QString();
}

bool textSchreiben(const QString& ziel, const TExportArt& art, const std::vector<QStringList>& zeilen)
{
    // "?" in place of a letter would reach the other system as a wrong name.
    if (const QString fehlt = nichtDarstellbar(art, zeilen); !fehlt.isEmpty()) {
        platform::ShowMessage(QStringLiteral("FEHLER: ") + fehlt);
        return false;
    }
    QString text;
    if (art.Ueberschrift) {
        // Every value, the last one included, is followed by ";", and every line ends with CR LF.
        for (const QString& f : art.Felder)
            text += u'"' + f + QStringLiteral("\";");
        text += kCrLf;
    }
    for (const QStringList& werte : zeilen) {
        for (const QString& w : werte)
            text += w + u';';
        text += kCrLf;
    }
    QString fehler;
    // On failure the error text of the save call is shown and the export counts as not written.
    if (platform::saveFileAtomically(ziel, platform::toWin1252(text), &fehler))
        return true;
    platform::ShowMessage(QStringLiteral("FEHLER: ") + fehler);
    return false;
}

bool mappeSchreiben(const QString& ziel, const TExportArt& art, const std::vector<QStringList>& zeilen)
{
    try {
        // Columns are the positions in Felder. Any EExcelError from starting, writing or saving
        // ends the export with a message and false.
        ExcelStart(ziel);
        // The heading row is always written.
        for (int c = 0; c < art.Felder.size(); ++c)
            ExcelWriteValue(c, art.Felder[c]);
        for (const QStringList& werte : zeilen) {
            // The row is advanced before each record, so the first record lands below the heading
            // row.
            ExcelNextRow();
            for (int c = 0; c < werte.size(); ++c)
                ExcelWriteValue(c, werte[c]);
        }
        ExcelSaveAndRelease();
        return true;
    } catch (const EExcelError& e) {
        platform::ShowMessage(QStringLiteral("FEHLER: ") + platform::exceptionText(e));
        return false;
    }
}

} // namespace

// The material fields offered, in their default order; a first export with no stored list writes
// exactly these.
QStringList MaterialFelder()
{
    return {QStringLiteral("Länge"),         QStringLiteral("Material"),     QStringLiteral("Bestellnummer"),
            QStringLiteral("Auftragsmenge"), QStringLiteral("Lagerbestand"), QStringLiteral("Disposition")};
}

// The parts fields offered, in their default order; "Lieferant" can be exported as a material
// field but is not in the material list.
QStringList TeileFelder()
{
    return {QStringLiteral("Buchstabe"),     QStringLiteral("Artikelnummer"), QStringLiteral("Anzahl"),
            QStringLiteral("Teilelänge"),    QStringLiteral("Materialmenge"), QStringLiteral("Material"),
            QStringLiteral("Materiallänge"), QStringLiteral("Rest_ID")};
}

// Vorhanden becomes the offered names minus the chosen ones. Ausgewaehlt keeps the order of
// Felder, including names that are not offered and any duplicates.
void FeldlistenLaden(const QStringList& Vorgabe, const QStringList& Felder, QStringList& Vorhanden,
                     QStringList& Ausgewaehlt)
{
    Vorhanden = Vorgabe;
    Ausgewaehlt.clear();
    for (const QString& f : Felder) {
        Vorhanden.removeAll(f);
        Ausgewaehlt << f;
    }
}

TExportEinstellungen ExportEinstellungenLaden(const QString& IniDatei, QString* Fehler)
{
    const platform::IniFile ini(iniDatei(IniDatei));
    if (Fehler)
        *Fehler = ini.isReadable() ? QString() : ini.errorString();
    TExportEinstellungen e;
    QStringList vorgabe;
    const auto art = [&](const QString& praefix, TExportArt& a) {
        // Defaults when keys are missing: format 1 (CSV) with a heading line.
        a.Dateiformat = ini.readInteger(Abschnitt, praefix + QStringLiteral(" Dateiformat"), 1);
        a.Ueberschrift = ini.readInteger(Abschnitt, praefix + QStringLiteral(" Überschrift"), 1) != 0;
        // Raw: a list whose first and last names are quoted keeps its quotes.
        // Never stored: the offered fields in their default order, so that a
        // first export writes values; a list emptied by the user stays empty.
        const std::optional<QString> felder = ini.readRawValue(Abschnitt, praefix + QStringLiteral(" Felder"));
        a.Felder = felder ? felderAusText(*felder) : vorgabe;
    };
    // vorgabe is set before each call because the lambda captures it by reference.
    vorgabe = MaterialFelder();
    art(QStringLiteral("REFA"), e.Material);
    vorgabe = TeileFelder();
    art(QStringLiteral("REFA-Teile"), e.Teile);
    // Missing key: one line per part.
    e.ProTeilEineZeile = ini.readInteger(Abschnitt, QStringLiteral("REFA-Teile ProTeilEineZeile"), 1) != 0;
    return e;
}

bool ExportEinstellungenSpeichern(const TExportEinstellungen& Einstellungen, const QString& IniDatei, QString* Fehler)
{
    platform::IniFile ini(iniDatei(IniDatei));
    bool ok = true;
    const auto art = [&](const QString& praefix, const TExportArt& a) {
        // ok is placed after the write, so every key is still attempted after an earlier failure;
        // ok only records that one failed.
        ok = ini.writeInteger(Abschnitt, praefix + QStringLiteral(" Dateiformat"), a.Dateiformat) && ok;
        ok = ini.writeInteger(Abschnitt, praefix + QStringLiteral(" Überschrift"), a.Ueberschrift ? 1 : 0) && ok;
        ok = ini.writeString(Abschnitt, praefix + QStringLiteral(" Felder"), felderAlsText(a.Felder)) && ok;
    };
    art(QStringLiteral("REFA"), Einstellungen.Material);
    art(QStringLiteral("REFA-Teile"), Einstellungen.Teile);
    ok = ini.writeInteger(Abschnitt, QStringLiteral("REFA-Teile ProTeilEineZeile"),
                          Einstellungen.ProTeilEineZeile ? 1 : 0)
        && ok;
    // The file is only updated when every write succeeded. Otherwise the ini's error text is
    // handed back.
    if (ok && ini.updateFile())
        return true;
    if (Fehler)
        *Fehler = ini.errorString();
    return false;
}

std::vector<TDatenRec> MaterialDatensaetze(const TOptimierungsErgebnisse& Plaene)
{
    std::vector<TDatenRec> recs;
    for (const TOptimierungsErgebnis& p : Plaene) {
        const QString material = p.Daten.Material;
        // Plans without a material yield no line.
        if (material.isEmpty())
            continue;
        // Millimetres to metres, e.g. 6000 becomes 6.
        const double laenge = p.Daten.Stangenlaenge / 1000;
        // A bar cut from a stock remnant is a line of its own, completed
        // from that remnant, as the quantity list shows it.
        const QString rest = restText(p.Daten.RestID);
        // Records merge on material ignoring case, exact length and remnant, and the first plan's
        // spelling is kept. Example: plans KVH 6000 ×3 and kvh 6000 ×2 give one record KVH, 6,
        // quantity 5.
        const auto it = std::find_if(recs.begin(), recs.end(), [&](const TDatenRec& r) {
            return r.Material.toUpper() == material.toUpper() && r.Laenge == laenge && r.RestID == rest;
        });
        if (it != recs.end()) {
            it->Auftragsmenge += p.Anzahl;
        } else {
            TDatenRec r;
            r.Material = material;
            r.Laenge = laenge;
            r.Auftragsmenge = p.Anzahl;
            r.RestID = rest;
            recs.push_back(r);
        }
    }
    return recs;
}

std::vector<TDatenRec> TeileDatensaetze(const TOptimierungsErgebnisse& Plaene, bool ProTeilEineZeile)
{
    std::vector<TDatenRec> recs;
    for (const TOptimierungsErgebnis& p : Plaene) {
        const double stange = p.Daten.Stangenlaenge / 1000;
        const QString rest = restText(p.Daten.RestID);
        // Starts a record from the plan; its quantity is the number of bars the plan is cut from.
        const auto neu = [&] {
            TDatenRec r;
            r.Auftragsmenge = p.Anzahl;
            r.Material = p.Daten.Material;
            r.Laenge = stange;
            r.RestID = rest;
            recs.push_back(r);
        };
        bool erstes = true;
        for (const TOptimiertesTeil& t : p.Teile) {
            // Pieces whose Zeile is 0 are not exported.
            if (t.Zeile == 0)
                continue;
            const double laenge = t.Laenge / 1000;
            // One record per plan, with its pieces grouped by length. Each piece adds the plan's
            // bar count, since every bar carries it. Example: plan ×3 with 2500, 2500 and 800
            // gives one record with parts 6 × 2.5 and 3 × 0.8.
            if (!ProTeilEineZeile) {
                // The record is only created at the first counted piece, so a plan without such
                // pieces yields no line.
                if (erstes)
                    neu();
                erstes = false;
                std::vector<TDatenTeil>& teile = recs.back().Teile;
                const auto it = std::find_if(teile.begin(), teile.end(),
                                             [&](const TDatenTeil& d) { return d.Laenge == laenge; });
                if (it != teile.end())
                    it->Anzahl += p.Anzahl;
                else
                    teile.push_back({p.Anzahl, laenge});
                continue;
            }
            // Equal lengths merge only with the line just before.
            if (!recs.empty()) {
                TDatenRec& letzter = recs.back();
                if (letzter.Auftragsmenge == p.Anzahl && letzter.Material == p.Daten.Material
                    && letzter.Laenge == stange && letzter.RestID == rest) {
                    const auto it = std::find_if(letzter.Teile.begin(), letzter.Teile.end(),
                                                 [&](const TDatenTeil& d) { return d.Laenge == laenge; });
                    if (it != letzter.Teile.end()) {
                        it->Anzahl += p.Anzahl;
                        continue;
                    }
                }
            }
            neu();
            recs.back().Teile.push_back({p.Anzahl, laenge});
        }
    }
    return recs;
}

void DatensatzErgaenzen(TDatenRec& Rec)
{
    // Without a connected lookup database the supplier, article number and stock keep their
    // defaults, but the disposition is still computed.
    TZConnection* conn = LookupConnection();
    if (conn && conn->Connected()) {
        const auto q = [&](const QString& name) { return conn->QuoteIdent(name); };
        if (!Rec.RestID.isEmpty()) {
            // A remnant is looked up by its number after the "R". When found, its supplier becomes
            // "REST", with the remnant's article number and stock.
            QSqlQuery rest = conn->Ausfuehren(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                                  .arg(q(QStringLiteral("ArtikelNummer")), q(QStringLiteral("Bestand")),
                                                       q(QStringLiteral("Rest")), q(QStringLiteral("ID"))),
                                              {Rec.RestID.mid(1).toInt()});
            if (rest.next()) {
                Rec.Lieferant = QStringLiteral("REST");
                Rec.Bestellnummer = VarToStrDefault(rest.value(0));
                Rec.Lagerbestand = VarToIntDefault(rest.value(1));
            }
        } else {
            const QString material = q(QStringLiteral("KVHSUCHBEGRIFF"));
            // The supplier comes from the master table, matched on the folded material name.
            QSqlQuery stamm = conn->Ausfuehren(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                   .arg(q(QStringLiteral("Lieferant")), q(QStringLiteral("KVHBSH")),
                                                        conn->FoldExpr(material)),
                                               {FoldText(Rec.Material)});
            if (stamm.next())
                Rec.Lieferant = VarToStrDefault(stamm.value(0));
            // The stock lengths of the material, its name matched ignoring
            // case as the quantity list matches it; the first of the bar
            // length counts.
            QSqlQuery laengen =
                conn->Ausfuehren(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %6")
                                     .arg(q(QStringLiteral("ArtikelNummer")), q(QStringLiteral("Bestand")),
                                          q(QStringLiteral("Laenge")), q(QStringLiteral("Laengen")),
                                          conn->FoldExpr(material), material),
                                 {FoldText(Rec.Material)});
            while (laengen.next()) {
                if (gleicheLaenge(VarToFloatDefault(laengen.value(2)), Rec.Laenge)) {
                    Rec.Bestellnummer = VarToStrDefault(laengen.value(0));
                    Rec.Lagerbestand = VarToIntDefault(laengen.value(1));
                    break;
                }
            }
        }
    }
    // A remnant in stock is cut, never ordered.
    Rec.Disposition = Rec.RestID.isEmpty() ? std::max(0.0, Rec.Auftragsmenge - Rec.Lagerbestand) : 0.0;
}

QString MaterialFeldText(const TDatenRec& Rec, const QString& Feld)
{
    // An unknown name shows a message and yields "", so the columns after it keep their place.
    if (Feld == QStringLiteral("Länge"))
        return FormatNumber(Rec.Laenge, 3, true);
    if (Feld == QStringLiteral("Material"))
        return Rec.Material;
    if (Feld == QStringLiteral("Bestellnummer"))
        return Rec.Bestellnummer;
    if (Feld == QStringLiteral("Auftragsmenge"))
        return FloatToStrGeneral(Rec.Auftragsmenge);
    if (Feld == QStringLiteral("Lagerbestand"))
        return FloatToStrGeneral(Rec.Lagerbestand);
    if (Feld == QStringLiteral("Disposition"))
        return FloatToStrGeneral(Rec.Disposition);
    if (Feld == QStringLiteral("Lieferant"))
        return Rec.Lieferant;
    unbekannt(Feld);
    return QString();
}

QString TeileFeldText(const TDatenRec& Rec, const TDatenTeil& Teil, const QString& Feld)
{
    // "A" for a bar of a stock length, "R" for one cut from a remnant.
    if (Feld == QStringLiteral("Buchstabe"))
        return Rec.RestID.isEmpty() ? QStringLiteral("A") : QStringLiteral("R");
    if (Feld == QStringLiteral("Artikelnummer"))
        return Rec.Bestellnummer;
    if (Feld == QStringLiteral("Anzahl"))
        return QString::number(Teil.Anzahl);
    if (Feld == QStringLiteral("Teilelänge"))
        return teileLaenge(Teil.Laenge);
    if (Feld == QStringLiteral("Materialmenge"))
        return FloatToStrGeneral(Rec.Auftragsmenge);
    if (Feld == QStringLiteral("Material"))
        return Rec.Material;
    if (Feld == QStringLiteral("Materiallänge"))
        return teileLaenge(Rec.Laenge);
    if (Feld == QStringLiteral("Rest_ID"))
        return Rec.RestID;
    unbekannt(Feld);
    return QString();
}

QStringList ExportWerte(const TDatenRec& Rec, bool Teile, const QStringList& Felder)
{
    QStringList werte;
    if (!Teile) {
        for (const QString& f : Felder)
            werte << MaterialFeldText(Rec, f);
        return werte;
    }
    // The first part (or an empty one when there is none) fills every field. Each further part
    // appends only its Anzahl and Teilelänge, in the order these have in Felder. Example: Felder
    // Material, Anzahl, Teilelänge with parts 6 × 2.5 and 3 × 0.8 gives KVH, 6, 2.5's text, 3,
    // 0.8's text, so lines differ in length.
    const TDatenTeil leer;
    const TDatenTeil& erstes = Rec.Teile.empty() ? leer : Rec.Teile.front();
    for (const QString& f : Felder)
        werte << TeileFeldText(Rec, erstes, f);
    for (size_t i = 1; i < Rec.Teile.size(); ++i) {
        for (const QString& f : Felder) {
            if (f != QStringLiteral("Anzahl") && f != QStringLiteral("Teilelänge"))
                continue;
            const QString w = TeileFeldText(Rec, Rec.Teile[i], f);
            // A count is never empty; a part length of 0 gives "" and is left out.
            if (!w.isEmpty())
                werte << w;
        }
    }
    return werte;
}

bool REFADatenExportieren(const QString& Datei, bool Teile)
{
    const TOptimierungsErgebnisse& plaene = Globals().OptimierungsErgebnisse;
    if (plaene.empty()) {
        platform::ShowMessage(QStringLiteral("Der Auftrag ist noch nicht optimiert"));
        return false;
    }
    QString unlesbar;
    // Settings are read afresh for each export, so changes apply without a restart.
    const TExportEinstellungen einstellungen = ExportEinstellungenLaden(QString(), &unlesbar);
    // The defaults would write other fields, in another format, than chosen.
    if (!unlesbar.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Der Export wird nicht geschrieben: die Exporteinstellungen können "
                                             "nicht gelesen werden.\r\n")
                              + unlesbar);
        return false;
    }
    const TExportArt& art = Teile ? einstellungen.Teile : einstellungen.Material;
    // The extension is replaced by the one of the stored format.
    const QString ziel = zielFuerFormat(Datei, art.Dateiformat);
    if (ziel.isEmpty())
        return false;
    if (art.Felder.isEmpty()) {
        const QString name = Teile ? QStringLiteral("REFA Teile") : QStringLiteral("REFA Material");
        platform::ShowMessage(QStringLiteral("Für den Export \"") + name
                              + QStringLiteral("\" sind keine Felder ausgewählt.\r\n"
                                               "Bitte in den Exporteinstellungen Felder auswählen."));
        return false;
    }
    std::vector<TDatenRec> recs =
        Teile ? TeileDatensaetze(plaene, einstellungen.ProTeilEineZeile) : MaterialDatensaetze(plaene);
    for (TDatenRec& r : recs)
        DatensatzErgaenzen(r);
    std::vector<QStringList> zeilen;
    for (const TDatenRec& r : recs)
        zeilen.push_back(ExportWerte(r, Teile, art.Felder));
    // Only format 0 becomes a workbook; CSV and TXT are the same text and differ only in the
    // extension.
    return art.Dateiformat == 0 ? mappeSchreiben(ziel, art, zeilen) : textSchreiben(ziel, art, zeilen);
}

QString REFAZieldatei(const QString& Datei, bool Teile)
{
    // This tells the dialog which file will be replaced. A read error is ignored here, because the
    // export itself refuses it later.
    const TExportEinstellungen einstellungen = ExportEinstellungenLaden();
    return zielFuerFormat(Datei, (Teile ? einstellungen.Teile : einstellungen.Material).Dateiformat);
}

bool REFAExportieren(const QString& Datei, int Art)
{
    // 1 and 2 match the filter indices of the save dialog; any other value writes nothing.
    if (Art == 1)
        return REFADatenExportieren(Datei, false);
    if (Art == 2)
        return REFADatenExportieren(Datei, true);
    return false;
}

QString REFADateiname(const QString& Verzeichnis)
{
    const QString auftrag = Globals().AuftragsDatei;
    // The order file's name without its extension, or "REFA" for an unsaved order; the extension
    // of the format is added later.
    QString name = auftrag.isEmpty() ? QStringLiteral("REFA") : mitEndung(auftrag, QString());
    if (!Verzeichnis.isEmpty())
        name = JoinPath(Verzeichnis, ExtractFileName(name));
    // Relative names lie in the home folder, never in whatever folder is current.
    if (IsRelativePath(name))
        name = JoinPath(Globals().HomeVerzeichnis, name);
    return name;
}

void AuftragExportieren(bool Automatisch)
{
    TEinstellungen& einstellungen = Einstellungen();
    const QString name = REFADateiname(einstellungen.SonstigesText(QStringLiteral("REFA_Verzeichnis")));
    if (Automatisch) {
        // Before the first export by hand no kind is stored: the material demand.
        const int art = einstellungen.ExportFilterIndex == 2 ? 2 : 1;
        if (!REFAExportieren(name, art))
            platform::ShowMessage(QStringLiteral("Der automatische REFA-Export wurde nicht geschrieben:\r\n") + name);
        return;
    }
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SaveFile;
    r.caption = QStringLiteral("Auftrag exportieren");
    r.value = name;
    r.folder = QFileInfo(name).absolutePath();
    r.filter = QStringLiteral("REFA Material|*.*|REFA Teile|*.*");
    // A stored index outside 1..2 is clamped to it, so the dialog always preselects one of the two
    // kinds.
    r.filterIndex = std::clamp(einstellungen.ExportFilterIndex, 1, 2);
    const platform::DialogResult antwort = platform::interaction().ask(r);
    if (antwort.button != platform::mrOk || antwort.value.isEmpty())
        return;
    // The file dialog checked the name without the format's extension.
    const QString ziel = REFAZieldatei(antwort.value, antwort.filterIndex == 2);
    // The question is only asked when the file with the format's extension exists. Answering No
    // ends before anything is written.
    if (!ziel.isEmpty() && QFileInfo::exists(ziel)
        && platform::MessageDlg(QStringLiteral("Die Datei\r\n") + ziel
                                    + QStringLiteral("\r\nbesteht bereits. Soll sie ersetzt werden?"),
                                platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo})
            != platform::mrYes)
        return;
    // The dialog's name is passed, not ziel, because the export adds the extension itself. The
    // result is not checked, so the kind is stored even when writing failed.
    REFAExportieren(antwort.value, antwort.filterIndex);
    einstellungen.ExportFilterIndex = antwort.filterIndex;
    // The chosen kind becomes the preselection of the next dialog and the kind of later automatic
    // exports.
    EinstellungenSchreiben(AktuellesAuftragsGrid());
}
