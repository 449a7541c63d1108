/*
 * Builds the address-book import dialog as one column. It shows the chosen book's label with the
 * folder and vCard file choosers, then the group pop-up and contacts line in a form. The
 * all-addresses check box follows, then the Cancel/Import footer, all bound to
 * `Dlg_ImportAddressBook`'s controls.
 */
#include "ui/dialogs/ImportAddressBookView.h"

#include "document/Dlg_ImportAddressBook.h"
#include "ui/dialogs/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qlm {

ImportAddressBookView::ImportAddressBookView(Dlg_ImportAddressBook &d, QWidget *parent)
    : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);

    auto *book = ui::bound<QLabel>(d.ST_Book, this, QStringLiteral("Rubrica"));
    // The book's path can be long: it wraps and can be selected to copy, but not edited.
    book->setWordWrap(true);
    book->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(book);
    auto *choosers = new QHBoxLayout;
    choosers->addWidget(ui::bound<QPushButton>(d.PB_Folder, this, QStringLiteral("Scegli la cartella della rubrica")));
    choosers->addWidget(ui::bound<QPushButton>(d.PB_File, this, QStringLiteral("Scegli un archivio vCard")));
    choosers->addStretch(1);
    column->addLayout(choosers);

    auto *form = new QFormLayout;
    auto *groups = ui::bound<QComboBox>(d.PopupMenu1, this, QStringLiteral("Gruppo"));
    groups->setMinimumWidth(220);
    auto *groupLabel = ui::bound<QLabel>(d.ST_Group, this, QStringLiteral("Gruppo:"));
    groupLabel->setBuddy(groups);
    form->addRow(groupLabel, groups);
    // The cast picks the `QWidget*` overload with no label, so the contacts line sits in the field
    // column under the group pop-up.
    form->addRow(static_cast<QWidget *>(nullptr),
                 ui::bound<QLabel>(d.ST_Contacts, this, QStringLiteral("Contatti della rubrica")));
    column->addLayout(form);
    column->addWidget(ui::bound<QCheckBox>(d.CK_AllAddresses, this));
    // The stretch keeps the rows at the top and the footer at the bottom when the dialog is taller
    // than its contents.
    column->addStretch(1);

    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
