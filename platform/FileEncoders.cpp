/*
 * Turns a local file into a uuencode, MacBinary, BinHex, AppleSingle or AppleDouble attachment.
 * encodeFile() describes the source as a MacFile for every format except uuencode. It then streams
 * the source block by block through streamSource into a QSaveFile, writing any header before the
 * data and any padding or trailer after it. The save file is committed only when every write
 * succeeded and the byte count still matches the described length. EncodedCopies gives each source
 * a subfolder of a temporary folder and calls encodeFile() there.
 */
#include "platform/FileEncoders.h"

#include "platform/MacRoman.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <vector>

namespace qlm::FileEncoders {

namespace {

constexpr qint64 ReadBlock = 64 * 1024;
constexpr int UuLineBytes = 45;
constexpr qint64 MacEpochOffset = 2082844800; // 1904-01-01 to 1970-01-01, in seconds

// Entry i is byte i placed in the high half and shifted through eight steps, XORing the polynomial
// whenever the top bit falls out, so whole bytes can later be processed in one lookup.
constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 r = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x8000) ? quint16((r << 1) ^ 0x1021) : quint16(r << 1);
        table[i] = r;
    }
    return table;
}
constexpr std::array<quint16, 256> CrcTable = makeCrcTable();

void appendBigEndian(QByteArray &to, quint32 value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        to.append(char((value >> shift) & 0xFF));
}

void putBigEndian(QByteArray &to, int at, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        to[at + i] = char(value & 0xFF);
}

// Pads a short code with spaces and cuts a long one: "TEXT" stays, "ab" becomes "ab  " and "ABCDE"
// becomes "ABCD".
QByteArray fourChars(const QByteArray &code)
{
    return code.leftJustified(4, ' ', true);
}

// Mac dates count local wall-clock seconds from 1904.
quint32 macTime(const QDateTime &when)
{
    if (!when.isValid())
        return 0;
    // The local date and time are relabelled as UTC so the seconds count includes the local
    // offset; results before 1904 clamp to 0, results past the 32-bit range clamp to 0xFFFFFFFF,
    // and an invalid date gives 0.
    const QDateTime local = when.toLocalTime();
    const qint64 secs = QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch() + MacEpochOffset;
    return quint32(std::clamp<qint64>(secs, 0, 0xFFFFFFFF));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Reads the whole source block by block, handing each block on.
bool streamSource(QFile &in, const std::function<bool(QByteArrayView)> &take, const BlockHook &afterBlock,
                  qint64 &total, QString *error)
{
    // One 64 KiB buffer is reused for every read; total counts the bytes handed on, afterBlock
    // runs once per block taken, and the loop returns true only at end of file.
    QByteArray block(ReadBlock, Qt::Uninitialized);
    total = 0;
    for (;;) {
        const qint64 n = in.read(block.data(), ReadBlock);
        if (n < 0) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(in.fileName(), in.errorString()));
            return false;
        }
        if (n == 0)
            return true;
        total += n;
        if (!take(QByteArrayView(block.constData(), n))) {
            setError(error, QStringLiteral("cannot write the encoded copy"));
            return false;
        }
        if (afterBlock)
            afterBlock();
    }
}

} // namespace

quint16 crc16(QByteArrayView bytes, quint16 crc)
{
    for (const char c : bytes)
        crc = quint16((crc << 8) ^ CrcTable[((crc >> 8) ^ quint8(c)) & 0xFF]);
    return crc;
}

QString extension(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UUEncode: return QStringLiteral(".uu");
    case Encoding::MacBinary: return QStringLiteral(".bin");
    case Encoding::BinHex: return QStringLiteral(".hqx");
    case Encoding::AppleSingle: return QStringLiteral(".as");
    case Encoding::AppleDouble: return QStringLiteral(".ad");
    }
    return {};
}

// Keeps at most 28 characters before ".uu" and 27 before the four-character extensions, so a
// 40-character name becomes its first 27 characters plus ".bin", 31 in all.
QString copyName(const QString &fileName, Encoding encoding)
{
    // Names the other platform could hold had 31 characters at most.
    qsizetype keep = std::min<qsizetype>(fileName.size(), encoding == Encoding::UUEncode ? 28 : 27);
    // Half a surrogate pair is not a character a file name can hold.
    if (keep > 0 && keep < fileName.size() && fileName.at(keep - 1).isHighSurrogate())
        --keep;
    return fileName.left(keep) + extension(encoding);
}

bool describe(const QString &sourcePath, const MacInfo &info, MacFile &file, QString *error)
{
    const QFileInfo fi(sourcePath);
    if (!fi.exists() || fi.isDir()) {
        setError(error, QStringLiteral("not a file: %1").arg(sourcePath));
        return false;
    }
    if (fi.size() > qint64(0xFFFFFFFF)) {
        setError(error, QStringLiteral("too large for a 32-bit fork length: %1").arg(sourcePath));
        return false;
    }
    QString name = info.name.isEmpty() ? fi.fileName() : info.name;
    // The other platform separates folders with ":" and lets "/" into names.
    name.replace(QLatin1Char(':'), QLatin1Char('/'));
    // Characters Mac Roman lacks become "?" in the stored name; type and creator are forced to
    // four bytes, and a missing birth time falls back to the modification time.
    file.name = MacRoman::encode(name);
    file.type = fourChars(info.type);
    file.creator = fourChars(info.creator);
    file.dataLength = quint32(fi.size());
    file.modified = macTime(fi.lastModified());
    const QDateTime born = fi.birthTime();
    file.created = born.isValid() ? macTime(born) : file.modified;
    return true;
}

QByteArray macBinaryHeader(const MacFile &file)
{
    // Fixed offsets follow: byte 1 holds the name length and the name starts at 2, type at 65,
    // creator at 69, data and resource lengths at 83 and 87, creation and modification times at 91
    // and 95, a signature at 102, and the CRC of the first 124 bytes at 124; every other byte
    // stays zero.
    QByteArray h(128, '\0');
    const QByteArray name = file.name.isEmpty() ? QByteArray("untitled") : file.name.left(63);
    h[1] = char(name.size());
    h.replace(2, name.size(), name);
    h.replace(65, 4, fourChars(file.type));
    h.replace(69, 4, fourChars(file.creator));
    putBigEndian(h, 83, file.dataLength, 4);
    putBigEndian(h, 87, 0, 4); // resource fork
    putBigEndian(h, 91, file.created, 4);
    putBigEndian(h, 95, file.modified, 4);
    h.replace(102, 4, QByteArrayLiteral("mBIN"));
    h[122] = char(130); // written as version III
    h[123] = char(129); // readable by version II readers
    putBigEndian(h, 124, crc16(QByteArrayView(h).first(124)), 2);
    return h;
}

int macBinaryPadding(quint32 dataLength)
{
    // The outer % 128 keeps an exact multiple at zero: 300 bytes gives 128 - 44 = 84 zeros, while
    // 256 bytes gives 0, not 128.
    return int((128 - dataLength % 128) % 128);
}

namespace {

enum AppleEntry : quint32 { DataFork = 1, ResourceFork = 2, RealName = 3, FinderInfo = 9 };

// Header, entry table and every entry but the data fork, which, when there is
// one, is the last entry so it can be streamed after the rest.
QByteArray appleHead(const MacFile &file, quint32 magic, bool withDataFork)
{
    QByteArray finderInfo(32, '\0');
    finderInfo.replace(0, 4, fourChars(file.type));
    finderInfo.replace(4, 4, fourChars(file.creator));

    struct Entry {
        quint32 id;
        QByteArray bytes;
        quint32 length;
    };
    std::vector<Entry> entries = {
        {RealName, file.name, quint32(file.name.size())},
        {FinderInfo, finderInfo, 32},
        {ResourceFork, {}, 0},
    };
    if (withDataFork)
        entries.push_back({DataFork, {}, file.dataLength});

    QByteArray h;
    appendBigEndian(h, magic, 4);
    appendBigEndian(h, 0x00020000, 4);
    h.append(16, '\0');
    appendBigEndian(h, quint32(entries.size()), 2);
    // The first entry starts after 26 fixed bytes and 12 bytes per descriptor; with four entries
    // and a 5-byte name, the name sits at 74, the Finder info at 79, and the empty resource fork
    // and the data fork both at 111, the size of the returned head.
    quint32 offset = quint32(h.size() + 12 * entries.size());
    for (const Entry &e : entries) {
        appendBigEndian(h, e.id, 4);
        appendBigEndian(h, offset, 4);
        appendBigEndian(h, e.length, 4);
        // Offsets advance by the bytes actually appended, not by the stated length, so the
        // bodiless data fork's offset is the end of the head and streamed data lands there.
        offset += quint32(e.bytes.size());
    }
    for (const Entry &e : entries)
        h.append(e.bytes);
    return h;
}

} // namespace

QByteArray appleSingleHead(const MacFile &file)
{
    return appleHead(file, 0x00051600, true);
}

QByteArray appleDoubleFile(const MacFile &file)
{
    return appleHead(file, 0x00051607, false);
}

UuEncoder::UuEncoder(QIODevice &out, const QByteArray &name)
    : m_out(out), m_name(name)
{
    // A line end inside the name would end the "begin" line early.
    m_name.replace('\n', '_').replace('\r', '_');
}

bool UuEncoder::begin()
{
    if (m_begun)
        return m_ok;
    m_begun = true;
    const QByteArray line = "begin 644 " + m_name + '\n';
    return m_ok = m_out.write(line) == line.size();
}

void UuEncoder::encodeLine(const char *bytes, int n, QByteArray &to)
{
    // Zero is written as "`" rather than a blank, which mail may strip.
    const auto ch = [](unsigned v) { return v ? char(0x20 + v) : '`'; };
    // A line starts with its byte count as a character, then every 3 input bytes become four 6-bit
    // characters; a full 45-byte line is 1 + 60 + a newline = 62 characters, and a short final
    // group is padded with zero bits, so 2 bytes still give 4 characters.
    to.append(ch(unsigned(n)));
    for (int i = 0; i < n; i += 3) {
        const unsigned b0 = quint8(bytes[i]);
        const unsigned b1 = i + 1 < n ? quint8(bytes[i + 1]) : 0;
        const unsigned b2 = i + 2 < n ? quint8(bytes[i + 2]) : 0;
        to.append(ch(b0 >> 2));
        to.append(ch(((b0 & 0x03) << 4) | (b1 >> 4)));
        to.append(ch(((b1 & 0x0F) << 2) | (b2 >> 6)));
        to.append(ch(b2 & 0x3F));
    }
    to.append('\n');
}

bool UuEncoder::write(QByteArrayView bytes)
{
    if (!begin())
        return false;
    QByteArray text;
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    // Bytes left from the last call are topped up to a full line first; if the new bytes still
    // fall short, nothing is written and the call succeeds.
    if (!m_pending.isEmpty()) {
        const qsizetype take = std::min<qsizetype>(UuLineBytes - m_pending.size(), n);
        m_pending.append(p, take);
        p += take;
        n -= take;
        if (m_pending.size() < UuLineBytes)
            return true;
        encodeLine(m_pending.constData(), UuLineBytes, text);
        m_pending.clear();
    }
    text.reserve(text.size() + (n / UuLineBytes + 1) * 62);
    for (; n >= UuLineBytes; p += UuLineBytes, n -= UuLineBytes)
        encodeLine(p, UuLineBytes, text);
    // The remainder, always under 45 bytes, waits for the next write or for finish().
    m_pending.append(p, n);
    return m_ok = m_out.write(text) == text.size();
}

bool UuEncoder::finish()
{
    if (!begin())
        return false;
    QByteArray text;
    // The last short line is written with its real length, then a zero-length line and "end" close
    // the body, so an empty source yields only the begin line, "`" and "end".
    if (!m_pending.isEmpty())
        encodeLine(m_pending.constData(), int(m_pending.size()), text);
    m_pending.clear();
    text.append("`\nend\n");
    return m_ok = m_out.write(text) == text.size();
}

bool encodeFile(Encoding encoding, const QString &sourcePath, const QString &destPath, const MacInfo &info,
                QString *error, const BlockHook &afterBlock)
{
    if (error)
        error->clear();
    MacFile file;
    // Only uuencode skips describe(), so its MacFile keeps length 0 and the size check after the
    // switch is skipped for it.
    if (encoding == Encoding::UUEncode) {
        const QFileInfo fi(sourcePath);
        if (!fi.exists() || fi.isDir()) {
            setError(error, QStringLiteral("not a file: %1").arg(sourcePath));
            return false;
        }
    } else if (!describe(sourcePath, info, file, error)) {
        return false;
    }

    QFile in(sourcePath);
    // AppleDouble carries no data fork, so the source is never opened for it.
    if (encoding != Encoding::AppleDouble && !in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(sourcePath, in.errorString()));
        return false;
    }
    // QSaveFile replaces destPath only on commit, which is how a failed encoding leaves destPath
    // as it was.
    QSaveFile out(destPath);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(destPath, out.errorString()));
        return false;
    }

    bool ok = true;
    qint64 total = 0;
    const auto writeAll = [&out](QByteArrayView bytes) { return out.write(bytes.data(), bytes.size()) == bytes.size(); };
    switch (encoding) {
    case Encoding::UUEncode: {
        const QString name = info.name.isEmpty() ? QFileInfo(sourcePath).fileName() : info.name;
        UuEncoder uu(out, name.toUtf8());
        ok = streamSource(in, [&uu](QByteArrayView b) { return uu.write(b); }, afterBlock, total, error);
        if (ok && !uu.finish()) {
            setError(error, QStringLiteral("cannot write the encoded copy"));
            ok = false;
        }
        break;
    }
    case Encoding::BinHex: {
        BinHexEncoder hqx(out, file);
        ok = streamSource(in, [&hqx](QByteArrayView b) { return hqx.write(b); }, afterBlock, total, error);
        if (ok && !hqx.finish()) {
            // write() refuses more bytes than described, finish() fewer.
            setError(error, QStringLiteral("%1 changed size while it was encoded, or the copy cannot be written")
                                .arg(sourcePath));
            ok = false;
        }
        break;
    }
    case Encoding::MacBinary:
        // The && stops at the first failure, so no data follows a header that could not be
        // written; the zeros then complete the last 128-byte block.
        ok = writeAll(macBinaryHeader(file)) && streamSource(in, writeAll, afterBlock, total, error);
        if (ok)
            ok = writeAll(QByteArray(macBinaryPadding(file.dataLength), '\0'));
        break;
    case Encoding::AppleSingle:
        ok = writeAll(appleSingleHead(file)) && streamSource(in, writeAll, afterBlock, total, error);
        break;
    case Encoding::AppleDouble:
        ok = writeAll(appleDoubleFile(file));
        // Nothing is streamed, so total takes the described length and the size check passes.
        total = file.dataLength;
        break;
    }
    // Catches a source that grew or shrank after describe() took its size, since the header
    // already states the old length.
    if (ok && encoding != Encoding::UUEncode && total != qint64(file.dataLength)) {
        setError(error, QStringLiteral("%1 changed size while it was encoded").arg(sourcePath));
        ok = false;
    }
    if (!ok) {
        // Failures that set no message of their own, such as a failed header write, are reported
        // with the save file's error.
        if (error && error->isEmpty())
            setError(error, QStringLiteral("cannot write %1: %2").arg(destPath, out.errorString()));
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(destPath, out.errorString()));
        return false;
    }
    return true;
}

// QTemporaryDir replaces the XXXXXX with a unique suffix; when creation fails, isValid() is false
// and pathFor() returns empty.
EncodedCopies::EncodedCopies()
    : m_dir(QDir::tempPath() + QStringLiteral("/qlm-copies-XXXXXX"))
{
}

QString EncodedCopies::pathFor(const QString &sourcePath, Encoding encoding)
{
    if (!isValid())
        return {};
    const QFileInfo fi(sourcePath);
    const QString key = fi.absoluteFilePath();
    QString folder = m_folders.value(key);
    if (folder.isEmpty()) {
        // Subfolders are numbered by how many sources already have one, so the first source gets
        // "1"; a failed mkdir records nothing, and the next call tries the same number again.
        folder = m_dir.filePath(QString::number(m_folders.size() + 1));
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return {};
        m_folders.insert(key, folder);
    }
    return folder + QLatin1Char('/') + copyName(fi.fileName(), encoding);
}

QString EncodedCopies::encode(Encoding encoding, const QString &sourcePath, const MacInfo &info, QString *error,
                              const BlockHook &afterBlock)
{
    const QString dest = pathFor(sourcePath, encoding);
    if (dest.isEmpty()) {
        setError(error, QStringLiteral("cannot make a folder for the encoded copies"));
        return {};
    }
    return encodeFile(encoding, sourcePath, dest, info, error, afterBlock) ? dest : QString();
}

} // namespace qlm::FileEncoders
