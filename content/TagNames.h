#pragma once

#include <array>

namespace qlm::TagNames {

// The built-in merge tags an optional field may not be named after, in the
// order the clash check and the tag menus use.
inline constexpr std::array<const char *, 22> Reserved{
    "Nome Completo",  "Nome",           "Cognome",         "Azienda",
    "Indirizzo E-Mail", "Data Lunga",   "Data Breve",      "Data Abbreviata",
    "Orario Lungo",   "Orario Breve",   "Giorno della Settimana", "Giorno",
    "Mese",           "Anno",           "Settimana dell'anno", "Giorno dell'Anno",
    "Ore",            "Minuti",         "Secondi",         "Numero spedizione",
    "Numero destinatario", "Totale destinatari",
};

// The tag menus: the recipient tags, then the date and time tags.
inline constexpr int RecipientTagCount = 5;
inline constexpr int DateTimeTagCount = 14;

} // namespace qlm::TagNames
