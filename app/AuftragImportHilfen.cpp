#include "app/AuftragImportHilfen.h"

#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragText.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace importhilfen {

namespace {
// A larger file is no order; reading it whole would only exhaust memory.
constexpr qint64 MaxDateiGroesse = qint64(512) * 1024 * 1024;
} // namespace

QString fehlerText(const QString& datei, const QString& ort, const QString& grund)
{
    QString text = QStringLiteral("Fehler beim Einlesen der Datei ") + datei;
    if (!ort.isEmpty())
        text += QStringLiteral(", ") + ort;
    return text + QStringLiteral(": ") + grund;
}

QString zeileOrt(int zeile)
{
    return QStringLiteral("Zeile ") + QString::number(zeile);
}

QString inAnfuehrung(const QString& text)
{
    return QStringLiteral("„") + text + QStringLiteral("“");
}

QString keineZahl(const QString& feld, const QString& text)
{
    return feld + QLatin1Char(' ') + inAnfuehrung(text) + QStringLiteral(" ist keine Zahl.");
}

// Number text as typed input reads it: dots that separate thousands go,
// a lone dot is the decimal point, any other dot ("1.2.3") is no number.
// Empty text gives 0.
std::optional<double> zahlLesen(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    double x = 0;
    if (!EindeutigeZahlLesen(t, x) || !std::isfinite(x))
        return std::nullopt;
    return x;
}

QString laengeText(double meter)
{
    // as the order grid's length column shows it
    return meter == 0 ? QString() : Format(u"%0.3f", {meter});
}

QString laengeGerundetFehler(double meter)
{
    if (QString grund = LaengeFehler(meter); !grund.isEmpty())
        return grund;
    // It would read back as no length after a save.
    if (meter > 0 && meter < 0.001) {
        const QString gezeigt = Format(u"%0.3f", {meter});
        if (gezeigt == Format(u"%0.3f", {0.0}))
            return QStringLiteral("Länge ") + FloatToStrGeneral(meter) + QStringLiteral(" m ergibt gerundet ") + gezeigt
                + QStringLiteral(" m.");
    }
    return QString();
}

QString zweiStellen(qint64 n)
{
    return Format(u"%2.2d", {n});
}

// The quantity of a row times the multiplier. A fractional one is rounded
// and noted: the order file keeps whole quantities only.
std::optional<qint64> mengeGanz(double menge, int anzahl, const QString& datei,
                                const std::function<QString()>& ort, QStringList& meldungen, QString& grund)
{
    grund = MengeFehler(menge);
    if (!grund.isEmpty())
        return std::nullopt;
    const qint64 ganz = RoundInt64(menge);
    // A fraction that rounds to nothing would make a row of 0 pieces; a
    // quantity of 0 is one the file gives.
    if (ganz == 0 && menge != 0) {
        grund = QStringLiteral("Menge ") + FloatToStrGeneral(menge) + QStringLiteral(" ergibt gerundet 0 Stück.");
        return std::nullopt;
    }
    const qint64 produkt = ganz * std::max(anzahl, 1);
    if (produkt > MaxMenge) {
        grund = QStringLiteral("Menge %1 × %2 = %3 ist zu groß (höchstens %4).")
                    .arg(ganz)
                    .arg(anzahl)
                    .arg(produkt)
                    .arg(MaxMenge);
        return std::nullopt;
    }
    if (double(ganz) != menge)
        meldungen << QStringLiteral("Datei ") + datei + QStringLiteral(", ") + ort() + QStringLiteral(": Menge ")
                + FloatToStrGeneral(menge) + QStringLiteral(" auf ") + QString::number(ganz)
                + QStringLiteral(" gerundet.");
    return produkt;
}

QString bereinigt(const QString& s)
{
    return AuftragTextBereinigt(s);
}

// Whole text files of the import formats: Windows-1252, CR LF or LF.
bool textDateiLesen(const QString& datei, QStringList& zeilen, QString& fehler)
{
    TTextZeilen text;
    if (!textDateiLesen(datei, text, fehler))
        return false;
    zeilen.clear();
    zeilen.reserve(qsizetype(text.Zeilen.size()));
    for (const QByteArrayView z : text.Zeilen)
        zeilen.append(platform::fromWin1252(z));
    return true;
}

QStringView TTextZeilen::zeile(size_t i, QString& puffer) const
{
    platform::fromWin1252(Zeilen[i], puffer);
    return puffer;
}

QString importDateiFehler(const QString& datei)
{
    if (!QFileInfo::exists(datei))
        return QStringLiteral("Import-Datei nicht gefunden:") + kCrLf + datei;
    // Checked before it is read: opening a FIFO would wait for a writer.
    if (const QString grund = platform::keineDateiGrund(datei); !grund.isEmpty())
        return QStringLiteral("Die Import-Datei kann nicht gelesen werden: ") + grund;
    return QString();
}

bool textDateiLesen(const QString& datei, TTextZeilen& zeilen, QString& fehler)
{
    QFile f(datei);
    fehler = importDateiFehler(datei);
    if (!fehler.isEmpty())
        return false;
    if (f.size() > MaxDateiGroesse) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist zu groß."));
        return false;
    }
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        fehler = fehlerText(datei, QString(), platform::dateiGrund(f, errno) + u'.');
        return false;
    }
    errno = 0;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        fehler = fehlerText(datei, QString(), platform::dateiGrund(f, errno) + u'.');
        return false;
    }
    if (bytes.isEmpty()) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist leer."));
        return false;
    }
    if (bytes.contains('\0')) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist keine Textdatei."));
        return false;
    }
    zeilen.Bytes = std::move(bytes);
    const QByteArrayView text(zeilen.Bytes);
    zeilen.Zeilen.clear();
    zeilen.Zeilen.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    // CR LF, CR (old Macs) and LF all end a line.
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype ende = pos;
        while (ende < text.size() && text.at(ende) != '\n' && text.at(ende) != '\r')
            ++ende;
        zeilen.Zeilen.push_back(text.sliced(pos, ende - pos));
        pos = ende + (ende + 1 < text.size() && text.at(ende) == '\r' && text.at(ende + 1) == '\n' ? 2 : 1);
    }
    while (!zeilen.Zeilen.empty() && zeilen.Zeilen.back().isEmpty())
        zeilen.Zeilen.pop_back();
    if (zeilen.Zeilen.empty()) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist leer."));
        return false;
    }
    return true;
}

// Opens the workbook; without a sheet choice every sheet is chosen.
bool mappeOeffnen(TExcel& excel, const QString& datei, std::vector<int>& wahl, StringArray& namen, QString& fehler)
{
    fehler = importDateiFehler(datei);
    if (!fehler.isEmpty())
        return false;
    if (QFileInfo(datei).size() == 0) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist leer."));
        return false;
    }
    if (!excel.Open(datei)) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist keine lesbare Excel-Tabelle."));
        return false;
    }
    excel.GetSheetNames(namen);
    if (wahl.empty())
        for (int i = 0; i < namen.size(); ++i)
            wahl.push_back(i);
    return true;
}

QString spaltenBuchstabe(int spalte)
{
    if (spalte <= 26)
        return QString(QChar(u'@' + spalte));
    return QString(QChar(u'@' + (spalte - 1) / 26)) + QChar(u'A' + (spalte - 1) % 26);
}

} // namespace importhilfen
