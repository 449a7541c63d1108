#pragma once

#include "ui/DialogView.h"

class QLineEdit;
class QTabWidget;

namespace qlm {

class Dlg_Prefs;

// The preferences window: one page per topic, OK and Cancel at the foot as
// the model answers them.
class PrefsView : public DialogView {
    Q_OBJECT
public:
    explicit PrefsView(Dlg_Prefs &model, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }

private:
    QWidget *documentPage(Dlg_Prefs &d);
    QWidget *tagsPage(Dlg_Prefs &d);
    QWidget *recipientsPage(Dlg_Prefs &d);
    QWidget *deliveryPage(Dlg_Prefs &d);
    QWidget *headersPage(Dlg_Prefs &d);
    void showSampleFont();

    Dlg_Prefs &m_prefs;
    QTabWidget *m_pages = nullptr;
    QLineEdit *m_sample = nullptr;
};

} // namespace qlm
