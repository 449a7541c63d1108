// Printing what the document window shows: the recipient list and the
// texts of the other pages.
#include "app/Main.h"
#include "document/Dlg_Mail.h"

#include <QFileInfo>

namespace qlm {

namespace {

// A print-out always has a first page: none from the first page on means
// the printer or the file took nothing.
void Print_Report(const PrintTarget &target, int pages, Dlg_Mail &doc)
{
    if (pages == 0 && target.fromPage <= 1)
        doc.Interface_ShowStatusMessage(
            QStringLiteral("Stampa non riuscita: la stampante o il file scelto non accettano la stampa."),
            Dlg_Mail::StatusAlert, false);
}

} // namespace

QString Dlg_Mail::Print_DocumentName() const
{
    if (!Mailfile.isEmpty())
        return QFileInfo(Mailfile).fileName();
    // The title without what a run or test mode adds to it.
    QString bare = title();
    for (const QString &cut : {QStringLiteral(" | Modo prova"), QStringLiteral(" \u2013 ")}) {
        const qsizetype i = bare.indexOf(cut);
        if (i >= 0)
            bare.truncate(i);
    }
    return bare;
}

void Dlg_Mail::Mail_Print()
{
    switch (TabPanel1.value()) {
    case PageMessage:
        Print(ED_Body);
        break;
    case PageRecipients:
        List_Print();
        break;
    case PagePreview:
        // The preview's text, once the page has a model of it.
        if (auto *preview = findChild<TextField *>(QStringLiteral("ED_preview"), Qt::FindDirectChildrenOnly))
            Print(*preview);
        break;
    case PageDelivery:
        Print(ED_Log);
        break;
    default:
        break;
    }
}

void Dlg_Mail::List_Print()
{
    PrintTarget target = m_main.Print_Begin();
    if (!target)
        return;
    Printing::Table table;
    table.title = CurrentListRow >= 0 && CurrentListRow < Popup_Mailists.listCount()
                      ? Popup_Mailists.text(CurrentListRow)
                      : Print_DocumentName();
    table.rightText = ST_UserCount.text();
    table.columnPercents = {0, 33, 66};
    table.rowCount = LB_AddrList.rowCount();
    table.row = [this](int r) {
        return QStringList{LB_AddrList.cell(r, ColFirstName), LB_AddrList.cell(r, ColSurname),
                           LB_AddrList.cell(r, ColEmail)};
    };
    Print_Report(target, Printing::printTable(target, table), *this);
}

void Dlg_Mail::Print(TextField &field)
{
    PrintTarget target = m_main.Print_Begin();
    if (!target)
        return;
    Printing::StyledText text;
    text.text = field.text();
    text.baseFont = QFont(m_main.Prefs_CharType);
    if (m_main.Prefs_CharSize > 0)
        text.baseFont.setPointSize(m_main.Prefs_CharSize);
    // Only the styled body shows its own fonts; the other texts show in the
    // preferred font, and print so.
    if (&field == &ED_Body && SMTP_HTML == FormatStyled) {
        text.runs = ED_Body.styleRuns();
        text.alignments = ED_Body.alignments();
    }
    Print_Report(target, Printing::printText(target, Print_DocumentName(), text), *this);
}

} // namespace qlm
