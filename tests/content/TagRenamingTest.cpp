// The names of the optional fields: the clash check and the rewriting of
// the tags already written, in one pass.
#include "content/TagRenaming.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qlm;
using qlm::TagRenaming::Names;

namespace {

Names factory()
{
    Names n;
    for (int k = 1; k <= 20; ++k)
        n[k] = QStringLiteral("Opt") + QString::number(k);
    return n;
}

Names with(std::initializer_list<std::pair<int, const char *>> changes)
{
    Names n = factory();
    for (const auto &[k, name] : changes)
        n[k] = QString::fromUtf8(name);
    return n;
}

TEST(TagRenaming, ClashingNames)
{
    const struct {
        Names names;
        std::optional<QString> clash;
    } cases[] = {
        {factory(), std::nullopt},
        {with({{3, "Città"}}), std::nullopt},
        {with({{3, "nome"}}), "nome"},
        {with({{3, "TOTALE DESTINATARI"}}), "TOTALE DESTINATARI"},
        {with({{3, "Data"}}), std::nullopt}, // [Data] is a tag, but no reserved name
        {with({{3, "Prezzo"}, {7, "prezzo"}}), "prezzo"},
        {with({{3, "opt1"}}), "opt1"},       // field 1's name, in other letters
        {with({{2, ""}}), std::nullopt},     // one empty name is fine
        {with({{2, ""}, {9, ""}}), ""},
        {with({{2, "Nome"}, {9, "Cognome"}}), "Cognome"}, // the last one found is named
        {with({{2, " Nome"}}), std::nullopt},             // names stand as typed
    };
    for (const auto &c : cases) {
        std::string all;
        for (int k = 1; k <= 20; ++k)
            all += c.names[k].toStdString() + ",";
        EXPECT_EQ(TagRenaming::clash(c.names), c.clash) << all;
    }
}

TEST(TagRenaming, EveryOldTagBecomesItsNewTagOnce)
{
    const struct {
        const char *text;
        Names oldNames, newNames;
        const char *out;
    } cases[] = {
        {"Ciao [Opt3], [opt3] e [OPT3]!", factory(), with({{3, "Città"}}), "Ciao [Città], [Città] e [Città]!"},
        // A chain and a swap: what one field's rename produces is never renamed again.
        {"[Opt1] [Opt2]", factory(), with({{1, "Opt2"}, {2, "Opt3"}}), "[Opt2] [Opt3]"},
        {"[Opt1] [Opt2]", factory(), with({{1, "Opt2"}, {2, "Opt1"}}), "[Opt2] [Opt1]"},
        // Unchanged names are left as written, letter case and all.
        {"[opt4] [Opt5]", factory(), with({{5, "Prezzo"}}), "[opt4] [Prezzo]"},
        // The comparison of a conditional statement.
        {"<IF [[Opt2]] = \"x\">[Opt2]</IF>", factory(), with({{2, "Zona"}}), "<IF [[Zona]] = \"x\">[Zona]</IF>"},
        // An empty name's tag is "[]", both ways.
        {"[Opt5] e []", factory(), with({{5, ""}}), "[] e []"},
        {"[] e [Opt5]", with({{5, ""}}), with({{5, "Prezzo"}}), "[Prezzo] e [Opt5]"},
        {"[Opt1", factory(), with({{1, "X"}}), "[Opt1"},
        {"[Opt10] [Opt1]", factory(), with({{1, "A"}, {10, "B"}}), "[B] [A]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TagRenaming::rename(QString::fromUtf8(c.text), c.oldNames, c.newNames), QString::fromUtf8(c.out))
            << c.text;

    const QList<TagRenaming::Edit> edits = TagRenaming::edits("x [Opt2] y", factory(), with({{2, "Zona"}}));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.first().start, 2);
    EXPECT_EQ(edits.first().length, 6);
    EXPECT_EQ(edits.first().text, "[Zona]");
}

} // namespace
