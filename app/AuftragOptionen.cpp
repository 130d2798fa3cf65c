/*
 * Converts the order's optimization options to and from their lines in the order text, and resets
 * them to defaults. OptEinstellungenAlsText appends the lines in the order that
 * OptEinstellungenAusText reads them back: the oversize rows on one line, the maximum stock
 * length, three switch characters, the surcharge, the quantity mode and the cutting-cost type.
 * Grundeinstellung and ResteVerwendenSetzen keep every row's Rest cell in step with the
 * ResteVerwenden flag.
 */
#include "app/AuftragOptionen.h"

#include "Allgemeines/Lib.h"
#include "app/Globals.h"

namespace {

constexpr QChar kZellTrenner = u'|';
constexpr QChar kZeilenTrenner = u'¶';

// A null QChar past the end, so a short switch line still reads: for "2J", index 2 gives a null
// QChar and LangeTeileBevorzugen takes langeTeileVorgabe.
QChar zeichen(const QString& s, int index)
{
    return index < s.size() ? s.at(index) : QChar();
}

} // namespace

void TOptEinstellungen::ResteVerwendenSetzen(bool value)
{
    ResteVerwenden = value;
    for (TUebermassZeile& z : UebermassGrid)
        z.Rest = QString(BoolToJN(value));
}

void Grundeinstellung(TOptEinstellungen& opt, const TOptGrundwerte& vorgabe)
{
    // Rest follows the current flag first; if the default differs, ResteVerwendenSetzen then
    // rewrites every row with the new flag.
    const QString rest(BoolToJN(opt.ResteVerwenden));
    for (TUebermassZeile& z : opt.UebermassGrid) {
        z.Uebermass.clear();
        z.Rest = rest;
    }
    opt.MaxMaterialLaenge.clear();
    opt.Nachbestellen = vorgabe.Nachbestellen;
    if (vorgabe.ResteVerwenden != opt.ResteVerwenden)
        opt.ResteVerwendenSetzen(vorgabe.ResteVerwenden);
    opt.LangeTeileBevorzugen = vorgabe.LangeTeileBevorzugen;
    opt.AufschlagPRZ = vorgabe.AufschlagPRZ;
    opt.Mengenberechnung = vorgabe.Mengenberechnung;
    opt.ZuschnittskostenTyp = vorgabe.ZuschnittskostenTyp;
    Globals().ImportDatei.clear();
}

void OptEinstellungenAlsText(const TOptEinstellungen& opt, QString& text)
{
    for (const TUebermassZeile& z : opt.UebermassGrid) {
        // Each cell is ended by "|" and each row by "¶", so the last row also leaves its
        // separators behind.
        for (const QString* zelle : {&z.Material, &z.Uebermass, &z.LG, &z.Rest})
            text += *zelle + kZellTrenner;
        text += kZeilenTrenner;
    }
    text += kCrLf;
    text += opt.MaxMaterialLaenge + kCrLf;
    // Three characters with no separator, for example "2JN", which the reader takes apart by
    // position.
    text += QString::number(opt.Nachbestellen) + BoolToJN(opt.ResteVerwenden) + BoolToJN(opt.LangeTeileBevorzugen)
            + kCrLf;
    text += opt.AufschlagPRZ + kCrLf;
    text += QString::number(opt.Mengenberechnung) + kCrLf;
    text += QString::number(opt.ZuschnittskostenTyp) + kCrLf;
}

void OptEinstellungenAusText(TOptEinstellungen& opt, QString& text, bool langeTeileVorgabe)
{
    QString zeilen = NextLine(text);
    opt.UebermassGrid.clear();
    while (!zeilen.isEmpty()) {
        QString zellen = NextTokenStr(zeilen, QString(kZeilenTrenner));
        TUebermassZeile z;
        z.Material = NextToken(zellen, kZellTrenner);
        z.Uebermass = NextToken(zellen, kZellTrenner);
        z.LG = NextToken(zellen, kZellTrenner);
        z.Rest = NextToken(zellen, kZellTrenner);
        opt.UebermassGrid.push_back(z);
    }

    QString laenge = NextLine(text);
    opt.MaxMaterialLaenge = NextToken(laenge, u'-');

    const QString schalter = NextLine(text);
    // Only the first character counts; a missing or non-digit one gives 0.
    opt.Nachbestellen = StrToIntTolerant(QString(zeichen(schalter, 0)), 0);
    // The rows' Rest cells were just read from the text: set the flag
    // without the click handler, which would overwrite them.
    opt.ResteVerwenden = zeichen(schalter, 1) == u'J';
    const QChar lang = zeichen(schalter, 2);
    opt.LangeTeileBevorzugen = lang == u'J' ? true : lang == u'N' ? false : langeTeileVorgabe;

    opt.AufschlagPRZ = NextLine(text);
    opt.Mengenberechnung = StrToIntTolerant(NextLine(text), 0);
    opt.ZuschnittskostenTyp = StrToIntTolerant(NextLine(text), 0);
}
