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
#include <cstring>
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

QString querschnittFehler(const QString& feld, double cm)
{
    // A figure beyond every double once turned into centimetres has none to show.
    const QString wert = std::isfinite(cm) ? feld + QLatin1Char(' ') + FloatToStrGeneral(cm == 0 ? 0.0 : cm)
            + QStringLiteral(" cm")
                                           : feld;
    if (cm < 0)
        return wert + QStringLiteral(" ist negativ.");
    // Larger figures are typing errors, and no whole number holds them.
    if (!(cm <= MaxLaenge * 100))
        return wert + QStringLiteral(" ist zu groß (höchstens ") + FloatToStrGeneral(MaxLaenge * 100)
            + QStringLiteral(" cm).");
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
    QByteArrayView zeile;
    while (text.naechste(zeile))
        zeilen.append(platform::fromWin1252(zeile));
    fehler = text.Fehler();
    if (!fehler.isEmpty())
        return false;
    while (!zeilen.isEmpty() && zeilen.back().isEmpty())
        zeilen.removeLast();
    return true;
}

TTextZeilen::TTextZeilen() = default;
TTextZeilen::~TTextZeilen() = default;

QStringView TTextZeilen::text(QByteArrayView zeile, QString& puffer)
{
    platform::fromWin1252(zeile, puffer);
    return puffer;
}

bool TTextZeilen::nachladen()
{
    // What is left of the last piece moves to the front; a line longer
    // than the buffer makes it grow.
    const qsizetype rest = m_gefuellt - m_pos;
    if (m_pos > 0 && rest > 0)
        std::memmove(m_puffer.data(), m_puffer.constData() + m_pos, size_t(rest));
    m_pos = 0;
    m_gefuellt = rest;
    if (m_gefuellt == m_puffer.size())
        m_puffer.resize(m_puffer.size() * 2);
    errno = 0;
    const qint64 n = m_datei->read(m_puffer.data() + m_gefuellt, m_puffer.size() - m_gefuellt);
    if (n < 0) {
        m_fehler = fehlerText(m_name, QString(), platform::dateiGrund(*m_datei, errno) + u'.');
        m_dateiEnde = true;
        return false;
    }
    m_gefuellt += qsizetype(n);
    m_dateiEnde = n == 0;
    return true;
}

bool TTextZeilen::naechste(QByteArrayView& zeile)
{
    if (!m_datei)
        return false;
    for (;;) {
        const char* anfang = m_puffer.constData();
        qsizetype ende = m_pos;
        while (ende < m_gefuellt && anfang[ende] != '\n' && anfang[ende] != '\r')
            ++ende;
        // CR LF, CR (old Macs) and LF all end a line; a CR at the end of
        // the piece may be followed by the LF of the next one.
        const bool zeilenende = ende < m_gefuellt && (ende + 1 < m_gefuellt || anfang[ende] == '\n' || m_dateiEnde);
        if (zeilenende || (m_dateiEnde && m_pos < m_gefuellt)) {
            zeile = QByteArrayView(anfang + m_pos, ende - m_pos);
            m_pos = ende < m_gefuellt && anfang[ende] == '\r' && ende + 1 < m_gefuellt && anfang[ende + 1] == '\n'
                ? ende + 2
                : ende + 1;
            return true;
        }
        if (m_dateiEnde || !nachladen())
            return false;
    }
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
    auto f = std::make_unique<QFile>(datei);
    fehler = importDateiFehler(datei);
    if (!fehler.isEmpty())
        return false;
    if (f->size() > MaxDateiGroesse) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist zu groß."));
        return false;
    }
    errno = 0;
    if (!f->open(QIODevice::ReadOnly)) {
        fehler = fehlerText(datei, QString(), platform::dateiGrund(*f, errno) + u'.');
        return false;
    }
    // The whole file is checked first, a piece at a time in one buffer: a
    // binary or empty file is refused before any line is read.
    constexpr qsizetype stueck = qsizetype(1) << 20;
    QByteArray puffer(stueck, Qt::Uninitialized);
    bool text = false;
    size_t zeilenenden = 0;
    for (;;) {
        errno = 0;
        const qint64 n = f->read(puffer.data(), puffer.size());
        if (n < 0) {
            fehler = fehlerText(datei, QString(), platform::dateiGrund(*f, errno) + u'.');
            return false;
        }
        if (n == 0)
            break;
        const char* b = puffer.constData();
        if (std::memchr(b, '\0', size_t(n))) {
            fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist keine Textdatei."));
            return false;
        }
        zeilenenden += size_t(std::count(b, b + n, '\n'));
        text = text || std::any_of(b, b + n, [](char c) { return c != '\n' && c != '\r'; });
    }
    if (!text) {
        fehler = fehlerText(datei, QString(), QStringLiteral("Die Datei ist leer."));
        return false;
    }
    if (!f->seek(0)) {
        fehler = fehlerText(datei, QString(), f->errorString() + u'.');
        return false;
    }
    zeilen.m_datei = std::move(f);
    zeilen.m_name = datei;
    zeilen.m_puffer = std::move(puffer);
    zeilen.m_pos = zeilen.m_gefuellt = 0;
    zeilen.m_dateiEnde = false;
    zeilen.m_zeilenSchaetzung = zeilenenden + 1;
    zeilen.m_fehler.clear();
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
