// The document's outgoing character set.
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "mime/Dlg_AlertEncodingInitFail.h"
#include "mime/QuotedPrintable.h"

namespace qlm {

void Dlg_Mail::SetEncoding(int code)
{
    myTextConverter.reset();
    const Charsets::Row *row = Charsets::rowForCode(code);
    if (!row) {
        // Nothing to switch to: keep the set in use and the code that names it.
        return;
    }
    Prefs_CharSet = QString::fromLatin1(row->charset);
    ISOEncoding = row->icuName;
    Prefs_ASCIIbased = row->asciiBased;
    Prefs_ASCIIcompatible = row->asciiCompatible;
    myTextConverter = Charsets::TextConverter::open(ISOEncoding);
    if (myTextConverter.isValid()) {
        Prefs_CharEncoding = code;
        ST_CurrentEncoding.setText(Prefs_CharSet);
        return;
    }

    // Without a converter the text goes out as it is held, UTF-8; naming
    // the chosen set in the headers would make every reader garble it.
    Prefs_CharEncoding = 0;
    Prefs_CharSet = QStringLiteral("UTF-8");
    ISOEncoding = "UTF-8";
    Prefs_ASCIIbased = true;
    Prefs_ASCIIcompatible = true;
    ST_CurrentEncoding.setText(QStringLiteral("?????"));
    Dlg_AlertEncodingInitFail alert;
    main().ShowDialog(alert, this, true);
}

QByteArray Dlg_Mail::ConvertString(const QString &text) const { return Charsets::convert(myTextConverter, text); }

QString Dlg_Mail::IsoQuotedPrintableEncode(const QString &text) const
{
    return QuotedPrintable::IsoQuotedPrintableEncode(text, Prefs_CharSet, myTextConverter, Prefs_ASCIIbased,
                                                     Prefs_ASCIIcompatible);
}

QByteArray Dlg_Mail::EncodeBodyText(const QString &text) const
{
    if (Prefs_ASCIIcompatible)
        return QuotedPrintable::QuotedPrintableEncode(ConvertString(text));
    // The line ends must become CRLF before conversion: afterwards they are
    // no longer the bytes CR and LF.
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    crlf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return QuotedPrintable::QuotedPrintableEncode(ConvertString(crlf), QuotedPrintable::LineEnds::Binary);
}

bool Dlg_Mail::ST_CurrentEncoding_MouseDown()
{
    if (!ST_CurrentEncoding.enabled())
        return false;
    // Filled afresh with nothing selected, so whichever item is chosen raises
    // change.
    disconnect(&ContextualMenu1, &PopupMenu::change, this, nullptr);
    ContextualMenu1.deleteAllRows();
    for (const Charsets::Row &row : Charsets::table()) {
        ContextualMenu1.addRow(QString::fromUtf8(row.menuItem), row.code);
        if (row.separatorAfter)
            ContextualMenu1.addSeparator();
    }
    ContextualMenu1.setListIndex(-1);
    connect(&ContextualMenu1, &PopupMenu::change, this, [this] {
        if (ContextualMenu1.listIndex() >= 0)
            ContextualMenu1_Action(ContextualMenu1.currentText());
    });
    return true;
}

void Dlg_Mail::ContextualMenu1_Action(const QString &itemText)
{
    SetEncoding(Charsets::codeForMenuItem(itemText));
    DocHasChanged = true;
}

} // namespace qlm
