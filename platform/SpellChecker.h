#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace qlm {

// A word inside a text: where it starts and how many characters it has.
struct WordSpan {
    int start = 0;
    int length = 0;
    bool operator==(const WordSpan &) const = default;
};

// What the program asks of a spelling checker. Words are checked one at a
// time; the text around them is cut into words here, the same way for every
// checker, so the underline, the check command and the dialog agree.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    virtual bool isCorrect(const QString &word) const = 0;
    // Likely corrections, best first; empty when there are none.
    virtual QStringList suggestions(const QString &word) const = 0;

    // The words of a text worth checking, in order: words holding a digit
    // are names or codes, and what stands between "<" and ">" is HTML markup.
    static QList<WordSpan> words(QStringView text);
    // The word at or just before position, or an empty span.
    static WordSpan wordAt(QStringView text, int position);

    // Misspelt words of the text, in order.
    QList<WordSpan> misspelt(QStringView text) const;
    // The first misspelt word starting at or after `from`; empty for none.
    WordSpan nextMisspelt(QStringView text, int from) const;
    bool isMisspelt(const QString &word) const;

    // Words taken as correct for as long as the program runs.
    void ignore(const QString &word) { m_ignored.insert(word); }

private:
    QSet<QString> m_ignored;
};

// A Hunspell dictionary: "<name>.dic" with its "<name>.aff" beside it.
class HunspellChecker : public SpellChecker {
public:
    ~HunspellChecker() override;
    // Null, with the reason in *error, when the pair cannot be read. A
    // dictionary is read once for the whole program however many open it.
    static std::unique_ptr<HunspellChecker> open(const QString &dicFile, QString *error = nullptr);

    bool isCorrect(const QString &word) const override;
    QStringList suggestions(const QString &word) const override;

    struct Dictionary;

private:
    explicit HunspellChecker(std::shared_ptr<Dictionary> dictionary);
    std::shared_ptr<Dictionary> m_dictionary;
};

// Where the system's dictionaries are installed.
QStringList systemDictionaryFolders();
// The first Italian dictionary ("it_IT", then "it_CH") found in the folders,
// in their order, as the path of its ".dic"; empty when there is none.
QString findItalianDictionary(const QStringList &folders);

} // namespace qlm
