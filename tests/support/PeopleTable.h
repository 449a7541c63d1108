#pragma once

#include <QString>
#include <QStringList>

namespace qlm::test {

// A table "people" as customer databases hold them: names with accents, an
// address column with display names ("Name <addr>"), nulls, repeats that
// differ in letter case only, numbers and dates. Row i (from 0) is made by
// the rules below, so a test can tell what each row should give.
struct PeopleTable {
    int rows = 3000;

    static QString firstName(int i)
    {
        static const QStringList names{QStringLiteral("josé"), QStringLiteral("ANNA"), QStringLiteral("zoë"),
                                       QStringLiteral("Łukasz"), QStringLiteral("marie-hélène"), QStringLiteral("Ünal")};
        return names.at(i % names.size());
    }
    static QString surname(int i) { return i % 3 == 0 ? QStringLiteral("d'angelo") : QStringLiteral("Müller"); }
    static QString address(int i) { return QStringLiteral("user%1@example.com").arg(i); }
    // Every 10th row has no address, the next one a text that is none, and
    // every 50th repeats the address of three rows before in capitals.
    static bool noAddress(int i) { return i % 10 == 7; }
    static bool badAddress(int i) { return i % 10 == 8; }
    static bool repeat(int i) { return i % 50 == 9; }
    static QString contact(int i)
    {
        if (repeat(i))
            return address(i - 3).toUpper();
        return firstName(i) + QLatin1Char(' ') + surname(i) + QStringLiteral(" <") + address(i) + QLatin1Char('>');
    }
    static bool accepted(int i) { return !noAddress(i) && !badAddress(i) && !repeat(i); }
    static QString city(int i) { return i % 4 == 1 ? QString() : QStringLiteral("Città %1").arg(i % 7); }
    static QString joined(int i) { return QStringLiteral("2024-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0')); }
    static int score(int i) { return i * 7 % 1000; }

    int acceptedCount() const
    {
        int n = 0;
        for (int i = 0; i < rows; ++i)
            n += accepted(i) ? 1 : 0;
        return n;
    }

    static QString quoted(const QString &s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

    // CREATE TABLE and INSERTs of 500 rows each (the SQL both servers read).
    QStringList sql() const
    {
        QStringList out{QStringLiteral("CREATE TABLE people (id integer PRIMARY KEY, first_name varchar(80), "
                                       "last_name varchar(80), company varchar(80), contact varchar(200), "
                                       "city varchar(80), joined date, score integer)")};
        QString insert;
        for (int i = 0; i < rows; ++i) {
            if (insert.isEmpty())
                insert = QStringLiteral("INSERT INTO people VALUES ");
            else
                insert += QLatin1Char(',');
            insert += QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8)")
                          .arg(i)
                          .arg(quoted(firstName(i)), quoted(surname(i)), quoted(QStringLiteral("Ditta %1").arg(i % 5)),
                               noAddress(i) ? QStringLiteral("NULL")
                                            : quoted(badAddress(i) ? QStringLiteral("nessuno") : contact(i)),
                               city(i).isEmpty() ? QStringLiteral("NULL") : quoted(city(i)), quoted(joined(i)))
                          .arg(score(i));
            if ((i + 1) % 500 == 0 || i + 1 == rows) {
                out << insert;
                insert.clear();
            }
        }
        return out;
    }
};

} // namespace qlm::test
