/*
 * Cuts text into checkable words and looks them up in a Hunspell dictionary. SpellChecker::words
 * walks the text once, skipping markup tags, blanks and whole address or link pieces, and yields
 * word spans. wordAt, misspelt and nextMisspelt each run that split again and filter its spans
 * through isMisspelt, which checks the ignore set before the virtual isCorrect. HunspellChecker
 * supplies isCorrect and suggestions from a Dictionary shared through a program-wide cache keyed
 * by canonical path, converting each word to and from the dictionary's own encoding on every call.
 */
#include "platform/SpellChecker.h"

#include <hunspell/hunspell.hxx>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <string>
#include <vector>

namespace qlm {

namespace {

// Both the ASCII apostrophe and the typographic right single quote can join the two halves of an
// elided word.
bool isApostrophe(QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); }
// Combining marks count as word characters, so a letter followed by a separate accent stays inside
// one word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Markup opens with "<" and a letter, "/" or "!"; "a < b" is text.
bool opensMarkup(QStringView text, qsizetype i)
{
    // A "<" in the last position cannot open markup and is treated as text.
    if (text.at(i) != QLatin1Char('<') || i + 1 >= text.size())
        return false;
    const QChar next = text.at(i + 1);
    return next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!');
}

// Addresses and links are no words to correct: the blank-separated piece
// holding "@" or "://" is left out whole.
bool isAddressOrLink(QStringView piece)
{
    return piece.contains(QLatin1Char('@')) || piece.contains(QLatin1String("://")) ||
           piece.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

} // namespace

QList<WordSpan> SpellChecker::words(QStringView text)
{
    QList<WordSpan> found;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (opensMarkup(text, i)) {
            // A tag with no closing ">" swallows the rest of the text, so nothing after it is
            // checked.
            const qsizetype end = text.indexOf(QLatin1Char('>'), i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A blank-separated piece: an address or a link is skipped whole.
        qsizetype pieceEnd = i;
        // The piece ends at a blank or at a tag starting after its first character; a tag at the
        // very start was already skipped above. In "ciao</b>" the piece is "ciao".
        while (pieceEnd < n && !text.at(pieceEnd).isSpace() && !(pieceEnd > i && opensMarkup(text, pieceEnd)))
            ++pieceEnd;
        if (isAddressOrLink(text.mid(i, pieceEnd - i))) {
            i = pieceEnd;
            continue;
        }
        while (i < pieceEnd) {
            // Punctuation inside a piece separates words, so "si,no" gives two spans.
            if (!isWordChar(text.at(i))) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            bool digit = false;
            while (i < pieceEnd) {
                const QChar w = text.at(i);
                if (isWordChar(w)) {
                    digit = digit || w.isDigit();
                    ++i;
                } else if (isApostrophe(w) && i + 1 < pieceEnd && text.at(i + 1).isLetter() && i > start) {
                    ++i; // "dell'offerta" is one word for the dictionary
                } else {
                    break;
                }
            }
            // A word holding any digit, such as "a2b" or "mp3", is left out entirely rather than
            // split at the digit.
            if (!digit)
                found.append({int(start), int(i - start)});
        }
    }
    return found;
}

WordSpan SpellChecker::wordAt(QStringView text, int position)
{
    // Spans come in order, so the loop stops at the first word starting past the position.
    for (const WordSpan &w : words(text)) {
        if (w.start > position)
            break;
        // The end bound is inclusive, so a caret right after a word still finds it. In "ciao
        // mondo", position 4 gives {0, 4}.
        if (position <= w.start + w.length)
            return w;
    }
    // A default span has length 0, which callers can read as no word.
    return {};
}

bool SpellChecker::isMisspelt(const QString &word) const
{
    // Empty words are never misspelt. Ignored words are matched exactly, so ignoring "Ciao" does
    // not cover "ciao".
    return !word.isEmpty() && !m_ignored.contains(word) && !isCorrect(word);
}

QList<WordSpan> SpellChecker::misspelt(QStringView text) const
{
    QList<WordSpan> wrong;
    for (const WordSpan &w : words(text))
        if (isMisspelt(text.mid(w.start, w.length).toString()))
            wrong.append(w);
    return wrong;
}

WordSpan SpellChecker::nextMisspelt(QStringView text, int from) const
{
    // Each call splits the whole text again from its start. A word that begins before `from` but
    // reaches past it is not returned.
    for (const WordSpan &w : words(text))
        if (w.start >= from && isMisspelt(text.mid(w.start, w.length).toString()))
            return w;
    return {};
}

// ---------------------------------------------------------------------------

struct HunspellChecker::Dictionary {
    Dictionary(const QByteArray &aff, const QByteArray &dic) : hunspell(aff.constData(), dic.constData()) {}
    Hunspell hunspell;
    QByteArray encoding; // the dictionary's own, as its .aff names it

    std::string encode(const QString &word) const
    {
        QString w = word;
        // The typographic apostrophe is looked up as the ASCII one, so both spellings of
        // "dell'offerta" get the same answer.
        w.replace(QChar(0x2019), QLatin1Char('\''));
        // An encoding that the .aff leaves unnamed is taken as UTF-8.
        if (encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0)
            return w.toStdString();
        QStringEncoder encoder(encoding.constData());
        // When Qt has no converter for the named encoding, Latin-1 is used instead.
        const QByteArray bytes = encoder.isValid() ? QByteArray(encoder(w)) : w.toLatin1();
        return bytes.toStdString();
    }
    QString decode(const std::string &word) const
    {
        // Mirrors encode, with the same UTF-8 default and Latin-1 fallback, so suggestions come
        // back in the form words were asked in.
        if (encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0)
            return QString::fromStdString(word);
        QStringDecoder decoder(encoding.constData());
        const QByteArray bytes = QByteArray::fromStdString(word);
        return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
    }
};

HunspellChecker::HunspellChecker(std::shared_ptr<Dictionary> dictionary) : m_dictionary(std::move(dictionary)) {}

HunspellChecker::~HunspellChecker() = default;

std::unique_ptr<HunspellChecker> HunspellChecker::open(const QString &dicFile, QString *error)
{
    // Reading a dictionary takes a good part of a second: once per program.
    static QMutex lock;
    // Cached dictionaries live as long as the program. Each checker holds a shared pointer to one,
    // so all checkers opened on the same file share one Hunspell object.
    static QHash<QString, std::shared_ptr<Dictionary>> loaded;
    // The lock is held through loading, so a second thread opening the same file waits and then
    // reuses the result instead of reading the file twice.
    const QMutexLocker locker(&lock);

    const QFileInfo dic(dicFile);
    // The .aff is looked for beside the .dic under the same base name: "/x/it_IT.dic" pairs with
    // "/x/it_IT.aff".
    const QString aff = dic.path() + QLatin1Char('/') + dic.completeBaseName() + QStringLiteral(".aff");
    // The canonical path is empty for a file that does not exist. It also makes two spellings of
    // one path, or a link to it, share one cache entry.
    const QString key = dic.canonicalFilePath();
    if (key.isEmpty() || !dic.isReadable() || !QFileInfo(aff).isReadable()) {
        if (error)
            *error = QStringLiteral("dizionario mancante o illeggibile: %1").arg(dicFile);
        return nullptr;
    }
    // A first lookup inserts an empty entry here; the entry is filled just below.
    std::shared_ptr<Dictionary> &d = loaded[key];
    if (!d) {
        // Hunspell takes the affix file first, then the word list. Both paths go through the local
        // file-name encoding.
        auto fresh = std::make_shared<Dictionary>(QFile::encodeName(aff), QFile::encodeName(dicFile));
        // The encoding is read once at load, so encode and decode do not ask Hunspell for it on
        // every word.
        fresh->encoding = QByteArray::fromStdString(fresh->hunspell.get_dict_encoding());
        d = std::move(fresh);
    }
    // The constructor is private, so make_unique cannot reach it from here.
    return std::unique_ptr<HunspellChecker>(new HunspellChecker(d));
}

bool HunspellChecker::isCorrect(const QString &word) const
{
    return m_dictionary->hunspell.spell(m_dictionary->encode(word));
}

QStringList HunspellChecker::suggestions(const QString &word) const
{
    QStringList list;
    for (const std::string &s : m_dictionary->hunspell.suggest(m_dictionary->encode(word)))
        list.append(m_dictionary->decode(s));
    return list;
}

// ---------------------------------------------------------------------------

QStringList systemDictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/local/share/hunspell"),
            QStringLiteral("/usr/share/myspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

// Folders form the outer loop, so an it_CH pair in an earlier folder wins over an it_IT pair in a
// later one.
QString findItalianDictionary(const QStringList &folders)
{
    for (const QString &folder : folders)
        for (const char *name : {"it_IT", "it_CH"}) {
            const QString base = folder + QLatin1Char('/') + QLatin1String(name);
            // Only a complete pair counts; a .dic without its .aff is passed over.
            if (QFileInfo(base + QStringLiteral(".dic")).isFile() && QFileInfo(base + QStringLiteral(".aff")).isFile())
                return base + QStringLiteral(".dic");
        }
    return {};
}

} // namespace qlm
