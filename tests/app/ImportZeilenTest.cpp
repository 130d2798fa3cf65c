#include "app/ImportZeilen.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// The texts of an import: empty cells, a few that repeat, many seen once
// (once the shared texts are full they go to the blocks), and long ones,
// one beyond a block.
class Texte {
public:
    explicit Texte(std::mt19937& zufall) : m_zufall(zufall) {}
    QString naechster()
    {
        const int art = int(m_zufall() % 100);
        if (art < 20)
            return QString();
        if (art < 50)
            return m_wiederholt[m_zufall() % std::size(m_wiederholt)];
        if (art == 98 && m_lang < 20) {
            ++m_lang;
            return QString(int(30000 + m_zufall() % 20000), QChar(u'a' + int(m_zufall() % 26)));
        }
        if (art == 99 && m_ueberlang < 2) {
            ++m_ueberlang;
            return QString((1 << 20) + 7, u'z');
        }
        return QStringLiteral("Pos %1 ä€").arg(++m_nummer);
    }

private:
    std::mt19937& m_zufall;
    const QString m_wiederholt[5] = {QStringLiteral("KVH0612"), QStringLiteral("2,500"), QStringLiteral("3"),
                                     QStringLiteral("K1"), QStringLiteral("12,50 €")};
    int m_nummer = 0;
    int m_lang = 0;
    int m_ueberlang = 0;
};

// Where the rows and the reference first differ; "" when they do not.
std::string unterschied(const TImportZeilen& zeilen, const std::vector<TAuftragZellen>& soll)
{
    if (zeilen.size() != soll.size())
        return "size " + std::to_string(zeilen.size()) + " instead of " + std::to_string(soll.size());
    for (size_t r = 0; r < soll.size(); ++r)
        for (size_t c = 0; c < soll[r].size(); ++c)
            if (zeilen.zelle(r, c) != soll[r][c])
                return "row " + std::to_string(r) + " cell " + std::to_string(c);
    return {};
}

} // namespace

// The compact rows read back every cell as stored, whatever was done to them:
// rows appended, cells replaced, rows added or cut by resizing, cleared,
// copied and moved. Checked against a plain vector after every step.
TEST(ImportZeilen, EveryCellReadsBackAsStoredAfterEveryStep)
{
    for (const unsigned seed : {1u, 52u, 2024u}) {
        std::mt19937 zufall(seed);
        Texte texte(zufall);
        TImportZeilen zeilen;
        std::vector<TAuftragZellen> soll;
        const auto zeile = [&] {
            TAuftragZellen z;
            for (QString& t : z)
                t = texte.naechster();
            return z;
        };
        for (int schritt = 1; schritt <= 1500; ++schritt) {
            const int art = int(zufall() % 100);
            size_t geaendert = soll.size();
            if (art < 55) {
                const TAuftragZellen z = zeile();
                zeilen.push_back(z);
                soll.push_back(z);
            } else if (art < 80 && !soll.empty()) {
                geaendert = zufall() % soll.size();
                const size_t c = zufall() % AuftragGespeicherteSpalten;
                const QString t = texte.naechster();
                zeilen.setzen(geaendert, c, t);
                soll[geaendert][c] = t;
            } else if (art < 86) {
                const size_t n = zufall() % (soll.size() + 20);
                zeilen.resize(n);
                soll.resize(n);
            } else if (art < 87) {
                zeilen.clear();
                soll.clear();
            } else if (art < 90) {
                // A copy holds its own texts; the original goes.
                TImportZeilen kopie = zeilen;
                zeilen = TImportZeilen();
                if (art % 2)
                    zeilen = std::move(kopie);
                else
                    zeilen = kopie;
            } else if (art < 95) {
                // Enough texts seen once to fill the shared ones.
                for (int i = 0; i < 800; ++i) {
                    const TAuftragZellen z = zeile();
                    zeilen.push_back(z);
                    soll.push_back(z);
                }
            }
            ASSERT_EQ(zeilen.size(), soll.size()) << "seed " << seed << " step " << schritt;
            if (geaendert < soll.size()) {
                ASSERT_EQ(zeilen[geaendert], soll[geaendert]) << "seed " << seed << " step " << schritt;
            }
            if (schritt % 100 == 0 || schritt == 1500) {
                ASSERT_EQ(unterschied(zeilen, soll), std::string()) << "seed " << seed << " step " << schritt;
                ASSERT_TRUE(zeilen == soll) << "seed " << seed << " step " << schritt;
            }
        }
        // Iteration gives the rows in order; equal contents compare equal
        // however they are stored.
        std::vector<TAuftragZellen> durchlaufen(zeilen.begin(), zeilen.end());
        EXPECT_TRUE(durchlaufen == soll);
        TImportZeilen neu;
        for (const TAuftragZellen& z : soll)
            neu.push_back(z);
        EXPECT_TRUE(neu == zeilen);
        if (!soll.empty()) {
            neu.setzen(0, 0, QStringLiteral("anders"));
            EXPECT_FALSE(neu == zeilen);
        }
    }
}
