/*
 * Checks the spam report's Qt view: findings parsed from text are listed with a background and an
 * icon per severity, and a later SpamAssassin result updates the window while it is open. The
 * dialog gets its findings and a running status before the presenter shows it; the view is then
 * found among the top-level widgets, since showing does not block. A finished result pushed to the
 * dialog reaches the view once events are processed, and closing deletes the view.
 */
#include "content/Dlg_SpamReport.h"
#include "ui/QtPresenter.h"
#include "ui/dialogs/SpamReportView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace qlm {
namespace {

// The report stays up beside the document while SpamAssassin works; its
// answer shows in the open window.
TEST(SpamReportView, ShowsFindingsWithSeverityColoursAndTheLaterScore)
{
    Dlg_SpamReport report;
    // Each finding is severity, a bar and text, ended by a carriage return; four findings give the
    // title's 4, and severity 9 is one the report does not know.
    report.showFindings(QStringLiteral("0|Body length is smaller than 5,000 characters\r1|Message is set to be sent "
                                       "in bulk mode (Bcc)\r2|Subject is capitalized\r9|Other\r"));
    SpamAssassinCheck::Result running;
    running.status = SpamAssassinCheck::Status::Running;
    report.showSpamAssassin(running);

    QtPresenter presenter;
    presenter.showDialog(report, false);
    // A QPointer empties when the view is deleted, which the last check relies on.
    QPointer<SpamReportView> view;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<SpamReportView *>(w))
            view = v;
    ASSERT_TRUE(view);
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("4 avvisi trovati."));

    auto *alerts = view->findChild<QTableView *>(QStringLiteral("LB_SpamAlerts"));
    ASSERT_NE(alerts, nullptr);
    const QAbstractItemModel &m = *alerts->model();
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.index(2, 0).data().toString(), QStringLiteral("Subject is capitalized"));
    // Rows alternate backgrounds: row 0 light blue, row 1 white.
    EXPECT_EQ(m.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(237, 243, 254));
    EXPECT_EQ(m.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    // Blue advice, amber warning, red spam sign; no picture for a severity
    // the report does not know.
    QList<QColor> centres;
    for (int r = 0; r < 3; ++r) {
        const QIcon icon = m.index(r, 0).data(Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.isNull()) << r;
        // A pixel inside the 16-pixel icon tells its colour apart without comparing whole images.
        centres << icon.pixmap(16, 16).toImage().pixelColor(5, 12);
    }
    EXPECT_GT(centres[0].blue(), centres[0].red());
    EXPECT_GT(centres[1].red(), centres[1].blue() + 100);
    EXPECT_GT(centres[1].green(), 120);
    EXPECT_GT(centres[2].red(), centres[2].green() + 100);
    EXPECT_LT(centres[2].green(), 80);
    EXPECT_TRUE(m.index(3, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    auto *score = view->findChild<QLabel *>(QStringLiteral("ST_SpamAssassin"));
    auto *tests = view->findChild<QTableView *>(QStringLiteral("LB_SpamAssassinTests"));
    ASSERT_NE(score, nullptr);
    ASSERT_NE(tests, nullptr);
    EXPECT_TRUE(score->text().contains(QLatin1String("sta esaminando")));
    // While the check runs, only the waiting text shows and the tests table stays hidden.
    EXPECT_FALSE(tests->isVisible());

    SpamAssassinCheck::Result done;
    done.status = SpamAssassinCheck::Status::Done;
    done.score = 6.2;
    done.required = 5;
    done.tests = {{QStringLiteral("SUBJ_ALL_CAPS"), QStringLiteral("0.5"), QStringLiteral("Subject is all capitals")}};
    report.showSpamAssassin(done);
    QApplication::processEvents();
    // 6.2 is above the 5 threshold, so the message is judged spam; numbers use a decimal comma.
    EXPECT_EQ(score->text(), QStringLiteral("Punteggio SpamAssassin: 6,2 (soglia 5,0): il messaggio sarebbe considerato "
                                            "posta indesiderata."));
    EXPECT_TRUE(tests->isVisible());
    ASSERT_EQ(tests->model()->rowCount(), 1);
    EXPECT_EQ(tests->model()->index(0, 1).data().toString(), QStringLiteral("SUBJ_ALL_CAPS"));

    auto *close = view->findChild<QPushButton *>(QStringLiteral("PB_Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->accessibleName().isEmpty());
    close->click();
    EXPECT_FALSE(report.isOpen());
    // Closing deletes the view later; delivering the deferred deletes makes it happen now, so the
    // QPointer is empty.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
}

} // namespace
} // namespace qlm
