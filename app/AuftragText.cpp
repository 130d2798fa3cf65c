#include "app/AuftragText.h"

#include "Allgemeines/Lib.h"

#include <QRegularExpression>

namespace {

const QString kKopf = QStringLiteral("KVH-Liste Ver 1.0:");
const QString kDaten = QStringLiteral("Daten:");
const QString kOptimierung = QStringLiteral("Optimierung:");
const QString kEinstellungen = QStringLiteral("Einstellungen:");
const QString kLieferantenMaterial = QStringLiteral("LieferantenMaterial:");
constexpr QChar kTrenner = u'|';

// The lines of a text as NextLine cuts them (at LF, a CR before it
// dropped), read by position: cutting each line off the front of the
// text would copy the rest for every line.
class TZeilen {
public:
    explicit TZeilen(const QString& text) : m_text(text) {}
    bool isEmpty() const { return m_pos >= m_text.size(); }
    QString next() { return nextView().toString(); }
    // The next line as a view into the text.
    QStringView nextView()
    {
        const qsizetype lf = m_text.indexOf(u'\n', m_pos);
        if (lf < 0) {
            const QStringView rest = QStringView(m_text).mid(m_pos);
            m_pos = m_text.size();
            return rest;
        }
        qsizetype end = lf;
        if (end > m_pos && m_text.at(end - 1) == u'\r')
            --end;
        const QStringView zeile = QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = lf + 1;
        return zeile;
    }
    // Hands the rest to a reader that consumes text from the front.
    template <typename F>
    void restLesen(F&& leser)
    {
        QString rest = m_text.mid(m_pos);
        const qsizetype vorher = rest.size();
        leser(rest);
        m_pos += vorher - rest.size();
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

bool istAbschnitt(QStringView zeile)
{
    return zeile == kDaten || zeile == kOptimierung || zeile == kEinstellungen || zeile == kLieferantenMaterial;
}

QString planZeile(const TOptimierungsErgebnis& plan)
{
    const TMaterialDaten& d = plan.Daten;
    const QStringList felder{
        QString::number(plan.Anzahl), AuftragTextBereinigt(d.Material), QString::number(d.RestID),
        FloatToStrGeneral(d.Stangenlaenge), FloatToStrGeneral(d.Anschnitt1), FloatToStrGeneral(d.Anschnitt2),
        FloatToStrGeneral(d.Schnittstaerke), AuftragTextBereinigt(d.ArtikelNummer), AuftragTextBereinigt(d.Lagerort)};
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

// The quantity as a whole number, tolerant as StrToIntTolerant but without
// its 32-bit limit: a large quantity stays large for the check on opening.
QString mengeLesen(const QString& feld)
{
    QString t = feld.trimmed();
    t.remove(QLatin1Char('.'));
    while (!t.isEmpty() && !t.back().isDigit())
        t.chop(1);
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return QString::number(n);
    static const QRegularExpression ganzeZahl(QStringLiteral("^[+-]?[0-9]+$"));
    return ganzeZahl.match(t).hasMatch() ? t : QStringLiteral("0");
}

using TZeilenZiel = std::function<void(TAuftragZellen&&)>;

void zeilenLesen(TZeilen& text, QString& zeile, const TZeilenZiel& ziel)
{
    TTextVorrat vorrat;
    while (!text.isEmpty()) {
        const QStringView z = text.nextView();
        if (istAbschnitt(z)) {
            zeile = z.toString();
            return;
        }
        // The cells between the separators; missing ones stay empty, more
        // than a row holds are ignored.
        TAuftragZellen zellen;
        qsizetype pos = 0;
        for (size_t c = 0; c < zellen.size() && pos <= z.size(); ++c) {
            qsizetype ende = z.indexOf(kTrenner, pos);
            if (ende < 0)
                ende = z.size();
            const QStringView feld = z.mid(pos, ende - pos);
            zellen[c] = vorrat.teilen(c == 0 ? QStringView(mengeLesen(feld.toString())) : feld);
            pos = ende + 1;
        }
        ziel(std::move(zellen));
    }
    // A row line is never taken for a key line.
    zeile.clear();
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
        plan.Daten.Material = NextToken(z, kTrenner);
        plan.Daten.RestID = NextInt(z, kTrenner, 0);
        plan.Daten.Stangenlaenge = NextFloat(z, kTrenner, 0);
        plan.Daten.Anschnitt1 = NextFloat(z, kTrenner, 0);
        plan.Daten.Anschnitt2 = NextFloat(z, kTrenner, 0);
        plan.Daten.Schnittstaerke = NextFloat(z, kTrenner, 0);
        plan.Daten.ArtikelNummer = NextToken(z, kTrenner);
        plan.Daten.Lagerort = NextToken(z, kTrenner);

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

QString AuftragTextBereinigt(const QString& text)
{
    if (!text.contains(kTrenner) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString t = text;
    t.remove(kTrenner);
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt)
{
    return AuftragInhaltAlsText(inhalt, inhalt.Zeilen.size(), [&](size_t i) { return inhalt.Zeilen[i]; });
}

QString AuftragInhaltAlsText(const TAuftragInhalt& inhalt, size_t anzahl,
                             const std::function<TAuftragZellen(size_t i)>& zeilen)
{
    QString text = kKopf + kCrLf;
    text += QStringLiteral("Kunde=") + AuftragTextBereinigt(inhalt.Kunde) + kCrLf;
    text += QStringLiteral("Hinweis=") + AuftragTextBereinigt(inhalt.Hinweis) + kCrLf;
    text += QStringLiteral("Verbucht=") + BoolToJN(inhalt.BestandGebucht) + kCrLf;
    const QString import = AuftragTextBereinigt(inhalt.ImportDatei);
    if (!import.isEmpty())
        text += QStringLiteral("Import=") + import + kCrLf;

    text += kDaten + kCrLf;
    for (size_t i = 0; i < anzahl; ++i) {
        const TAuftragZellen zellen = zeilen(i);
        text += AuftragTextBereinigt(zellen[0]);
        for (size_t c = 1; c < zellen.size(); ++c) {
            text += kTrenner;
            text += AuftragTextBereinigt(zellen[c]);
        }
        text += kCrLf;
    }

    if (!inhalt.Plaene.empty()) {
        text += kOptimierung + kCrLf;
        for (const TOptimierungsErgebnis& plan : inhalt.Plaene) {
            text += planZeile(plan) + kCrLf;
            text += teileZeile(plan.Teile) + kCrLf;
        }
    }

    text += kEinstellungen + kCrLf;
    OptEinstellungenAlsText(bereinigteOptionen(inhalt.Opt), text);
    return text;
}

void AuftragInhaltAusText(const QString& eingabe, TAuftragInhalt& inhalt, bool langeTeileVorgabe)
{
    AuftragInhaltAusText(eingabe, inhalt, langeTeileVorgabe,
                         [&](TAuftragZellen&& zellen) { inhalt.Zeilen.push_back(std::move(zellen)); });
}

void AuftragInhaltAusText(const QString& eingabe, TAuftragInhalt& inhalt, bool langeTeileVorgabe,
                          const std::function<void(TAuftragZellen&& zellen)>& ziel)
{
    TZeilen text(eingabe);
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
            inhalt.Kunde = value;
        else if (key == QLatin1String("Hinweis"))
            inhalt.Hinweis = value;
        else if (key == QLatin1String("Verbucht"))
            inhalt.BestandGebucht = JNToBool(value, false);
        else if (key == QLatin1String("Import"))
            inhalt.ImportDatei = value;
    }
}

QString AuftragZellenFehler(const TAuftragZellen& zellen)
{
    const QString grund = MengeFehler(zellen[0].toDouble());
    return grund.isEmpty() ? LaengeFehler(StrToFloatTolerant(zellen[1], 0)) : grund;
}
