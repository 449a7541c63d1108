// Writes one message with a large attachment (200 MB unless given in MB on
// the command line) through a connection that throws the data away, and
// prints resident memory before, at its peak and after, next to the size of
// the file: the attachment must be streamed, never held whole.
// Usage: bench_big_attachment [megabytes]
#include "app/Main.h"
#include "bench/ProcStatus.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Send_Message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A connection that confirms every chunk at once and keeps only a count.
class DiscardingSink : public qlm::ConfirmingSink {
public:
    DiscardingSink()
    {
        recipientLine = QStringLiteral("Mario\tmario@example.com\t0\tRossi\tAcme");
        messageId = QStringLiteral("<bench@example.com>");
    }
    qint64 bytes = 0;
    qint64 largestWrite = 0;

protected:
    void received(const QByteArray &data) override
    {
        bytes += data.size();
        largestWrite = qMax<qint64>(largestWrite, data.size());
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    if (megabytes <= 0)
        return 2;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 m = 0; m < megabytes; ++m) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 31 + m * 7) & 0xFF);
            f.write(block);
        }
    }

    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::Dlg_Mail doc(main);
    doc.ED_From.setText(QStringLiteral("info@example.com"));
    if (!doc.Attachment_AddToList(path) || !doc.Attachment_Encode())
        return 1;

    const qint64 before = qlm::bench::statusKB("VmRSS:");
    DiscardingSink sink;
    QElapsedTimer timer;
    timer.start();
    {
        qlm::Send_Message writer(sink, doc.Mail_BuildMessage(QStringLiteral("Prova"), QStringLiteral("Allegato grande"), QString()),
                                 doc.Mail_MergeFunction());
        sink.writer = &writer;
        writer.start();
    }
    const qint64 ms = timer.elapsed();
    const qint64 peak = qlm::bench::statusKB("VmHWM:");
    const qint64 after = qlm::bench::statusKB("VmRSS:");

    std::printf("file %lld MB (%lld bytes), message %lld bytes in %lld ms, largest write %lld bytes, %s\n", megabytes,
                megabytes << 20, sink.bytes, ms, sink.largestWrite, sink.complete ? "complete" : "INCOMPLETE");
    std::printf("resident memory: before %lld kB, peak %lld kB, after %lld kB\n", before, peak, after);
    return sink.complete ? 0 : 1;
}
