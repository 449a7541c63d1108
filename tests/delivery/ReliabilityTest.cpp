// Many recipients over several connections to a server that drops
// connections at random points: every recipient ends either sent and
// received exactly once, or unsent and reported.
#include "delivery/DeliverySupport.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace qlm;
using namespace qlm::test;

namespace {

// A small SMTP server that keeps a message only when it answers 250 to its
// data, and drops connections at random: before answering a command, in the
// middle of a message, or right after accepting one.
class FlakyServer : public QObject {
public:
    // Port 0 lets the system choose a free port. Each pending connection gets its own session.
    FlakyServer(quint32 seed, double dropChance) : m_random(seed), m_chance(dropChance)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    // A recipient counted twice means one message was kept twice.
    QHash<QByteArray, int> received; // recipient -> messages kept
    int drops = 0;

private:
    // Held by shared pointer in the readyRead handler, so a session lives as long as its
    // connection's handler does.
    struct Session {
        QByteArray buffer;
        QList<QByteArray> rcpts;
        bool inData = false;
    };

    // Each call takes one draw from the seeded generator. With the same seed and the same sequence
    // of calls, the drops fall at the same points.
    bool unlucky() { return m_random.generateDouble() < m_chance; }

    void drop(QTcpSocket *s)
    {
        ++drops;
        // abort closes at once and discards unsent data. The socket is deleted once control
        // returns to the event loop.
        s->abort();
        s->deleteLater();
    }

    void serve(QTcpSocket *s)
    {
        auto session = std::make_shared<Session>();
        s->write("220 flaky ESMTP\r\n");
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, session] {
            session->buffer += s->readAll();
            qsizetype lf;
            // The loop stops when the socket leaves the connected state, so after QUIT or a drop
            // no buffered line is answered.
            while (s->state() == QAbstractSocket::ConnectedState && (lf = session->buffer.indexOf("\r\n")) >= 0) {
                const QByteArray line = session->buffer.left(lf);
                session->buffer.remove(0, lf + 2);
                if (session->inData) {
                    if (line != ".") {
                        if (unlucky())
                            return drop(s); // mid-message: nothing kept
                        continue;
                    }
                    session->inData = false;
                    if (unlucky())
                        return drop(s); // complete but not answered: nothing kept
                    // Recipients are counted only once the end of data survived its draw, just
                    // before 250 is written. Clearing them means a later DATA with no RCPT counts
                    // nobody.
                    for (const QByteArray &r : std::as_const(session->rcpts))
                        ++received[r];
                    session->rcpts.clear();
                    s->write("250 kept\r\n");
                    if (unlucky()) {
                        // Flushing first gets the 250 out before abort, which would otherwise
                        // discard it.
                        s->flush();
                        return drop(s); // answered, then gone
                    }
                    continue;
                }
                if (unlucky())
                    return drop(s);
                const QByteArray verb = line.left(4).toUpper();
                if (verb == "HELO" || verb == "EHLO" || verb == "NOOP") {
                    s->write("250 ok\r\n");
                } else if (verb == "MAIL" || verb == "RSET") {
                    session->rcpts.clear();
                    s->write("250 ok\r\n");
                } else if (verb == "RCPT") {
                    session->rcpts << line.mid(line.indexOf('<') + 1, line.indexOf('>') - line.indexOf('<') - 1);
                    s->write("250 ok\r\n");
                } else if (verb == "DATA") {
                    session->inData = true;
                    s->write("354 go\r\n");
                } else if (verb == "QUIT") {
                    s->write("221 bye\r\n");
                    s->disconnectFromHost();
                } else {
                    s->write("500 what\r\n");
                }
            }
        });
    }

    QTcpServer m_server;
    QRandomGenerator m_random;
    double m_chance;
};

class Reliability : public DeliveryFixture {};

TEST_F(Reliability, RandomDropsNeverLoseOrDuplicateAMessage)
{
    main->Prefs_SMTPTimeOut = 300;
    const int rows = 2000;
    addRows(rows);
    setConnections(5);
    // A fixed seed and a chance of 0.004 per check; every line the server reads makes at least one
    // check.
    FlakyServer server(20261214, 0.004);
    setServer(server.port());
    ASSERT_TRUE(send(Dlg_Mail::ModeRun, 240000)) << "the run did not end";

    int sent = 0, unsent = 0;
    // A row marked Sent must have been received exactly once. Every other row must have an empty
    // status and no copy on the server.
    for (int r = 0; r < rows; ++r) {
        const QByteArray address = doc->LB_AddrList.cell(r, Dlg_Mail::ColEmail).toLatin1();
        const int copies = server.received.value(address);
        const QString st = status(r);
        if (st == "Sent") {
            ++sent;
            EXPECT_EQ(copies, 1) << address.toStdString() << " sent but received " << copies << " times";
        } else {
            ++unsent;
            EXPECT_EQ(st, "") << address.toStdString() << " left as " << st.toStdString();
            EXPECT_EQ(copies, 0) << address.toStdString() << " received but not marked sent";
        }
    }
    // More than 20 drops are needed for the run to have met the failures this test is about.
    EXPECT_GT(server.drops, 20) << "the server should have dropped often";
    EXPECT_EQ(doc->SMTP_TotalMailSent, sent);
    // Read as sent/errors/total, with no errors counted despite the drops.
    EXPECT_EQ(doc->DeliveryStatus, QStringLiteral("%1/0/%2").arg(sent).arg(rows));
    // The unsent line appears only when some row is unsent.
    if (unsent > 0) {
        // The report groups thousands (more than 999 are left with other seeds).
        EXPECT_TRUE(doc->Report_Body.contains(NumberFormat::grouped(unsent) + QStringLiteral(" non inviati")));
    }
    // RecordProperty stores these counts with the test's result.
    RecordProperty("sent", sent);
    RecordProperty("drops", server.drops);
}

} // namespace
