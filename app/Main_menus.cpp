// The application's side of the menu bar: the commands that need no
// document, and the items Main keeps (recent documents, hyperlinks).
#include "app/Main.h"


namespace qlm {

namespace {

// The recent-documents entries in the order the menu shows them: the
// newest (the base entry) first.
QList<MenuItem> recentEntries(const Main &m)
{
    QList<MenuItem> items;
    if (m.RecentItem_Number < 0)
        return items;
    items.append(m.RecentBase);
    for (int n = 1; n <= m.RecentItem_Number && n < m.RecentMenuItem.size(); ++n)
        items.append(m.RecentMenuItem.at(n));
    return items;
}

} // namespace

void Main::Menus_EnableItems(MenuBarModel &menus)
{
    menus.setEnabled({"AppleAboutMenu", "FileNew", "FileOpen", "FilePageSetup", "FileMenuRecentDocuments",
                      "EditPreferences", "FileQuit", "HelpAppMenu", "HelpHomePageMenu", "HelpSupportMenu"},
                     true);

    QList<MenuItem> entries = recentEntries(*this);
    const bool any = !entries.isEmpty();
    if (!any)
        entries.append(MenuItem{QStringLiteral("Nessuno"), QVariant(), QString(), true, false, false});
    for (MenuItem &item : entries)
        item.enabled = any;
    RecentDocumentsMenu.setItems(entries);
    menus.setEnabled(QStringLiteral("RecentDocumentsClearMenu"), any);
    menus.setVisible(QStringLiteral("RecentDocumentsSeparator"), any);

    EditInsertHyperLink.Interface_Refresh();

    // No other contact program has an export here: their commands stay in
    // the menu, unavailable, and say where their contacts can come from.
    static const struct {
        const char *command;
        const char *program;
    } contactPrograms[] = {{"FileMenuImportAppleMail", "Apple Mail"},
                           {"FileMenuImportEntourage", "Microsoft Entourage"},
                           {"FileMenuImportNowContact", "Now Contact"}};
    for (const auto &p : contactPrograms)
        menus.setToolTip(QString::fromLatin1(p.command),
                         QStringLiteral("%1 non è disponibile su questo sistema: esporta i suoi contatti in formato "
                                        "vCard e importali con «Da Rubrica Indirizzi...».")
                             .arg(QLatin1String(p.program)));
}

bool Main::Menu_Action(const QString &command)
{
    static const QHash<QString, void (Main::*)()> handlers{
        {QStringLiteral("FileNew"), &Main::FileNew},
        {QStringLiteral("FileOpen"), &Main::FileOpen},
        {QStringLiteral("FilePageSetup"), &Main::Menu_PageSetup},
        {QStringLiteral("EditPreferences"), &Main::Menu_Preferences},
        {QStringLiteral("HelpAppMenu"), &Main::Menu_Help},
        {QStringLiteral("HelpHomePageMenu"), &Main::Menu_HomePage},
        {QStringLiteral("HelpSupportMenu"), &Main::Menu_SupportPage},
        {QStringLiteral("AppleAboutMenu"), &Main::Menu_About},
        {QStringLiteral("RecentDocumentsClearMenu"), &Main::Interface_ClearRecentItemMenu},
    };
    const auto it = handlers.constFind(command);
    if (it == handlers.cend())
        return false;
    (this->**it)();
    return true;
}

void Main::Menu_About()
{
    ShowAlert(QStringLiteral("Quilmar Mailer\nVersione %1").arg(Prefs_AppVersion));
}

} // namespace qlm
