/*
 * Runs an SQL query on a MySQL or PostgreSQL server on a worker thread and hands the recipient
 * records back to the caller's thread. run starts read on a new thread and spins a local event
 * loop. read packs each accepted row into a Batch of UTF-8 cells and pushes full batches through
 * publish into a bounded queue in Shared. It then posts wake to the relay object, which lives on
 * the caller's thread. wake drains the queue into the sink, reports the login once, and quits the
 * loop after read marks itself done.
 */
#include "document/RemoteImport.h"

#include "mime/Charsets.h"
#include "recipients/AddressImport.h"
#include "recipients/MailParsingLib_v1_Lite.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>

#include <deque>

namespace qlm::RemoteImport {

namespace {

using namespace MailParsingLib_v1_Lite;

// Records per batch, and batches the reader may run ahead of the caller.
constexpr int kBatchRecords = 2000;
// With 2000 records per batch, up to 8 queued batches (16000 records) can wait before publish
// blocks the reader.
constexpr size_t kQueuedBatches = 8;
const char kQueryError[] = "SQL Query error.";

// Gives every import its own connection name, because addDatabase with a name already in use
// replaces that connection.
std::atomic<int> g_connectionSerial{0};

QString convertWith(const Charsets::TextConverter &converter, const QString &value);

// State shared by the reader and the caller's thread. Every field except stop is accessed under
// mutex, and room wakes a reader that is waiting for the queue to shrink.
struct Shared {
    QMutex mutex;
    QWaitCondition room;
    std::deque<Batch> queue;
    bool done = false;
    bool connected = false;
    bool connectedTold = false;
    Outcome outcome;
    std::atomic<bool> stop{false};
};

QString valueText(const QVariant &v)
{
    // Null becomes empty, dates become ISO text and date-times become "yyyy-MM-dd HH:mm:ss". Every
    // other type uses QVariant's own text.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

// Whether the server encrypts this session; asked with fixed text only.
bool sessionEncrypted(QSqlDatabase &db, Server server)
{
    QSqlQuery q(db);
    // A failed query or a missing row counts as unencrypted. On MySQL the status row holds a name
    // and a value, and a non-empty cipher means TLS.
    if (server == Server::PostgreSql)
        return q.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")) && q.next() &&
               q.value(0).toBool();
    return q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && q.next() &&
           !q.value(1).toString().isEmpty();
}

QString clientError(const QSqlError &e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

void publish(Shared &shared, Batch &batch, QObject *relay, const std::function<void()> &wake)
{
    // An empty batch is never queued, which lets read call publish unconditionally at the end.
    if (batch.ends.empty())
        return;
    QMutexLocker lock(&shared.mutex);
    // Blocks while 8 batches wait. checkCancel sets stop and wakes room, so a cancelled reader
    // leaves this loop and its batch is dropped.
    while (shared.queue.size() >= kQueuedBatches && !shared.stop)
        shared.room.wait(&shared.mutex);
    if (!shared.stop)
        shared.queue.push_back(std::move(batch));
    lock.unlock();
    // Resetting after the move leaves the caller's batch empty and ready for the next records,
    // whether or not it was queued.
    batch = Batch();
    QMetaObject::invokeMethod(relay, wake, Qt::QueuedConnection);
}

void read(const Settings &s, Shared &shared, QObject *relay, const std::function<void()> &wake)
{
    Outcome out;
    const QString name = QStringLiteral("qlm-import-%1").arg(++g_connectionSerial);
    {
        // The QSqlDatabase handles live only in this inner block, so none remains when
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            s.server == Server::PostgreSql ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.database);
        // TLS whenever the server offers it, without asking for a CA: a
        // server without TLS is still reached.
        db.setConnectOptions(s.server == Server::PostgreSql
                                 ? QStringLiteral("sslmode=prefer")
                                 : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=60;SSL_CIPHER=ALL"));
        if (!db.isValid()) {
            out.error = QStringLiteral("Il driver del database non è installato.");
        } else if (!db.open()) {
            out.error = clientError(db.lastError());
            if (out.error.isEmpty())
                out.error = QStringLiteral("Connessione al database non riuscita.");
        } else {
            // The caller learns of the login and its encryption, through connected in wake, before
            // the query starts.
            out.encrypted = sessionEncrypted(db, s.server);
            {
                QMutexLocker lock(&shared.mutex);
                shared.connected = true;
                shared.outcome.encrypted = out.encrypted;
            }
            QMetaObject::invokeMethod(relay, wake, Qt::QueuedConnection);

            const AddressImport::Order order = AddressImport::Order::parse(s.order);
            const Charsets::TextConverter converter =
                s.encoding.isEmpty() ? Charsets::TextConverter() : Charsets::TextConverter::open(s.encoding);
            QSqlQuery q(db);
            // PostgreSQL's client hands a forward-only result over one row at
            // a time, which costs ten times the transfer; the whole result
            // in one piece is what psql takes too. MySQL's client streams.
            q.setForwardOnly(s.server != Server::PostgreSql);
            if (!q.exec(queryText(s.query)) || !q.isSelect()) {
                out.error = QString::fromLatin1(kQueryError);
            } else {
                out.ok = true;
                const int fields = q.record().count();
                // col[d] is the 1-based result column for cell d-1, or 0 when there is none. An
                // order naming column 7 for the address on a 5-column result leaves the address
                // unmapped, so every row is counted and skipped.
                std::array<int, Cells + 1> col{};
                for (int d = 1; d <= Cells; ++d) {
                    const int c = order.column[size_t(d)];
                    col[size_t(d)] = c > 0 && c <= fields ? c : 0;
                }
                Batch batch;
                QByteArray address;
                std::array<QString, Cells + 1> value;
                while (!shared.stop && q.next()) {
                    ++out.records;
                    const int a = col[4];
                    if (a == 0)
                        continue;
                    // The address cell holds the extracted address itself, as UTF-8, never
                    // converted or title-cased.
                    address = ExtractMailFromText(valueText(q.value(a - 1))).toUtf8();
                    if (!ValidMailAddress(QByteArrayView(address)))
                        continue;
                    for (int d = 1; d <= Cells; ++d) {
                        QString &v = value[size_t(d)];
                        const int c = col[size_t(d)];
                        // Cells without a column are cleared, so values from the previous row
                        // never carry into this one.
                        if (d == 4 || c == 0) {
                            v.clear();
                            continue;
                        }
                        v = valueText(q.value(c - 1));
                        if (converter.isValid())
                            v = convertWith(converter, v);
                        if (s.titleCase && d <= 2)
                            v = AddressImport::titleCase(v);
                    }
                    // All 24 cells are appended even when empty. That way ends grows by exactly
                    // Cells per record, and Batch::cell can index by record.
                    for (int d = 1; d <= Cells; ++d) {
                        if (d == 4)
                            batch.text += address;
                        else
                            batch.text += value[size_t(d)].toUtf8();
                        batch.ends.push_back(batch.text.size());
                    }
                    if (batch.size() >= kBatchRecords)
                        publish(shared, batch, relay, wake);
                }
                // A result set that broke off is as much an error as a
                // refused query; what was read until then stays.
                if (!shared.stop && q.lastError().isValid())
                    out.error = clientError(q.lastError());
                publish(shared, batch, relay, wake);
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    {
        QMutexLocker lock(&shared.mutex);
        // done and the final outcome are set in one locked step, so wake never sees done without
        // the outcome.
        out.encrypted = out.encrypted || shared.outcome.encrypted;
        shared.outcome = out;
        shared.done = true;
    }
    QMetaObject::invokeMethod(relay, wake, Qt::QueuedConnection);
}

} // namespace

QByteArrayView Batch::cell(int record, int c) const
{
    // Record 1, cell 0 gives i = 24, so its bytes run from ends[23] to ends[24]. Only i = 0 starts
    // at offset 0.
    const size_t i = size_t(record) * Cells + size_t(c);
    const qsizetype from = i == 0 ? 0 : ends[i - 1];
    return QByteArrayView(text).sliced(from, ends[i] - from);
}

QString queryText(const QString &query)
{
    QString out = query;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString convertValue(const QString &value, const QByteArray &encoding)
{
    return convertWith(Charsets::TextConverter::open(encoding), value);
}

namespace {

QString convertWith(const Charsets::TextConverter &converter, const QString &value)
{
    if (!converter.isValid() || value.isEmpty())
        return value;
    // A character beyond Latin-1 means the value was read right already.
    for (const QChar ch : value)
        if (ch.unicode() > 0xFF)
            return value;
    // Example: a UTF-8 column sent as the characters U+00C3 U+00A9 gives the bytes C3 A9, which a
    // UTF-8 converter reads as U+00E9.
    const QString read = converter.toUnicode(value.toLatin1());
    // A replacement character that was not there before means the bytes are not valid in this
    // encoding, so the original value wins.
    if (read.contains(QChar::ReplacementCharacter) && !value.contains(QChar::ReplacementCharacter))
        return value;
    return read;
}

} // namespace

bool parseAddress(const QString &url, Settings &settings)
{
    // The password never comes from the address; settings.password keeps whatever value it already
    // had.
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres"))
        settings.server = Server::PostgreSql;
    else if (scheme == QLatin1String("mysql") || scheme == QLatin1String("mariadb"))
        settings.server = Server::MySql;
    else
        return false;
    settings.host = u.host();
    settings.port = u.port(settings.server == Server::PostgreSql ? 5432 : 3306);
    settings.user = u.userName();
    QString path = u.path();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.contains(QLatin1Char('/')))
        return false;
    settings.database = path;
    return true;
}

Outcome run(const Settings &settings, const std::function<void(const Batch &)> &sink,
            const std::function<bool()> &cancelled, const std::function<void(bool encrypted)> &connected)
{
    Shared shared;
    QObject relay;
    QEventLoop loop;
    bool cancelledSeen = false;
    bool finished = false;

    // Asks cancelled only until its first true answer. It then stops the reader, drops any queued
    // batches and frees a reader blocked in publish.
    const auto checkCancel = [&] {
        if (cancelledSeen || !cancelled || !cancelled())
            return;
        cancelledSeen = true;
        QMutexLocker lock(&shared.mutex);
        shared.stop = true;
        shared.queue.clear();
        shared.room.wakeAll();
    };
    const std::function<void()> wake = [&] {
        // Repeats until the queue comes up empty, because the reader can queue more batches while
        // sink runs outside the lock.
        for (;;) {
            std::deque<Batch> ready;
            bool tellConnected = false;
            bool encrypted = false;
            {
                QMutexLocker lock(&shared.mutex);
                ready.swap(shared.queue);
                if (shared.connected && !shared.connectedTold) {
                    shared.connectedTold = true;
                    tellConnected = true;
                    encrypted = shared.outcome.encrypted;
                }
                finished = shared.done;
                shared.room.wakeAll();
            }
            if (tellConnected && connected)
                connected(encrypted);
            if (ready.empty())
                break;
            for (const Batch &b : ready) {
                checkCancel();
                if (cancelledSeen)
                    break;
                sink(b);
            }
        }
        checkCancel();
        if (finished)
            loop.quit();
    };

    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &relay, checkCancel);
    poll.start();

    QThread *thread = QThread::create([&] { read(settings, shared, &relay, wake); });
    thread->start();
    while (!finished)
        loop.exec();
    // The reader refers to shared, relay and loop on this stack, so it must have returned before
    // they go out of scope.
    thread->wait();
    delete thread;

    Outcome out = shared.outcome;
    out.cancelled = cancelledSeen;
    return out;
}

} // namespace qlm::RemoteImport
