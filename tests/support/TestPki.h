#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

namespace qlm::test {

// A private certificate authority made with the openssl tool when the object
// is built, and the certificates TLS tests need:
//  - server:    signed by the CA, for localhost and 127.0.0.1 (both in the
//               subject alternative names) — what a client should accept;
//  - untrusted: for localhost and 127.0.0.1 too, but self-signed, so a client
//               that trusts only the CA must refuse it;
//  - wrongHost: signed by the CA but for "wrong.invalid" only, so a client
//               that checks the host name must refuse it.
// Keys are EC P-256 without a pass phrase; files are PEM in a temporary folder.
class TestPki {
public:
    struct Identity {
        QString certPath;
        QString keyPath;
        QSslCertificate certificate;
        QSslKey key;
    };

    TestPki();
    TestPki(const TestPki &) = delete;
    TestPki &operator=(const TestPki &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString dir() const { return m_dir.path(); }

    QString caPath() const { return m_caPath; }
    QSslCertificate ca() const { return m_ca; }
    // What a client's QSslConfiguration::setCaCertificates() should get.
    QList<QSslCertificate> caCertificates() const { return {m_ca}; }

    const Identity &server() const { return m_server; }
    const Identity &untrusted() const { return m_untrusted; }
    const Identity &wrongHost() const { return m_wrongHost; }

private:
    bool openssl(const QStringList &args);
    bool load(Identity &id, const QString &base);

    QTemporaryDir m_dir;
    QString m_error;
    QString m_caPath;
    QSslCertificate m_ca;
    Identity m_server;
    Identity m_untrusted;
    Identity m_wrongHost;
};

} // namespace qlm::test
