/*
 * Caches material dimensions for one run of row calculations. The first live TZeilenRechnung owns
 * a TLauf and publishes it through g_lauf. A nested one owns nothing, and only the owner clears
 * g_lauf when it is destroyed. The static members use the run's cache while g_lauf is set and read
 * the table directly otherwise.
 */
#include "app/ZeilenRechnung.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ZConnection.h"
#include "app/AuftragText.h"

#include <QHash>

namespace {

using TMasse = TZeilenRechnung::TMasse;

TMasse masseLesen(const QString& material)
{
    QVariant werte;
    DBLookupKey(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), material,
                QStringLiteral("KVHBREITE;KVHHOEHE"), LookupGleich, {}, werte);
    // A null result means the material is not in the table. A missing list entry reads as the
    // default value.
    if (werte.isNull())
        return std::nullopt;
    const QVariantList masse = werte.toList();
    return std::pair{VarToFloatDefault(masse.value(0)), VarToFloatDefault(masse.value(1))};
}

} // namespace

struct TZeilenRechnung::TLauf {
    QHash<QString, TMasse> masse;   // by the material's text
    TFormatVorrat<double> volumenTexte;
    bool ohneTabelle = false;

    // Throws EDatabaseError without the table, once for the whole run.
    TMasse lesen(const QString& material)
    {
        if (ohneTabelle)
            throw EDatabaseError(QString());
        auto it = masse.constFind(material);
        if (it != masse.cend())
            return *it;
        try {
            // A missing material is cached as none too, so it is looked up only once per run.
            return *masse.insert(material, masseLesen(material));
        } catch (const EDatabaseError&) {
            // After the first database error, every later call throws at once without a new query.
            ohneTabelle = true;
            throw;
        }
    }
};

namespace {

TZeilenRechnung::TLauf* g_lauf = nullptr;

} // namespace

TZeilenRechnung::TZeilenRechnung()
{
    if (!g_lauf) {
        m_lauf = std::make_unique<TLauf>();
        g_lauf = m_lauf.get();
    }
}

TZeilenRechnung::~TZeilenRechnung()
{
    if (m_lauf)
        g_lauf = nullptr;
}

TZeilenRechnung::TMasse TZeilenRechnung::Masse(const QString& material)
{
    return g_lauf ? g_lauf->lesen(material) : masseLesen(material);
}

bool TZeilenRechnung::Laeuft()
{
    return g_lauf != nullptr;
}

TFormatVorrat<double>* TZeilenRechnung::VolumenTexte()
{
    return g_lauf ? &g_lauf->volumenTexte : nullptr;
}
