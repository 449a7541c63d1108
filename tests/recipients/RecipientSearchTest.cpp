// The folded search under the find command: it skips ahead, so it is
// checked against the plain search over texts built to trip the skipping.
#include "recipients/RecipientSearch.h"

#include <gtest/gtest.h>

#include <random>

namespace qlm::RecipientSearch {
namespace {

// Characters whose low bytes collide ('a' and U+0161, 'b' and U+0162), so a
// shift taken for one must never jump over the other.
constexpr char16_t Alphabet[] = {u'a', u'b', 0x0161, 0x0162, u' '};

std::u16string randomText(std::mt19937 &gen, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, int(std::size(Alphabet)) - 1);
    std::u16string s(size_t(length(gen)), u'\0');
    for (char16_t &c : s)
        c = Alphabet[pick(gen)];
    return s;
}

TEST(RecipientSearch, FinderAgreesWithThePlainSearch)
{
    const struct {
        std::u16string_view needle, text;
        bool found;
    } cases[] = {
        {u"", u"", true},          {u"", u"abc", true},           {u"abc", u"ab", false},
        {u"abc", u"abc", true},    {u"bc", u"xxabc", true},       {u"ab", u"ab xx", true},
        {u"a\u0161", u"\u0161a\u0161", true}, {u"\u0161a", u"aa\u0161\u0161a", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Finder(c.needle).foundIn(c.text), c.found);

    std::mt19937 gen(20261214);
    for (int i = 0; i < 5000; ++i) {
        const std::u16string needle = randomText(gen, 5);
        const std::u16string text = randomText(gen, 24);
        ASSERT_EQ(Finder(needle).foundIn(text), text.find(needle) != std::u16string::npos) << i;
    }
}

// Folding a list's UTF-8 agrees with folding the same text held as a string,
// for one-, two-, three- and four-byte characters.
TEST(RecipientSearch, FoldsTheListsTextAsItsOwnStrings)
{
    const QString text = QStringLiteral("Ünico Straße ΣΟΦΙΑ € Ⓐ 𐐀 Ok");
    FoldedText folded;
    folded.appendUtf8(text.toUtf8());
    EXPECT_EQ(std::u16string(folded.view()), RecipientSearch::folded(text));
    EXPECT_EQ(QString::fromStdU16String(std::u16string(folded.view())),
              QStringLiteral("ünico straße σοφια € ⓐ 𐐨 ok"));
}

} // namespace
} // namespace qlm::RecipientSearch
