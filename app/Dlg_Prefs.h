/*
 * Declares the preferences dialog as a set of named controls, each built in place with its member
 * name as object name, its Italian label where it has one, and the dialog as parent. The controls
 * are grouped as the section comments mark: document, tags, recipient import, delivery report,
 * saving and delivery, headers, and the closing buttons. The private helpers are declared without
 * bodies here; the instance ones can reach Main through m_main, while nextTagRow and clashMessage
 * are static and work only on their arguments.
 */
#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/PopupMenu.h"
#include "controls/WindowModel.h"

namespace qlm {

class Main;

// The preferences dialog. It shows Main's preferences when it opens and
// stores them back only when confirmed.
class Dlg_Prefs : public DialogModel {
    Q_OBJECT
public:
    // Main is held by reference and not owned, so the Main passed in must outlive the dialog;
    // parent defaults to none.
    explicit Dlg_Prefs(Main &main, QObject *parent = nullptr);

    // Document
    PopupMenu Popup_Fonts{QStringLiteral("Popup_Fonts"), this};
    PopupMenu PopupSize{QStringLiteral("PopupSize"), this};
    TextField ED_Sample{QStringLiteral("ED_Sample"), this};
    PopupMenu Popup_Encoding{QStringLiteral("Popup_Encoding"), this};
    PopupMenu Pop_accounts{QStringLiteral("Pop_accounts"), this};
    PopupMenu Popup_Mailists{QStringLiteral("Popup_Mailists"), this};
    // Check boxes, radio buttons and push buttons take their label as the second argument; menus,
    // list boxes and text fields take only a name and the parent.
    CheckBox CK_NewDocAtStartup{QStringLiteral("CK_NewDocAtStartup"),
                                QStringLiteral("Crea un nuovo documento all'avvio"), this};
    // Tags
    ListBox LB_Tags{QStringLiteral("LB_Tags"), this};
    // Recipient import
    CheckBox CK_TitleCase{QStringLiteral("CK_TitleCase"), QStringLiteral("Nome e cognome in maiuscole"), this};
    CheckBox CK_CheckForDuplicates{QStringLiteral("CK_CheckForDuplicates"),
                                   QStringLiteral("Controllo destinatari duplicati"), this};
    CheckBox CK_ExtractRecipientName{QStringLiteral("CK_ExtractRecipientName"),
                                     QStringLiteral("Estrai il Nome del Destinatario dalla email"), this};
    CheckBox CK_ImportErrorReporting{QStringLiteral("CK_ImportErrorReporting"),
                                     QStringLiteral("Crea un resoconto degli errori"), this};
    // Delivery report
    CheckBox CK_DeliveryRapport{QStringLiteral("CK_DeliveryRapport"),
                                QStringLiteral("Invia il rapporto di spedizione per email"), this};
    PopupMenu Popup_DeliveryReportType{QStringLiteral("Popup_DeliveryReportType"), this};
    // The two radio buttons pick the report's recipient by their labels; ED_DeliveryToOtherAddress
    // holds the address that goes with RB_DeliveryToOther.
    RadioButton RB_DeliveryToSender{QStringLiteral("RB_DeliveryToSender"), QStringLiteral("Mittente"), this};
    RadioButton RB_DeliveryToOther{QStringLiteral("RB_DeliveryToOther"), QStringLiteral("Altro indirizzo:"), this};
    TextField ED_DeliveryToOtherAddress{QStringLiteral("ED_DeliveryToOtherAddress"), this};
    // Saving and delivery
    CheckBox CK_SaveConnectionLog{QStringLiteral("CK_SaveConnectionLog"),
                                  QStringLiteral("Registra rapporto di connessione"), this};
    CheckBox CK_SaveRecipientList{QStringLiteral("CK_SaveRecipientList"), QStringLiteral("Registra lista destinatari"),
                                  this};
    CheckBox CK_PreviewOnDelivery{QStringLiteral("CK_PreviewOnDelivery"),
                                  QStringLiteral("Visualizza messaggio durante la spedizione"), this};
    // Headers
    ListBox LB_Headers{QStringLiteral("LB_Headers"), this};
    // Name and value fields for one header sit beside LB_Headers and the add, edit and remove
    // buttons below.
    TextField ED_HeaderName{QStringLiteral("ED_HeaderName"), this};
    TextField ED_HeaderValue{QStringLiteral("ED_HeaderValue"), this};
    PopupMenu Popup_Headers{QStringLiteral("Popup_Headers"), this};
    PopupMenu PopupMenu1{QStringLiteral("PopupMenu1"), this};
    PushButton Push_add{QStringLiteral("Push_add"), QStringLiteral("Aggiungi"), this};
    PushButton Push_Edit{QStringLiteral("Push_Edit"), QStringLiteral("Modifica"), this};
    PushButton Push_Remove{QStringLiteral("Push_Remove"), QStringLiteral("Rimuovi"), this};
    // Buttons
    PushButton PushButton1{QStringLiteral("PushButton1"), QStringLiteral("Impostazioni Predefinite"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // The row editing moves to after TAB (or shift-TAB) in LB_Tags, wrapping.
    static int nextTagRow(int row, bool backwards);

    // Static, so it needs no dialog instance and sees only the name it is given.
    static QString clashMessage(const QString &name);

protected:
    void onOpen() override;

private:
    void fillTagMenu();
    void updateReportControls();
    void updateHeaderButtons();
    void headerSelectionChanged();
    void resetToDefaults();
    void confirm();
    void selectText(PopupMenu &menu, const QString &text);

    // As a reference member it makes the class impossible to copy-assign or move-assign, on top of
    // QObject forbidding copies.
    Main &m_main;
};

} // namespace qlm
