#include "platform/Speech.h"

#include <QLocale>
#include <QTextToSpeech>

namespace qlm {

Speech::Speech(QObject *parent) : QObject(parent) {}

Speech::~Speech() = default;

bool Speech::connectEngine()
{
    if (m_engine)
        return true;
    if (QTextToSpeech::availableEngines().isEmpty()) {
        m_error = QStringLiteral("nessun motore di sintesi vocale è installato");
        return false;
    }
    auto engine = std::make_unique<QTextToSpeech>();
    // An engine that reached its service knows at least one language; one
    // that did not (no speech service running) knows none.
    const QList<QLocale> locales = engine->availableLocales();
    if (locales.isEmpty()) {
        const QString why = engine->errorString();
        m_error = QStringLiteral("il servizio vocale del desktop non risponde") +
                  (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return false;
    }
    for (const QLocale &l : locales)
        if (l.language() == QLocale::Italian) {
            engine->setLocale(l);
            break;
        }
    connect(engine.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Error) {
            const QString why = m_engine ? m_engine->errorString() : QString();
            setSpeaking(false);
            // Try afresh next time: the service may have gone away.
            if (m_engine)
                m_engine.release()->deleteLater();
            emit failed(why);
            return;
        }
        setSpeaking(state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused);
    });
    m_engine = std::move(engine);
    return true;
}

bool Speech::say(const QString &text)
{
    m_error.clear();
    if (!connectEngine())
        return false;
    m_engine->say(text);
    // The engine tells when it starts; until then the request counts.
    setSpeaking(true);
    return true;
}

void Speech::stop()
{
    if (m_engine)
        m_engine->stop();
    setSpeaking(false);
}

void Speech::setSpeaking(bool on)
{
    if (m_speaking == on)
        return;
    m_speaking = on;
    emit speakingChanged(on);
}

} // namespace qlm
