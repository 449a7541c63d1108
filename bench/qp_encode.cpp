// Converts a large Latin-1 text to ISO-8859-1 and quoted-printable encodes
// it, as every message body goes out, and reports MB/s; then times Python's
// quopri on the same bytes in a child /usr/bin/python3 for comparison.
// Usage: bench_qp_encode [megabytes]
#include "mime/Charsets.h"
#include "mime/QuotedPrintable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Italian prose with accents, dots and "=" in it, lines of varied length
// (some past 76 characters), each ended by the platform's CR.
QString makeText(qsizetype megabytes)
{
    const char *const words[] = {"perché", "città", "caffè", "è",       "più",   "già",    "offerta",
                                 "sconto", "5=10",  "fine.", "Grazie,", "così",  "qualità", "lunedì",
                                 "prezzo", "totale", "a",    "dell'",   "ordine", "n.",     "spedizione"};
    constexpr int WordCount = sizeof words / sizeof *words;
    const qsizetype target = megabytes * 1024 * 1024;
    QString text;
    text.reserve(target + 256);
    quint32 h = 2166136261u;
    int lineLength = 0;
    int lineTarget = 60;
    while (text.size() < target) {
        h = (h ^ quint32(text.size())) * 16777619u;
        text += QString::fromUtf8(words[h % WordCount]);
        lineLength += 6;
        if (lineLength >= lineTarget) {
            text += u'\r';
            lineLength = 0;
            lineTarget = 20 + int(h >> 8) % 140;
        } else {
            text += u' ';
        }
    }
    return text;
}

double mbPerSecond(qsizetype bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    const qsizetype megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    const QString text = makeText(megabytes);
    const qlm::Charsets::TextConverter latin1 = qlm::Charsets::TextConverter::open("ISO-8859-1");
    if (!latin1.isValid()) {
        std::fprintf(stderr, "no ISO-8859-1 converter\n");
        return 1;
    }

    // Best of three runs of each step.
    QByteArray bytes;
    QByteArray encoded;
    qint64 convertNs = -1;
    qint64 encodeNs = -1;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        bytes = latin1.fromUnicode(text);
        const qint64 c = t.nsecsElapsed();
        t.restart();
        encoded = qlm::QuotedPrintable::QuotedPrintableEncode(bytes);
        const qint64 e = t.nsecsElapsed();
        if (convertNs < 0 || c + e < convertNs + encodeNs)
            convertNs = c, encodeNs = e;
    }
    const double ours = mbPerSecond(bytes.size(), convertNs + encodeNs);
    std::printf("input: %.1f MB of Latin-1 text (%lld characters), encoded %.1f MB\n",
                double(bytes.size()) / (1024.0 * 1024.0), static_cast<long long>(text.size()),
                double(encoded.size()) / (1024.0 * 1024.0));
    std::printf("convert + quoted-printable: %8.1f MB/s  (convert %.1f MB/s, encode %.1f MB/s)\n", ours,
                mbPerSecond(bytes.size(), convertNs), mbPerSecond(bytes.size(), encodeNs));

    // Python gets the bytes after conversion, with CRLF line ends as our
    // encoder makes them, and times only quopri inside its own process.
    QTemporaryFile file;
    if (!file.open()) {
        std::fprintf(stderr, "cannot write the temporary file\n");
        return 1;
    }
    QByteArray crlf = bytes;
    crlf.replace("\r", "\r\n");
    file.write(crlf);
    file.flush();
    const QByteArray script =
        "import quopri, sys, time\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "best = None\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter()\n"
        "    quopri.encodestring(data)\n"
        "    d = time.perf_counter() - t\n"
        "    best = d if best is None or d < best else best\n"
        "print(len(data) / 1048576 / best)\n";
    const QByteArray command = "/usr/bin/python3 -c \"" + script + "\" '" + file.fileName().toLocal8Bit() + "'";
    FILE *pipe = popen(command.constData(), "r");
    double python = 0;
    if (!pipe || std::fscanf(pipe, "%lf", &python) != 1) {
        std::fprintf(stderr, "python3 did not report\n");
        if (pipe)
            pclose(pipe);
        return 1;
    }
    pclose(pipe);
    std::printf("python quopri.encodestring: %8.1f MB/s  (quoted-printable only)\n", python);
    std::printf("ratio ours / quopri: %.2f\n", ours / python);
    return 0;
}
