#include "documents/EtikettFormat.h"

#include "Allgemeines/Lib.h"
#include "app/Globals.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// One line up to CR or LF; a CR LF pair counts as one line end. Lines are
// taken whole: a limit on the length would throw off every later line.
QByteArray naechsteZeile(const QByteArray& Daten, qsizetype& Pos)
{
    qsizetype ende = Pos;
    while (ende < Daten.size() && Daten[ende] != '\r' && Daten[ende] != '\n')
        ++ende;
    const QByteArray zeile = Daten.mid(Pos, ende - Pos);
    Pos = ende;
    if (Pos < Daten.size() && Daten[Pos] == '\r')
        ++Pos;
    if (Pos < Daten.size() && Daten[Pos] == '\n')
        ++Pos;
    return zeile;
}

int naechsteZahl(QString& S)
{
    int wert = 0;
    return TryStrToInt(NextToken(S, u'|'), wert) ? wert : 0;
}

QString ohneOrdner(const QString& Pfad)
{
    const qsizetype trenner = std::max(Pfad.lastIndexOf(u'/'), Pfad.lastIndexOf(u'\\'));
    return Pfad.mid(trenner + 1);
}

// The name without folder and extension, blanks trimmed.
QString ohneEndung(const QString& Name)
{
    const QString name = ohneOrdner(Name);
    const qsizetype punkt = name.lastIndexOf(u'.');
    return (punkt >= 0 ? name.left(punkt) : name).trimmed();
}

// A field of the first two lines: "|" ends a field, so a text holding it
// (or a character the code page lacks) is kept as a marked value.
const QString kFeldTrenner = QStringLiteral("|");

QString feldText(const QString& Text)
{
    return platform::toStoredText(Text, kFeldTrenner);
}

QString naechstesFeld(QString& S)
{
    return platform::fromStoredText(NextToken(S, u'|'), kFeldTrenner);
}

// Whether Pfad is the file of the format named EtikettName (read from or
// last written to), whatever the case of the name.
bool eigeneDatei(const QString& Pfad, const QString& Ordner, const QString& EtikettName)
{
    if (ohneOrdner(EtikettName).isEmpty())
        return false;
    const QFileInfo eigene(platform::existingOrSame(platform::resolvePath(Ordner, EtikettName)));
    return eigene.exists() && eigene.canonicalFilePath() == QFileInfo(Pfad).canonicalFilePath();
}

QString einsNull(bool B)
{
    return B ? QStringLiteral("1") : QStringLiteral("0");
}

void zeigeFehler(const QString& Text)
{
    platform::MessageDlg(Text, platform::MsgType::Error, {platform::mrOk});
}

} // namespace

TEtikettFormat& Etikettenformat()
{
    static TEtikettFormat format;
    static const bool registered = platform::registerGlobalState(QStringLiteral("Etikettenformat"),
                                                                 [] { format = TEtikettFormat{}; });
    Q_UNUSED(registered);
    return format;
}

StringArray& MaterialAuswahlListe()
{
    static StringArray liste;
    static const bool registered = platform::registerGlobalState(QStringLiteral("MaterialAuswahlListe"), [] { liste.clear(); });
    Q_UNUSED(registered);
    return liste;
}

QByteArray EtikettDateiInhalt(const TEtikettFormat& F)
{
    const QStringList felder{
        feldText(F.ET_horizontal),
        feldText(F.ET_vertikal),
        feldText(F.ET_Breite),
        feldText(F.ET_Hoehe),
        feldText(F.ET_linkerRand),
        feldText(F.ET_obererRand),
        QString::number(F.ET_anzahl),
        einsNull(F.Restetiketten),
        QString::number(F.Etiketten_sortierung),
        feldText(F.Etikettendrucker),
        feldText(F.Papiergroesse),
        QString(),
        QString(),
        einsNull(F.NurRestetiketten),
        QString::number(F.EtikettenDruckrichtung),
        QString(BoolToJN(F.Sortierung_RestID)),
        QString(BoolToJN(F.MitFestpreisTeilen)),
    };
    QString kopf;
    for (const QString& feld : felder)
        kopf += feld + u'|';
    kopf += kCrLf;
    kopf += feldText(F.SchriftName) + u'|' + QString::number(F.SchriftGroesse) + u'|' + QString::number(F.SchriftStil) + kCrLf;
    return platform::toWin1252(kopf) + F.Etiketten_text;
}

void EtikettAusInhalt(const QByteArray& Inhalt, TEtikettFormat& F)
{
    qsizetype pos = 0;
    QString zeile = platform::fromWin1252(naechsteZeile(Inhalt, pos));
    if (zeile.endsWith(u'|')) {
        F.ET_horizontal = naechstesFeld(zeile);
        F.ET_vertikal = naechstesFeld(zeile);
        F.ET_Breite = naechstesFeld(zeile);
        F.ET_Hoehe = naechstesFeld(zeile);
        F.ET_linkerRand = naechstesFeld(zeile);
        F.ET_obererRand = naechstesFeld(zeile);
        F.ET_anzahl = naechsteZahl(zeile);
        F.Restetiketten = NextToken(zeile, u'|') == u"1";
        F.Etiketten_sortierung = naechsteZahl(zeile);
        F.Etikettendrucker = naechstesFeld(zeile);
        F.Papiergroesse = naechstesFeld(zeile);
        NextToken(zeile, u'|');
        NextToken(zeile, u'|');
        F.NurRestetiketten = NextToken(zeile, u'|') == u"1";
        F.EtikettenDruckrichtung = naechsteZahl(zeile);
        F.Sortierung_RestID = NextToken(zeile, u'|') == u"J";
        F.MitFestpreisTeilen = NextToken(zeile, u'|') == u"J";
    }
    zeile = platform::fromWin1252(naechsteZeile(Inhalt, pos));
    F.SchriftName = naechstesFeld(zeile);
    F.SchriftGroesse = naechsteZahl(zeile);
    F.SchriftStil = naechsteZahl(zeile);
    F.Etiketten_text = Inhalt.mid(pos);
}

bool EtikettLaden(const QString& FileName, TEtikettFormat& Format)
{
    const auto lesefehler = [&](const QString& grund) {
        zeigeFehler(QStringLiteral("Etikett ") + FileName + QStringLiteral(" kann nicht gelesen werden.") + kCrLf
                    + grund);
        return false;
    };
    QFile datei(platform::existingOrSame(FileName));
    errno = 0;
    if (!datei.open(QIODevice::ReadOnly))
        return lesefehler(platform::dateiGrund(datei, errno));
    // Checked before reading; a device without a size is read up to the
    // bound and one byte more.
    const QString zuGross = QStringLiteral("Die Datei ist größer als %1 MB.").arg(EtikettMaxBytes / (1024 * 1024));
    if (!datei.isSequential() && datei.size() > EtikettMaxBytes)
        return lesefehler(zuGross);
    errno = 0;
    const QByteArray inhalt = datei.read(EtikettMaxBytes + 1);
    if (datei.error() != QFileDevice::NoError)
        return lesefehler(platform::dateiGrund(datei, errno));
    if (inhalt.size() > EtikettMaxBytes)
        return lesefehler(zuGross);
    EtikettAusInhalt(inhalt, Format);
    Format.EtikettName = ohneOrdner(FileName);
    return true;
}

bool EtikettLaden(const QString& FileName)
{
    return EtikettLaden(FileName, Etikettenformat());
}

bool EtikettSpeichern(QString& FileName, bool AskName, TEtikettFormat& Format)
{
    const QString& home = Globals().HomeVerzeichnis;
    if (!home.isEmpty())
        QDir::setCurrent(home);
    FileName = ohneOrdner(FileName);
    if (AskName) {
        QString name = FileName;
        do {
            if (!platform::InputQuery(QStringLiteral("Etikett speichern"), QStringLiteral("Dateiname"), name))
                return false;
        } while (ohneEndung(name).isEmpty());
        FileName = name;
    }
    if (ohneEndung(FileName).isEmpty()) {
        zeigeFehler(QStringLiteral("Das Etikett hat keinen Namen und wird nicht gespeichert.") + kCrLf
                    + QStringLiteral("Bitte mit \"Speichern unter\" einen Namen angeben."));
        return false;
    }
    // The file the format was read from is replaced whatever the case of
    // its extension; a new name gets ".etk". A dot in the name ("Etikett
    // 12.03") is no extension: only ".etk" is.
    const QString ordner = home.isEmpty() ? QDir::currentPath() : home;
    const QString pfad = platform::withDefaultExtension(platform::resolvePath(ordner, FileName), QStringLiteral(".etk"));
    FileName = FileName.left(FileName.size() - ohneOrdner(FileName).size()) + ohneOrdner(pfad);
    // A typed name that names another existing format replaces it only
    // when the user says so.
    if (AskName && QFileInfo::exists(pfad) && !eigeneDatei(pfad, ordner, Format.EtikettName)
        && platform::MessageDlg(QStringLiteral("Die Datei ") + FileName
                                    + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"),
                                platform::MsgType::Confirmation, {platform::mrYes, platform::mrNo})
               != platform::mrYes)
        return false;

    // Written beside and renamed over the old file, so a failed write
    // keeps the old format.
    QString grund;
    const bool ok = platform::saveFileAtomically(pfad, EtikettDateiInhalt(Format), &grund);
    if (!ok)
        zeigeFehler(QStringLiteral("Etikett ") + FileName + QStringLiteral(" kann nicht gespeichert werden.") + kCrLf
                    + grund);
    Format.EtikettName = ohneOrdner(FileName);
    return ok;
}

bool EtikettSpeichern(QString& FileName, bool AskName)
{
    return EtikettSpeichern(FileName, AskName, Etikettenformat());
}

void EtikettAnzahlGewaehlt(TEtikettFormat& Format, int Index)
{
    Format.ET_anzahl = Index;
    if (Index == 1)
        Format.Etiketten_sortierung = 0;
}

void EtikettSortierungGewaehlt(TEtikettFormat& Format, int Index)
{
    Format.Etiketten_sortierung = Index;
    if (Index == 1)
        Format.ET_anzahl = 0;
}

void EtikettRestetikettenGewaehlt(TEtikettFormat& Format, bool Checked)
{
    Format.Restetiketten = Checked;
    if (Checked)
        EtikettSortierungGewaehlt(Format, 1);
}

void EtikettNurRestetikettenGewaehlt(TEtikettFormat& Format, bool Checked)
{
    Format.NurRestetiketten = Checked;
    if (Checked)
        EtikettRestetikettenGewaehlt(Format, true);
}

QStringList EtikettDateien(const QString& Ordner)
{
    QStringList namen;
    QFileInfo gezeigt;
    for (const QString& name : platform::matchingEntries(Ordner, QStringLiteral("*.ETK"))) {
        const QFileInfo datei(QDir(Ordner).filePath(name));
        if (!namen.isEmpty() && namen.back().compare(name, Qt::CaseInsensitive) == 0) {
            // One format under two spellings: the one written last is shown.
            if (datei.lastModified() > gezeigt.lastModified()) {
                namen.back() = name;
                gezeigt = datei;
            }
            continue;
        }
        namen.append(name);
        gezeigt = datei;
    }
    return namen;
}

int EtikettVorschauHoehe(const QString& HoeheMm)
{
    const double mm = StrToFloatTolerant(HoeheMm, 0.0);
    if (!(mm > 10))
        return -1;
    // Saturated before the 4 pixels are added: "9E99" stays in range.
    return int(std::min<int64_t>(RoundInt64(mm * 3.78), 257 - 4) + 4);
}
