#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace qlm::test {

// Python's http.server on 127.0.0.1 and a port the system picks, serving a folder.
class HttpServer {
public:
    bool start(const QString &folder)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        // "-u" turns off Python's output buffering, so the start-up line that names the port
        // reaches the pipe at once; port 0 lets the system pick a free one.
        m_process.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        QRegularExpression re(QStringLiteral("port (\\d+)"));
        // Reads for up to 50 rounds of 200 ms each, about ten seconds, and stops as soon as "port
        // N" appears.
        for (int i = 0; i < 50 && !re.match(QString::fromLatin1(out)).hasMatch(); ++i) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        m_port = re.match(QString::fromLatin1(out)).captured(1).toInt();
        return m_port > 0;
    }
    ~HttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace qlm::test
