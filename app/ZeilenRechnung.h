#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>

template <typename K>
class TFormatVorrat;

// A run of row calculations (opening, import, undo, swap): while it lives,
// ZeileBerechnen looks each material up once and leaves the total to the
// caller, who shows it once after the run. A run inside a run adds nothing.
class TZeilenRechnung {
public:
    TZeilenRechnung();
    ~TZeilenRechnung();
    TZeilenRechnung(const TZeilenRechnung&) = delete;
    TZeilenRechnung& operator=(const TZeilenRechnung&) = delete;

    // Width and height in cm of a material in the table, none when it
    // lacks the material; read once per run while one runs. Throws
    // EDatabaseError without the table (once for a whole run).
    using TMasse = std::optional<std::pair<double, double>>;
    static TMasse Masse(const QString& material);
    static bool Laeuft();
    // The run's texts of the volumes formatted so far; none outside a run.
    static TFormatVorrat<double>* VolumenTexte();

    struct TLauf;

private:
    std::unique_ptr<TLauf> m_lauf;
};
