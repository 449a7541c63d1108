#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringView>

#include <memory>
#include <span>

struct UConverter;

namespace qlm::Charsets {

// One outgoing character set a document can choose.
struct Row {
    int code;             // stable identifier, stored in documents and preferences
    const char *menuItem; // UTF-8
    const char *charset;  // the name written into headers
    const char *icuName;  // the converter that produces it
    // ASCII keeps its first 128 places: headers in this set may use the Q form.
    bool asciiBased;
    // Every ASCII character converts to its own single byte. Only UTF-16
    // breaks this; its headers need the B form and its line ends are binary.
    bool asciiCompatible;
    bool separatorAfter; // a separator line follows the item in the menu
};

// Every row, in menu order.
std::span<const Row> table();
// The row of a code, nullptr for a code the table does not have.
const Row *rowForCode(int code);
// The code of a menu item, found by its first word (text up to the first
// blank, letter case ignored); 0 for an unknown word.
int codeForMenuItem(const QString &itemText);

// An encoding is named by its converter's name. The system default is the
// locale's, as ICU sees it.
QByteArray systemDefaultEncoding();

// A converter between Unicode and one encoding. Default-constructed it is
// "none". Copies share one template converter; every conversion runs on a
// clone of it, so a converter may be used from several threads at once.
class TextConverter {
public:
    TextConverter() = default;
    // None when ICU has no converter of that name (an empty name is none too).
    static TextConverter open(const QByteArray &encoding);

    bool isValid() const { return bool(m_template); }
    // The name the converter was opened with.
    const QByteArray &encoding() const { return m_encoding; }
    // Back to the initial state (shift states, pending bytes).
    void reset();

    // Characters the encoding cannot hold become "?", one per character.
    QByteArray fromUnicode(QStringView text) const;
    // Byte sequences that are not valid in the encoding become U+FFFD.
    QString toUnicode(QByteArrayView bytes) const;

private:
    std::shared_ptr<UConverter> m_template;
    QByteArray m_encoding;
    bool m_hz = false;
    bool m_utf8 = false;
};

// The text in the converter's encoding; with no converter, the text as UTF-8
// unchanged.
QByteArray convert(const TextConverter &converter, QStringView text);

// While one lives, the named converters cannot be opened, as on a system
// whose ICU data lacks them. For tests of the failure paths.
class UnavailableForTest {
public:
    explicit UnavailableForTest(QByteArrayList encodings);
    ~UnavailableForTest();
    UnavailableForTest(const UnavailableForTest &) = delete;
    UnavailableForTest &operator=(const UnavailableForTest &) = delete;
};

} // namespace qlm::Charsets
