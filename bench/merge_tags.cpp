// Personalises a 5 KB body (a dozen merge tags, two conditional statements)
// for every recipient line of a large run, as the message writer does, and
// reports the time per message next to a plain copy of the same text
// measured in the same run. Usage: bench_merge_tags [recipients]
#include "app/Main.h"
#include "content/ConditionalStatements_v3.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Nothing here asks the user anything.

const char *const kFiller =
    "La nostra azienda è lieta di presentarle le novità della stagione: prodotti selezionati, "
    "consegne rapide in tutta Italia e un servizio clienti sempre a sua disposizione. ";

// Builds the body from a greeting tag, an IF/ELSEIF/ELSE on [[Opt1]], filler that carries the
// tagged sentences, and a closing IF on [[Opt2]]. Line ends are CR only, with no LF.
QString makeBody()
{
    QString body = QStringLiteral("Gentile [Nome Completo],\r\r");
    body += QStringLiteral("<IF [[Opt1]] = \"Roma\">per i clienti di Roma il ritiro in negozio è gratuito.\r"
                           "<ELSEIF [[Opt1]] = \"Milano\">a Milano la consegna arriva in giornata.\r"
                           "<ELSE>la spedizione è gratuita sopra i 50 euro.\r</IF>\r");
    const char *const tagged[] = {
        "Caro [Nome], oggi, [Giorno della Settimana] [Data], ",
        "le scriviamo all'indirizzo [Indirizzo E-Mail] ",
        "per conto di [Azienda]. ",
        "Lei è il cliente numero [Numero destinatario] di [Totale destinatari]. ",
        "La sua città risulta [Opt1] e il suo codice [Opt2]. ",
        "Grazie, [Nome] [Cognome]. ",
    };
    int t = 0;
    // Filler is appended until the body reaches 4800 characters. The closing statement and
    // greeting then added push it to about 5 KB.
    while (body.size() < 4800) {
        body += QString::fromUtf8(kFiller);
        // Each tagged sentence goes in once, after the body has passed the next multiple of 400
        // characters. Sentence 0 needs more than 400 characters and sentence 1 more than 800, so
        // the six land between roughly 400 and 2400 characters, well before the loop stops.
        if (t < int(std::size(tagged)) && body.size() > 400 * (t + 1))
            body += QString::fromUtf8(tagged[t++]) + QLatin1Char('\r');
    }
    body += QStringLiteral("\r<IF [[Opt2]] > \"500\">Le riserviamo uno sconto del 10%.<ELSE>"
                           "A presto con altre offerte.</IF>\r\rCordiali saluti\r");
    return body;
}

QStringList makeRecipients(int count)
{
    const char *const first[] = {"Anna", "Marco", "Giulia", "Luca", "Sofia", "Matteo", "Chiara", "Davide"};
    const char *const last[] = {"Rossi", "Bianchi", "Esposito", "Colombo", "Ricci", "De Luca"};
    const char *const city[] = {"Roma", "Milano", "Torino", "Napoli", "Bologna"};
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList f{QString::fromUtf8(first[i % 8]), QStringLiteral("utente%1@example.it").arg(i),
                      QString::number(i), QString::fromUtf8(last[i % 6]), QStringLiteral("Alfa Srl"),
                      QString::fromUtf8(city[i % 5]), QString::number((i * 37) % 1000)};
        // Eighteen empty fields (k = 3..20) follow the seven filled ones, so every line has 25
        // fields.
        for (int k = 3; k <= 20; ++k)
            f << QString();
        lines << f.join(QLatin1Char('\t'));
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing count gives 100000. A non-numeric or negative argument gives zero or less, which
    // ends the program with exit code 2.
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count <= 0)
        return 2;

    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::Dlg_Mail doc(main);
    doc.SMTP_Custom = true;
    doc.SMTP_TotalRecipients = count;
    const QString body = makeBody();
    const QStringList recipients = makeRecipients(count);

    // A first message shows what the others look like.
    const QString sample = qlm::ConditionalStatements_v3::SelectText(doc.Mail_ProcessTags(body, recipients, 2));
    // No field or filler holds a '[' or "<IF" of its own, so either string in the result means a
    // tag or statement was left unresolved. The run stops with exit code 1 before any timing.
    if (sample.contains(QLatin1Char('[')) || sample.contains(QLatin1String("<IF"))) {
        std::fprintf(stderr, "the sample still holds tags:\n%s\n", qPrintable(sample));
        return 1;
    }

    // Every loop adds its results into sink, which is printed as the checksum, so each timed
    // result reaches the output.
    qint64 sink = 0;
    // Each best starts huge, so round 0's nanoseconds per message replace it through qMin.
    double bestMerge = 1e300;
    double bestCopy = 1e300;
    double bestTags = 1e300;
    double bestStatements = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= count; ++i) {
            // A fresh QString from the raw characters, so each message pays for an allocation and
            // copy, not a shared reference.
            const QString copy(body.constData(), body.size());
            sink += copy.size() + copy.at(i % copy.size()).unicode();
        }
        bestCopy = qMin(bestCopy, double(timer.nsecsElapsed()) / count);

        timer.restart();
        for (int i = 1; i <= count; ++i) {
            const QString merged =
                qlm::ConditionalStatements_v3::SelectText(doc.Mail_ProcessTags(body, recipients, i));
            sink += merged.size();
        }
        bestMerge = qMin(bestMerge, double(timer.nsecsElapsed()) / count);

        // The two steps apart.
        timer.restart();
        for (int i = 1; i <= count; ++i)
            sink += doc.Mail_ProcessTags(body, recipients, i).size();
        bestTags = qMin(bestTags, double(timer.nsecsElapsed()) / count);
        // A single merged text (recipient 1) is reused, so this loop times SelectText alone, on
        // the same input every time.
        const QString merged = doc.Mail_ProcessTags(body, recipients, 1);
        timer.restart();
        for (int i = 1; i <= count; ++i)
            sink += qlm::ConditionalStatements_v3::SelectText(merged).size();
        bestStatements = qMin(bestStatements, double(timer.nsecsElapsed()) / count);
    }

    std::printf("body: %lld characters; %d recipients; best of 3 rounds\n", qlonglong(body.size()), count);
    std::printf("merge tags + conditional statements: %8.3f us per message\n", bestMerge / 1000);
    std::printf("  of which merge tags alone:         %8.3f us\n", bestTags / 1000);
    std::printf("  of which conditional statements:   %8.3f us\n", bestStatements / 1000);
    std::printf("plain copy of the body:              %8.3f us per message\n", bestCopy / 1000);
    // Shows how many plain copies of the body one personalised message costs.
    std::printf("ratio merge / copy:                  %8.1f\n", bestMerge / bestCopy);
    std::printf("(checksum %lld)\n", qlonglong(sink));
    return 0;
}
