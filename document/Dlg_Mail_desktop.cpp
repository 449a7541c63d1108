// The window's use of the desktop's services: spelling, speech and the
// notification at the end of a run.
#include "app/Main.h"
#include "controls/Presenter.h"
#include "controls/StyledTextField.h"
#include "document/Dlg_Mail.h"
#include "document/Dlg_Spelling.h"
#include "platform/Speech.h"

namespace qlm {

namespace {

// Subject, body or signature with the focus; the body when none has it.
TextField &spellingField(Dlg_Mail &doc)
{
    TextField *f = doc.Tags_FocusedField();
    return f ? *f : static_cast<TextField &>(doc.ED_Body);
}

} // namespace

// As-you-type checking counts as on only when the preference is exactly 1 and a dictionary file is
// named; any other stored value counts as off, and the file's existence on disk is not checked
// here.
bool Dlg_Mail::Spelling_AsYouType() const
{
    return m_main.Prefs_SpellCheckingAsYouType == 1 && !m_main.SpellingCheckerFile.isEmpty();
}

void Dlg_Mail::Spelling_CheckNext()
{
    // spellChecker() can return null; the window then shows SpellingCheckerError as an alert and
    // does nothing else.
    SpellChecker *checker = m_main.spellChecker();
    if (!checker) {
        Interface_ShowStatusMessage(
            QStringLiteral("Controllo ortografico non disponibile: %1.").arg(m_main.SpellingCheckerError), StatusAlert,
            false);
        return;
    }
    TextField &field = spellingField(*this);
    const QString &text = field.text();
    // From the selection on, then from the top.
    WordSpan w = checker->nextMisspelt(text, field.selStart() + field.selLength());
    if (w.length == 0)
        w = checker->nextMisspelt(text, 0);
    if (w.length == 0) {
        Interface_ShowStatusMessage(QStringLiteral("Nessun errore di ortografia."), StatusInfo, false);
        return;
    }
    // Interface_Focus clears the other fields' focus first, so the selection made next is in the
    // field that has the focus.
    if (!field.hasFocus())
        Interface_Focus(field);
    // Selecting the word also sets where the next call starts: just after this word.
    field.setSelection(w.start, w.length);
    Interface_ShowStatusMessage(QStringLiteral("Parola non trovata nel dizionario: %1").arg(text.mid(w.start, w.length)),
                                StatusNormal, false);
}

void Dlg_Mail::Spelling_ShowDialog()
{
    SpellChecker *checker = m_main.spellChecker();
    if (!checker) {
        Interface_ShowStatusMessage(
            QStringLiteral("Controllo ortografico non disponibile: %1.").arg(m_main.SpellingCheckerError), StatusAlert,
            false);
        return;
    }
    // The dialog works on the same field that spellingField picks for Spelling_CheckNext.
    Dlg_Spelling dialog(*checker, spellingField(*this));
    // Before each change the dialog makes, the field's text is saved for the one-step undo and the
    // document is marked as changed.
    dialog.beforeChange = [this](TextField &field) {
        Undo_Save(field);
        DocHasChanged = true;
    };
    // The flag is true only while the modal ShowDialog call runs. After it returns, the flag is
    // cleared and the menus are refreshed.
    m_main.isSpellingDialogOpen = true;
    m_main.ShowDialog(dialog, this, true);
    m_main.isSpellingDialogOpen = false;
    EnableMenuItems();
}

void Dlg_Mail::Spelling_ToggleAsYouType()
{
    // Toggles between 0 and 1; any other stored value becomes 1.
    m_main.Prefs_SpellCheckingAsYouType = m_main.Prefs_SpellCheckingAsYouType == 1 ? 0 : 1;
    m_main.Prefs_Save();
    // Every window marks its words, or stops marking them.
    emit m_main.menusNeedUpdate();
}

// Saving for undo before the replacement lets one undo bring back the text as it was. A styled
// field goes through StyledTextField's own replaceSelection, found with qobject_cast.
void Dlg_Mail::Spelling_Replace(TextField &field, int start, int length, const QString &word)
{
    Undo_Save(field);
    field.setSelection(start, length);
    if (auto *styled = qobject_cast<StyledTextField *>(&field))
        styled->replaceSelection(word);
    else
        field.replaceSelection(word);
    DocHasChanged = true;
    EnableMenuItems();
}

void Dlg_Mail::Speech_Start()
{
    TextField *field = Tags_FocusedField();
    // Nothing is spoken when subject, body and signature all lack the focus, or when the focused
    // one is empty.
    if (!field || field->text().isEmpty())
        return;
    // A non-empty selection is read instead of the whole field.
    const QString text = field->selLength() > 0 ? field->selText() : field->text();
    Speech &speech = m_main.speech();
    // The watcher is looked up by object name among direct children only. It is the context of
    // both connections, so they end when the window, its parent, is destroyed.
    if (!findChild<QObject *>(QStringLiteral("SpeechWatch"), Qt::FindDirectChildrenOnly)) {
        // One watcher per window, made the first time it speaks.
        auto *watch = new QObject(this);
        watch->setObjectName(QStringLiteral("SpeechWatch"));
        connect(&speech, &Speech::speakingChanged, watch, [this, &speech](bool on) {
            // Every window's watcher receives the signal, so only the owning window turns its flag
            // on; the others set theirs to false.
            isSpeaking = on && speech.owner == this;
            EnableMenuItems();
        });
        connect(&speech, &Speech::failed, watch, [this, &speech](const QString &why) {
            if (speech.owner == this)
                Interface_ShowStatusMessage(QStringLiteral("La lettura si è interrotta: %1").arg(why), StatusAlert,
                                            false);
        });
    }
    // Speech has one voice: another window that was speaking stops.
    if (auto *previous = qobject_cast<Dlg_Mail *>(speech.owner.data()); previous && previous != this) {
        // The previous owner's flag is cleared here at once, before its own watcher hears anything
        // from speech.
        previous->isSpeaking = false;
        previous->EnableMenuItems();
    }
    // The owner is set before say(), so signals raised during say() are already tied to this
    // window.
    speech.owner = this;
    if (!speech.say(text)) {
        isSpeaking = false;
        Interface_ShowStatusMessage(QStringLiteral("Lettura non disponibile: %1.").arg(speech.errorString()),
                                    StatusAlert, false);
    } else {
        // On success the flag is taken from the speech object's state, which may already be false.
        isSpeaking = speech.isSpeaking();
    }
    EnableMenuItems();
}

void Dlg_Mail::Speech_Stop()
{
    Speech &speech = m_main.speech();
    // Speech is stopped only when this window owns it. The window's flag is cleared either way.
    if (speech.owner == this)
        speech.stop();
    isSpeaking = false;
    EnableMenuItems();
}

void Dlg_Mail::Notify_RunEnded(int sent, int unsent, int refused)
{
    // No notification is shown when the application is active and this window is the active one.
    if (m_main.Activated && m_main.ActiveWindow == this)
        return;
    const QString title = QStringLiteral("Invio terminato: %1").arg(Print_DocumentName());
    const QString text =
        QStringLiteral("Inviati: %1, non inviati: %2, rifiutati: %3").arg(sent).arg(unsent).arg(refused);
    // Because of the QPointer, a callback that arrives after the window is gone does nothing; an
    // empty error means the notification was shown.
    QPointer<Dlg_Mail> self(this);
    m_main.presenter().notify(title, text, [self](const QString &error) {
        if (self && !error.isEmpty())
            self->Log_Connection(QStringLiteral(" ~ Status: No desktop notification: %1.\r").arg(error), 0);
    });
}

} // namespace qlm
