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

// The reserved names end with the three counters.
inline constexpr int CounterTagCount = 3;

// The commands of the "Inserisci tag" submenu, in menu order: the command's
// name and its caption. A fixed caption is also the tag's name; the TagsOpt
// items take the document's field names as captions.
struct InsertCommand {
    const char *command;
    const char *caption;
};
inline constexpr std::array<InsertCommand, 43> InsertCommands{{
    {"TagsFirstName", "Nome"},
    {"TagsSurname", "Cognome"},
    {"TagsCompany", "Azienda"},
    {"TagsEmailAddress", "Indirizzo E-Mail"},
    {"TagsFullName", "Nome Completo"},
    {"TagsDate", "Data"},
    {"TagsDateLongDate", "Data Lunga"},
    {"TagsDateShortDate", "Data Breve"},
    {"TagsDateAbbreviatedDate", "Data Abbreviata"},
    {"TagsDateLongTime", "Orario Lungo"},
    {"TagsDateShortTime", "Orario Breve"},
    {"TagsDateDayofWeek", "Giorno della Settimana"},
    {"TagsDateDay", "Giorno"},
    {"TagsDateMonth", "Mese"},
    {"TagsDateYear", "Anno"},
    {"TagsDateWeekofYear", "Settimana dell'anno"},
    {"TagsDateDayofyear", "Giorno dell'Anno"},
    {"TagsDateHours", "Ore"},
    {"TagsDateMinutes", "Minuti"},
    {"TagsDateSeconds", "Secondi"},
    {"TagsOpt1", "Opt1"},
    {"TagsOpt2", "Opt2"},
    {"TagsOpt3", "Opt3"},
    {"TagsOpt4", "Opt4"},
    {"TagsOpt5", "Opt5"},
    {"TagsOpt6", "Opt6"},
    {"TagsOpt7", "Opt7"},
    {"TagsOpt8", "Opt8"},
    {"TagsOpt9", "Opt9"},
    {"TagsOpt10", "Opt10"},
    {"TagsOpt11", "Opt11"},
    {"TagsOpt12", "Opt12"},
    {"TagsOpt13", "Opt13"},
    {"TagsOpt14", "Opt14"},
    {"TagsOpt15", "Opt15"},
    {"TagsOpt16", "Opt16"},
    {"TagsOpt17", "Opt17"},
    {"TagsOpt18", "Opt18"},
    {"TagsOpt19", "Opt19"},
    {"TagsOpt20", "Opt20"},
    {"TagsDeliveryNumber", "Numero spedizione"},
    {"TagsCurrentRecipientNumber", "Numero destinatario"},
    {"TagsTotalRecipients", "Totale destinatari"},
}};
// Index in InsertCommands of TagsOpt1; TagsOpt1 to TagsOpt20 follow it.
inline constexpr int FirstOptCommand = 20;

} // namespace qlm::TagNames
