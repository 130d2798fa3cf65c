#include "app/AuftragText.h"

#include "Allgemeines/Lib.h"
#include "platform/Win1252.h"

#include <algorithm>

namespace {

const QString kKopf = QStringLiteral("KVH-Liste Ver 1.0:");
const QString kDaten = QStringLiteral("Daten:");
const QString kOptimierung = QStringLiteral("Optimierung:");
const QString kEinstellungen = QStringLiteral("Einstellungen:");
const QString kLieferantenMaterial = QStringLiteral("LieferantenMaterial:");
constexpr QChar kTrenner = u'|';

// The lines of a text as NextLine cuts them (at CR LF, CR or LF), read by
// position: cutting each line off the front of the text would copy the
// rest for every line. The text is either UTF-16 or the Windows-1252 bytes
// of a file, decoded a line at a time.
class TZeilen {
public:
    explicit TZeilen(QStringView text) : m_text(text), m_groesse(text.size()) {}
    explicit TZeilen(QByteArrayView bytes) : m_bytes(bytes), m_groesse(bytes.size()), m_ausBytes(true) {}
    bool isEmpty() const { return m_pos >= m_groesse; }
    QString next() { return nextView().toString(); }
    // The next line as a view, valid until the next call.
    QStringView nextView()
    {
        const qsizetype von = m_pos;
        // The next LF is kept: lines ended by CR alone would search the
        // whole rest of the file for it on every line.
        if (m_lf < von) {
            const qsizetype lf = m_ausBytes ? m_bytes.indexOf('\n', von) : m_text.indexOf(u'\n', von);
            m_lf = lf < 0 ? m_groesse : lf;
        }
        const qsizetype cr = m_ausBytes ? m_bytes.sliced(von, m_lf - von).indexOf('\r')
                                        : m_text.sliced(von, m_lf - von).indexOf(u'\r');
        // The line ends at the first CR or LF; CR LF is one line end.
        const qsizetype end = cr < 0 ? m_lf : von + cr;
        m_pos = cr < 0 || end + 1 == m_lf ? std::min(m_lf + 1, m_groesse) : end + 1;
        if (!m_ausBytes)
            return m_text.mid(von, end - von);
        platform::fromWin1252(m_bytes.sliced(von, end - von), m_zeile);
        return m_zeile;
    }
    // Hands the rest to a reader that consumes text from the front.
    template <typename F>
    void restLesen(F&& leser)
    {
        QString rest = m_ausBytes ? platform::fromWin1252(m_bytes.sliced(m_pos)) : m_text.mid(m_pos).toString();
        const qsizetype vorher = rest.size();
        leser(rest);
        m_pos += vorher - rest.size();
    }

private:
    QStringView m_text;
    QByteArrayView m_bytes;
    qsizetype m_groesse;
    bool m_ausBytes = false;
    qsizetype m_pos = 0;
    qsizetype m_lf = -1;
    QString m_zeile;
};

bool istAbschnitt(QStringView zeile)
{
    return zeile == kDaten || zeile == kOptimierung || zeile == kEinstellungen || zeile == kLieferantenMaterial;
}

QString gespeichert(const QString& text)
{
    return AuftragTextGespeichert(AuftragTextBereinigt(text));
}

QString planZeile(const TOptimierungsErgebnis& plan)
{
    const TMaterialDaten& d = plan.Daten;
    const QStringList felder{
        QString::number(plan.Anzahl), gespeichert(d.Material), QString::number(d.RestID),
        FloatToStrGeneral(d.Stangenlaenge), FloatToStrGeneral(d.Anschnitt1), FloatToStrGeneral(d.Anschnitt2),
        FloatToStrGeneral(d.Schnittstaerke), gespeichert(d.ArtikelNummer), gespeichert(d.Lagerort)};
    return felder.join(kTrenner);
}

QString teileZeile(const TOptimierteTeile& teile)
{
    QString zeile;
    for (const TOptimiertesTeil& t : teile) {
        zeile += QString::number(t.Zeile) + QLatin1Char(':') + FloatToStrGeneral(t.Laenge);
        if (t.RestID > 0)
            zeile += QLatin1Char(':') + QString::number(t.RestID);
        zeile += kTrenner;
    }
    return zeile;
}

TOptEinstellungen bereinigteOptionen(TOptEinstellungen opt)
{
    // "¶" ends a row of the oversize line; only there it cannot be kept.
    for (TUebermassZeile& z : opt.UebermassGrid)
        for (QString* zelle : {&z.Material, &z.Uebermass, &z.LG, &z.Rest})
            *zelle = AuftragTextBereinigt(*zelle).remove(QChar(u'\u00B6'));
    opt.MaxMaterialLaenge = AuftragTextBereinigt(opt.MaxMaterialLaenge);
    opt.AufschlagPRZ = AuftragTextBereinigt(opt.AufschlagPRZ);
    return opt;
}

using TZeilenZiel = std::function<void(QStringView zeile)>;

void zeilenLesen(TZeilen& text, QString& zeile, const TZeilenZiel& ziel)
{
    while (!text.isEmpty()) {
        const QStringView z = text.nextView();
        if (istAbschnitt(z)) {
            zeile = z.toString();
            return;
        }
        ziel(z);
    }
    // A row line is never taken for a key line.
    zeile.clear();
}

// The next cell of a row line: pos is where it starts and moves past its
// separator.
QStringView feldLesen(QStringView z, qsizetype& pos)
{
    // Cells are short: a plain loop costs less than the general search.
    qsizetype ende = pos;
    while (ende < z.size() && z[ende] != kTrenner)
        ++ende;
    const QStringView feld = z.mid(pos, ende - pos);
    pos = ende + 1;
    return feld;
}

void planeLesen(TZeilen& text, QString& zeile, TAuftragInhalt& inhalt)
{
    while (!text.isEmpty()) {
        QString z = text.next();
        if (istAbschnitt(z)) {
            zeile = z;
            return;
        }
        TOptimierungsErgebnis plan;
        plan.Anzahl = NextInt(z, kTrenner, 0);
        plan.Daten.Material = AuftragTextGelesen(NextToken(z, kTrenner));
        plan.Daten.RestID = NextInt(z, kTrenner, 0);
        plan.Daten.Stangenlaenge = NextFloat(z, kTrenner, 0);
        plan.Daten.Anschnitt1 = NextFloat(z, kTrenner, 0);
        plan.Daten.Anschnitt2 = NextFloat(z, kTrenner, 0);
        plan.Daten.Schnittstaerke = NextFloat(z, kTrenner, 0);
        plan.Daten.ArtikelNummer = AuftragTextGelesen(NextToken(z, kTrenner));
        plan.Daten.Lagerort = AuftragTextGelesen(NextToken(z, kTrenner));

        QString teile = text.next();
        while (!teile.isEmpty()) {
            QString token = NextToken(teile, kTrenner);
            if (token.isEmpty())
                continue;
            TOptimiertesTeil teil;
            teil.Zeile = NextInt(token, u':', 0);
            teil.Laenge = NextFloat(token, u':', 0);
            teil.RestID = NextInt(token, u':', 0);
            plan.Teile.push_back(teil);
        }
        inhalt.Plaene.push_back(std::move(plan));
    }
    zeile.clear();
}

} // namespace

QString TTextVorrat::teilen(QStringView text)
{
    if (text.isEmpty())
        return QString();
    const auto it = m_texte.find(text);
    if (it != m_texte.end())
        return it->second;
    QString neu = text.toString();
    if (m_texte.size() < MaxTexte) {
        const QStringView schluessel(neu);
        m_texte.emplace(schluessel, neu);
    }
    return neu;
}

namespace {

bool imTextVerboten(QChar c)
{
    return c == kTrenner || c == u'\r' || c == u'\n';
}

// The row line of the cells (the text cells as stored, the others through
// AuftragTextBereinigt), appended to text in one piece: the text grows
// once per line, not per cell.
void zeileAnhaengen(QString& text, const TAuftragZellen& zellen)
{
    TAuftragZellen bereinigt;
    std::array<const QString*, std::tuple_size_v<TAuftragZellen>> quelle{};
    qsizetype laenge = qsizetype(zellen.size()) - 1 + kCrLf.size();
    for (size_t c = 0; c < zellen.size(); ++c) {
        quelle[c] = &zellen[c];
        if (AuftragTextZelle(c)) {
            // Shares the cell's string when it is stored as it stands.
            bereinigt[c] = gespeichert(zellen[c]);
            quelle[c] = &bereinigt[c];
        } else if (std::any_of(zellen[c].cbegin(), zellen[c].cend(), imTextVerboten)) {
            bereinigt[c] = AuftragTextBereinigt(zellen[c]);
            quelle[c] = &bereinigt[c];
        }
        laenge += quelle[c]->size();
    }
    const qsizetype alt = text.size();
    text.resize(alt + laenge);
    QChar* p = text.data() + alt;
    for (size_t c = 0; c < zellen.size(); ++c) {
        if (c > 0)
            *p++ = kTrenner;
        p = std::copy(quelle[c]->cbegin(), quelle[c]->cend(), p);
    }
    std::copy(kCrLf.cbegin(), kCrLf.cend(), p);
}

} // namespace

QString AuftragTextBereinigt(const QString& text)
{
    const auto verboten = [](QChar c) { return c == kTrenner || c == u'\r' || c == u'\n'; };
    if (std::none_of(text.cbegin(), text.cend(), verboten))
        return text;
    QString t = text;
    t.removeIf(verboten);
    return t;
}

QString AuftragTextGespeichert(const QString& text)
{
    return text.isEmpty() ? text : platform::toStoredText(text);
}

namespace {

// "hex:" at the start in any case; most cells are told apart by their
// first letter, without the general comparison.
bool mitHexVorsatz(QStringView text)
{
    return !text.isEmpty() && (text.front() == u'h' || text.front() == u'H')
           && text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive);
}

} // namespace

QString AuftragTextGelesen(QStringView gespeichert)
{
    return mitHexVorsatz(gespeichert) ? platform::fromStoredText(gespeichert.toString()) : gespeichert.toString();
}

QString AuftragZelleGelesen(QStringView feld, TTextVorrat& vorrat)
{
    return mitHexVorsatz(feld) ? AuftragTextGelesen(feld) : vorrat.teilen(feld);
}

QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt)
{
    return AuftragInhaltAlsText(inhalt, inhalt.Zeilen.size(), [&](size_t i) { return inhalt.Zeilen[i]; });
}

QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                             const std::function<TAuftragZellen(size_t i)>& zeilen)
{
    QString text;
    // The first piece is taken over, not copied.
    AuftragInhaltAlsText(inhalt, anzahl, zeilen, [&](QString&& teil) { text += teil; });
    return text;
}

void AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                          const std::function<TAuftragZellen(size_t i)>& zeilen,
                          const std::function<void(QString&& teil)>& teil)
{
    QString text = kKopf + kCrLf;
    text.reserve(AuftragTextTeilZeichen + 1024);
    text += QStringLiteral("Kunde=") + gespeichert(inhalt.Kunde) + kCrLf;
    text += QStringLiteral("Hinweis=") + gespeichert(inhalt.Hinweis) + kCrLf;
    text += QStringLiteral("Verbucht=") + BoolToJN(inhalt.BestandGebucht) + kCrLf;
    const QString import = gespeichert(inhalt.ImportDatei);
    if (!import.isEmpty())
        text += QStringLiteral("Import=") + import + kCrLf;
    // A full piece is handed on after its last whole line.
    const auto weiter = [&] {
        if (text.size() < AuftragTextTeilZeichen)
            return;
        teil(std::move(text));
        text = QString();
        text.reserve(AuftragTextTeilZeichen + 1024);
    };

    text += kDaten + kCrLf;
    for (size_t i = 0; i < anzahl; ++i) {
        zeileAnhaengen(text, zeilen(i));
        weiter();
    }

    if (!inhalt.Plaene.empty()) {
        text += kOptimierung + kCrLf;
        for (const TOptimierungsErgebnis& plan : inhalt.Plaene) {
            text += planZeile(plan) + kCrLf;
            text += teileZeile(plan.Teile) + kCrLf;
            weiter();
        }
    }

    text += kEinstellungen + kCrLf;
    OptEinstellungenAlsText(bereinigteOptionen(inhalt.Opt), text);
    teil(std::move(text));
}

void AuftragInhaltAusText(const QString& eingabe, TAuftragInhalt& inhalt, bool langeTeileVorgabe)
{
    AuftragInhaltAusText(eingabe, inhalt, langeTeileVorgabe,
                         [&](TAuftragZellen&& zellen) { inhalt.Zeilen.push_back(std::move(zellen)); });
}

namespace {

void inhaltLesen(TZeilen& text, TAuftragInhalt& inhalt, bool langeTeileVorgabe, const TZeilenZiel& ziel)
{
    text.next();
    while (!text.isEmpty()) {
        QString zeile = text.next();
        if (zeile == kDaten)
            zeilenLesen(text, zeile, ziel);
        if (zeile == kOptimierung)
            planeLesen(text, zeile, inhalt);
        if (zeile == kEinstellungen)
            text.restLesen([&](QString& rest) { OptEinstellungenAusText(inhalt.Opt, rest, langeTeileVorgabe); });

        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        const QString key = gleich < 0 ? zeile : zeile.left(gleich);
        const QString value = gleich < 0 ? QString() : zeile.mid(gleich + 1);
        if (key == QLatin1String("Kunde"))
            inhalt.Kunde = AuftragTextGelesen(value);
        else if (key == QLatin1String("Hinweis"))
            inhalt.Hinweis = AuftragTextGelesen(value);
        else if (key == QLatin1String("Verbucht"))
            inhalt.BestandGebucht = JNToBool(value, false);
        else if (key == QLatin1String("Import"))
            inhalt.ImportDatei = AuftragTextGelesen(value);
    }
}

} // namespace

void AuftragInhaltAusText(const QString& eingabe, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                          const std::function<void(TAuftragZellen&& zellen)>& ziel)
{
    TZeilen text{QStringView(eingabe)};
    TTextVorrat vorrat;
    inhaltLesen(text, inhalt, langeTeileVorgabe, [&](QStringView z) { ziel(AuftragZellenAusZeile(z, vorrat)); });
}

void AuftragInhaltAusDatei(QByteArrayView win1252, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                           const std::function<void(QStringView zeile)>& zeile)
{
    TZeilen text(win1252);
    inhaltLesen(text, inhalt, langeTeileVorgabe, zeile);
}

QString AuftragsDateiFehler(QByteArrayView win1252)
{
    if (win1252.contains('\0'))
        return QStringLiteral("Die Datei enthält Nullbytes und ist keine Auftragsdatei.");
    static const QString schluessel[] = {QStringLiteral("Kunde="), QStringLiteral("Hinweis="),
                                         QStringLiteral("Verbucht="), QStringLiteral("Import=")};
    TZeilen text(win1252);
    if (!text.isEmpty() && text.nextView() == kKopf)
        return QString();
    while (!text.isEmpty()) {
        const QStringView zeile = text.nextView();
        if (istAbschnitt(zeile))
            return QString();
        for (const QString& s : schluessel)
            if (zeile.startsWith(s))
                return QString();
    }
    return QStringLiteral("Die Datei ist keine Auftragsdatei: sie hat weder den Kopf \"") + kKopf
        + QStringLiteral("\" noch Auftragsangaben (\"Kunde=\", \"Daten:\", ...).");
}

TAuftragFelder AuftragFelderAusZeile(QStringView z)
{
    // The cells between the separators; missing ones stay empty, more than
    // a row holds are ignored.
    TAuftragFelder felder;
    qsizetype pos = 0;
    for (size_t c = 0; c < felder.size() && pos <= z.size(); ++c)
        felder[c] = feldLesen(z, pos);
    return felder;
}

TAuftragZellen AuftragZellenAusZeile(QStringView z, TTextVorrat& vorrat)
{
    const TAuftragFelder felder = AuftragFelderAusZeile(z);
    TAuftragZellen zellen;
    // A whole quantity is given as its decimal text; any other text stays
    // as it stands, so that nothing reads as a quantity it does not hold.
    const TMengeText menge = MengeLesen(felder[0]);
    zellen[0] = menge.Ganz ? vorrat.teilen(QString::number(menge.Menge)) : vorrat.teilen(felder[0]);
    for (size_t c = 1; c < zellen.size(); ++c)
        zellen[c] = AuftragTextZelle(c) ? AuftragZelleGelesen(felder[c], vorrat) : vorrat.teilen(felder[c]);
    return zellen;
}

qlonglong AuftragMengeAusFeld(QStringView feld)
{
    const TMengeText menge = MengeLesen(feld);
    return menge.Ganz ? menge.Menge : 0;
}

namespace {

QString zeileFehler(QStringView menge, QStringView laenge, QStringView festpreis)
{
    const TMengeText m = MengeLesen(menge);
    if (!m.Fehler.isEmpty())
        return m.Fehler;
    double meter = 0;
    if (QString grund = LaengeLesen(laenge, meter); !grund.isEmpty())
        return grund;
    double preis = 0;
    return FestpreisLesen(festpreis, preis);
}

} // namespace

QString AuftragZeileFehler(QStringView z)
{
    const TAuftragFelder felder = AuftragFelderAusZeile(z);
    return zeileFehler(felder[0], felder[size_t(spLaenge - 1)], felder[size_t(spFestpreis - 1)]);
}

QString AuftragZellenFehler(const TAuftragZellen& zellen)
{
    return zeileFehler(zellen[0], zellen[size_t(spLaenge - 1)], zellen[size_t(spFestpreis - 1)]);
}
