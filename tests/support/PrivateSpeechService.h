/*
 * SpeechEnvironment sets SPEECHD_ADDRESS and SPEECHD_CMD for as long as it lives, then puts back
 * their earlier values, or unsets them if they were unset before. PrivateSpeechService writes a
 * speech-dispatcher configuration into a temporary folder and starts the daemon with that folder
 * as its home, runtime and config folder. It then waits for the daemon's socket to appear.
 * Synthesised speech goes to wavFile(), and address() returns the "unix_socket:" form that
 * SpeechEnvironment puts into SPEECHD_ADDRESS.
 */
#pragma once

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace qlm::test {

// Points the speech client at a service for the life of the object, and
// never lets it start the user's own.
class SpeechEnvironment {
public:
    // Keeps both the old value and whether the variable was set at all, because an empty value and
    // an unset variable are restored in different ways.
    explicit SpeechEnvironment(const QString &address)
        : m_address(qgetenv("SPEECHD_ADDRESS")), m_hadAddress(qEnvironmentVariableIsSet("SPEECHD_ADDRESS")),
          m_command(qgetenv("SPEECHD_CMD")), m_hadCommand(qEnvironmentVariableIsSet("SPEECHD_CMD"))
    {
        qputenv("SPEECHD_ADDRESS", address.toUtf8());
        // With /bin/false as the start command, any attempt by the client to launch a dispatcher
        // of its own fails at once.
        qputenv("SPEECHD_CMD", "/bin/false");
    }
    ~SpeechEnvironment()
    {
        restore("SPEECHD_ADDRESS", m_hadAddress, m_address);
        restore("SPEECHD_CMD", m_hadCommand, m_command);
    }
    SpeechEnvironment(const SpeechEnvironment &) = delete;
    SpeechEnvironment &operator=(const SpeechEnvironment &) = delete;

private:
    // A variable that was set is given its old value back, even when that value is empty; one that
    // was not set is removed.
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_address;
    bool m_hadAddress;
    QByteArray m_command;
    bool m_hadCommand;
};

// A speech service of the test's own: speech-dispatcher whose only voice
// is espeak-ng speaking into a WAV file instead of a sound card.
class PrivateSpeechService {
public:
    PrivateSpeechService()
    {
        const QString root = m_dir.path();
        QDir().mkpath(root + "/conf/modules");
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/run");
        // No sound card here: the audio library's null output.
        write(root + "/home/.libao", "default_driver=null\n");
        // wavfile is the only module added and it is the default, so every request is spoken
        // through espeak-ng.
        write(root + "/conf/speechd.conf", "AddModule \"wavfile\" \"sd_generic\" \"wavfile.conf\"\n"
                                           "DefaultModule wavfile\n"
                                           "DefaultLanguage \"it\"\n"
                                           "AudioOutputMethod \"libao\"\n");
        // Every utterance is written to the same WAV path, and espeak-ng replaces the file each
        // time.
        write(root + "/conf/modules/wavfile.conf",
              "GenericExecuteSynth \"espeak-ng -v $VOICE -w " + wavFile().toUtf8() + " \\'$DATA\\'\"\n"
              "AddVoice \"it\" \"MALE1\" \"it\"\n"
              "DefaultVoice \"it\"\n"
              "GenericLanguage \"it\" \"it\" \"utf-8\"\n");
        // Starts from the test's environment and only moves the home, runtime and config folders
        // into the temporary folder, so the daemon reads no user configuration and libao finds the
        // .libao written above.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root + "/home");
        env.insert("XDG_RUNTIME_DIR", root + "/run");
        env.insert("XDG_CONFIG_HOME", root + "/home/.config");
        m_daemon.setProcessEnvironment(env);
        // Merged channels let output() return both standard output and errors in one stream.
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // It ends by itself a while after its last client, should the test not stop it.
        m_daemon.start("speech-dispatcher", {"-s", "-C", root + "/conf", "-c", "unix_socket", "-S", socket(), "-t",
                                             "60", "-L", root + "/run"});
        // The service counts as started only if the process launched and its socket file appeared
        // within ten seconds; runUntil keeps the event loop turning while it waits.
        m_started = m_daemon.waitForStarted(5000) &&
                    runUntil([this] { return QFileInfo::exists(socket()); }, 10000);
    }
    // Asks the daemon to stop, and kills it if it is still running after five seconds.
    ~PrivateSpeechService()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    PrivateSpeechService(const PrivateSpeechService &) = delete;
    PrivateSpeechService &operator=(const PrivateSpeechService &) = delete;

    bool started() const { return m_started; }
    QString address() const { return "unix_socket:" + socket(); }
    QString wavFile() const { return m_dir.filePath("speech.wav"); }
    // Returns whatever the daemon has printed since the last call, on either channel.
    QString output() { return QString::fromUtf8(m_daemon.readAll()); }

private:
    // The socket is placed in the run folder, which is also the log folder given with -L.
    QString socket() const { return m_dir.filePath("run/speechd.sock"); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_started = false;
};

} // namespace qlm::test
