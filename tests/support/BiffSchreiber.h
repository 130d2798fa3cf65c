/*
 * Builds small ".XLS" workbooks in memory for tests. mappe writes the workbook records into one
 * byte stream. It first writes the global records, with one sheet entry per sheet whose 4-byte
 * position is left open, and a table of the distinct texts. Then it writes each sheet's records
 * and patches that sheet's position into its entry. verbund then wraps the stream in a compound
 * file: a 512-byte header, the FAT sectors, one directory sector, and the stream in 512-byte
 * sectors.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Test workbooks of the ".XLS" format, written without a spreadsheet program.
// A minimal BIFF8 workbook in a compound file: one stream "Workbook" in
// regular sectors, a shared string table, two cell formats (0 general,
// 1 date) and number and text cells.
struct BiffZelle {
    int Row;
    int Col;
    // Text cells are stored through the shared string table. Any other value is written as an
    // 8-byte double.
    QVariant Wert; // QString, or double with Datum for format 1
    bool Datum = false;
};

struct BiffBlatt {
    QString Name;
    std::vector<BiffZelle> Zellen;
};

class BiffSchreiber {
public:
    // Each sheet's cells are written in vector order, and no sorting is done.
    static QByteArray mappe(const std::vector<BiffBlatt>& Blaetter)
    {
        QByteArray G;
        rec(G, 0x0809, bof(0x0005));
        rec(G, 0x0042, u16(1200));
        // Two cell format records, index 0 with number format 0 and index 1 with number format 14.
        // Cells with Datum set point to index 1.
        for (int Fmt : {0, 14})
            rec(G, 0x00E0, u16(0) + u16(Fmt) + QByteArray(16, '\0'));
        std::vector<int> Offsets;
        for (const BiffBlatt& B : Blaetter) {
            // Remembers where the 4-byte position of this sheet's entry lies, 4 bytes past the
            // record header of type and length. It is patched once the sheet's own records begin.
            Offsets.push_back(int(G.size()) + 4);
            rec(G, 0x0085, u32(0) + QByteArray(2, '\0') + kurzText(B.Name));
        }
        // Each distinct text appears once, in first-use order, so repeated texts share one index.
        QStringList Texte;
        for (const BiffBlatt& B : Blaetter)
            for (const BiffZelle& Z : B.Zellen)
                if (Z.Wert.metaType().id() == QMetaType::QString && !Texte.contains(Z.Wert.toString()))
                    Texte.append(Z.Wert.toString());
        // The total and the unique count are both the list size, since each entry is used as its
        // own index.
        QByteArray Sst = u32(uint32_t(Texte.size())) + u32(uint32_t(Texte.size()));
        for (const QString& T : Texte)
            Sst += u16(int(T.size())) + utf16Text(T);
        rec(G, 0x00FC, Sst);
        // Keeps the stream above the size that would put it in the mini stream.
        while (G.size() < 4200)
            rec(G, 0x00EF, QByteArray(100, '\0'));
        // Ends the global part; each sheet's records follow it directly.
        rec(G, 0x000A, {});
        for (size_t I = 0; I < Blaetter.size(); ++I) {
            const QByteArray Pos = u32(uint32_t(G.size()));
            // The sheet entry now receives the stream offset where this sheet's first record
            // starts.
            G.replace(Offsets[I], 4, Pos);
            // The dimensions count rows and columns as highest index plus one, so a sheet without
            // cells gives 0 and 0.
            int Zeilen = 0;
            int Spalten = 0;
            for (const BiffZelle& Z : Blaetter[I].Zellen) {
                Zeilen = std::max(Zeilen, Z.Row + 1);
                Spalten = std::max(Spalten, Z.Col + 1);
            }
            rec(G, 0x0809, bof(0x0010));
            rec(G, 0x0200, u32(0) + u32(uint32_t(Zeilen)) + u16(0) + u16(Spalten) + u16(0));
            for (const BiffZelle& Z : Blaetter[I].Zellen) {
                const QByteArray Kopf = u16(Z.Row) + u16(Z.Col) + u16(Z.Datum ? 1 : 0);
                if (Z.Wert.metaType().id() == QMetaType::QString) {
                    rec(G, 0x00FD, Kopf + u32(uint32_t(Texte.indexOf(Z.Wert.toString()))));
                } else {
                    const double D = Z.Wert.toDouble();
                    QByteArray Zahl(8, '\0');
                    // The double's bytes are copied as they lie in memory, in the host's byte
                    // order.
                    std::memcpy(Zahl.data(), &D, 8);
                    rec(G, 0x0203, Kopf + Zahl);
                }
            }
            rec(G, 0x000A, {});
        }
        return verbund(G);
    }

    static QByteArray u16(int V)
    {
        // Little-endian: the low byte comes first, and bits above 16 are dropped.
        const char B[2] = {char(V & 0xFF), char((V >> 8) & 0xFF)};
        return QByteArray(B, 2);
    }
    static QByteArray u32(uint32_t V) { return u16(int(V & 0xFFFF)) + u16(int(V >> 16)); }
    static void rec(QByteArray& S, int Typ, const QByteArray& Daten) { S += u16(Typ) + u16(int(Daten.size())) + Daten; }
    // The Art argument distinguishes the workbook's global part from a sheet.
    static QByteArray bof(int Art) { return u16(0x0600) + u16(Art) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(6); }
    static QByteArray utf16Text(const QString& T)
    {
        // A leading flag byte of 1 followed by each UTF-16 code unit in little-endian order.
        QByteArray B(1, '\1');
        for (QChar C : T)
            B += u16(C.unicode());
        return B;
    }
    // The length prefix is a single byte holding the character count.
    static QByteArray kurzText(const QString& T) { return QByteArray(1, char(T.size())) + utf16Text(T); }

    // Header, the FAT sectors, one directory sector, then the stream.
    static QByteArray verbund(const QByteArray& Stream)
    {
        const uint32_t Ende = 0xFFFFFFFE;
        const uint32_t Frei = 0xFFFFFFFF;
        // Rounds up to whole sectors. For example, a 4200-byte stream needs 9 sectors.
        const int Sektoren = int((Stream.size() + 511) / 512);
        int FatSektoren = 1;
        // Each FAT sector holds 128 entries, enough for the FAT sectors themselves, the directory
        // sector and the stream sectors. For 9 stream sectors, 1 x 128 >= 1 + 1 + 9, so one FAT
        // sector suffices.
        while (FatSektoren * 128 < FatSektoren + 1 + Sektoren)
            ++FatSektoren;
        const uint32_t Verzeichnis = uint32_t(FatSektoren);
        QByteArray H("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        // The header adds up to exactly 512 bytes: 76 bytes of fields, then the 109 slots listing
        // the FAT sector numbers.
        H += QByteArray(16, '\0') + u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9) + u16(6) + QByteArray(6, '\0');
        H += u32(0) + u32(uint32_t(FatSektoren)) + u32(Verzeichnis) + u32(0) + u32(4096) + u32(Ende) + u32(0)
            + u32(Ende) + u32(0);
        for (int I = 0; I < 109; ++I)
            H += u32(I < FatSektoren ? uint32_t(I) : Frei);
        QByteArray Fat;
        for (int I = 0; I < FatSektoren; ++I)
            Fat += u32(0xFFFFFFFD);
        Fat += u32(Ende);
        for (int I = 0; I < Sektoren; ++I)
            Fat += u32(I + 1 < Sektoren ? Verzeichnis + 2 + uint32_t(I) : Ende);
        Fat = Fat.leftJustified(FatSektoren * 512, '\xFF');
        // Builds one 128-byte directory entry. It holds a 64-byte UTF-16 name, a name length that
        // counts the terminating zero (0 for unnamed entries), the type and the child link. The
        // start sector and size are placed at offset 116.
        auto Eintrag = [&](const QString& Name, int Typ, uint32_t Kind, uint32_t Start, uint32_t Groesse) {
            QByteArray E;
            for (QChar C : Name)
                E += u16(C.unicode());
            E = E.leftJustified(64, '\0');
            E += u16(Name.isEmpty() ? 0 : int(Name.size() + 1) * 2) + char(Typ) + char(1) + u32(Frei) + u32(Frei) + u32(Kind);
            return E.leftJustified(116, '\0') + u32(Start) + u32(Groesse) + u32(0);
        };
        // The root entry's child is entry 1, the "Workbook" stream, which starts right after the
        // directory sector.
        QByteArray Dir = Eintrag(QStringLiteral("Root Entry"), 5, 1, Ende, 0)
            + Eintrag(QStringLiteral("Workbook"), 2, Frei, Verzeichnis + 1, uint32_t(Stream.size()));
        // Two empty entries fill the directory to 4 x 128 = 512 bytes, one whole sector.
        Dir += Eintrag(QString(), 0, Frei, 0, 0) + Eintrag(QString(), 0, Frei, 0, 0);
        return H + Fat + Dir + Stream.leftJustified(Sektoren * 512, '\0');
    }
};

