#pragma once

#include "ui/dialogs/AlertView.h"
#include "ui/dialogs/ListTable.h"

#include <functional>

class QHBoxLayout;
class QTableView;

namespace qlm {

class Dlg_Import;
class PushButton;
class Dlg_ImportProgress;

// The field list of the import dialogs: the value, the tick in the second
// column, the destination's name in bold. A row dropped on another trades
// its destination with it (drag); the rows themselves stay where they are.
class ImportFieldListModel : public ui::ListTableModel {
public:
    ImportFieldListModel(ListBox &list, std::function<void(int row)> toggle, std::function<void(int, int)> drag,
                         QObject *parent);
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override { return {QStringLiteral("application/x-qlm-import-row")}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) override;

private:
    std::function<void(int)> m_toggle;
    std::function<void(int, int)> m_drag;
};

// The field list of an import dialog beside the two buttons that move a
// destination up and down; `nameWidth` is the destination column's width.
struct ImportFieldList {
    QHBoxLayout *row;
    QTableView *table;
};
ImportFieldList importFieldList(ListBox &list, std::function<void(int row)> toggle,
                                std::function<void(int from, int to)> drag, PushButton &up, PushButton &down,
                                int nameWidth, QWidget *parent);

// The import dialog: presets at the top, the file's line with its
// navigation, delimiter and encoding, then the field list, whose rows are
// dragged onto one another (or moved with the two buttons) to give a file
// column its destination.
class ImportView : public DialogView {
    Q_OBJECT
public:
    ImportView(Dlg_Import &dialog, QWidget *parent = nullptr);
};

// The progress window of a long import. It keeps other windows from input
// while the import runs, and lets its own Cancel button through: each step
// of the bar hands the events that came meanwhile to the program.
class ImportProgressView : public AlertView {
    Q_OBJECT
public:
    ImportProgressView(Dlg_ImportProgress &dialog, QWidget *parent = nullptr);
};

} // namespace qlm
