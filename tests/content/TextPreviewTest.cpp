// The text preview's drawing: header labels, and body lines coloured by how
// they begin; and the word under the mouse.
#include "content/TextPreview.h"

#include <gtest/gtest.h>

using namespace qlm;
using namespace qlm::TextPreview;

namespace {

const QColor Black(0, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
// Two-level quotes are expected in this dark green, not in pure green.
const QColor Green(0, 100, 0);

// The pieces of one line as (text, colour, underlined), neighbours of one
// look joined.
struct Piece {
    QString text;
    QColor color;
    bool underline = false;
    bool bold = false;
    // The defaulted comparison checks text, colour, underline and bold together.
    bool operator==(const Piece &) const = default;
};

QList<Piece> pieces(const Styled &s)
{
    QList<Piece> out;
    for (int i = 0; i < s.runs.size(); ++i) {
        // Each run is cut from its start to the next run's start, or to the end of the text for
        // the last run, so the runs must be in order.
        const int end = i + 1 < s.runs.size() ? s.runs.at(i + 1).start : int(s.text.size());
        const TextStyle &st = s.runs.at(i).style;
        out.append({s.text.mid(s.runs.at(i).start, end - s.runs.at(i).start), st.color, st.underline, st.bold});
    }
    return out;
}

std::string show(const QList<Piece> &ps)
{
    // Prints each piece as [text|#rrggbb|u|b] for readable failure messages.
    std::string out;
    for (const Piece &p : ps)
        out += "[" + p.text.toStdString() + "|" + p.color.name().toStdString() + (p.underline ? "|u" : "") +
               (p.bold ? "|b" : "") + "]";
    return out;
}

TEST(TextPreview, BodyLinesAreColouredByHowTheyBegin)
{
    // Three or more quote marks, with or without blanks between them, give red; exactly two give
    // green; one '>', ':' or '|' gives blue. A quoted line keeps one colour even with an address
    // in it. In plain text an http, https or ftp address, in any letter case, is blue and
    // underlined, and mailto: is not. Every line gets a trailing \r.
    const struct {
        const char *line;
        QList<Piece> expected;
    } cases[] = {
        {"> > > tre", {{"> > > tre\r", Red}}},
        {">>> tre", {{">>> tre\r", Red}}},
        {">> > tre", {{">> > tre\r", Red}}},
        {"> >> tre", {{"> >> tre\r", Red}}},
        {"> > due", {{"> > due\r", Green}}},
        {">> due http://a.it", {{">> due http://a.it\r", Green}}},
        {"> uno", {{"> uno\r", Blue}}},
        {": uno", {{": uno\r", Blue}}},
        {"| uno", {{"| uno\r", Blue}}},
        {"vedi https://b.it/x e http://a.it/y fine",
         {{"vedi https://b.it/x e ", Black}, {"http://a.it/y", Blue, true}, {" fine\r", Black}}},
        {"vai su HTTPS://B.IT", {{"vai su ", Black}, {"HTTPS://B.IT", Blue, true}, {"\r", Black}}},
        {"ftp://f.it/file.zip", {{"ftp://f.it/file.zip", Blue, true}, {"\r", Black}}},
        {"mailto:x@y.it testo", {{"mailto:x@y.it testo\r", Black}}},
    };
    for (const auto &c : cases) {
        const QList<Piece> got = pieces(render({}, QString::fromUtf8(c.line), TextStyle{}));
        EXPECT_EQ(got, c.expected) << c.line << "\n  got " << show(got);
    }
}

TEST(TextPreview, HeadersComeFirstWithBoldLabels)
{
    // Labels keep their leading blanks and are bold black, and the ": " after them is plain.
    // Ink::Blue makes the value blue and underlined, Ink::Red makes it only red, and Ink::Black
    // merges the value with the body that follows into one piece.
    const QList<Header> headers{{"        Da", "Negozio <n@x.it>", Ink::Blue},
                                {"         A", "nessuno", Ink::Red},
                                {"   Oggetto", "Offerta", Ink::Black}};
    TextStyle base;
    base.font = QStringLiteral("Monospace");
    base.size = 11;
    // The body's two leading \r plus the \r after the last header give three line ends before
    // "Ciao".
    const Styled s = render(headers, QStringLiteral("\r\rCiao"), base);
    EXPECT_EQ(s.text, "        Da: Negozio <n@x.it>\r         A: nessuno\r   Oggetto: Offerta\r\r\rCiao\r");
    const QList<Piece> expected{
        {"        Da", Black, false, true}, {": ", Black}, {"Negozio <n@x.it>", Blue, true},
        {"\r", Black},                     {"         A", Black, false, true}, {": ", Black},
        {"nessuno", Red},                  {"\r", Black},  {"   Oggetto", Black, false, true},
        {": Offerta\r\r\rCiao\r", Black},
    };
    EXPECT_EQ(pieces(s), expected) << show(pieces(s));
    for (const StyleRun &r : s.runs) {
        EXPECT_EQ(r.style.font, "Monospace");
        EXPECT_EQ(r.style.size, 11);
    }
}

TEST(TextPreview, MessageTextKeepsTheMarkedPartAndWrapsOnRequest)
{
    // 60 letters, a blank and 20 letters: when wrapping is on, the line breaks at the blank.
    const QString longLine = QString(60, 'a') + " " + QString(20, 'b');
    const struct {
        QString in;
        bool wrap;
        QString out;
    } cases[] = {
        {"a\tb", false, "a      b"},
        {"prima<-- START -->dentro<-- START -->dopo", false, "dentro"},
        {"prima<-- START -->tutto il resto", false, "tutto il resto"},
        {longLine, false, longLine},
        {longLine + "\r\r", true, QString(60, 'a') + "\r" + QString(20, 'b')},
        {"\r\rcorta", true, "\r\rcorta"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageText(c.in, c.wrap), c.out) << c.in.toStdString();
}

TEST(TextPreview, TheWordUnderTheMouse)
{
    // Words stop at brackets, quotes, angle brackets, blanks, tabs and \r, so a bracket or blank
    // under the mouse gives an empty word. isWebAddress accepts http, https, ftp and ftps in any
    // case, but not mailto.
    const QString text = QStringLiteral("Vedi (http://example.org/a?b=1) e \"ftp://f.it\" o mailto:x@y.it\r"
                                        "<https://sicuro.it/x>\tfine");
    const struct {
        const char *under; // the character looked at: the first occurrence of this text
        int offset;        // and this many characters into it
        const char *word;
        bool address;
    } cases[] = {
        {"http://example", 3, "http://example.org/a?b=1", true},
        {"b=1)", 2, "http://example.org/a?b=1", true},
        {"(http", 0, "", false},
        {"b=1)", 3, "", false},
        {"ftp://f", 4, "ftp://f.it", true},
        {"mailto", 2, "mailto:x@y.it", false},
        {"sicuro", 0, "https://sicuro.it/x", true},
        {"Vedi", 1, "Vedi", false},
        {" e ", 0, "", false},
    };
    for (const auto &c : cases) {
        // The position looked at is the first occurrence of under plus offset; "b=1)" plus 3 lands
        // on the closing bracket.
        const int at = int(text.indexOf(QString::fromUtf8(c.under))) + c.offset;
        const Word w = wordAt(text, at);
        EXPECT_EQ(w.text, c.word) << c.under;
        EXPECT_EQ(text.mid(w.start, w.length), c.word) << c.under;
        EXPECT_EQ(isWebAddress(w.text), c.address) << c.under;
    }
    EXPECT_TRUE(isWebAddress("FTPS://x"));
    // Positions before the text or at its end give an empty word.
    EXPECT_TRUE(wordAt(text, -1).text.isEmpty());
    EXPECT_TRUE(wordAt(text, int(text.size())).text.isEmpty());
}

} // namespace
