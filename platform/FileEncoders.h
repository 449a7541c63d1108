#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QIODevice;

namespace qlm::FileEncoders {

// The encodings an attachment can be sent in besides plain base64. The
// numbering follows the document's encoding menu, where 0 is base64.
enum class Encoding { UUEncode = 1, MacBinary, BinHex, AppleSingle, AppleDouble };

// What the Mac formats tell about a file that this platform does not keep.
struct MacInfo {
    QString name; // empty: the source file's own name
    QByteArray type = "????";
    QByteArray creator = "????";
};

// A file as the Mac formats describe it. Files here have no resource fork,
// so every format writes an empty one.
struct MacFile {
    QByteArray name; // Mac Roman, ":" of the local name shown as "/"
    QByteArray type = "????";
    QByteArray creator = "????";
    quint32 dataLength = 0;
    quint32 created = 0; // seconds since 1904-01-01, local time
    quint32 modified = 0;
};

// CRC-16 with polynomial 0x1021 and start 0 (the XMODEM one), which both
// BinHex and MacBinary use. Pass the previous result to go on over a stream.
quint16 crc16(QByteArrayView bytes, quint16 crc = 0);

// ".uu", ".bin", ".hqx", ".as" or ".ad".
QString extension(Encoding encoding);
// The encoded copy's name: the start of the file name and the extension,
// never longer than 31 characters.
QString copyName(const QString &fileName, Encoding encoding);

// Gathers name, dates and size of a local file; false when it is missing,
// a folder, or too large for the 32-bit lengths of the Mac formats.
bool describe(const QString &sourcePath, const MacInfo &info, MacFile &file, QString *error = nullptr);

// The 128 bytes that start a MacBinary III file. The data fork follows,
// then zeros up to a multiple of 128 (macBinaryPadding).
QByteArray macBinaryHeader(const MacFile &file);
int macBinaryPadding(quint32 dataLength);

// AppleSingle: everything before the data fork, which is the last entry and
// follows as is. AppleDouble: the whole header file, which has no data fork.
QByteArray appleSingleHead(const MacFile &file);
QByteArray appleDoubleFile(const MacFile &file);

// Stream encoders: feed the data in pieces of any size, then finish(). They
// write to `out` as they go; every call is false once a write has failed.
class UuEncoder {
public:
    // `name` goes on the "begin" line as it is.
    UuEncoder(QIODevice &out, const QByteArray &name);
    bool write(QByteArrayView bytes);
    bool finish();

private:
    bool begin();
    void encodeLine(const char *bytes, int n, QByteArray &to);

    QIODevice &m_out;
    QByteArray m_name;
    QByteArray m_pending; // fewer than 45 bytes waiting for a full line
    bool m_begun = false;
    bool m_ok = true;
};

class BinHexEncoder {
public:
    // Writes nothing yet; the header goes out with the first write or finish.
    BinHexEncoder(QIODevice &out, const MacFile &file);
    // The data fork; all of it, exactly file.dataLength bytes, before finish().
    bool write(QByteArrayView bytes);
    bool finish();

private:
    void put(QByteArrayView bytes);          // through the run-length stage
    void putByte(quint8 b);
    void emitRun();                          // flushes the pending run
    void literal(quint8 b);
    void sixBits(quint8 b);                  // 8-bit stream to characters
    void emitChar(char c);
    bool flush();
    bool begin();

    QIODevice &m_out;
    MacFile m_file;
    QByteArray m_text;   // characters not yet written
    quint64 m_written = 0;
    quint16 m_crc = 0;
    int m_runByte = -1;  // the byte of the pending run, -1 for none
    int m_runLength = 0;
    quint32 m_bits = 0;  // bytes waiting to become characters
    int m_bitCount = 0;
    int m_column = 0;
    bool m_begun = false;
    bool m_ok = true;
};

// Called after each block read from the source, so a caller on the event
// loop can let other work run during a long file.
using BlockHook = std::function<void()>;

// Encodes the source file into destPath, replacing any file there. The source
// is read in blocks and the output written as it goes; on failure destPath is
// left as it was and *error says why.
bool encodeFile(Encoding encoding, const QString &sourcePath, const QString &destPath,
                const MacInfo &info = {}, QString *error = nullptr, const BlockHook &afterBlock = {});

// The private folder of a run's encoded copies, removed with the object. Each
// source file gets a subfolder of its own, so two sources of the same name
// never overwrite each other's copy.
class EncodedCopies {
public:
    EncodedCopies();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // Where the copy of sourcePath goes; the same source always gets the same
    // folder. Empty when the folder cannot be made.
    QString pathFor(const QString &sourcePath, Encoding encoding);
    // Makes the copy and returns its path, or an empty text.
    QString encode(Encoding encoding, const QString &sourcePath, const MacInfo &info = {},
                   QString *error = nullptr, const BlockHook &afterBlock = {});

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_folders; // absolute source path to its subfolder
};

} // namespace qlm::FileEncoders
