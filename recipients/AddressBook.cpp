/*
 * Reads vCard files into a Book. cardFiles yields the one file, or the sorted .vcf files under a
 * folder, and read decodes and parses each file in turn, handing every card to Builder. Builder
 * records ordinary cards as contacts at once, indexes them by bare UID and by lowercased address,
 * and opens groups from CATEGORIES as they first appear. Group cards are only stored, and finish
 * resolves their MEMBER lines against those indexes after every file is read, so finish must
 * follow the last add; it also puts each member list into contact order without repeats.
 */
#include "recipients/AddressBook.h"

#include "recipients/ImportedText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <numeric>

namespace qlm::AddressBook {

namespace {

// A MEMBER or UID value without its "urn:uuid:" prefix, so that either
// spelling finds the other.
QString bareUid(const QString &value)
{
    static const QLatin1String urn("urn:uuid:");
    // The prefix test ignores letter case and the result is lowercased, so "URN:UUID:AB12" and
    // "ab12" give the same key.
    return (value.startsWith(urn, Qt::CaseInsensitive) ? value.mid(urn.size()) : value).toLower();
}

QStringList cardFiles(const QString &path)
{
    const QFileInfo info(path);
    // A path that is no folder, even one that does not exist, becomes the only file, and read then
    // lists it as unreadable when it will not open.
    if (!info.isDir())
        return {path};
    QStringList files;
    QDirIterator it(path, {QStringLiteral("*.vcf"), QStringLiteral("*.VCF")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        files << it.next();
    files.removeDuplicates();
    // Sorting gives path order, so contacts and groups come out in the same order on every run
    // over the same files.
    std::sort(files.begin(), files.end());
    return files;
}

class Builder {
public:
    explicit Builder(Book &book) : m_book(book) {}

    void add(const VCard::Card &card)
    {
        if (card.kind.compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
            // A group card is named by its FN, else by its first name and surname; one with
            // neither is dropped along with its members.
            const QString name = card.formattedName.trimmed().isEmpty()
                                     ? (card.firstName + QLatin1Char(' ') + card.surname).trimmed()
                                     : card.formattedName.trimmed();
            if (!name.isEmpty())
                m_groupCards.append({group(name), card.members});
            return;
        }
        // The contact's index is the list size before the append.
        const int index = int(m_book.contacts.size());
        m_book.contacts.append({card.firstName, card.surname, card.company, card.addresses});
        // A later card with the same UID overwrites the earlier entry, while for addresses the
        // first contact to use one keeps it.
        if (!card.uid.isEmpty())
            m_byUid.insert(bareUid(card.uid), index);
        for (const QString &address : card.addresses)
            if (!m_byAddress.contains(address.toLower()))
                m_byAddress.insert(address.toLower(), index);
        for (const QString &category : card.categories)
            join(group(category), index);
    }

    // Group cards may come before the cards they name.
    void finish()
    {
        for (const GroupCard &g : m_groupCards) {
            for (const QString &member : g.members) {
                int index = -1;
                // A "mailto:" member is looked up by the address after those 7 characters, any
                // other by its bare UID; a member that matches no contact is ignored.
                if (member.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                    index = m_byAddress.value(member.mid(7).trimmed().toLower(), -1);
                else
                    index = m_byUid.value(bareUid(member), -1);
                if (index >= 0)
                    join(g.group, index);
            }
        }
        // A contact can join one group both by category and by a member line, or be named twice,
        // so sorting restores contact order and unique drops the repeats.
        for (Group &g : m_book.groups) {
            std::sort(g.members.begin(), g.members.end());
            g.members.erase(std::unique(g.members.begin(), g.members.end()), g.members.end());
        }
    }

private:
    struct GroupCard {
        int group;
        QStringList members;
    };

    int group(const QString &name)
    {
        // The lowercased name is the key, so the first spelling seen becomes the group's name.
        const QString key = name.toLower();
        auto it = m_groupIndex.constFind(key);
        if (it != m_groupIndex.constEnd())
            return *it;
        m_book.groups.append({name, {}});
        const int index = int(m_book.groups.size()) - 1;
        m_groupIndex.insert(key, index);
        return index;
    }
    void join(int group, int contact) { m_book.groups[group].members.append(contact); }

    Book &m_book;
    QHash<QString, int> m_groupIndex;
    QHash<QString, int> m_byUid;
    QHash<QString, int> m_byAddress;
    QList<GroupCard> m_groupCards;
};

} // namespace

QList<int> Book::members(int group) const
{
    if (group == -1) {
        // For -1, every index from 0 to the contact count minus one, built with iota.
        QList<int> all(contacts.size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    return group >= 0 && group < groups.size() ? groups.at(group).members : QList<int>();
}

int Book::groupNamed(const QString &name) const
{
    // A linear scan that returns the first group whose name matches.
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (groups.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Book read(const QString &path, const VCard::CharsetDecoder &decodeCharset)
{
    Book book;
    Builder builder(book);
    for (const QString &file : cardFiles(path)) {
        QFile f(file);
        // A file that will not open is recorded and skipped; the rest are still read.
        if (!f.open(QIODevice::ReadOnly)) {
            book.unreadable << file;
            continue;
        }
        for (const VCard::Card &card : VCard::parse(ImportedText::decode(f.readAll()), decodeCharset))
            builder.add(card);
    }
    builder.finish();
    return book;
}

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

} // namespace qlm::AddressBook
