// The preview page of a document: the text version of the message for one
// recipient, stepping through the recipients, the addresses under the mouse
// and the HTML of the message opened in a web browser.
#include "app/Exceptions.h"
#include "app/Main.h"
#include "content/ConditionalStatements_v3.h"
#include "content/MailRules.h"
#include "content/String_HTMLToolsLib_v1.h"
#include "content/TextPreview.h"
#include "content/TorvaneWrapingLib_v3.h"
#include "content/cStyledtextToHTML.h"
#include "controls/Presenter.h"
#include "document/Dlg_Mail.h"
#include "mime/Charsets.h"
#include "mime/moToolbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <memory>

namespace qlm {

namespace {

const QChar CR(u'\r');

QString withCRLineEnds(QString text)
{
    // CRLF must become CR before lone LF is replaced, or each CRLF would end up as two CRs;
    // "a\r\nb\nc" becomes "a\rb\rc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), CR);
    return text;
}

// The entries of the browser menu with their codes. Files here open in the
// desktop's default browser whatever the entry; the others name browsers of
// another platform and stay out of sight.
struct BrowserEntry {
    const char *text;
    bool shown;
};
// An entry's code is its index in this table; PreviewInBrowser ignores the code.
constexpr BrowserEntry kBrowsers[] = {
    {"Browser web di default", true}, {"-", false}, {"Safari", false}, {"Internet Explorer", false},
    {"Netscape Navigator", false},    {"-", false}, {"Opera", false},  {"Mozilla", false},
    {"iCab", false},
};

// The part of html after its first start tag, up to a second one if any.
QString afterStartTag(const QString &html, const QString &start)
{
    // Without the start tag the whole html is returned; with "x<html>a<html>b" and start "<html>"
    // the result is "a".
    const qsizetype at = html.indexOf(start, 0, Qt::CaseInsensitive);
    if (at < 0)
        return html;
    QString after = html.mid(at + start.size());
    const qsizetype second = after.indexOf(start, 0, Qt::CaseInsensitive);
    if (second >= 0)
        after.truncate(second);
    return after;
}

// The recipient lines a merge is given and the position (from 1) of the
// one it is for: a connection's own lines, or for the page (connection 0)
// just the line of the recipient shown.
struct Recipients {
    QStringList lines;
    int at = 0;
};
Recipients recipientsFor(const Dlg_Mail &d, int connection, int pointer)
{
    // A connection supplies its own lines, and the position moves back by one from pointer.
    if (connection != 0)
        return {d.SMTP_Rcpt.value(connection), pointer - 1};
    if (d.Preview_Rows.isEmpty())
        return {};
    // On the page, pointer 2 is the first entry of Preview_Rows, so pointer 3 gives the line of
    // Preview_Rows[1] as the only line, at position 1; a pointer outside the rows gives one empty
    // line.
    const int row = d.Preview_Rows.value(pointer - 2, -1);
    return {{row < 0 ? QString() : d.Mail_RecipientLine(row)}, 1};
}

bool ownerOnly(const QString &path, bool folder)
{
    // Read and write for the owner only, plus execute for folders so they can be entered; callers
    // ignore the returned result.
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder)
        p |= QFileDevice::ExeOwner;
    return QFile::setPermissions(path, p);
}

} // namespace

Dlg_Mail::PreviewFolder::~PreviewFolder()
{
    // When a preview folder was made, it is removed with all its files along with its holder.
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

Dlg_Mail::PreviewHandlers::PreviewHandlers(Dlg_Mail &doc)
{
    // Runs before the window's own set-up: only the controls above may be
    // touched here.
    for (int code = 0; code < int(std::size(kBrowsers)); ++code)
        doc.CM_PreviewInBrowser.append(
            MenuItem{QString::fromUtf8(kBrowsers[code].text), code, QString(), kBrowsers[code].shown, true, false});
    QObject::connect(&doc.CM_PreviewInBrowser, &Menu::action, &doc, &Dlg_Mail::CM_PreviewInBrowser_Action);
    QObject::connect(&doc.backButton, &PushButton::action, &doc, &Dlg_Mail::backButton_Action);
    QObject::connect(&doc.forwardButton, &PushButton::action, &doc, &Dlg_Mail::forwardButton_Action);
    // Switching the 72-character option redraws the recipient now shown.
    QObject::connect(&doc.CB_72Chars, &CheckBox::action, &doc,
                     [&doc] { doc.Preview_ShowTextVersion(0, doc.SMTP_RcptPointer); });
    doc.ED_preview.setReadOnly(true);

    // The page is rebuilt each time it is shown, and again when a run ends while it is shown.
    QObject::connect(&doc.TabPanel1, &TabPanel::change, &doc, [&doc] {
        if (doc.TabPanel1.value() != PagePreview)
            return;
        doc.PreviewMail();
        doc.Interface_Focus(doc.ED_preview);
    });
    QObject::connect(&doc, &Dlg_Mail::runEnded, &doc, [&doc] {
        if (doc.TabPanel1.value() == PagePreview)
            doc.PreviewMail();
    });
    // A run starting or ending empties the preview and takes the page's
    // buttons away; the page sets them again when it is drawn.
    auto idle = std::make_shared<bool>(true);
    QObject::connect(&doc.PushSendCancel, &Control::changed, &doc, [&doc, idle] {
        if (doc.isIdle() == *idle)
            return;
        *idle = doc.isIdle();
        for (PushButton *b : {&doc.backButton, &doc.forwardButton, &doc.PreviewBrowserButton})
            b->setEnabled(false);
        // The 72-character option can be used only between runs.
        doc.CB_72Chars.setEnabled(*idle);
        doc.ED_preview.setText(QString());
    });
}

// ---------------------------------------------------------------------------
// The page

void Dlg_Mail::PreviewMail()
{
    try {
        // The preview takes the preferred font; its size applies only when it is positive.
        TextStyle base = ED_preview.defaultStyle();
        base.font = m_main.Prefs_CharType;
        if (m_main.Prefs_CharSize > 0)
            base.size = m_main.Prefs_CharSize;
        ED_preview.setDefaultStyle(base);
        // A negative format index counts as 0; plain text has no browser preview.
        PreviewBrowserButton.setEnabled(qMax(0, PopupFormat.listIndex()) != FormatPlain);

        // During a run the page is not drawn and its buttons stay off.
        if (!isIdle()) {
            for (PushButton *b : {&backButton, &forwardButton, &PreviewBrowserButton})
                b->setEnabled(false);
            return;
        }

        // Every recipient a run could send to, those sent already too. The
        // statuses of the list stay as they are: looking is no new run.
        Preview_Rows = Mail_RunRecipientRows(true);

        // The selected recipient, when it is one the page steps through.
        const int selected = LB_AddrList.listIndex();
        // lower_bound requires Preview_Rows to be in ascending order. The pointer is the position
        // plus 2: with rows {3, 7, 9} and row 7 selected it becomes 3, and the step shows 2.
        // Without a match it is 2, the first row.
        const auto at = selected < 0 ? Preview_Rows.cend()
                                     : std::lower_bound(Preview_Rows.cbegin(), Preview_Rows.cend(), selected);
        const bool shown = at != Preview_Rows.cend() && *at == selected;
        SMTP_RcptPointer = shown ? int(at - Preview_Rows.cbegin()) + 2 : 2;

        CurrentStep.setText(QString::number(SMTP_RcptPointer - 1));
        backButton.setEnabled(SMTP_RcptPointer > 2);
        // Back works past the first row and forward before the last, whose pointer is size + 1;
        // with no rows both stay off.
        forwardButton.setEnabled(SMTP_RcptPointer < Preview_Rows.size() + 1);
        Preview_ShowTextVersion(0, SMTP_RcptPointer);

        // Stepping through recipients only means something for personalised sends.
        for (Control *c : std::initializer_list<Control *>{&backButton, &forwardButton, &CurrentStep})
            c->setVisible(SMTP_Custom);
    } catch (...) {
        // Every exception is logged and goes no further.
        m_main.Log_Exception(QStringLiteral("[Dlg_Mail] PreviewMail (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
    }
}

void Dlg_Mail::backButton_Action()
{
    // Pointer 2 is the first row; back stops there and turns itself off on arriving.
    if (SMTP_RcptPointer <= 2)
        return;
    --SMTP_RcptPointer;
    CurrentStep.setText(QString::number(SMTP_RcptPointer - 1));
    forwardButton.setEnabled(true);
    Preview_ShowTextVersion(0, SMTP_RcptPointer);
    if (SMTP_RcptPointer <= 2)
        backButton.setEnabled(false);
}

void Dlg_Mail::forwardButton_Action()
{
    // end is the pointer of the last row.
    const int end = int(Preview_Rows.size()) + 1;
    if (SMTP_RcptPointer >= end)
        return;
    ++SMTP_RcptPointer;
    CurrentStep.setText(QString::number(SMTP_RcptPointer - 1));
    backButton.setEnabled(true);
    Preview_ShowTextVersion(0, SMTP_RcptPointer);
    if (SMTP_RcptPointer >= end)
        forwardButton.setEnabled(false);
}

// ---------------------------------------------------------------------------
// The text version

void Dlg_Mail::Preview_ShowTextVersion(int connection, int pointer)
{
    // While a drawing runs, a nested call returns at once. Done clears the flag on every exit,
    // including an exception, so later drawings still run.
    if (isPreview_ShowTextVersionRunning)
        return;
    isPreview_ShowTextVersionRunning = true;
    // A failure while drawing must not keep every later drawing away.
    struct Done {
        bool &running;
        ~Done() { running = false; }
    } done{isPreview_ShowTextVersionRunning};
    try {
        using TextPreview::Header;
        using TextPreview::Ink;
        namespace CS = ConditionalStatements_v3;

        const Recipients recipients = recipientsFor(*this, connection, pointer);
        const QStringList &lines = recipients.lines;
        // merged uses the recipient lines and position from above; selected uses SelectText with
        // the default locale.
        const auto merged = [&](const QString &t) { return Mail_ProcessTags(t, lines, recipients.at); };
        const auto selected = [](const QString &t) { return CS::SelectText(t); };
        const auto hyperlinked = [this](const QString &t) { return m_main.HyperlinkTagsMerge(t, false); };

        // Labels are padded to at least 10 characters, or to the longest custom header name, so
        // that all values line up.
        int width = 10;
        for (const Main::HeaderRow &row : std::as_const(m_main.CustomHeader))
            width = qMax(width, int(row.name.size()));
        QList<Header> headers;
        const auto add = [&](const QString &label, const QString &value, Ink ink = Ink::Black) {
            headers.append(Header{moToolbox::Text_Pad(label, width), value, ink});
        };

        // The body as the recipient's text part shows it.
        const QString body = withCRLineEnds(ED_Body.text());
        const QString start = moToolbox::HTML_GetStartTagFromCode(body);
        QString b;
        switch (qMax(0, PopupFormat.listIndex())) {
        // Text before the HTML start tag that holds anything besides CRs becomes the text part,
        // merged later. When that text is empty, the text part is the whole body: hyperlinks
        // merged, tags merged, statements selected, HTML stripped and the lines hard-wrapped.
        case FormatTextAndHTML: {
            const qsizetype at = body.indexOf(start, 0, Qt::CaseInsensitive);
            const QString before = at < 0 ? body : body.left(at);
            if (!QString(before).remove(CR).isEmpty())
                b = hyperlinked(before);
            else
                b = TorvaneWrapingLib_v3::Text_Hardwrap(
                    String_HTMLToolsLib_v1::stripHTML(selected(merged(hyperlinked(body)))));
            break;
        }
        case FormatHTML:
            // An HTML-only message shows a fixed notice in place of a text part.
            b = QStringLiteral("Solo HTML !");
            break;
        default:
            // Any other format shows the body with only its hyperlinks merged.
            b = hyperlinked(body);
            break;
        }

        const QString signature = merged(withCRLineEnds(ED_Signature.text()));
        const QString gap = QString(2, CR);
        QString message;
        QString subject;
        QString addressee;
        // Without recipient lines, body and subject appear as typed and there is no addressee;
        // only the signature goes through the merge.
        if (lines.isEmpty()) {
            message = gap + b + QString(3, CR) + signature;
            subject = ED_Subject.text();
        } else {
            message = gap + selected(merged(b)) + QString(3, CR) + signature;
            subject = selected(merged(ED_Subject.text()));
            if (SMTP_Custom) {
                const QString line = lines.value(recipients.at - 1);
                // part(n) is field n with commas turned into blanks and trimmed. The addressee is
                // "name <address>", or only the part that exists, with the name made from fields 1
                // and 4.
                const auto part = [&line](int n) {
                    return Mail_RecipientField(line, n).replace(QLatin1Char(','), QLatin1Char(' ')).trimmed();
                };
                const QString name = (part(1) + QLatin1Char(' ') + part(4)).trimmed();
                const QString address = Mail_RecipientField(line, 2).trimmed();
                addressee = name;
                if (!name.isEmpty())
                    addressee += QLatin1Char(' ');
                if (!address.isEmpty())
                    addressee += QLatin1Char('<') + address + QLatin1Char('>');
            } else {
                // Without a default To there is a fixed placeholder. Text with no '@' after its
                // first character becomes a group name ending in ":;", so "Clienti" gives
                // "Clienti:;", and so does "@x".
                addressee = ED_DefaultToHeader.text();
                if (addressee.isEmpty())
                    addressee = QStringLiteral("Undisclosed-Recipients:;");
                else if (addressee.indexOf(QLatin1Char('@')) < 1)
                    addressee += QStringLiteral(":;");
            }
        }

        const auto named = [](const QString &name, const char *what) {
            return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
        };
        const auto isX = [](const QString &name) { return name.startsWith(QLatin1String("X-"), Qt::CaseInsensitive); };
        // Header order: custom headers other than X- and the standard ones first, then From, Date,
        // To, priority, Subject and Reply-To, and last the X- headers other than X-Priority.
        for (const Main::HeaderRow &row : std::as_const(m_main.CustomHeader)) {
            if (isX(row.name) || named(row.name, "From") || named(row.name, "Date") || named(row.name, "To") ||
                named(row.name, "Subject") || named(row.name, "Reply-To"))
                continue;
            add(row.name, merged(row.value.trimmed()));
        }
        QString from;
        // The first custom From with a value wins; otherwise the name and address fields are used;
        // with neither, a red placeholder is shown.
        for (const Main::HeaderRow &row : std::as_const(m_main.CustomHeader)) {
            if (named(row.name, "From") && !row.value.trimmed().isEmpty()) {
                from = merged(row.value.trimmed());
                break;
            }
        }
        if (from.isEmpty() && !ED_From.text().trimmed().isEmpty())
            from = Ed_Name.text() + QStringLiteral(" <") + ED_From.text() + QLatin1Char('>');
        if (from.isEmpty())
            add(QStringLiteral("Da"), QStringLiteral("sconoscente"), Ink::Red);
        else
            add(QStringLiteral("Da"), from, Ink::Blue);
        add(QStringLiteral("Data"), moToolbox::Date_EncodeInternetDate());
        if (addressee.trimmed().isEmpty())
            add(QStringLiteral("A"), QStringLiteral("nessuno"), Ink::Red);
        else
            add(QStringLiteral("A"), addressee, Ink::Blue);
        // A priority row appears for every priority choice except list index 2.
        if (Popup_Priority.listIndex() != 2)
            add(QStringLiteral("Priorità"), Popup_Priority.currentText());
        if (subject.trimmed().isEmpty())
            add(QStringLiteral("Oggetto"), QStringLiteral("nessuno"), Ink::Red);
        else
            add(QStringLiteral("Oggetto"), subject);
        // Reply-To appears only when its field has text; whitespace alone shows a red error.
        if (!ED_ReplyTo.text().isEmpty()) {
            if (ED_ReplyTo.text().trimmed().isEmpty())
                add(QStringLiteral("Rispondi a"), QStringLiteral("Errore"), Ink::Red);
            else
                add(QStringLiteral("Rispondi a"), ED_ReplyTo.text(), Ink::Blue);
        }
        for (const Main::HeaderRow &row : std::as_const(m_main.CustomHeader))
            if (isX(row.name) && !named(row.name, "X-Priority"))
                add(row.name, merged(row.value.trimmed()));

        // The headers are rendered over the message text, which wraps at 72 characters when the
        // box is checked. The caret then returns to the start, and the hover state is reset
        // because the old selection is gone.
        const TextPreview::Styled styledText = TextPreview::render(
            headers, TextPreview::messageText(message, CB_72Chars.value()), ED_preview.defaultStyle());
        ED_preview.setStyledText(styledText.text, styledText.runs);
        ED_preview.setSelection(0, 0);
        URL_wasValid = false;
    } catch (...) {
        m_main.Log_Exception(QStringLiteral("[Dlg_Mail] Preview_ShowTextVersion (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
    }
}

// ---------------------------------------------------------------------------
// Addresses under the mouse

QString Dlg_Mail::Preview_GetURL(const QString &text, int position)
{
    // The span of the word under the position is recorded so the mouse handlers can select it.
    const TextPreview::Word word = TextPreview::wordAt(text, position);
    URL_StartPos = word.start;
    URL_Length = word.length;
    return word.text;
}

bool Dlg_Mail::Preview_isValidURL(const QString &address) { return TextPreview::isWebAddress(address); }

void Dlg_Mail::ED_preview_MouseMove(int position)
{
    const QString address = Preview_GetURL(ED_preview.text(), position);
    // Hovering a web address selects it. Leaving one clears the selection once, collapsing it to
    // its start, so other moves leave the user's selection alone.
    if (Preview_isValidURL(address)) {
        ED_preview.setSelection(URL_StartPos, URL_Length);
        URL_wasValid = true;
    } else if (URL_wasValid) {
        ED_preview.setSelection(ED_preview.selStart(), 0);
        URL_wasValid = false;
    }
}

// A click on a web address opens it and returns true, taking the click; any other click returns
// false.
bool Dlg_Mail::ED_preview_MouseDown(int position)
{
    const QString address = Preview_GetURL(ED_preview.text(), position);
    if (!Preview_isValidURL(address))
        return false;
    m_main.presenter().openUrl(address);
    return true;
}

// ---------------------------------------------------------------------------
// The browser

void Dlg_Mail::CM_PreviewInBrowser_Action(const QVariant &code)
{
    // Plain text has no browser preview. A web page must be fetched first, and Preview_PageArrived
    // goes on from there; other formats are written and opened now.
    const int format = qMax(0, PopupFormat.listIndex());
    if (format == FormatPlain)
        return;
    Preview_BrowserCode = code.toInt();
    if (format == FormatWebPage) {
        Preview_FetchPending = true;
        Mail_FetchPage();
        return;
    }
    try {
        // An empty path means nothing was written or opened, which the status line reports.
        if (PreviewInBrowser(Preview_BrowserHTML(), Preview_BrowserCode).isEmpty())
            Interface_ShowStatusMessage(QStringLiteral("Errore - l'anteprima non può essere scritta."), StatusAlert,
                                        false);
    } catch (...) {
        m_main.Log_Exception(QStringLiteral("[Dlg_Mail] PreviewInBrowser (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
    }
}

QString Dlg_Mail::Preview_BrowserHTML()
{
    // The browser shows the recipient the page is stepped to.
    const Recipients recipients = recipientsFor(*this, 0, SMTP_RcptPointer);
    const QStringList &lines = recipients.lines;
    const auto merged = [&](const QString &t) { return Mail_ProcessTags(t, lines, recipients.at); };
    const QString body = ED_Body.text();
    QString html;
    // Styled text is converted to HTML. The signature's HTML goes just before "</BODY>", with two
    // CRs before it and one after, and without that tag it is left out. Then come the merge (only
    // with recipient lines), statement selection, and attachment names in place of inline
    // pictures.
    if (qMax(0, PopupFormat.listIndex()) == FormatStyled) {
        cStyledtextToHTML converter;
        converter.HyperlinkMerge = [this](const QString &t) { return m_main.HyperlinkTagsMerge(t, true); };
        converter.UserCancelled = [this] { return m_main.presenter().userCancelled(); };
        StyledTextField work;
        html = converter.GenerateHTML(ED_Body, work, StatusMessage, true, Prefs_CharSet);
        if (!ED_Signature.text().isEmpty()) {
            const QString signature = converter.GenerateHTML(ED_Signature, work, StatusMessage, false, Prefs_CharSet);
            const qsizetype end = html.indexOf(QLatin1String("</BODY>"), 0, Qt::CaseInsensitive);
            if (end >= 0)
                html.insert(end, QString(2, CR) + signature + CR);
        }
        if (!lines.isEmpty())
            html = merged(html);
        html = ConditionalStatements_v3::SelectText(html);
        if (ListAttachments.rowCount() > 0 && Mail_CheckIfInlinePicturesText(html))
            html = Mail_ReplaceAttachmentsWithNames(html);
        return html;
    }
    // Other formats keep the start tag and what follows it, up to a second start tag.
    const QString start = moToolbox::HTML_GetStartTagFromCode(body);
    html = start + afterStartTag(body, start);
    if (!lines.isEmpty())
        html = merged(html);
    return ConditionalStatements_v3::SelectText(html);
}

QByteArray Dlg_Mail::Preview_BrowserContent(const QString &html) const
{
    // For a web page, the text is encoded in the charset it declares, ISO-8859-1 when none is
    // found.
    const QString linked = m_main.HyperlinkTagsMerge(html, true);
    if (qMax(0, PopupFormat.listIndex()) == FormatWebPage) {
        // The page goes back into the character set it declares, which its
        // head tells the browser.
        QString charset = moToolbox::HTML_GetCharsetFromCode(linked);
        if (charset.isEmpty())
            charset = QStringLiteral("ISO-8859-1");
        const Charsets::TextConverter page =
            Charsets::TextConverter::open(moToolbox::Internet_CharsetToEncoding(charset));
        return Charsets::convert(page, ConditionalStatements_v3::SelectText(linked));
    }
    // The start tag is looked up in the body text, not in html, and the converted text is cut
    // again after that tag.
    const QString start = moToolbox::HTML_GetStartTagFromCode(ED_Body.text());
    return ConvertString(start + afterStartTag(ConditionalStatements_v3::SelectText(linked), start));
}

QString Dlg_Mail::PreviewInBrowser(const QString &html, int code)
{
    Q_UNUSED(code); // every entry opens the desktop's default browser here
    const QByteArray content = Preview_BrowserContent(html);

    // With an output file set, the content is written through QSaveFile, so the file appears only
    // when complete; no browser opens and the signal carries the path or an empty string.
    if (!Preview_OutputFile.isEmpty()) {
        QSaveFile out(Preview_OutputFile);
        const bool written = out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.commit();
        emit previewInBrowserDone(written ? Preview_OutputFile : QString());
        return written ? Preview_OutputFile : QString();
    }

    // One folder of our own for the window's previews, readable by its user only.
    if (Preview_Folder.path.isEmpty() || !QFileInfo(Preview_Folder.path).isDir()) {
        QTemporaryDir made(QDir::tempPath() + QStringLiteral("/qlm-preview-XXXXXX"));
        if (!made.isValid()) {
            emit previewInBrowserDone(QString());
            return {};
        }
        made.setAutoRemove(false);
        Preview_Folder.path = made.path();
        ownerOnly(Preview_Folder.path, true);
    }
    QString folder = Preview_Folder.path;

    // Pictures named in the page load from beside it.
    if (Mail_CheckIfInlinePicturesHTML(html)) {
        // Pages with inline pictures get a new timestamped subfolder, numbered -2, -3 and so on
        // when the name is taken. Attachments are copied in by file name, and a failed copy is
        // skipped. If mkdir fails, the main folder is used.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString dated = folder + QLatin1Char('/') + stamp;
        for (int n = 2; QFileInfo::exists(dated); ++n)
            dated = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n);
        if (QDir().mkdir(dated)) {
            ownerOnly(dated, true);
            for (const cAttachment &a : Mail_AttachmentRows()) {
                const QString copy = dated + QLatin1Char('/') + QFileInfo(a.Name).fileName();
                if (QFile::copy(a.File, copy))
                    ownerOnly(copy, false);
            }
            folder = dated;
        }
    }

    QString path;
    QFile file;
    // Up to 1000 random names are tried; NewOnly makes each open fail on an existing file, so no
    // file is overwritten.
    for (int tries = 0; tries < 1000; ++tries) {
        path = folder + QStringLiteral("/temp") + QString::number(QRandomGenerator::global()->bounded(1000000)) +
               QStringLiteral(".html");
        file.setFileName(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
    }
    if (!file.isOpen()) {
        emit previewInBrowserDone(QString());
        return {};
    }
    ownerOnly(path, false);
    // A short write removes the partial file and gives an empty result.
    const bool written = file.write(content) == content.size();
    file.close();
    if (!written) {
        QFile::remove(path);
        emit previewInBrowserDone(QString());
        return {};
    }
    // Every path emits previewInBrowserDone with the written path or an empty string.
    Interface_ShowStatusMessage(QStringLiteral("Inattivo..."), StatusNormal, false);
    m_main.presenter().openFile(path);
    emit previewInBrowserDone(path);
    return path;
}

void Dlg_Mail::Preview_PageArrived(bool ok)
{
    // The fetch is over either way; a failed fetch reports an empty path and opens nothing.
    Preview_FetchPending = false;
    if (!ok) {
        emit previewInBrowserDone(QString());
        return;
    }
    try {
        PreviewInBrowser(msgBody, Preview_BrowserCode);
    } catch (...) {
        m_main.Log_Exception(QStringLiteral("[Dlg_Mail] PreviewInBrowser (method)"),
                             QString::fromLatin1(exceptionLogText(std::current_exception())));
    }
}

} // namespace qlm
