/*
 * Splits text into lines or one-line fields, and reads or replaces whole files. Both file calls
 * release the path's FileLock before opening the file.
 */
#include "platform/TextFile.h"

#include "platform/FileLock.h"

#include <QFile>
#include <QSaveFile>

namespace qlm::TextFile {

QStringList lines(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF pair ends only one line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps
            // the empty line between them.
            out.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // An empty text gives an empty list.
    if (start < n)
        out.append(text.mid(start));
    return out;
}

QString cutAtLineEndOrTab(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            return text.left(i);
    }
    return text;
}

bool readUtf8(const QString &path, QString &text)
{
    FileLock::unlock(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // fromUtf8 does not fail on bad bytes; they become replacement characters.
    text = QString::fromUtf8(f.readAll());
    return true;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    FileLock::unlock(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        // Cancelling leaves the existing file untouched when fewer bytes were written than given.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace qlm::TextFile
