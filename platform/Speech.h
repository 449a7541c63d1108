#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTextToSpeech;

namespace qlm {

// The desktop's speech synthesiser, speaking Italian where it has a voice
// for it. The engine is reached only when something is to be said, and
// again after a failure, so a speech service started later is found.
class Speech : public QObject {
    Q_OBJECT
public:
    explicit Speech(QObject *parent = nullptr);
    ~Speech() override;

    // Starts saying text; false, with the reason in errorString(), when no
    // engine can speak.
    bool say(const QString &text);
    void stop();
    bool isSpeaking() const { return m_speaking; }
    // Why speech is not possible, in words for the user; empty when it is.
    QString errorString() const { return m_error; }
    // Who asked for the speech going on (a document window), for its menus.
    QPointer<QObject> owner;

signals:
    void speakingChanged(bool speaking);
    // The engine gave up while speaking.
    void failed(const QString &reason);

private:
    bool connectEngine();
    void setSpeaking(bool on);

    std::unique_ptr<QTextToSpeech> m_engine;
    bool m_speaking = false;
    QString m_error;
};

} // namespace qlm
