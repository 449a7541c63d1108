#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

namespace qlm {

// What a run has learnt about its recipients, kept on disk as it happens,
// so that a run cut short by a crash or a power loss is never sent twice.
//
// One file per document, one line per recipient the server answered:
//   QLMJ1 TAB document path LF            (first line)
//   S TAB row TAB address LF              (accepted: "Sent")
//   F TAB row TAB address LF              (refused: "Failed")
// Path and address are percent-encoded where they hold '%', control
// characters or bytes beyond ASCII. A row is named by its index and its
// address together: the index finds it fast, the address proves it is still
// the same recipient.
class RunJournal {
public:
    enum class Status { Sent, Failed };
    struct Entry {
        Status status = Status::Sent;
        int row = -1;
        QString address;
        bool operator==(const Entry &) const = default;
    };
    struct Contents {
        bool header = false;   // the first line is a journal's
        QString documentPath;  // as the header names it
        QList<Entry> entries;  // in the order they were written
        int badLines = 0;      // whole lines that are not entries
    };
    // The final status of a row the journal names, once it is found.
    struct Recovery {
        int row = -1;
        Status status = Status::Sent;
        bool operator==(const Recovery &) const = default;
    };

    // Syncs at most this often while lines come.
    static constexpr int SyncIntervalMs = 200;

    RunJournal();
    ~RunJournal();
    RunJournal(const RunJournal &) = delete;
    RunJournal &operator=(const RunJournal &) = delete;

    // The journal of the document at `documentPath` (canonical) in `folder`.
    static QString fileFor(const QString &folder, const QString &documentPath);

    // Reads what a journal holds, up to its last whole line; a cut line,
    // garbage and a missing header never make it fail.
    static Contents parse(QByteArrayView bytes);
    static Contents read(const QString &file);
    // Finds the rows the entries name in a list of `rowCount` rows. An entry
    // whose row no longer holds its address goes to the one row holding it,
    // or nowhere when none or several do; the last entry for a row wins.
    static QList<Recovery> resolve(const QList<Entry> &entries, int rowCount,
                                   const std::function<QString(int)> &addressAt, int *unmatched = nullptr);

    // Appends one line at once (the kernel has it when this returns); the
    // file is made, mode 0600, on the first line. False when it cannot be.
    bool append(const QString &file, const QString &documentPath, Status status, int row, const QString &address);
    // Everything written so far reaches the disk.
    void sync();
    // Syncs and lets the file go.
    void close();
    // The file this journal writes, empty when none is open.
    QString file() const { return m_file; }

    static QByteArray line(Status status, int row, const QString &address);
    static QByteArray header(const QString &documentPath);

private:
    bool open(const QString &file, const QString &documentPath);
    bool writeAll(QByteArrayView bytes);

    int m_fd = -1;
    QString m_file;
    bool m_dirty = false;
    bool m_folderToSync = false;
    QTimer m_syncTimer;
};

} // namespace qlm
