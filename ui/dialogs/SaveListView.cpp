/*
 * Makes the save-list window from the shared NameView and gives its list-name field a validator
 * that strips every character Dlg_SaveList::isRefused rejects, whether typed or pasted.
 */
#include "ui/dialogs/SaveListView.h"

#include "document/ListDialogs.h"
#include "ui/dialogs/NameView.h"

#include <QLineEdit>
#include <QValidator>

namespace qlm {

namespace {
class ListNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        // The loop walks from the end, so a removal never shifts a character it has yet to visit.
        // The cursor steps back for each removal before it: a refused character at 1 in a
        // three-character input with pos 3 leaves two characters and pos 2.
        for (int i = int(input.size()) - 1; i >= 0; --i) {
            if (Dlg_SaveList::isRefused(input.at(i))) {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            }
        }
        // What is left is always Acceptable, even when it is empty.
        return Acceptable;
    }
};
} // namespace

DialogView *makeSaveListView(Dlg_SaveList &model, QWidget *parent)
{
    auto *view = new NameView(model, {{&model.ST_Name, &model.Ed_ListName}}, model.PB_Save, model.PB_Cancel, parent);
    // If no child QLineEdit has the field's object name, the view is returned without a validator.
    if (auto *edit = view->findChild<QLineEdit *>(model.Ed_ListName.name()))
        edit->setValidator(new ListNameValidator(edit));
    return view;
}

} // namespace qlm
