#include "controls/RowStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using qlm::RowStore;

// What ListBoxTest covers through the list is not repeated here: these are
// the store's own promises, the whole flags word and rows of either width
// mixed with arena rows.

namespace {

constexpr int All = RowStore::MaxColumns;

std::vector<std::string> str(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

QStringList padded(QStringList cells)
{
    cells.resize(All);
    return cells;
}

// Every way the store can hand a row back must agree with the model.
void expectRow(const RowStore &store, int row, const QStringList &model)
{
    SCOPED_TRACE(row);
    ASSERT_EQ(str(store.cells(row, All)), str(padded(model)));
    QByteArray utf8 = "kept";
    std::array<qsizetype, All> ends{};
    store.appendUtf8(row, All, utf8, ends.data());
    EXPECT_EQ(utf8, "kept" + padded(model).join(QString()).toUtf8());
    for (int c = 0; c < model.size(); ++c) {
        EXPECT_EQ(store.cell(row, c), model[c]) << "column " << c;
        EXPECT_TRUE(store.cellEquals(row, c, model[c])) << "column " << c;
    }
}

} // namespace

// The flags word is all the owner's: no edit, whatever it does to the row's
// width, may take a bit of it or touch the rows around.
TEST(RowStore, CellEditsKeepTheFlagsWordAndTheNeighbours)
{
    struct Case {
        const char *what;
        QStringList cells;
        int col;
        QString text;
    };
    const Case cases[] = {
        {"narrow stays narrow", {"Anna", "", "Rossi"}, 1, "Zo\u00eb"},
        {"narrow turns wide", {"Anna", "", "Rossi"}, 2, "\u0141\u00f3d\u017a"},
        {"wide turns narrow", {"\u0141ukasz", "Rossi"}, 0, "Lukasz"},
        {"wide stays wide", {"\u0141ukasz", "Dvo\u0159\u00e1k"}, 0, "Lukasz"},
        {"last cell emptied", {"", "only"}, 1, ""},
        {"wide row's only wide cell emptied", {"a", "\u65e5\u672c"}, 1, ""},
        {"empty row, last column, wide", {}, All - 1, "\u65e5\u672c"},
        {"long narrow cell into a wide row", {"\u0100", "b"}, 1, QString(200, u'\u00e9')},
    };
    for (const quint32 flags : {0u, 0xFFFFFFFFu}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(flags);
            const QStringList rows[] = {{"above", "\u00e8"}, c.cells, {"below", "\u03a9"}};
            RowStore store;
            store.insert(0, rows, 3, flags);
            store.setCell(1, c.col, c.text);
            QStringList model = padded(c.cells);
            model[c.col] = c.text;
            expectRow(store, 0, rows[0]);
            expectRow(store, 1, model);
            expectRow(store, 2, rows[2]);
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(store.flags(r), flags) << "row " << r;
        }
    }
}

// Rows from QStrings own their bytes, batch rows share an arena; both kinds
// move past each other on inserts and erases, and the arena outlives the
// store while a batch still uses it.
TEST(RowStore, MixedRowsSurviveInsertsAndErases)
{
    struct Model {
        QStringList cells;
        quint32 flags;
    };
    std::vector<Model> model;
    RowStore store;
    RowStore::Batch batch;
    int made = 0;
    auto nextCells = [&made]() {
        const int n = made++;
        switch (n % 4) {
        case 0:
            return QStringList{QString::number(n), "Rossi"};
        case 1:
            return QStringList{QString::number(n), "", "\u0141\u00f3d\u017a"};
        case 2:
            return QStringList{QString::number(n), "M\u00fcller", "", QString(n % 50, u'x')};
        default:
            return QStringList{QString::number(n)};
        }
    };
    auto insert = [&](int index, int count) {
        std::vector<QStringList> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(nextCells());
        const quint32 flags = 0x01010101u * quint32(made);
        store.insert(index, rows.data(), count, flags);
        for (int i = 0; i < count; ++i)
            model.insert(model.begin() + index + i, {rows[size_t(i)], flags});
    };
    auto append = [&](RowStore &to, std::vector<Model> &toModel, int count) {
        for (int i = 0; i < count; ++i) {
            const QStringList cells = nextCells();
            std::vector<QByteArray> bytes;
            for (const QString &s : cells)
                bytes.push_back(s.toUtf8());
            const std::vector<QByteArrayView> views(bytes.begin(), bytes.end());
            batch.add(views.data(), int(views.size()), quint32(made));
            toModel.push_back({cells, quint32(made)});
        }
        to.append(batch);
        EXPECT_TRUE(batch.isEmpty());
    };
    auto erase = [&](int first, int count) {
        store.erase(first, count);
        model.erase(model.begin() + first, model.begin() + first + count);
    };
    auto check = [&](const RowStore &s, const std::vector<Model> &m) {
        ASSERT_EQ(s.size(), int(m.size()));
        for (int r = 0; r < s.size(); ++r) {
            expectRow(s, r, m[size_t(r)].cells);
            EXPECT_EQ(s.flags(r), m[size_t(r)].flags) << "row " << r;
        }
    };

    append(store, model, 300);
    insert(0, 5);
    insert(150, 40);
    insert(store.size(), 3);
    append(store, model, 20);
    check(store, model);
    erase(0, 10);
    erase(100, 50);
    insert(7, 1);
    check(store, model);

    // Emptied, the store lets go of its arenas; the batch keeps its own.
    erase(0, store.size());
    RowStore other;
    std::vector<Model> otherModel;
    append(other, otherModel, 10);
    insert(0, 2);
    append(store, model, 10);
    check(store, model);
    store.clear();
    check(other, otherModel);
}

TEST(RowStore, CaseFoldingAgreesWithQString)
{
    // Every Latin-1 character, narrow row and wide row alike.
    QString latin1;
    for (int c = 1; c < 256; ++c)
        latin1 += QChar(c);
    const QStringList rows[] = {{latin1}, {latin1 + u'\u0141'}, {"", "ABC \u00c9"}, {}};
    RowStore store;
    store.insert(0, rows, 4, 0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 2; ++c) {
            std::vector<char16_t> folded = {u'>'};
            store.appendCaseFolded(r, c, folded);
            const QString want = QStringLiteral(">") + rows[r].value(c).toCaseFolded();
            EXPECT_EQ(QString::fromUtf16(folded.data(), qsizetype(folded.size())), want) << r << "/" << c;
        }
    }
}
