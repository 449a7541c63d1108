/*
 * Lays out the spelling dialog over its Dlg_Spelling model: a form row pairing the word field with
 * its caption, a captioned table of guesses that takes the spare height, a status label, and a
 * footer of buttons. Widgets are tied to the model's controls through ui::bound and ui::bindList,
 * so the view keeps no state of its own.
 */
#include "ui/dialogs/SpellingView.h"

#include "document/Dlg_Spelling.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

SpellingView::SpellingView(Dlg_Spelling &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    setAccessibleName(d.title());
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto *word = ui::bound<QLineEdit>(d.ED_Word, this, QStringLiteral("Parola"));
    auto *wordCaption = ui::bound<QLabel>(d.ST_Word, this, QStringLiteral("Parola non trovata"));
    wordCaption->setBuddy(word);
    form->addRow(wordCaption, word);
    column->addLayout(form);

    auto *guessesCaption = ui::bound<QLabel>(d.ST_Guesses, this, QStringLiteral("Suggerimenti"));
    column->addWidget(guessesCaption);
    auto *guesses = new QTableView(this);
    ui::bindList(d.LB_Guesses, *guesses);
    guesses->setAccessibleName(QStringLiteral("Suggerimenti"));
    guesses->horizontalHeader()->hide();
    guesses->verticalHeader()->hide();
    guesses->horizontalHeader()->setStretchLastSection(true);
    // Guesses are picked, never edited in place, so no trigger opens an editor.
    guesses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    guessesCaption->setBuddy(guesses);
    // Stretch factor 1 gives the table all the height the other rows do not need.
    column->addWidget(guesses, 1);
    column->addWidget(ui::bound<QLabel>(d.ST_Status, this, QStringLiteral("Stato")));

    auto *ignore = ui::bound<QPushButton>(d.PB_Ignore, this);
    auto *ignoreAll = ui::bound<QPushButton>(d.PB_IgnoreAll, this);
    for (QPushButton *b : {ignore, ignoreAll})
        b->setAutoDefault(false);
    column->addLayout(ui::footer({ignore, ignoreAll}, ui::bound<QPushButton>(d.PB_Cancel, this),
                                 ui::bound<QPushButton>(d.PB_Change, this)));
    // The dialog opens at least 360 by 320, so a size hint of 300 by 400 becomes 360 by 400.
    resize(qMax(360, sizeHint().width()), qMax(320, sizeHint().height()));
}

} // namespace qlm
