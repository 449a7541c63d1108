#pragma once

#include "recipients/VCard.h"

#include <QList>
#include <QString>
#include <QStringList>

// The user's address books on disk: a folder of vCard files, one card per
// file as CardDAV sync tools keep them (its subfolders are further books),
// or a single file of cards. Groups come from the cards' CATEGORIES and
// from vCard 4.0 group cards (KIND:group) with their MEMBER lines.
namespace qlm::AddressBook {

struct Contact {
    QString firstName;
    QString surname;
    QString company;
    QStringList addresses; // in card order
};

struct Group {
    QString name;
    QList<int> members; // indexes into Book::contacts, in contact order
};

struct Book {
    QList<Contact> contacts;
    // In order of first appearance; a name seen again in another letter
    // case is the same group.
    QList<Group> groups;
    // Files that could not be read.
    QStringList unreadable;

    // The contacts of group (an index into groups), or all of them for -1;
    // an index out of range gives none.
    QList<int> members(int group) const;
    // The group of that name (letter case ignored), -1 when none.
    int groupNamed(const QString &name) const;
};

// Reads a folder (its .vcf files and those of its subfolders, in path
// order) or one file. Files are read as text in the system's encoding.
Book read(const QString &path, const VCard::CharsetDecoder &decodeCharset = {});

// Where address books are kept unless the user chose a folder:
// $XDG_DATA_HOME/contacts (~/.local/share/contacts).
QString defaultFolder();

} // namespace qlm::AddressBook
