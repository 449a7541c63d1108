#include "controls/WindowModel.h"
#include "ui/QtPresenter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qlm {
namespace {

// A question with OK and Cancel; the answer is what closed it.
class Question : public DialogModel {
public:
    Question() : DialogModel(QStringLiteral("Dlg_Question"))
    {
        setTitle(QStringLiteral("Domanda"));
        ST_Message.setText(QStringLiteral("Registrare le modifiche?"));
        connect(&PushOK, &PushButton::action, this, [this] { answer(QStringLiteral("ok")); });
        connect(&PushCancel, &PushButton::action, this, [this] { answer(QStringLiteral("cancel")); });
    }
    StaticText ST_Message{QStringLiteral("ST_Message"), this};
    PushButton PushOK{QStringLiteral("PushOK"), QStringLiteral("OK"), this};
    PushButton PushCancel{QStringLiteral("PushCancel"), QStringLiteral("Annulla"), this};
    QString answered;

private:
    void answer(const QString &a)
    {
        answered = a;
        close();
    }
};

// A modal dialog shows its model's controls and returns once the model has
// closed: by its own button, or by Esc standing for its Cancel.
TEST(DialogView, ModalDialogRunsUntilItsModelCloses)
{
    const struct {
        const char *gesture;
        std::function<void(QWidget &)> act;
        const char *answer;
    } table[] = {
        {"OK button", [](QWidget &d) { d.findChild<QPushButton *>(QStringLiteral("PushOK"))->click(); }, "ok"},
        {"Esc", [](QWidget &d) { QTest::keyClick(&d, Qt::Key_Escape); }, "cancel"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.gesture);
        QtPresenter presenter;
        Question q;
        QString shownText;
        QString shownTitle;
        QTimer::singleShot(0, [&] {
            QWidget *d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            shownTitle = d->windowTitle();
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("ST_Message")))
                shownText = l->text();
            row.act(*d);
        });
        presenter.showDialog(q, true);
        EXPECT_FALSE(q.isOpen());
        EXPECT_EQ(q.answered, QLatin1String(row.answer));
        EXPECT_EQ(shownTitle, QStringLiteral("Domanda"));
        EXPECT_EQ(shownText, QStringLiteral("Registrare le modifiche?"));
        // Esc in a dialog answers the dialog; it is no cancel request for a run.
        EXPECT_FALSE(presenter.userCancelled());
    }
}

} // namespace
} // namespace qlm
