/*
 * Builds the preferences dialog: five tabbed pages of controls bound to Dlg_Prefs, with a footer
 * holding the defaults button, Cancel and OK. Each page builder makes its own widget tree. The
 * documents page also keeps the sample line in m_sample, so showSampleFont can redraw it whenever
 * the font or size menu changes. The tags table and the headers table both go through bindList.
 * The headers table adds a cell style that makes the header names bold. TagTable replaces TAB
 * movement in the twenty tag names with an order the model supplies.
 */
#include "ui/dialogs/PrefsView.h"

#include "app/Dlg_Prefs.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

namespace {

// TAB in a name being edited goes on to the next name, wrapping at the ends,
// as the model's row order says; the first column is never edited.
class TagTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex at = currentIndex();
        // The rule applies only when the table has exactly twenty rows and the move is next or
        // previous. The target is always column 1, in the row Dlg_Prefs::nextTagRow gives. Any
        // other move uses QTableView's default.
        if (at.isValid() && model()->rowCount() == 20 && (action == MoveNext || action == MovePrevious))
            return model()->index(Dlg_Prefs::nextTagRow(at.row(), action == MovePrevious), 1);
        return QTableView::moveCursor(action, modifiers);
    }
};

QCheckBox *check(CheckBox &box, QWidget *parent) { return ui::bound<QCheckBox>(box, parent); }

} // namespace

PrefsView::PrefsView(Dlg_Prefs &model, QWidget *parent) : DialogView(model, parent, OwnLayout{}), m_prefs(model)
{
    auto *column = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->setAccessibleName(QStringLiteral("Argomenti"));
    m_pages->addTab(documentPage(model), QStringLiteral("Documenti"));
    m_pages->addTab(tagsPage(model), QStringLiteral("Tag"));
    m_pages->addTab(recipientsPage(model), QStringLiteral("Destinatari"));
    m_pages->addTab(deliveryPage(model), QStringLiteral("Spedizione"));
    m_pages->addTab(headersPage(model), QStringLiteral("Intestazioni"));
    column->addWidget(m_pages, 1);

    // PushButton1 is placed apart, as the footer's extra button at the side.
    auto *defaults = ui::bound<QPushButton>(model.PushButton1, this);
    auto *cancel = ui::bound<QPushButton>(model.PB_Cancel, this);
    auto *ok = ui::bound<QPushButton>(model.PB_Ok, this);
    column->addLayout(ui::footer({defaults}, cancel, ok));

    // A change to either the font or the size menu redraws the sample.
    connect(&model.Popup_Fonts, &PopupMenu::change, this, &PrefsView::showSampleFont);
    connect(&model.PopupSize, &PopupMenu::change, this, &PrefsView::showSampleFont);
    showSampleFont();
    // The caret is put back at the start, so the beginning of the sample text is what shows.
    m_sample->setCursorPosition(0);
    // The window opens at the model's stored size, but never smaller than the layout needs.
    resize(qMax(model.width, sizeHint().width()), qMax(model.height, sizeHint().height()));
}

QWidget *PrefsView::documentPage(Dlg_Prefs &d)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page_Documenti"));
    page->setAccessibleName(QStringLiteral("Documenti"));
    auto *column = new QVBoxLayout(page);

    auto *text = ui::group(QStringLiteral("Testo dei messaggi"), QStringLiteral("Group_Text"), page);
    auto *tf = new QFormLayout(text);
    tf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *font = ui::bound<QComboBox>(d.Popup_Fonts, text);
    // The preferred font may not be installed here.
    font->setPlaceholderText(QStringLiteral("(non installato)"));
    auto *size = ui::bound<QComboBox>(d.PopupSize, text);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(font, 1);
    // The size caption sits inside the font row, so one form row holds both menus.
    fontRow->addWidget(ui::caption(QStringLiteral("Dimensione:"), d.PopupSize, size, text));
    fontRow->addWidget(size);
    tf->addRow(ui::caption(QStringLiteral("Carattere:"), d.Popup_Fonts, font, text), fontRow);
    // The sample line is kept in m_sample so showSampleFont can change its font later.
    m_sample = ui::bound<QLineEdit>(d.ED_Sample, text);
    ui::addFormRow(tf, QStringLiteral("Esempio:"), d.ED_Sample, m_sample, text);
    column->addWidget(text);

    auto *fresh = ui::group(QStringLiteral("Nuovi documenti"), QStringLiteral("Group_NewDocuments"), page);
    auto *nf = new QFormLayout(fresh);
    nf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ui::addFormRow(nf, QStringLiteral("Codifica:"), d.Popup_Encoding, ui::bound<QComboBox>(d.Popup_Encoding, fresh),
                   fresh);
    ui::addFormRow(nf, QStringLiteral("Account predefinito:"), d.Pop_accounts,
                   ui::bound<QComboBox>(d.Pop_accounts, fresh), fresh);
    ui::addFormRow(nf, QStringLiteral("Lista predefinita:"), d.Popup_Mailists,
                   ui::bound<QComboBox>(d.Popup_Mailists, fresh), fresh);
    // This check box spans both form columns, with no caption.
    nf->addRow(check(d.CK_NewDocAtStartup, fresh));
    column->addWidget(fresh);

    auto *saving = ui::group(QStringLiteral("Nel file del documento"), QStringLiteral("Group_Saving"), page);
    auto *sv = new QVBoxLayout(saving);
    sv->addWidget(check(d.CK_SaveConnectionLog, saving));
    sv->addWidget(check(d.CK_SaveRecipientList, saving));
    column->addWidget(saving);
    column->addStretch();
    return page;
}

QWidget *PrefsView::tagsPage(Dlg_Prefs &d)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page_Tag"));
    page->setAccessibleName(QStringLiteral("Tag"));
    auto *column = new QVBoxLayout(page);
    column->addWidget(ui::note(QStringLiteral("I nomi dei venti campi opzionali dei nuovi documenti, usati anche come tag."),
                               QStringLiteral("Note_Tags"), page));
    auto *table = new TagTable(page);
    // The tags page uses the plain ListTableModel that bindList makes when no model is passed.
    ui::bindList(d.LB_Tags, *table);
    table->setAccessibleName(QStringLiteral("Nomi dei campi opzionali"));
    // Any trigger opens an editor on a tag name. Only text cells are editable, going by the
    // model's flags.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The first column fits its contents, and the last one stretches.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);
    return page;
}

QWidget *PrefsView::recipientsPage(Dlg_Prefs &d)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page_Destinatari"));
    page->setAccessibleName(QStringLiteral("Destinatari"));
    auto *column = new QVBoxLayout(page);
    auto *import = ui::group(QStringLiteral("Importazione degli indirizzi"), QStringLiteral("Group_Import"), page);
    auto *iv = new QVBoxLayout(import);
    // The four import options stack in one column inside the group.
    for (CheckBox *c : {&d.CK_TitleCase, &d.CK_CheckForDuplicates, &d.CK_ExtractRecipientName,
                        &d.CK_ImportErrorReporting})
        iv->addWidget(check(*c, import));
    column->addWidget(import);
    column->addStretch();
    return page;
}

QWidget *PrefsView::deliveryPage(Dlg_Prefs &d)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page_Spedizione"));
    page->setAccessibleName(QStringLiteral("Spedizione"));
    auto *column = new QVBoxLayout(page);

    auto *report = ui::group(QStringLiteral("Rapporto di spedizione"), QStringLiteral("Group_Report"), page);
    auto *rf = new QFormLayout(report);
    rf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rf->addRow(check(d.CK_DeliveryRapport, report));
    auto *type = ui::bound<QComboBox>(d.Popup_DeliveryReportType, report);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(type);
    typeRow->addStretch();
    rf->addRow(ui::caption(QStringLiteral("Tipo:"), d.Popup_DeliveryReportType, type, report), typeRow);
    auto *sender = ui::bound<QRadioButton>(d.RB_DeliveryToSender, report);
    auto *other = ui::bound<QRadioButton>(d.RB_DeliveryToOther, report);
    // The address field has its own accessible name, since the row caption names the radio
    // buttons.
    auto *address = ui::bound<QLineEdit>(d.ED_DeliveryToOtherAddress, report,
                                         QStringLiteral("Indirizzo del rapporto"));
    auto *otherRow = new QHBoxLayout;
    otherRow->addWidget(other);
    otherRow->addWidget(address, 1);
    auto *to = new QVBoxLayout;
    to->addWidget(sender);
    to->addLayout(otherRow);
    auto *toCaption = ui::caption(QStringLiteral("Destinatario:"), d.RB_DeliveryToSender, sender, report);
    // The sender button is named by its own caption, not by the row caption.
    sender->setAccessibleName(d.RB_DeliveryToSender.caption());
    rf->addRow(toCaption, to);
    column->addWidget(report);

    auto *running = ui::group(QStringLiteral("Durante la spedizione"), QStringLiteral("Group_Running"), page);
    auto *rv = new QVBoxLayout(running);
    rv->addWidget(check(d.CK_PreviewOnDelivery, running));
    column->addWidget(running);
    column->addStretch();
    return page;
}

QWidget *PrefsView::headersPage(Dlg_Prefs &d)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page_Intestazioni"));
    page->setAccessibleName(QStringLiteral("Intestazioni"));
    auto *column = new QVBoxLayout(page);
    column->addWidget(ui::note(QStringLiteral("Intestazioni aggiunte a ogni messaggio; i valori possono contenere tag."),
                               QStringLiteral("Note_Headers"), page));

    // The model has no parent here; bindList makes the table its owner.
    auto *model = new ui::ListTableModel(d.LB_Headers);
    // Column 0 is bold. Every other role or column returns an invalid value, so the table's
    // defaults apply.
    model->setCellStyle([](int, int col, int role) -> QVariant {
        if (role == Qt::FontRole && col == 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    });
    auto *table = new QTableView(page);
    ui::bindList(d.LB_Headers, *table, model);
    table->setAccessibleName(QStringLiteral("Intestazioni"));
    // Headers are not edited in the table; the name and value fields and the buttons below are
    // used instead.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *name = ui::bound<QLineEdit>(d.ED_HeaderName, page);
    auto *suggested = ui::bound<QComboBox>(d.Popup_Headers, page, QStringLiteral("Intestazioni suggerite"));
    suggested->setPlaceholderText(QStringLiteral("Suggerimenti"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(name, 1);
    nameRow->addWidget(suggested);
    form->addRow(ui::caption(QStringLiteral("Intestazione:"), d.ED_HeaderName, name, page), nameRow);
    auto *value = ui::bound<QLineEdit>(d.ED_HeaderValue, page);
    auto *tags = ui::bound<QComboBox>(d.PopupMenu1, page, QStringLiteral("Inserisci un tag nel valore"));
    tags->setPlaceholderText(QStringLiteral("Inserisci tag"));
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(value, 1);
    valueRow->addWidget(tags);
    form->addRow(ui::caption(QStringLiteral("Valore:"), d.ED_HeaderValue, value, page), valueRow);
    // Both menus take the wider of their two natural widths, so the name and value fields end at
    // the same place.
    const int menuWidth = qMax(suggested->sizeHint().width(), tags->sizeHint().width());
    suggested->setFixedWidth(menuWidth);
    tags->setFixedWidth(menuWidth);
    column->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Add, Edit and Remove all have autoDefault off, so Enter in the fields does not trigger them.
    for (PushButton *b : {&d.Push_add, &d.Push_Edit, &d.Push_Remove}) {
        auto *w = ui::bound<QPushButton>(*b, page);
        w->setAutoDefault(false);
        buttons->addWidget(w);
    }
    column->addLayout(buttons);
    return page;
}

void PrefsView::showSampleFont()
{
    // The sample starts from its current font. The family and size change only when their menu has
    // a selected entry, so index -1 keeps the previous value.
    QFont f = m_sample->font();
    if (m_prefs.Popup_Fonts.listIndex() >= 0)
        f.setFamily(m_prefs.Popup_Fonts.currentText());
    if (m_prefs.PopupSize.listIndex() >= 0)
        f.setPointSize(m_prefs.PopupSize.currentTag().toInt());
    m_sample->setFont(f);
}

} // namespace qlm
