/*
 * Parses a compound file held in memory and copies one named stream out of it. Leser works in a
 * fixed order. kopf reads the header and collects the FAT's sector numbers, and fat joins those
 * sectors into one table. verzeichnis then follows the directory chain and reads its 128-byte
 * entries. Finally the stream's chain is followed in the FAT or, for small streams, in the mini
 * FAT, whose 64-byte sectors lie in the first entry's stream. Every step records a German reason
 * in m_fehler and returns false on a bad number, so lese stops at the first failure.
 */
#include "Allgemeines/Verbunddatei.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace verbunddatei {
namespace {

constexpr uint32_t Ende = 0xFFFFFFFE;
constexpr int KopfBytes = 512;
constexpr int DifatImKopf = 109;
constexpr int EintragBytes = 128;

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint16_t u16(const char* P)
{
    return uint16_t(uint8_t(P[0]) | (uint8_t(P[1]) << 8));
}

uint32_t u32(const char* P)
{
    return uint32_t(u16(P)) | (uint32_t(u16(P + 2)) << 16);
}

class Leser {
public:
    explicit Leser(const QByteArray& Datei) : m_datei(Datei) {}

    bool lese(const QString& Name, qint64 MaxBytes, QByteArray& Strom, QString& Fehler)
    {
        if (!kopf() || !fat() || !verzeichnis()) {
            Fehler = m_fehler;
            return false;
        }
        const Eintrag* Gefunden = nullptr;
        for (const Eintrag& E : m_eintraege)
            if (E.Typ == 2 && E.Name.compare(Name, Qt::CaseInsensitive) == 0) {
                Gefunden = &E;
                break;
            }
        if (!Gefunden) {
            Fehler = QStringLiteral("Der Teil \"%1\" fehlt in der Datei.").arg(Name);
            return false;
        }
        // The size is checked before any sector is copied, so MaxBytes also bounds the memory
        // taken.
        if (qint64(Gefunden->Groesse) > MaxBytes) {
            Fehler = QStringLiteral("Der Teil \"%1\" der Datei ist zu groß.").arg(Name);
            return false;
        }
        // The header's cut-off, which kopf requires to be 4096, decides the source. A stream of
        // 4095 bytes comes from the mini stream; one of 4096 comes from whole sectors.
        const bool Ok = Gefunden->Groesse < m_miniGrenze ? miniStrom(*Gefunden, Strom) : strom(*Gefunden, Strom);
        if (!Ok)
            Fehler = m_fehler;
        return Ok;
    }

private:
    struct Eintrag {
        QString Name;
        int Typ = 0;
        uint32_t Start = 0;
        uint64_t Groesse = 0;
    };

    // Always false, so a check can end with return fehler(...).
    bool fehler(const QString& Text)
    {
        m_fehler = Text;
        return false;
    }
    bool beschaedigt() { return fehler(QStringLiteral("Die Datei ist beschädigt.")); }

    // The header fills sector -1 (512 bytes of it used).
    qint64 sektorZahl() const { return qint64(m_datei.size()) / m_sektor - 1; }
    // Sector n starts at (n + 1) * m_sektor: with 512-byte sectors, sector 0 begins at byte 512,
    // just after the header.
    const char* sektor(uint32_t Nr) const { return m_datei.constData() + (qint64(Nr) + 1) * m_sektor; }
    bool gueltig(uint32_t Nr) const { return qint64(Nr) < sektorZahl(); }

    bool kopf()
    {
        static const char Signatur[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_datei.size() < KopfBytes || std::memcmp(m_datei.constData(), Signatur, 8) != 0)
            return fehler(QStringLiteral("Die Datei ist keine Verbunddatei."));
        const char* K = m_datei.constData();
        const int Shift = u16(K + 0x1E);
        if ((Shift != 9 && Shift != 12) || u16(K + 0x20) != 6)
            return beschaedigt();
        // A shift of 9 gives 512-byte sectors, a shift of 12 gives 4096.
        m_sektor = 1 << Shift;
        // Some writers leave the last sector short.
        if (m_datei.size() % m_sektor != 0)
            m_datei.append(QByteArray(m_sektor - m_datei.size() % m_sektor, '\0'));
        // Read again, because the append may have moved the data.
        K = m_datei.constData();
        m_fatSektoren = u32(K + 0x2C);
        m_verzeichnisStart = u32(K + 0x30);
        m_miniGrenze = u32(K + 0x38);
        m_miniFatStart = u32(K + 0x3C);
        if (m_miniGrenze != 4096)
            return beschaedigt();
        // The sectors of the FAT: 109 in the header, the rest in a chain of
        // DIFAT sectors (each ends with the number of the next).
        const qint64 Anzahl = sektorZahl();
        // The FAT's own sectors must fit within the file.
        if (Anzahl <= 0 || m_fatSektoren == 0 || qint64(m_fatSektoren) > Anzahl)
            return beschaedigt();
        for (int I = 0; I < DifatImKopf && m_fatListe.size() < m_fatSektoren; ++I)
            m_fatListe.push_back(u32(K + 0x4C + 4 * I));
        uint32_t Difat = u32(K + 0x44);
        // The last four bytes of a DIFAT sector link to the next one, so a 512-byte sector holds
        // 127 numbers plus the link.
        const int ProSektor = m_sektor / 4 - 1;
        qint64 Schritte = 0;
        while (m_fatListe.size() < m_fatSektoren) {
            // The steps are bounded by the sector count, so a DIFAT chain that loops ends as
            // damaged.
            if (!gueltig(Difat) || ++Schritte > Anzahl)
                return beschaedigt();
            const char* S = sektor(Difat);
            for (int I = 0; I < ProSektor && m_fatListe.size() < m_fatSektoren; ++I)
                m_fatListe.push_back(u32(S + 4 * I));
            Difat = u32(S + 4 * ProSektor);
        }
        return true;
    }

    bool fat()
    {
        const int ProSektor = m_sektor / 4;
        m_fat.reserve(m_fatListe.size() * size_t(ProSektor));
        for (uint32_t Nr : m_fatListe) {
            if (!gueltig(Nr))
                return beschaedigt();
            const char* S = sektor(Nr);
            for (int I = 0; I < ProSektor; ++I)
                m_fat.push_back(u32(S + 4 * I));
        }
        return true;
    }

    // The sectors of a chain, each checked and none twice.
    bool kette(uint32_t Start, const std::vector<uint32_t>& Tabelle, qint64 Grenze, std::vector<uint32_t>& Kette)
    {
        Kette.clear();
        // One flag per table entry: a chain that returns to a visited sector is reported as
        // damaged instead of looping.
        std::vector<bool> Besucht(Tabelle.size(), false);
        for (uint32_t Nr = Start; Nr != Ende;) {
            // Grenze is the number of sectors really present, which can be smaller than the table,
            // for example a FAT of 128 entries over a file of 40 sectors.
            if (Nr >= Tabelle.size() || Nr >= Grenze || Besucht[Nr])
                return beschaedigt();
            Besucht[Nr] = true;
            Kette.push_back(Nr);
            Nr = Tabelle[Nr];
        }
        return true;
    }

    bool verzeichnis()
    {
        std::vector<uint32_t> Kette;
        if (!kette(m_verzeichnisStart, m_fat, sektorZahl(), Kette))
            return false;
        for (uint32_t Nr : Kette) {
            const char* S = sektor(Nr);
            for (int Pos = 0; Pos + EintragBytes <= m_sektor; Pos += EintragBytes) {
                const char* E = S + Pos;
                const int NameBytes = u16(E + 64);
                Eintrag Neu;
                // The name's length counts its closing zero.
                const int Zeichen = NameBytes >= 2 && NameBytes <= 64 ? NameBytes / 2 - 1 : 0;
                for (int I = 0; I < Zeichen; ++I)
                    Neu.Name += QChar(u16(E + 2 * I));
                Neu.Typ = uint8_t(E[66]);
                Neu.Start = u32(E + 116);
                // Only files with 4096-byte sectors use the upper 32 bits of the size; in 512-byte
                // files those bytes are not read.
                Neu.Groesse = u32(E + 120);
                if (m_sektor == 4096)
                    Neu.Groesse |= uint64_t(u32(E + 124)) << 32;
                m_eintraege.push_back(Neu);
            }
        }
        // The first entry must be of Typ 5, and miniStrom reads the mini sectors from its stream.
        if (m_eintraege.empty() || m_eintraege.front().Typ != 5)
            return beschaedigt();
        return true;
    }

    bool strom(const Eintrag& E, QByteArray& Strom)
    {
        std::vector<uint32_t> Kette;
        if (!kette(E.Start, m_fat, sektorZahl(), Kette))
            return false;
        // The chain must cover the stated size, and the last sector is cut to the remainder: 1000
        // bytes in 512-byte sectors take 512 plus 488.
        if (uint64_t(Kette.size()) * uint64_t(m_sektor) < E.Groesse)
            return beschaedigt();
        Strom.clear();
        Strom.reserve(qsizetype(E.Groesse));
        for (uint32_t Nr : Kette) {
            const qsizetype Rest = qsizetype(E.Groesse) - Strom.size();
            if (Rest <= 0)
                break;
            Strom.append(sektor(Nr), std::min<qsizetype>(Rest, m_sektor));
        }
        return true;
    }

    // Streams below the cut-off live in 64-byte sectors of the root's stream.
    bool miniStrom(const Eintrag& E, QByteArray& Strom)
    {
        QByteArray Mini;
        // The whole mini stream is read first, for every small stream requested.
        if (!strom(m_eintraege.front(), Mini))
            return false;
        std::vector<uint32_t> MiniFatKette;
        if (!kette(m_miniFatStart, m_fat, sektorZahl(), MiniFatKette))
            return false;
        std::vector<uint32_t> MiniFat;
        for (uint32_t Nr : MiniFatKette)
            for (int I = 0; I < m_sektor / 4; ++I)
                MiniFat.push_back(u32(sektor(Nr) + 4 * I));
        std::vector<uint32_t> Kette;
        // Mini sectors are bounded by the mini stream's real length: 6400 bytes allow sectors 0 to
        // 99.
        if (!kette(E.Start, MiniFat, Mini.size() / 64, Kette))
            return false;
        if (uint64_t(Kette.size()) * 64 < E.Groesse)
            return beschaedigt();
        Strom.clear();
        for (uint32_t Nr : Kette) {
            const qsizetype Rest = qsizetype(E.Groesse) - Strom.size();
            if (Rest <= 0)
                break;
            Strom.append(Mini.constData() + qsizetype(Nr) * 64, std::min<qsizetype>(Rest, 64));
        }
        return true;
    }

    QByteArray m_datei;
    QString m_fehler;
    int m_sektor = 512;
    uint32_t m_fatSektoren = 0;
    uint32_t m_verzeichnisStart = Ende;
    uint32_t m_miniGrenze = 4096;
    uint32_t m_miniFatStart = Ende;
    std::vector<uint32_t> m_fatListe;
    std::vector<uint32_t> m_fat;
    std::vector<Eintrag> m_eintraege;
};

} // namespace

bool leseStrom(const QByteArray& Datei, const QString& Name, qint64 MaxBytes, QByteArray& Strom, QString& Fehler)
{
    return Leser(Datei).lese(Name, MaxBytes, Strom, Fehler);
}

} // namespace verbunddatei
