#pragma once

#include "controls/Control.h"
#include "controls/ListBox.h"
#include "controls/WindowModel.h"

#include <QColor>

namespace qlm {

class Main;

// The hyperlinks editor ("Collegamenti"). It works on a copy of Main's
// hyperlinks in its list and puts them back only on OK.
class Dlg_Hyperlinks : public DialogModel {
    Q_OBJECT
public:
    explicit Dlg_Hyperlinks(Main &main, QObject *parent = nullptr);

    ListBox LB_HyperLinks{QStringLiteral("LB_HyperLinks"), this}; // name, address
    StaticText ST_Name{QStringLiteral("ST_Name"), this};
    TextField ED_Name{QStringLiteral("ED_Name"), this};
    StaticText ST_URL{QStringLiteral("ST_URL"), this};
    TextField ED_URL{QStringLiteral("ED_URL"), this};
    PushButton Push_add{QStringLiteral("Push_add"), QStringLiteral("Aggiungi"), this};
    PushButton Push_Edit{QStringLiteral("Push_Edit"), QStringLiteral("Modifica"), this};
    PushButton Push_Remove{QStringLiteral("Push_Remove"), QStringLiteral("Rimuovi"), this};
    PushButton PB_Ok{QStringLiteral("PB_Ok"), QStringLiteral("OK"), this};
    PushButton PB_Cancel{QStringLiteral("PB_Cancel"), QStringLiteral("Annulla"), this};

    // Main's hyperlinks into the list, and the list back into Main (which
    // drops blank and repeated names) and the preferences file.
    void LoadHyperlinks();
    void SaveHyperLinks();

    // How the view draws a cell of the list: rows alternate between
    // RGB 237, 243, 254 (even rows) and white; the selected row has white
    // text and the view's selection background (an invalid colour here);
    // names are bold; addresses of the web, FTP or mail are blue and
    // underlined, other addresses red.
    static QColor rowBackground(int row, bool selected);
    static QColor cellTextColor(int column, const QString &text, bool selected);
    static bool cellBold(int column) { return column == 0; }
    static bool cellUnderlined(int column, const QString &text);

protected:
    void onOpen() override;

private:
    void selectionChanged();
    void fieldsChanged();
    void add();
    void edit();
    void removeSelected();
    // The row whose name is name (letter case ignored), other than except; -1 for none.
    int rowNamed(const QString &name, int except) const;

    Main &m_main;
};

} // namespace qlm
