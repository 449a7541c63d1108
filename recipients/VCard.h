#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Contact cards as address books write them (vCard 2.1, 3.0 and 4.0): only
// what a recipient row needs is read, the name, the organisation and the
// e-mail addresses, and what groups the cards.
namespace qlm::VCard {

struct Card {
    // From N (family name; given name; ...); a name written as one piece
    // ("N:Anna Rossi") is the first name. A card without a name in N (4.0
    // makes N optional) takes its formatted name, FN, as first name.
    QString surname;
    QString firstName;
    // The first component of ORG (the organisation; units follow).
    QString company;
    // One address per EMAIL property, as ExtractMailFromText finds it in
    // the value, in card order; properties that give none are left out.
    QStringList addresses;

    // What an address book files the card under: FN as written, UID, the
    // names of CATEGORIES (escaped commas kept in a name), KIND ("group"
    // for a vCard 4.0 group card) and the MEMBER values of a group card.
    QString formattedName;
    QString uid;
    QStringList categories;
    QString kind;
    QStringList members;
};

// Decodes the bytes of a quoted-printable value in the charset its CHARSET
// parameter names; a null text when the charset is unknown.
using CharsetDecoder = std::function<QString(QByteArrayView bytes, const QByteArray &charset)>;

// Reads every card of a text. A card runs from a line BEGIN:VCARD to its
// END:VCARD, or to the next BEGIN:VCARD or the end of the text when that
// line is missing; text outside cards is ignored. Folded lines are unfolded,
// quoted-printable values (with their soft line breaks) decoded from their
// CHARSET (UTF-8 when none is named; other names than UTF-8, US-ASCII,
// ISO-8859-1 and Windows-1252 go to decodeCharset), escapes ("\,", "\;",
// "\\", "\n") resolved. Property names ignore letter case and group prefixes
// ("item1.EMAIL"); parameters are optional everywhere.
QList<Card> parse(QStringView text, const CharsetDecoder &decodeCharset = {});

// A file of cards: its name ends in ".vcf" or its first line (after a
// byte-order mark) is BEGIN:VCARD.
bool isCardFile(const QString &file);

} // namespace qlm::VCard
