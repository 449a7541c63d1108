// Reading the message aloud: through the desktop's speech service when one
// runs (here one of the test's own, speaking into a WAV file), and a clear
// word in the status line when none does.
#include "platform/Speech.h"
#include "support/EventLoop.h"
#include "support/MainFixture.h"
#include "support/PrivateSpeechService.h"

#include <QTemporaryDir>

// The speech service's client library keeps the voice lists it hands out
// for as long as the program runs.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libspeechd.so\n"
           "leak:libqtexttospeech_speechd.so\n"
           "leak:__vasprintf_internal\n";
}

namespace qlm::test {
namespace {

class SpeechCommand : public DocumentFixture {
protected:
    bool on(const char *command) const { return doc->Menus.command(QLatin1String(command)).enabled; }
};

TEST_F(SpeechCommand, TheFocusedTextIsSpokenIntoTheService)
{
    PrivateSpeechService service;
    ASSERT_TRUE(service.started()) << "speech-dispatcher missing: run scripts/setup\n"
                                   << service.output().toStdString();
    SpeechEnvironment env(service.address());

    doc->ED_Subject.setText(QStringLiteral("Buongiorno a tutti, ecco la nostra offerta di primavera"));
    doc->Interface_Focus(doc->ED_Subject);
    doc->EnableMenuItems();
    EXPECT_TRUE(on("SpeechMenuStartSpeaking"));
    EXPECT_FALSE(on("SpeechMenuStopSpeaking"));

    bool spoke = false;
    QObject::connect(&main->speech(), &Speech::speakingChanged, doc, [&](bool speaking) {
        spoke = spoke || speaking;
    });
    EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("SpeechMenuStartSpeaking")));
    EXPECT_TRUE(doc->isSpeaking);
    EXPECT_TRUE(on("SpeechMenuStopSpeaking"));
    ASSERT_TRUE(runUntil([&] { return !doc->isSpeaking; }, 20000)) << service.output().toStdString();
    EXPECT_FALSE(on("SpeechMenuStopSpeaking"));
    EXPECT_TRUE(doc->StatusMessage.text().isEmpty()) << doc->StatusMessage.text().toStdString();

    QFile wav(service.wavFile());
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << service.output().toStdString();
    const QByteArray bytes = wav.readAll();
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    // espeak-ng's 22 050 samples of 16 bits a second: a phrase is seconds long.
    EXPECT_GT(bytes.size(), 44 + 22050 * 2);
}

TEST_F(SpeechCommand, WithoutAServiceTheStatusLineSaysSo)
{
    QTemporaryDir dir;
    SpeechEnvironment env("unix_socket:" + dir.filePath("no-speech.sock"));
    doc->ED_Body.setText(QStringLiteral("Caro cliente"));
    doc->Interface_Focus(doc->ED_Body);
    doc->EnableMenuItems();
    ASSERT_TRUE(on("SpeechMenuStartSpeaking"));
    EXPECT_TRUE(doc->Menu_Choose(QStringLiteral("SpeechMenuStartSpeaking")));
    EXPECT_FALSE(doc->isSpeaking);
    EXPECT_FALSE(on("SpeechMenuStopSpeaking"));
    EXPECT_TRUE(doc->StatusMessage.text().startsWith("Lettura non disponibile: il servizio vocale del desktop non risponde"))
        << doc->StatusMessage.text().toStdString();
    EXPECT_EQ(doc->StatusMessage.textColor(), QColor(Qt::red)) << "said as an alert";
}

} // namespace
} // namespace qlm::test
