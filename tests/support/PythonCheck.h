#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

namespace qlm::test {

// Runs a checking script of the test suite (a path below tests/) with
// Debian's Python: the cases go in as one JSON array on standard input, the
// results come back as one JSON array on standard output. On failure the
// result is empty and error says why.
inline QJsonArray runPythonCheck(const QString &scriptBelowTests, const QJsonArray &cases, QString *error)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QDir::cleanPath(QStringLiteral(QLM_TEST_FIXTURES "/../") + scriptBelowTests)});
    if (!python.waitForStarted(10000)) {
        *error = QStringLiteral("python3 did not start");
        return {};
    }
    python.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace qlm::test
