// Builds the document that bench/qlm_send_adapter.sh hands to "qlm send" for
// the comparison with other SMTP clients (bench/peers/README.md): one
// personalised "Testo|HTML" message per recipient of a CSV, UTF-8, no
// authentication, P connections to host:port.
//
// Usage: bench_make_send_document CSV TEMPLATES_DIR P HOST PORT OUT.qlm
//   CSV            first,last,company,email,opt1..opt5 with a header line
//   TEMPLATES_DIR  offerta.txt and offerta.html with {first} {last} {company}
//                  {opt1} {opt2}, which become the document's merge tags
//
// It works in the preferences of $HOME, like the program: run it with the
// same temporary HOME as the "qlm send" that follows. The delivery report to
// the sender is switched off there, so the server gets exactly one message
// per recipient.
#include "app/Main.h"
#include "bench/BenchProgram.h"
#include "content/MergeTags.h"
#include "controls/NullPresenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Utf8Code = 24; // mime/Charsets.cpp

void fail(const QString &what)
{
    std::fprintf(stderr, "bench_make_send_document: %s\n", qPrintable(what));
    std::exit(1);
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(f.readAll());
}

// RFC 4180 records: quoted fields may hold commas, quotes ("") and line ends.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            if (any || !field.isEmpty()) {
                record << field;
                records << record;
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

// The template's placeholders as the document's merge tags; line ends as the
// editor keeps them (CR).
QString withTags(QString text, const QHash<QString, QString> &tags)
{
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        text.replace(it.key(), it.value());
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc <= 2) {
        // scripts/bench runs every benchmark without (or with a count as) arguments.
        std::printf("bench_make_send_document: builds the \"qlm send\" document of the peers comparison; "
                    "run bench/qlm_send_adapter.sh (see bench/peers/README.md)\n");
        return 0;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_make_send_document CSV TEMPLATES_DIR P HOST PORT OUT.qlm\n");
        return 2;
    }
    const QStringList args = app.arguments();
    const QString csvPath = args.at(1), templates = args.at(2), connections = args.at(3), host = args.at(4),
                  port = args.at(5), out = QFileInfo(args.at(6)).absoluteFilePath();

    QElapsedTimer clock;
    clock.start();

    qlm::NullPresenter presenter;
    qlm::Main main(presenter);
    qlm::bench::start(main, QFileInfo(out).absolutePath());
    // One message per recipient reaches the server, nothing after the run;
    // the recipient list and its statuses are kept in the file.
    main.Prefs_DeliveryReport = 0;
    main.Prefs_SaveAddressList = 1;
    main.Prefs_Save();

    qlm::Dlg_Mail *doc = main.Document_Create(QString(), true);
    if (!doc)
        fail(QStringLiteral("no document window"));

    // Placeholder -> merge tag, with the document's own field names.
    auto tag = [&](int row) { return QLatin1Char('[') + qlm::MergeTags::rowName(row, doc->Tag_Opt) + QLatin1Char(']'); };
    const QHash<QString, QString> tags{
        {QStringLiteral("{first}"), tag(2)},
        {QStringLiteral("{last}"), tag(3)},
        {QStringLiteral("{company}"), tag(4)},
        {QStringLiteral("{opt1}"), tag(qlm::MergeTags::FirstOptRow)},
        {QStringLiteral("{opt2}"), tag(qlm::MergeTags::FirstOptRow + 1)},
    };
    const QString text = withTags(readText(templates + QStringLiteral("/offerta.txt")), tags);
    const QString html = withTags(readText(templates + QStringLiteral("/offerta.html")), tags);

    doc->SetEncoding(Utf8Code);
    if (doc->Prefs_CharSet != QLatin1String("UTF-8"))
        fail(QStringLiteral("the document's character set is ") + doc->Prefs_CharSet + QStringLiteral(", not UTF-8"));
    doc->Ed_Name.setText(QStringLiteral("Esempio Servizi"));
    doc->ED_From.setText(QStringLiteral("offerte@example.test"));
    doc->ED_Subject.setText(QStringLiteral("Offerta per ") + tag(2));
    // Format 1: the plain text, then the HTML code from its start tag on.
    doc->ED_Body.setText(text + html);
    doc->PopupFormat.setListIndex(qlm::Dlg_Mail::FormatTextAndHTML);
    doc->PopAuth.setListIndex(0);
    doc->CheckCustom.setValue(true);
    const int connectionsItem = doc->Popup_Connections.indexOfText(connections);
    if (connectionsItem < 0)
        fail(QStringLiteral("the connections menu has no item \"") + connections + QStringLiteral("\""));
    doc->Popup_Connections.setListIndex(connectionsItem);
    doc->ED_SMTPHostAdress.setText(host + QLatin1Char(':') + port);

    const QList<QStringList> records = parseCsv(readText(csvPath));
    if (records.isEmpty())
        fail(csvPath + QStringLiteral(" is empty"));
    const QStringList header = records.first();
    auto column = [&](const char *name) {
        const qsizetype c = header.indexOf(QLatin1String(name));
        if (c < 0)
            fail(csvPath + QStringLiteral(" has no column ") + QLatin1String(name));
        return c;
    };
    const qsizetype first = column("first"), last = column("last"), company = column("company"),
                    email = column("email");
    QList<qsizetype> opts;
    for (int k = 1; k <= 20 && header.contains(QStringLiteral("opt%1").arg(k)); ++k)
        opts << header.indexOf(QStringLiteral("opt%1").arg(k));

    doc->LB_AddrList.reserveRows(int(records.size() - 1));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList &r = records.at(i);
        if (r.size() != header.size())
            fail(QStringLiteral("line %1 of the CSV has %2 fields, the header %3").arg(i + 1).arg(r.size()).arg(header.size()));
        QStringList cells(28);
        cells[qlm::Dlg_Mail::ColFirstName] = r.at(first);
        cells[qlm::Dlg_Mail::ColSurname] = r.at(last);
        cells[qlm::Dlg_Mail::ColEmail] = r.at(email);
        cells[qlm::Dlg_Mail::ColCompany] = r.at(company);
        for (int k = 0; k < opts.size(); ++k)
            cells[qlm::Dlg_Mail::ColOpt1 + k] = r.at(opts.at(k));
        const int row = doc->LB_AddrList.addRow(cells);
        doc->LB_AddrList.setCellCheck(row, true);
    }

    doc->Mailfile = out;
    if (!doc->Document_Save())
        fail(QStringLiteral("cannot save ") + out);
    std::fprintf(stderr, "bench_make_send_document: %lld recipients, %s connections, %s:%s -> %s in %lld ms\n",
                 static_cast<long long>(records.size() - 1), qPrintable(connections), qPrintable(host),
                 qPrintable(port), qPrintable(out), static_cast<long long>(clock.elapsed()));
    return 0;
}
