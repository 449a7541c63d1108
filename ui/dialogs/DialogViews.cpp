/*
 * Chooses and builds the Qt view for a dialog model. `pick` tests the model's concrete type in a
 * fixed order and returns the first match: a dedicated view, a `NameView`, an `AlertView` of a
 * chosen kind, or the plain `DialogView`. `makeDialogView` calls it and then, when the model's own
 * title is empty, looks up a title by the model's object name in `kTitles`. A matched title also
 * becomes the view's accessible name.
 */
#include "ui/dialogs/DialogViews.h"

#include "app/Dlg_AlertSmall.h"
#include "app/Dlg_Hyperlinks.h"
#include "app/Dlg_Prefs.h"
#include "app/PresetDialogs.h"
#include "content/Dlg_Conditional.h"
#include "document/DocumentDialogs.h"
#include "document/Dlg_Import.h"
#include "document/Dlg_Recipients.h"
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_ImportPlainText.h"
#include "document/ListDialogs.h"
#include "document/Dlg_Spelling.h"
#include "recipients/Dlg_Find.h"
#include "recipients/RecipientAlerts.h"
#include "ui/dialogs/AlertView.h"
#include "ui/dialogs/ConditionalView.h"
#include "ui/dialogs/HyperlinksView.h"
#include "ui/dialogs/ImportView.h"
#include "ui/dialogs/ImportErrorsView.h"
#include "document/Dlg_ImportAddressBook.h"
#include "ui/dialogs/ImportAddressBookView.h"
#include "ui/dialogs/ImportPlainTextView.h"
#include "ui/dialogs/NameView.h"
#include "ui/dialogs/PrefsView.h"
#include "ui/dialogs/RecipientView.h"
#include "ui/dialogs/RenameTagsView.h"
#include "content/Dlg_RenameTags.h"
#include "ui/dialogs/SaveListView.h"
#include "content/Dlg_SpamReport.h"
#include "ui/dialogs/SpamReportView.h"
#include "document/Dlg_AlertUnsentMessages.h"
#include "document/ScheduleDialogs.h"
#include "ui/dialogs/ScheduleViews.h"
#include "ui/dialogs/SpellingView.h"
#include "document/Dlg_Import_Remote.h"
#include "ui/dialogs/ImportRemoteView.h"

#include <QLineEdit>

namespace qlm::ui {

namespace {

// Titles for the dialogs whose model leaves theirs empty.
struct Title {
    // Compared with the model's `objectName()`, so it must match that name exactly.
    const char *model;
    const char *title;
};
// Looked up only when the model's `title()` is empty. Each name appears once, so at most one entry
// applies to a model.
const Title kTitles[] = {
    {"Dlg_NewAccount", "Nuovo account"},
    {"Dlg_NewPrefix", "Nuovo prefisso"},
    {"Dlg_SavePreset", "Registra le impostazioni"},
    {"Dlg_AlertDeleteAccount", "Rimuovi l'account"},
    {"Dlg_AlertReplaceAccount", "Sostituisci l'account"},
    {"Dlg_AlertDeletePresets", "Rimuovi le impostazioni"},
    {"Dlg_AlertSmall", "Quilmar Mailer"},
    {"Dlg_AlertNoListSelected", "Nessuna lista selezionata"},
    {"Dlg_AlertRecipientAlreadyExists", "Destinatario già presente"},
    {"Dlg_AlertUpdateImportPreset", "Opzioni di importazione"},
};

// Order decides the result: `qobject_cast` also succeeds for subclasses, so a model derived from
// an earlier-tested class gets that earlier view. The name-based alert test near the end only
// catches models that no typed test matched.
DialogView *pick(DialogModel &model, QWidget *parent)
{
    using Kind = AlertView::Kind;
    if (auto *d = qobject_cast<Dlg_Import *>(&model))
        return new ImportView(*d, parent);
    if (auto *d = qobject_cast<Dlg_ImportProgress *>(&model))
        return new ImportProgressView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Import_Remote *>(&model))
        return new ImportRemoteView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Prefs *>(&model))
        return new PrefsView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Hyperlinks *>(&model))
        return new HyperlinksView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Conditional *>(&model))
        return new ConditionalView(*d, parent);
    if (auto *d = qobject_cast<Dlg_SaveList *>(&model))
        return makeSaveListView(*d, parent);
    // Both of these list alerts ask a question, so they share the question icon.
    if (qobject_cast<Dlg_AlertListExists *>(&model) || qobject_cast<Dlg_AlertDeleteList *>(&model))
        return new AlertView(model, Kind::Question, parent);
    if (auto *d = qobject_cast<Dlg_Recipients *>(&model))
        return new RecipientView(*d, parent);
    if (auto *d = qobject_cast<Dlg_SpamReport *>(&model))
        return new SpamReportView(*d, parent);
    if (auto *d = qobject_cast<Dlg_ImportPlainText *>(&model))
        return new ImportPlainTextView(*d, parent);
    if (auto *d = qobject_cast<Dlg_ImportErrors *>(&model))
        return new ImportErrorsView(*d, parent);
    if (auto *d = qobject_cast<Dlg_ImportAddressBook *>(&model))
        return new ImportAddressBookView(*d, parent);
    if (auto *d = qobject_cast<Dlg_RenameTags *>(&model))
        return new RenameTagsView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Spelling *>(&model))
        return new SpellingView(*d, parent);
    if (auto *d = qobject_cast<Dlg_Find *>(&model)) {
        // The find dialog is a one-field name prompt: its caption and edit, then OK and Cancel.
        auto *view = new NameView(model, {{&d->ST_Find, &d->ED_Find}}, d->PB_Ok, d->PB_Cancel, parent);
        // The last text, ready to be typed over.
        if (auto *edit = view->findChild<QLineEdit *>(d->ED_Find.name()))
            edit->selectAll();
        return view;
    }
    if (auto *d = qobject_cast<Dlg_Schedule *>(&model))
        return new ScheduleView(*d, parent);
    if (auto *d = qobject_cast<Dlg_PartialSending *>(&model))
        return new PartialSendingView(*d, parent);
    if (auto *d = qobject_cast<Dlg_AlertUnsentMessages *>(&model))
        return new UnsentMessagesView(*d, parent);
    // `NameView` candidates are tried before the generic confirm and alert cases. A model
    // `makeNameView` declines (returns null) falls through to the tests below.
    if (DialogView *v = makeNameView(model, parent))
        return v;
    if (qobject_cast<ConfirmDialog *>(&model))
        return new AlertView(model, Kind::Question, parent);
    // The alert's icon name picks the kind.
    if (auto *d = qobject_cast<Dlg_AlertSmall *>(&model))
        return new AlertView(model, AlertView::kindNamed(d->icon), parent);
    // A progress window with no icon name shows the note kind; any other name is mapped like an
    // alert's.
    if (auto *d = qobject_cast<ProgressWindow *>(&model))
        return new AlertView(model, d->icon.isEmpty() ? Kind::Note : AlertView::kindNamed(d->icon), parent);
    if (qobject_cast<Dlg_AlertSaveChanges *>(&model) || qobject_cast<Dlg_AlertUpdateListChanges *>(&model))
        return new AlertView(model, Kind::Question, parent);
    if (qobject_cast<Dlg_AlertRecipientAlreadyExists *>(&model))
        return new AlertView(model, Kind::Question, parent);
    if (qobject_cast<Dlg_AlertNoListSelected *>(&model))
        return new AlertView(model, Kind::Caution, parent);
    if (qobject_cast<Dlg_AlertCantSaveFile *>(&model))
        return new AlertView(model, Kind::Stop, parent);
    // The other alerts (an attachment not found, a missing converter, lines
    // too long …) warn: any model named as an alert.
    if (model.objectName().startsWith(QLatin1String("Dlg_Alert")))
        return new AlertView(model, Kind::Caution, parent);
    // No typed match and no "Dlg_Alert" name prefix: the generic form built from the model's
    // controls.
    return new DialogView(model, parent);
}

} // namespace

DialogView *makeDialogView(DialogModel &model, QWidget *parent)
{
    // `pick` never returns null, since its last step always builds a `DialogView`, so `view` can
    // be used without a check.
    DialogView *view = pick(model, parent);
    // A title the model supplies is kept as the view set it; only empty ones are filled from the
    // table.
    if (model.title().isEmpty()) {
        for (const Title &t : kTitles)
            if (model.objectName() == QLatin1String(t.model))
                view->setWindowTitle(QString::fromUtf8(t.title));
        // A model missing from `kTitles` may still leave the title empty, and then no accessible
        // name is set.
        if (!view->windowTitle().isEmpty())
            view->setAccessibleName(view->windowTitle());
    }
    return view;
}

} // namespace qlm::ui
