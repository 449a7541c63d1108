/*
 * Drives the widget views of the plain-text import dialog and the import error report, and checks
 * that gestures on the widgets reach the dialog models and the document. Each test opens its model
 * first, builds the view with ui::makeDialogView and finds controls by the object names the view
 * gives them. The first test types text, drops a file and imports. The second reads the report
 * table's roles, edits a cell, builds drag data, saves and closes.
 */
#include "document/Dlg_ImportErrors.h"
#include "document/Dlg_ImportPlainText.h"
#include "support/MainFixture.h"
#include "ui/DialogView.h"
#include "ui/dialogs/DialogViews.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <memory>

namespace qlm::test {
namespace {

using ImportViews = DocumentFixture;

TEST_F(ImportViews, PlainTextTakesTypedTextAndDroppedFiles)
{
    // The file is written under the fixture's home folder so the drop carries a real local file
    // whose text the dialog reads.
    const QString file = home.path() + "/contatti.txt";
    ASSERT_TRUE(writeFile(file, "Luca Neri <luca@example.org>\n"));
    Dlg_ImportPlainText dlg(*doc);
    dlg.open();
    // The view is declared after dlg, so it is destroyed first when the test ends.
    const std::unique_ptr<DialogView> view(ui::makeDialogView(dlg));
    view->show();
    auto *text = view->findChild<QPlainTextEdit *>(QStringLiteral("ED_Text"));
    ASSERT_NE(text, nullptr);
    // The trailing space separates the typed address from the dropped file's text, as the expected
    // model text below shows.
    QTest::keyClicks(text, QStringLiteral("Anna <anna@example.it> "));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport, where QPlainTextEdit receives drag and drop.
    QApplication::sendEvent(text->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &drop);
    // The model keeps the typed text followed by the file's text, with the file's newline stored
    // as a carriage return, while the widget still shows a newline.
    EXPECT_EQ(dlg.ED_Text.text(), "Anna <anna@example.it> Luca Neri <luca@example.org>\r");
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("<luca@example.org>\n")));
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("ProgressBar1"))->isVisible());

    view->findChild<QPushButton *>(QStringLiteral("PB_Import"))->click();
    EXPECT_FALSE(dlg.isOpen());
    // Import closes the dialog and adds one row per address: the typed one first, the dropped one
    // as row 1.
    ASSERT_EQ(doc->LB_AddrList.rowCount(), 2);
    EXPECT_EQ(doc->LB_AddrList.cell(1, Dlg_Mail::ColEmail), "luca@example.org");
}

TEST_F(ImportViews, ErrorReportEditsDragsAndSaves)
{
    // Each record ends in a carriage return and holds an address and an error separated by a tab;
    // the call creates the report as a child of main.
    doc->List_ImportErrors(QStringLiteral("anna@example\tDifettoso\rluca@example.org\tDuplicato\r"), true);
    auto *report = main->findChild<Dlg_ImportErrors *>();
    ASSERT_NE(report, nullptr);
    const std::unique_ptr<DialogView> view(ui::makeDialogView(*report));
    view->show();
    auto *table = view->findChild<QTableView *>(QStringLiteral("LB_ImportErrors"));
    ASSERT_NE(table, nullptr);
    QAbstractItemModel *m = table->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The two rows get different backgrounds, and the second is plain white.
    EXPECT_EQ(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(237, 243, 254));
    EXPECT_EQ(m->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Indirizzo E-Mail");

    // The address is corrected in place; TAB takes the editor to the next one.
    table->edit(m->index(0, 0));
    auto *editor = table->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("anna@example.it"));
    // TAB commits the edit to the model, moves the current row to 1 and opens an editor there.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(report->LB_ImportErrors.cell(0, 0), "anna@example.it");
    EXPECT_EQ(table->currentIndex().row(), 1);
    bool nextOpen = false;
    // Several editors may be children of the table, so any visible one that shows the next address
    // counts.
    for (QLineEdit *e : table->findChildren<QLineEdit *>())
        nextOpen = nextOpen || (e->isVisible() && e->text() == QLatin1String("luca@example.org"));
    EXPECT_TRUE(nextOpen);

    // What a drag of the first row (the last one is selected too) carries.
    table->setCurrentIndex(m->index(0, 0));
    report->LB_ImportErrors.setSelected(1, true);
    // Only index (0,0) is passed, yet both selected rows are carried: each becomes a newline-ended
    // line with two empty tab-separated fields before the address.
    const std::unique_ptr<QMimeData> dragged(m->mimeData({m->index(0, 0)}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text(), "\t\tanna@example.it\n\t\tluca@example.org\n");

    const QString file = home.path() + "/Errori";
    // Save asks the presenter for a file and gets this queued path.
    presenter.saveFileAnswers.enqueue(file);
    view->findChild<QPushButton *>(QStringLiteral("PB_Save"))->click();
    // The file starts with a header row, then holds records in the same tab and carriage-return
    // form as the input, with the corrected address.
    EXPECT_TRUE(readFile(file).startsWith("Indirizzo E-Mail\tErrore\ranna@example.it\tDifettoso\r"));
    EXPECT_TRUE(view->findChild<QPushButton *>(QStringLiteral("PB_Print"))->isEnabled());

    view->findChild<QPushButton *>(QStringLiteral("PB_Close"))->click();
    EXPECT_FALSE(report->isOpen());
}

} // namespace
} // namespace qlm::test
