#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// Recipients read from a MySQL/MariaDB or PostgreSQL server. The client
// connection lives on a thread of its own (a Qt SQL connection belongs to the
// thread that opened it), so the window keeps drawing while the server
// answers; the rows reach the caller's thread in batches, already converted,
// title-cased and with their addresses extracted, and only the duplicate
// check and the appending happen there.
namespace qlm::RemoteImport {

enum class Server { MySql = 0, PostgreSql = 1 };

struct Settings {
    Server server = Server::MySql;
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
    QString query;
    // Destination of each result column, each followed by a TAB (as the
    // text import's order string).
    QString order;
    // Converter the values are read through; empty for none.
    QByteArray encoding;
    // Names with capital initials (the document sets it from the preferences).
    bool titleCase = false;
};

// The cells of one record, in this order: first name, surname, company,
// address, optional fields 1 to 20.
constexpr int Cells = 24;

// Records of valid addresses, as UTF-8: the cells of record i are
// text[ends[i*Cells + c - 1] .. ends[i*Cells + c]) (c from 0; the start of
// cell 0 of record 0 is 0).
struct Batch {
    QByteArray text;
    std::vector<qsizetype> ends;
    int size() const { return int(ends.size() / Cells); }
    QByteArrayView cell(int record, int c) const;
};

struct Outcome {
    bool ok = false;       // connected and the query gave a result set
    bool cancelled = false;
    bool encrypted = false; // the link to the server is TLS
    QString error;         // the client's message, or "SQL Query error."
    qint64 records = 0;    // records read (accepted or not)
};

// The query as sent: every line end (CR, LF, CR LF) one blank.
QString queryText(const QString &query);
// A value read through the chosen converter: its characters taken as the
// bytes the server stored (a value whose characters all fit in one byte
// each, as a server that does not know the column's real encoding sends it),
// read in that encoding. A value with wider characters, or one that does not
// read cleanly in the encoding, stays as it came.
QString convertValue(const QString &value, const QByteArray &encoding);
// "postgresql://user@host:5432/db", "mysql://…", "mariadb://…": false when
// the text is no such address.
bool parseAddress(const QString &url, Settings &settings);

// Connects, runs the query and hands the accepted records to sink on the
// calling thread, whose event loop keeps turning meanwhile. cancelled is
// polled there (after every batch, and a few times a second while the
// server is silent); a true answer stops the reading and sets
// Outcome::cancelled. connected is called once the login succeeded.
Outcome run(const Settings &settings, const std::function<void(const Batch &)> &sink,
            const std::function<bool()> &cancelled, const std::function<void(bool encrypted)> &connected = {});

} // namespace qlm::RemoteImport
