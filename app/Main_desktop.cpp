// Main's share of the desktop's services: the spelling checker, the speech
// synthesiser and what comes before every print-out.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "platform/Speech.h"

namespace qlm {

struct Main::DesktopServices {
    std::unique_ptr<SpellChecker> checker;
    QString checkerFile; // the dictionary the checker was read from
    std::unique_ptr<Speech> speech;
};

SpellChecker *Main::spellChecker()
{
    if (!m_desktopServices)
        m_desktopServices = std::make_shared<DesktopServices>();
    DesktopServices &d = *m_desktopServices;
    if (SpellingCheckerFile.isEmpty()) {
        d.checker.reset();
        SpellingCheckerError = QStringLiteral("nessun dizionario italiano installato");
        return nullptr;
    }
    if (!d.checker || d.checkerFile != SpellingCheckerFile) {
        d.checkerFile = SpellingCheckerFile;
        SpellingCheckerError.clear();
        d.checker = HunspellChecker::open(SpellingCheckerFile, &SpellingCheckerError);
    }
    return d.checker.get();
}

Speech &Main::speech()
{
    if (!m_desktopServices)
        m_desktopServices = std::make_shared<DesktopServices>();
    if (!m_desktopServices->speech)
        m_desktopServices->speech = std::make_unique<Speech>();
    return *m_desktopServices->speech;
}

PrintTarget Main::Print_Begin()
{
    if (Prefs_PrinterSettings.isEmpty()) {
        // Cancelled, the printer dialog still follows, with the default setup.
        const QString setup = m_presenter->pageSetup(QString());
        if (!setup.isNull()) {
            Prefs_PrinterSettings = setup;
            Prefs_Save();
        }
    }
    return m_presenter->choosePrinter(Prefs_PrinterSettings);
}

bool Main::Print_PlainText(const QString &title, const QString &text)
{
    PrintTarget target = Print_Begin();
    return target && Printing::printPlainText(target, title, text) > 0;
}

} // namespace qlm
