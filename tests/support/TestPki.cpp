/*
 * Builds a small certificate authority and three leaf certificates by running the openssl
 * command-line tool in a temporary folder, then reads the results back as Qt certificates and
 * keys. The constructor runs its steps in order and returns at the first failure; openssl() and
 * load() each record what went wrong in m_error, so isValid() is true only when every step
 * succeeded. The CA must exist before the leaves, since signing reads its certificate and key.
 * Each identity's file paths and parsed objects are filled by load(), which runs last.
 */
#include "support/TestPki.h"

#include <QFile>
#include <QProcess>

namespace qlm::test {

namespace {

// Key arguments shared by every request: a fresh P-256 EC key, written with -nodes so it carries
// no pass phrase and load() can parse it without one.
const QStringList kEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// Truncates any old content; an open failure or a short write both give false.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

TestPki::TestPki()
{
    // Every later step writes into this folder, so nothing can go on without it.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the certificates");
        return;
    }
    const QString d = m_dir.path() + QLatin1Char('/');
    m_caPath = d + QStringLiteral("ca.crt");

    // Extensions common to both CA-signed leaves; only the subjectAltName line differs, appended
    // when each file is written.
    const QByteArray leafExt = "basicConstraints=critical,CA:FALSE\n"
                               "keyUsage=critical,digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage=serverAuth\n";
    // The extension files must exist before signing, since the x509 step reads them through
    // -extfile.
    if (!writeText(d + QStringLiteral("server.ext"),
                   leafExt + "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
        || !writeText(d + QStringLiteral("wrong.ext"), leafExt + "subjectAltName=DNS:wrong.invalid\n")) {
        m_error = QStringLiteral("cannot write the extension files");
        return;
    }

    // The CA.
    if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                 + QStringList{QStringLiteral("-keyout"), d + QStringLiteral("ca.key"), QStringLiteral("-out"),
                               m_caPath, QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                               QStringLiteral("/O=Quilmar Tests/CN=Quilmar Test CA"), QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return;

    // Leaves signed by the CA: a request, then the signature with the extensions.
    auto signedLeaf = [&](const QString &base, const QString &cn, const QString &ext) {
        // Two tool runs per leaf: req makes the key and a signing request, then x509 -req signs it
        // with the CA key and the extension file; the && skips the signing if the request failed.
        // -CAcreateserial makes the serial file on the first signing, and the second leaf reuses
        // it.
        return openssl(QStringList{QStringLiteral("req")} + kEcKey
                       + QStringList{QStringLiteral("-keyout"), d + base + QStringLiteral(".key"), QStringLiteral("-out"),
                                     d + base + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                     QStringLiteral("/O=Quilmar Tests/CN=") + cn})
            && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        d + base + QStringLiteral(".csr"), QStringLiteral("-CA"), m_caPath, QStringLiteral("-CAkey"),
                        d + QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), d + ext, QStringLiteral("-out"),
                        d + base + QStringLiteral(".crt")});
    };
    if (!signedLeaf(QStringLiteral("server"), QStringLiteral("localhost"), QStringLiteral("server.ext"))
        || !signedLeaf(QStringLiteral("wrong"), QStringLiteral("wrong.invalid"), QStringLiteral("wrong.ext")))
        return;

    // Self-signed, right names, but no path to the CA.
    if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey
                 + QStringList{QStringLiteral("-keyout"), d + QStringLiteral("untrusted.key"), QStringLiteral("-out"),
                               d + QStringLiteral("untrusted.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/O=Somebody Else/CN=localhost"),
                               QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")}))
        return;

    // The file must hold exactly one certificate; zero means it could not be read, more would mean
    // an unexpected file.
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(m_caPath);
    if (cas.size() != 1) {
        m_error = QStringLiteral("cannot read the CA certificate back");
        return;
    }
    m_ca = cas.first();
    // Stops at the first identity that cannot be read; load() has already set m_error.
    if (!load(m_server, QStringLiteral("server")) || !load(m_untrusted, QStringLiteral("untrusted"))
        || !load(m_wrongHost, QStringLiteral("wrong")))
        return;
}

// Stdout and stderr are merged so the recorded error carries the tool's own messages. Allows 10
// seconds to start and 60 to finish; a start failure usually means the tool is not installed.
bool TestPki::openssl(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) {
        m_error = QStringLiteral("the openssl tool did not start (package openssl)");
        return false;
    }
    // A timeout, a crash or a non-zero exit code all count as failure.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only a timed-out process is still running; it is killed and briefly awaited so the
        // QProcess is not destroyed while its child runs.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
        m_error = QStringLiteral("openssl ") + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// Derives both paths from the base name, e.g. "server" gives server.crt and server.key in the
// temporary folder, and sets them even when reading fails.
bool TestPki::load(Identity &id, const QString &base)
{
    id.certPath = m_dir.path() + QLatin1Char('/') + base + QStringLiteral(".crt");
    id.keyPath = m_dir.path() + QLatin1Char('/') + base + QStringLiteral(".key");
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(id.certPath);
    QFile keyFile(id.keyPath);
    if (certs.size() != 1 || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read back ") + id.certPath;
        return false;
    }
    id.certificate = certs.first();
    // The key type must be EC to match kEcKey; a null key means the PEM could not be parsed.
    id.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (id.key.isNull()) {
        m_error = QStringLiteral("cannot read back ") + id.keyPath;
        return false;
    }
    return true;
}

} // namespace qlm::test
