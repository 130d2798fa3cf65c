#include "documents/DruckenUnit.h"

#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungBuchung.h"
#include "documents/ExportUnit.h"
#include "documents/PDFOrdner.h"
#include "documents/PdfZusammenfuegen.h"
#include "platform/ExceptionText.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"
#include "report/RpReport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// A value the store's code page cannot hold is kept as its UTF-8 bytes
// (a binary value), so that no character is lost.
QString wert(const QString& key, const QString& name)
{
    const std::optional<platform::RegistryValue> v = platform::readRegistryValue(HKEY_CURRENT_USER, key, name);
    if (v && v->type == platform::RegistryValue::Type::Binary)
        return QString::fromUtf8(v->binary);
    return v && v->type == platform::RegistryValue::Type::String ? v->text : QString();
}

bool wertSchreiben(const QString& key, const QString& name, const QString& text)
{
    if (platform::fitsWin1252(text))
        return WriteRegistry(HKEY_CURRENT_USER, key, name, text);
    platform::RegistryValue v;
    v.type = platform::RegistryValue::Type::Binary;
    v.binary = text.toUtf8();
    QString fehler;
    if (platform::writeRegistryValue(HKEY_CURRENT_USER, key, name, v, &fehler))
        return true;
    platform::ShowMessage(QStringLiteral("Registry Error: ") + fehler);
    return false;
}

QString jn(bool b)
{
    return b ? QStringLiteral("J") : QStringLiteral("N");
}

// The folder of the material list; a missing configured folder is said.
QString druckOrdner(const QString& pdfPfad)
{
    const TPDFOrdner pdf = PDFOrdnerBestimmen(Globals().HomeVerzeichnis, pdfPfad);
    if (!pdf.Meldung.isEmpty())
        platform::ShowMessage(pdf.Meldung);
    return pdf.Ordner;
}

// Opens a produced file with the reader of the output settings, else as
// the desktop (or the configured viewer) does.
bool ausgabeOeffnen(const QString& datei)
{
    const TAusgabeEinstellungen& e = PDFAusgabe().AusgabeEinstellungen;
    const QString programm = e.AusgabeID == 0 ? e.PfadAdobe : e.AusgabeID == 1 ? e.PfadFoxit : QString();
    return PDFDateiAnzeigen(datei, programm);
}

using pdfseiten::zusammenfuegen;

} // namespace

TDruckAuswahl AusgabeEinstellungenLaden(const QString& Key)
{
    TDruckAuswahl a;
    TAusgabeEinstellungen& e = a.Einstellungen;
    e.Ausgabe = wert(Key, QStringLiteral("Ausgabe"));
    e.AusgabeID = StrToIntTolerant(wert(Key, QStringLiteral("AusgabeID")), 0);
    e.Ausrichtung = wert(Key, QStringLiteral("Ausrichtung")) == QLatin1String("Q") ? QLatin1Char('Q') : QLatin1Char('H');
    e.PfadAdobe = wert(Key, QStringLiteral("PfadAdobe"));
    e.PfadFoxit = wert(Key, QStringLiteral("PfadFoxit"));
    a.Zusammenfassen = JNToBool(wert(Key, QStringLiteral("Zusammenfassen")), false);
    const QString formulare = wert(Key, QStringLiteral("Formulare"));
    for (int i = 0; i < DokumentAnzahl; ++i)
        a.Dokumente[size_t(i)] = JNToBool(formulare.mid(i, 1), false);
    a.SchwarzWeiss = JNToBool(formulare.mid(DokumentAnzahl, 1), false);
    return a;
}

bool AusgabeEinstellungenSpeichern(const QString& Key, const TDruckAuswahl& Auswahl)
{
    const TAusgabeEinstellungen& e = Auswahl.Einstellungen;
    QString formulare;
    for (const bool d : Auswahl.Dokumente)
        formulare += jn(d);
    formulare += jn(Auswahl.SchwarzWeiss);
    const std::pair<const char*, QString> werte[] = {
        {"Ausgabe", e.Ausgabe},
        {"AusgabeID", QString::number(e.AusgabeID)},
        {"Ausrichtung", e.Ausrichtung == QLatin1Char('Q') ? QStringLiteral("Q") : QStringLiteral("H")},
        {"PfadAdobe", e.PfadAdobe},
        {"PfadFoxit", e.PfadFoxit},
        {"Zusammenfassen", jn(Auswahl.Zusammenfassen)},
        {"Formulare", formulare},
    };
    for (const auto& [name, text] : werte)
        if (!wertSchreiben(Key, QString::fromLatin1(name), text))
            return false;
    return true;
}

QString ZusammenfassungsName(const QString& AuftragsDatei)
{
    // The name keeps its umlauts: folded, the orders "Müller" and "Muller"
    // would merge into one file, each replacing the other's documents.
    return AuftragsDokumentName(AuftragsDatei) + QStringLiteral("_Dokumente.PDF");
}

QString PDFZielName(const QString& Datei)
{
    if (platform::hasExtension(Datei, QStringLiteral(".PDF")))
        return Datei;
    // As the order's "Speichern unter" names it: a dot in the name is no
    // extension, a name ending in dots gets no second one, and a PDF of that
    // name in another letter case is the file meant, as it would be one file
    // on Windows.
    return platform::withDefaultExtension(Datei, QStringLiteral(".PDF"));
}

bool PDFZusammenfassen(const QStringList& Dateien, const QString& Ziel, bool Oeffnen)
{
    const QString ordner = PDFAusgabe().PDFOrdner.isEmpty() ? Globals().HomeVerzeichnis : PDFAusgabe().PDFOrdner;
    QStringList dateien;
    for (const QString& name : Dateien)
        if (!name.isEmpty())
            dateien << platform::resolvePath(ordner, name);
    const QString nichtErzeugt = QStringLiteral("PDF-Datei konnte nicht erzeugt werden.") + kCrLf + Ziel;
    if (dateien.isEmpty())
        return false;
    // Written beside and renamed on success: an older target stays as it
    // was when the merge fails.
    QString fehler;
    if (dateien.size() == 1) {
        QFile quelle(dateien.front());
        QByteArray bytes;
        errno = 0;
        if (quelle.open(QIODevice::ReadOnly))
            bytes = quelle.readAll();
        if (quelle.error() != QFileDevice::NoError)
            fehler = platform::dateiGrund(quelle, errno);
        else
            platform::saveFileAtomically(Ziel, bytes, &fehler);
        if (!fehler.isEmpty())
            platform::ShowMessage(QStringLiteral("COPY ") + dateien.front() + QStringLiteral(" TO ") + Ziel + kCrLf
                                  + fehler);
    } else {
        try {
            platform::saveFileAtomically(Ziel, zusammenfuegen(dateien), &fehler);
        } catch (const std::exception& e) {
            fehler = platform::exceptionText(e);
        }
    }
    if (!fehler.isEmpty() || !QFileInfo::exists(Ziel)) {
        platform::ShowMessage(fehler.isEmpty() || dateien.size() == 1 ? nichtErzeugt : nichtErzeugt + kCrLf + fehler);
        return false;
    }
    return !Oeffnen || ausgabeOeffnen(Ziel);
}

TAusgabeVorgaben AusgabeVorgabenAusEinstellungen()
{
    TEinstellungen& einstellungen = Einstellungen();
    TAusgabeVorgaben v;
    v.BestandAutomatisch = einstellungen.BestandAutomatisch();
    v.AutomatischExportieren =
        einstellungen.SonstigesText(QStringLiteral("AutomatischerREFAExport")) == QLatin1String("J");
    v.Dokumente = DokumentVorgabenAusEinstellungen();
    return v;
}

bool AusgabeBuchen(bool AnzeigenBuchen, const TAusgabeVorgaben& Vorgaben, const TAusgabeHooks& Hooks)
{
    const auto& auftrag = Globals().Auftrag;
    if (!(AnzeigenBuchen || Vorgaben.BestandAutomatisch) || !auftrag || auftrag->BestandGebucht)
        return false;
    return Hooks.Buchen ? Hooks.Buchen() : BestandVerbuchen();
}

void DokumenteErzeugen(const TDruckAuswahl& Auswahl, int Ergebnis, const TAusgabeVorgaben& Vorgaben,
                       const TAusgabeHooks& Hooks)
{
    TPDFAusgabe& ausgabe = PDFAusgabe();
    const TAusgabeEinstellungen& e = Auswahl.Einstellungen;
    ausgabe.AusgabeEinstellungen = e;
    // Several documents to one named target file are merged into it;
    // written one by one, each would replace the one before.
    const auto anzahl = std::count(Auswahl.Dokumente.begin(), Auswahl.Dokumente.end(), true);
    const bool inZieldatei = !Auswahl.Zusammenfassen && e.AusgabeID >= 2 && !e.Ausgabe.isEmpty() && anzahl > 1;
    ausgabe.Zuruecksetzen(Auswahl.Zusammenfassen || inZieldatei);
    AusgabeBuchen(Ergebnis == mrAnzeigenBuchen, Vorgaben, Hooks);
    // An order without plans says so once, not once per document that
    // needs them; the others are still written.
    bool ohnePlaeneGemeldet = false;
    for (int i = 0; i < DokumentAnzahl; ++i) {
        if (!Auswahl.Dokumente[size_t(i)])
            continue;
        if (DokumentBrauchtPlaene(i) && Globals().OptimierungsErgebnisse.empty()) {
            if (!ohnePlaeneGemeldet)
                PlaeneVorhanden();
            ohnePlaeneGemeldet = true;
            continue;
        }
        DokumentDrucken(i, 0, QStringLiteral("$"), Vorgaben.Dokumente, Auswahl.SchwarzWeiss);
    }
    QStringList geschrieben = ausgabe.PDFDateiListe;
    if (Auswahl.Zusammenfassen && ausgabe.PDFDateiAnzahl > 0) {
        PDFZusammenfassen(ausgabe.PDFDateiListe,
                          platform::resolvePath(ausgabe.PDFOrdner, ZusammenfassungsName(Globals().AuftragsDatei)));
    } else if (inZieldatei && ausgabe.PDFDateiAnzahl > 0) {
        const QString ziel = platform::resolvePath(ausgabe.PDFOrdner, e.Ausgabe);
        geschrieben = PDFZusammenfassen(ausgabe.PDFDateiListe, ziel, false) ? QStringList{ziel} : QStringList();
    }
    // A PDF file as the output opens in no reader: the user is told where
    // the documents went.
    if (e.AusgabeID >= 2 && !Auswahl.Zusammenfassen && !geschrieben.isEmpty())
        platform::ShowMessage((geschrieben.size() == 1 ? QStringLiteral("Das PDF-Dokument wurde gespeichert:")
                                                       : QStringLiteral("Die PDF-Dokumente wurden gespeichert:"))
                              + kCrLf + geschrieben.join(kCrLf));
    ausgabe.SammlungEntfernen();
    ausgabe.PDFSammeln = Auswahl.Zusammenfassen;
    if (Vorgaben.AutomatischExportieren)
        Hooks.AutomatischExportieren ? Hooks.AutomatischExportieren() : AuftragExportieren(true);
}

bool StammdatenDrucken(const QString& PDFPfad)
{
    const QString ordner = druckOrdner(PDFPfad);
    const QString befehl = ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"),
                                              QStringLiteral("Materialliste"));
    if (befehl.trimmed().isEmpty()) {
        platform::ShowMessage(QStringLiteral("Für die Materialliste ist kein Programm eingestellt "
                                             "(Registry: Software\\Mirova, Wert \"Materialliste\")."));
        return false;
    }
    const QString pdf = platform::resolvePath(ordner, QStringLiteral("Mervolan.PDF"));
    QFile::remove(pdf);
    // The database file of the connection string; an absolute one stays as it is.
    QString datenbank;
    const QString verbindung = Globals().Datenbank;
    const QString quelle = QStringLiteral("Data Source=");
    const qsizetype anfang = verbindung.indexOf(quelle, 0, Qt::CaseInsensitive);
    if (anfang >= 0) {
        const QString teil = verbindung.mid(anfang + quelle.size()).section(u';', 0, 0).trimmed();
        if (!teil.isEmpty())
            datenbank = platform::resolvePath(Globals().HomeVerzeichnis, teil);
    }
    const platform::ProcessCommand cmd = platform::commandFromTemplate(befehl, {pdf, datenbank});
    const platform::ProcessResult r = platform::runAndWait(cmd, ordner);
    if (!r.started) {
        platform::ShowMessage(QStringLiteral("Error bei ExecuteFile") + kCrLf + cmd.program + kCrLf + r.error);
        return false;
    }
    return QFileInfo::exists(pdf) && ausgabeOeffnen(pdf);
}
