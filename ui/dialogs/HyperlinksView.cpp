/*
 * Lays out the hyperlinks dialog in one column. The link table is bound to the model's list box,
 * with colours and fonts asked of `Dlg_Hyperlinks` for each cell. Under it come the name and URL
 * fields with their labels, the add/edit/remove buttons, and the Cancel/OK footer.
 */
#include "ui/dialogs/HyperlinksView.h"

#include "app/Dlg_Hyperlinks.h"
#include "ui/dialogs/ListTable.h"
#include "ui/dialogs/ViewKit.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qlm {

HyperlinksView::HyperlinksView(Dlg_Hyperlinks &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);

    auto *model = new ui::ListTableModel(d.LB_HyperLinks);
    ListBox &list = d.LB_HyperLinks;
    // Each style role is computed from the row, the column and the cell's current text, so
    // restyling follows list edits. Roles not handled return an empty `QVariant`, leaving the
    // table's default.
    model->setCellStyle([&list](int row, int col, int role) -> QVariant {
        switch (role) {
        case Qt::BackgroundRole:
            return Dlg_Hyperlinks::rowBackground(row, false);
        case Qt::ForegroundRole:
            return Dlg_Hyperlinks::cellTextColor(col, list.cell(row, col), false);
        case Qt::FontRole: {
            QFont f;
            f.setBold(Dlg_Hyperlinks::cellBold(col));
            f.setUnderline(Dlg_Hyperlinks::cellUnderlined(col, list.cell(row, col)));
            return f;
        }
        }
        return {};
    });
    auto *table = new QTableView(this);
    ui::bindList(d.LB_HyperLinks, *table, model);
    table->setAccessibleName(QStringLiteral("Collegamenti"));
    // Cells open for editing on double-click or the edit key, not when merely selected.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Only the first column shrinks to its contents; the rest keep the header's default mode.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    for (auto [caption, field] : {std::pair{&d.ST_Name, &d.ED_Name}, std::pair{&d.ST_URL, &d.ED_URL}}) {
        // The caption without a trailing colon ("URL:" gives "URL") is the text handed to
        // `ui::bound` for both the edit and its label.
        QString words = caption->text();
        if (words.endsWith(QLatin1Char(':')))
            words.chop(1);
        auto *edit = ui::bound<QLineEdit>(*field, this, words);
        auto *label = ui::bound<QLabel>(*caption, this, words);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    column->addLayout(form);

    auto *edits = new QHBoxLayout;
    edits->addStretch();
    for (PushButton *b : {&d.Push_add, &d.Push_Edit, &d.Push_Remove}) {
        auto *w = ui::bound<QPushButton>(*b, this);
        // Not auto-default, so focusing one of these does not make it the button Return presses.
        w->setAutoDefault(false);
        edits->addWidget(w);
    }
    column->addLayout(edits);
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    // The model's saved size is a floor: the view is never made smaller than its layout needs.
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

} // namespace qlm
