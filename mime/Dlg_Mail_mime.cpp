// The document's outgoing character set.
#include "document/Dlg_Mail.h"

#include "app/Main.h"
#include "mime/Dlg_AlertEncodingInitFail.h"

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

OutgoingCharset Dlg_Mail::Mail_OutgoingCharset() const
{
    OutgoingCharset set;
    set.name = Prefs_CharSet;
    set.converter = myTextConverter;
    set.asciiBased = Prefs_ASCIIbased;
    set.asciiCompatible = Prefs_ASCIIcompatible;
    return set;
}

QByteArray Dlg_Mail::ConvertString(const QString &text) const { return Charsets::convert(myTextConverter, text); }

QString Dlg_Mail::IsoQuotedPrintableEncode(const QString &text) const
{
    return Mail_OutgoingCharset().headerText(text);
}

QByteArray Dlg_Mail::EncodeBodyText(const QString &text) const { return Mail_OutgoingCharset().bodyText(text); }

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
