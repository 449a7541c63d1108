// The pieces of the text import that need no document: which file column
// feeds which field, what a file's name makes of it, title-casing, and
// how a refused address is reported.
#include "recipients/AddressImport.h"

#include <gtest/gtest.h>

namespace qlm::test {
namespace {

using namespace AddressImport;

TEST(AddressImportOrder, EachDestinationTakesTheFirstColumnNamingIt)
{
    const struct {
        const char *order;
        std::vector<std::pair<int, int>> expected; // destination, column
    } table[] = {
        {"1\t2\t3\t4\t", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}}},
        {"4\t1\t0\t2\t", {{4, 1}, {1, 2}, {2, 4}, {3, 0}}},
        // A destination named twice keeps its first column; numbers past 24
        // (the dialog's unnamed rows) and the empty end are no destination.
        {"4\t4\t25\t26\t1\t", {{4, 1}, {1, 5}}},
        {"0\t0\t0\t24\t", {{24, 4}, {1, 0}, {4, 0}}},
        {"", {{1, 0}, {4, 0}}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.order);
        const Order o = Order::parse(QString::fromLatin1(row.order));
        for (const auto &[d, c] : row.expected)
            EXPECT_EQ(o.column[size_t(d)], c) << "destination " << d;
    }
    EXPECT_EQ(Order::parse(Order::defaultString()).column[24], 24);
    EXPECT_TRUE(Order::defaultString().startsWith("1\t2\t3\t4\t5\t"));
    EXPECT_TRUE(Order::defaultString().endsWith("\t24\t"));
}

TEST(AddressImportMode, TheNameAloneDecides)
{
    const struct {
        const char *name;
        Mode mode;
    } table[] = {
        {"Cancella clienti.txt", Mode::Delete},
        {"vecchi-cancellati.csv", Mode::Delete},
        {"to delete.txt", Mode::Delete},
        {"Connection log 12-05", Mode::Delete},
        {"KEEP these.txt", Mode::Keep},
        {"mantenere.txt", Mode::Keep},
        // Keep files are named so at the start only.
        {"lista da mantenere.txt", Mode::Import},
        {"clienti KEEP.txt", Mode::Import},
        {"clienti.csv", Mode::Import},
    };
    for (const auto &row : table)
        EXPECT_EQ(modeForFileName(QString::fromUtf8(row.name)), row.mode) << row.name;
}

TEST(AddressImportText, TitleCaseAndReportedAddresses)
{
    const struct {
        const char *in;
        const char *out;
    } table[] = {
        {"mario ROSSI", "Mario Rossi"},
        {"d'angelo rossi-bianchi", "D'Angelo Rossi-Bianchi"},
        {"ÉLODIE niccolò", "Élodie Niccolò"},
        {"via 2a strada", "Via 2a Strada"},
        {"", ""},
    };
    for (const auto &row : table)
        EXPECT_EQ(titleCase(QString::fromUtf8(row.in)), QString::fromUtf8(row.out)) << row.in;

    EXPECT_EQ(reportedAddress("a@b.it"), "a@b.it");
    const QString huge(5000, QLatin1Char('x'));
    EXPECT_EQ(reportedAddress(huge).size(), 255);
    EXPECT_TRUE(reportedAddress(huge).endsWith(QChar(0x2026)));
}

// Comma-separated values as spreadsheets and CSV libraries write them:
// quoted values keep their commas and their doubled quotes.
TEST(AddressImportText, CommaSeparatedLinesBecomeTabSeparated)
{
    const struct {
        const char *in;
        const char *out;
    } table[] = {
        {"Mario,Rossi,,mario@x.it", "Mario\tRossi\t\tmario@x.it"},
        {"\"Rossi, Mario\",m@x.it", "Rossi, Mario\tm@x.it"},
        {"\"a,\",b", "a,\tb"},
        {"\"Ditta \"\"La Torre\"\", Pisa\",p@x.it", "Ditta \"La Torre\", Pisa\tp@x.it"},
        {"a\tb,c", "a b\tc"},
        {" \"x,y\" ,z", " x,y \tz"},
        {"\"aperta,senza fine", "aperta,senza fine"},
        {"Il \"Gallo\",x", "Il Gallo\tx"},
        {"\"\",\"\"", "\t"},
    };
    for (const auto &row : table)
        EXPECT_EQ(csvLineToTab(row.in), QByteArray(row.out)) << row.in;
}

} // namespace
} // namespace qlm::test
