/*
 * Checks ui::bind, which links a control model to a Qt widget, in both directions for every
 * control kind. A table of cases says how to build each model and bind its view, what a user does
 * to the widget and what the model must then hold, and what the program does to the model and what
 * the widget must then show; one test walks the table and also checks names, enabled and visible
 * state. The other tests cover what the table cannot: styles kept while typing into styled text,
 * caret and focus reaching the model, and the append path for logs, compared step by step against
 * ui::toWidgetText of the model's text for both text editors.
 */
#include "controls/PopupMenu.h"
#include "controls/StyledTextField.h"
#include "ui/Bindings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace qlm {
namespace {

// One control kind: how to make and bind it, what the user does to the
// widget and what the model must then hold, what the program does to the
// model and what the widget must then show.
struct BindingCase {
    const char *kind;
    // Builds the control with the given QObject as owner, so it dies with that owner.
    std::function<Control *(QObject *owner)> model;
    // Creates the widget under the parent, binds it to the model, and returns it.
    std::function<QWidget *(Control &, QWidget *parent)> view;
    const char *event; // the model's event the user's action raises; null: display only
    // Null for display-only kinds; the test then skips the whole user half, including the signal
    // spy.
    std::function<void(QWidget &)> userActs;
    // Checked after userActs, while the signal spy is still counting.
    std::function<bool(Control &)> modelTookIt;
    // Runs for every case, display-only ones included.
    std::function<void(Control &)> programChanges;
    std::function<bool(QWidget &)> widgetShowsIt;
};

// Shared view maker: M is the static type handed to ui::bind, so it picks the bind overload; the
// caller must pass a control that really is an M, as the styled case does with TextField.
template <class W, class M> QWidget *bound(Control &c, QWidget *parent)
{
    auto *w = new W(parent);
    ui::bind(static_cast<M &>(c), *w);
    return w;
}

// Three items with the separator in the middle, so the rows sit at 0 and 2; index 0 is selected so
// one Down key must land on 2.
PopupMenu *threeItems(QObject *owner)
{
    auto *m = new PopupMenu(QStringLiteral("Popup_SMTPSSL"), owner);
    m->addRow(QStringLiteral("SSL disattivato"));
    m->addSeparator();
    m->addRow(QStringLiteral("SSL v2"));
    m->setListIndex(0);
    return m;
}

// Built once on first use and kept for the whole run; the lambdas capture nothing, so sharing them
// is harmless.
const std::vector<BindingCase> &cases()
{
    static const std::vector<BindingCase> table{
        {"TextField/QLineEdit", [](QObject *o) { return new TextField(QStringLiteral("ED_Subject"), o); },
         bound<QLineEdit, TextField>, SIGNAL(textChanged()),
         [](QWidget &w) { QTest::keyClicks(&w, QStringLiteral("Ciao")); },
         [](Control &c) { return static_cast<TextField &>(c).text() == QLatin1String("Ciao"); },
         [](Control &c) { static_cast<TextField &>(c).setText(QStringLiteral("Offerta")); },
         [](QWidget &w) { return static_cast<QLineEdit &>(w).text() == QLatin1String("Offerta"); }},

        // Lines end with CR in the model and LF in the widget, char for char.
        {"TextField/QPlainTextEdit", [](QObject *o) { return new TextField(QStringLiteral("ED_Log"), o); },
         bound<QPlainTextEdit, TextField>, SIGNAL(textChanged()),
         [](QWidget &w) {
             // Return in the plain editor enters a line feed, which the model must store as a
             // carriage return: "a", Return, "b" becomes "a\rb".
             QTest::keyClicks(&w, QStringLiteral("a"));
             QTest::keyClick(&w, Qt::Key_Return);
             QTest::keyClicks(&w, QStringLiteral("b"));
         },
         [](Control &c) { return static_cast<TextField &>(c).text() == QLatin1String("a\rb"); },
         [](Control &c) { static_cast<TextField &>(c).setText(QStringLiteral("uno\rdue")); },
         [](QWidget &w) { return static_cast<QPlainTextEdit &>(w).toPlainText() == QLatin1String("uno\ndue"); }},

        {"StyledTextField/QTextEdit", [](QObject *o) { return new StyledTextField(QStringLiteral("ED_Body"), o); },
         bound<QTextEdit, TextField>, SIGNAL(textChanged()),
         [](QWidget &w) { QTest::keyClicks(&w, QStringLiteral("xy")); },
         [](Control &c) { return static_cast<TextField &>(c).text() == QLatin1String("xy"); },
         [](Control &c) { static_cast<StyledTextField &>(c).setText(QStringLiteral("Caro\r[Nome]")); },
         [](QWidget &w) { return static_cast<QTextEdit &>(w).toPlainText() == QLatin1String("Caro\n[Nome]"); }},

        {"CheckBox/QCheckBox",
         [](QObject *o) { return new CheckBox(QStringLiteral("CK_TestMode"), QStringLiteral("Modo prova"), o); },
         bound<QCheckBox, CheckBox>, SIGNAL(action()), [](QWidget &w) { static_cast<QCheckBox &>(w).click(); },
         [](Control &c) { return static_cast<CheckBox &>(c).value(); },
         [](Control &c) {
             // The user's click made the value true, so setting false checks that the program can
             // uncheck it; the caption change checks the box's text too.
             static_cast<CheckBox &>(c).setValue(false);
             static_cast<CheckBox &>(c).setCaption(QStringLiteral("Prova"));
         },
         [](QWidget &w) {
             auto &b = static_cast<QCheckBox &>(w);
             return !b.isChecked() && b.text() == QLatin1String("Prova");
         }},

        // The separator is an item of its own, so indices agree; the arrow
        // key steps over it as a user would.
        {"PopupMenu/QComboBox", [](QObject *o) -> Control * { return threeItems(o); }, bound<QComboBox, PopupMenu>,
         SIGNAL(change()), [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Down); },
         [](Control &c) { return static_cast<PopupMenu &>(c).listIndex() == 2; },
         [](Control &c) {
             // A row added after binding must reach the widget: four items, and index 3 is the new
             // row.
             auto &m = static_cast<PopupMenu &>(c);
             m.addRow(QStringLiteral("TLS v1"));
             m.setListIndex(3);
         },
         [](QWidget &w) {
             auto &b = static_cast<QComboBox &>(w);
             // The separator at index 1 is recognised by the marker QComboBox::insertSeparator
             // puts in AccessibleDescriptionRole.
             return b.count() == 4 && b.currentIndex() == 3 && b.currentText() == QLatin1String("TLS v1") &&
                    b.itemData(1, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
         }},

        {"PushButton/QPushButton",
         [](QObject *o) { return new PushButton(QStringLiteral("PushSendCancel"), QStringLiteral("Invia"), o); },
         bound<QPushButton, PushButton>, SIGNAL(action()), [](QWidget &w) { static_cast<QPushButton &>(w).click(); },
         [](Control &) { return true; },
         [](Control &c) { static_cast<PushButton &>(c).setCaption(QStringLiteral("Annulla")); },
         [](QWidget &w) { return static_cast<QPushButton &>(w).text() == QLatin1String("Annulla"); }},

        {"StaticText/QLabel", [](QObject *o) { return new StaticText(QStringLiteral("StatusMessage"), o); },
         bound<QLabel, StaticText>, nullptr, nullptr, nullptr,
         [](Control &c) {
             // Markup text plus a colour: the label must show the tags literally and take the
             // colour through its WindowText palette role.
             auto &t = static_cast<StaticText &>(c);
             t.setText(QStringLiteral("<b>Errore</b>"));
             t.setTextColor(Qt::red);
         },
         [](QWidget &w) {
             auto &l = static_cast<QLabel &>(w);
             // Status texts are never read as markup.
             return l.text() == QLatin1String("<b>Errore</b>") && l.textFormat() == Qt::PlainText &&
                    l.palette().color(QPalette::WindowText) == QColor(Qt::red);
         }},

        {"ProgressBar/QProgressBar", [](QObject *o) { return new ProgressBar(QStringLiteral("SMTP_ProgressBar"), o); },
         bound<QProgressBar, ProgressBar>, nullptr, nullptr, nullptr,
         [](Control &c) {
             // Maximum is set before the value so 10 lies within 0..40 when it arrives.
             auto &b = static_cast<ProgressBar &>(c);
             b.setMaximum(40);
             b.setValue(10);
         },
         [](QWidget &w) {
             auto &b = static_cast<QProgressBar &>(w);
             return b.maximum() == 40 && b.value() == 10;
         }},

        {"TabPanel/QTabWidget",
         [](QObject *o) {
             // Two tab titles in the model; the widget below starts with untitled tabs.
             return new TabPanel(QStringLiteral("TabPanel1"), {QStringLiteral("Messaggio"), QStringLiteral("Destinatari")},
                                 o);
         },
         [](Control &c, QWidget *parent) -> QWidget * {
             // Tabs are added with empty titles before binding, so the later tabText check proves
             // bind filled them from the model.
             auto *t = new QTabWidget(parent);
             t->addTab(new QWidget, QString());
             t->addTab(new QWidget, QString());
             ui::bind(static_cast<TabPanel &>(c), *t);
             return t;
         },
         SIGNAL(change()), [](QWidget &w) { static_cast<QTabWidget &>(w).setCurrentIndex(1); },
         [](Control &c) { return static_cast<TabPanel &>(c).value() == 1; },
         [](Control &c) { static_cast<TabPanel &>(c).setValue(0); },
         [](QWidget &w) {
             auto &t = static_cast<QTabWidget &>(w);
             // The second tab's title is checked after the program's change, so binding kept it.
             return t.currentIndex() == 0 && t.tabText(1) == QLatin1String("Destinatari");
         }},
    };
    return table;
}

// Each case runs in its own trace and scope, so one failing kind does not hide the others.
TEST(Bindings, EachControlKindInBothDirections)
{
    for (const BindingCase &c : cases()) {
        SCOPED_TRACE(c.kind);
        // Owner and parent live only for one case; the model and widget they own are destroyed at
        // the end of the iteration.
        QObject owner;
        QWidget parent;
        Control *model = c.model(&owner);
        QWidget *view = c.view(*model, &parent);

        // The widget takes the model's name as its object name and gets a non-empty accessible
        // name.
        EXPECT_EQ(view->objectName(), model->name());
        EXPECT_FALSE(view->accessibleName().isEmpty());

        if (c.userActs) {
            // The spy is made before the user acts so it counts only the signals the action
            // raises; typing "Ciao" may raise several, hence at least one.
            QSignalSpy raised(model, c.event);
            c.userActs(*view);
            EXPECT_TRUE(c.modelTookIt(*model));
            EXPECT_GE(raised.count(), 1);
        }
        c.programChanges(*model);
        EXPECT_TRUE(c.widgetShowsIt(*view));

        // Enabled and visible state follow the model both ways; isVisibleTo is used because the
        // parent is never shown, so isVisible would stay false.
        model->setEnabled(false);
        EXPECT_FALSE(view->isEnabled());
        model->setEnabled(true);
        EXPECT_TRUE(view->isEnabled());
        model->setVisible(false);
        EXPECT_FALSE(view->isVisibleTo(&parent));
        model->setVisible(true);
        EXPECT_TRUE(view->isVisibleTo(&parent));
    }
}

// Typing into a styled text replaces only what was typed over: the runs
// around the edit keep their styles.
TEST(Bindings, TypingKeepsTheStylesAroundTheEdit)
{
    // Runs are given as start offsets: bold from 0, plain from 5.
    QWidget parent;
    StyledTextField body(QStringLiteral("ED_Body"));
    TextStyle bold;
    bold.bold = true;
    body.setStyledText(QStringLiteral("Ciao mondo"), {StyleRun{0, bold, {}}, StyleRun{5, TextStyle{}, {}}});
    auto *edit = new QTextEdit(&parent);
    ui::bind(body, *edit);

    // keyClicks types at the widget's own cursor, so the cursor is placed at the end before typing
    // "!".
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    edit->setTextCursor(c);
    QTest::keyClicks(edit, QStringLiteral("!"));
    // "Oh, " typed at 0 shifts everything by 4: the plain run moves from 5 to 9, the original "C"
    // to 4, and "!" sits at 14. Text typed at 0 joins the bold run, so still two runs.
    c.setPosition(0);
    edit->setTextCursor(c);
    QTest::keyClicks(edit, QStringLiteral("Oh, "));

    EXPECT_EQ(body.text(), QStringLiteral("Oh, Ciao mondo!"));
    ASSERT_EQ(body.styleRuns().size(), 2);
    EXPECT_TRUE(body.styleAt(0).bold);
    EXPECT_TRUE(body.styleAt(4).bold);
    EXPECT_FALSE(body.styleAt(9).bold);
    EXPECT_FALSE(body.styleAt(14).bold);
}

// The caret and the focus reach the model: the tag commands insert where the
// user is typing, and the caret ends after the tag.
TEST(Bindings, CaretAndFocusFollowTheUser)
{
    QWidget parent;
    TextField subject(QStringLiteral("ED_Subject"));
    auto *edit = new QLineEdit(&parent);
    ui::bind(subject, *edit);
    // Focus and caret only reach the model from an active window, so the window is shown and
    // awaited first.
    parent.show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    EXPECT_TRUE(subject.hasFocus());

    // "Caro ," is six characters; Left puts the caret at 5, before the comma.
    QTest::keyClicks(edit, QStringLiteral("Caro ,"));
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(subject.selStart(), 5);
    // "[Nome]" is six characters inserted at 5, so the caret must end at 11.
    subject.replaceSelection(QStringLiteral("[Nome]"));
    EXPECT_EQ(edit->text(), QStringLiteral("Caro [Nome],"));
    EXPECT_EQ(edit->cursorPosition(), 11);
}

// A log grows while the reader looks at it; what is shown only grows too.
TEST(Bindings, AGrowingLogIsAppended)
{
    QWidget parent;
    TextField log(QStringLiteral("ED_Log"));
    // The model's CR endings become LF in the widget: "uno\r" is shown as "uno\n".
    log.setText(QStringLiteral("uno\r"));
    auto *edit = new QPlainTextEdit(&parent);
    ui::bind(log, *edit);
    // The spy is made after binding; the one expected signal is the append's own.
    QSignalSpy typed(&log, &TextField::textChanged);
    log.appendText(QStringLiteral("due\r"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("uno\ndue\n"));
    EXPECT_EQ(typed.count(), 1); // showing it did not echo back as an edit
}

// Appends take a shortcut past the full comparison; whatever comes between
// them (a new text, a longer one, the user typing, an empty field), the
// widget must end up with exactly the model's text.
template <class Edit> void expectAppendsAndSetsShowTheModel()
{
    // All steps share one model and widget, so each starts from what the one before left, e.g. the
    // typing step relies on the text ending in "sei".
    struct Step {
        const char *what;
        std::function<void(TextField &, Edit &)> act;
    };
    const Step steps[] = {
        {"append", [](TextField &f, Edit &) { f.appendText(QStringLiteral("due\r")); }},
        {"append nothing", [](TextField &f, Edit &) { f.appendText(QString()); }},
        {"another text", [](TextField &f, Edit &) { f.setText(QStringLiteral("altro\r")); }},
        {"append two lines", [](TextField &f, Edit &) { f.appendText(QStringLiteral("tre\rquattro")); }},
        {"a longer text", [](TextField &f, Edit &) { f.setText(QStringLiteral("altro\rtre\rquattro\rcinque")); }},
        {"a shorter text", [](TextField &f, Edit &) { f.setText(QStringLiteral("altro\rtre")); }},
        {"append after a full set", [](TextField &f, Edit &) { f.appendText(QStringLiteral("\rsei")); }},
        {"the user types, then an append",
         [](TextField &f, Edit &e) {
             // The user's "X" goes at the end before the append, so the model must read "seiX"
             // then the new line; the append must not drop it.
             e.moveCursor(QTextCursor::End);
             QTest::keyClicks(&e, QStringLiteral("X"));
             f.appendText(QStringLiteral("\rsette"));
             EXPECT_TRUE(f.text().endsWith(QLatin1String("seiX\rsette"))) << "the typing reached the model";
         }},
        {"empty", [](TextField &f, Edit &) { f.setText(QString()); }},
        {"append to nothing", [](TextField &f, Edit &) { f.appendText(QStringLiteral("otto\r")); }},
        {"appends in a burst",
         [](TextField &f, Edit &) {
             // Fifty appends back to back with no events between them.
             for (int i = 0; i < 50; ++i)
                 f.appendText(QStringLiteral("[01] riga %1\r").arg(i));
         }},
    };
    QWidget parent;
    TextField log(QStringLiteral("ED_Log"));
    log.setText(QStringLiteral("uno\r"));
    auto *edit = new Edit(&parent);
    ui::bind(log, *edit);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(log, *edit);
        // After every step the widget must hold exactly the model's text converted to widget line
        // endings.
        EXPECT_EQ(edit->toPlainText(), ui::toWidgetText(log.text()));
    }
}

// Same steps for both editor kinds, each in its own trace.
TEST(Bindings, AppendsAndFullSetsShowTheModelsText)
{
    {
        SCOPED_TRACE("QPlainTextEdit");
        expectAppendsAndSetsShowTheModel<QPlainTextEdit>();
    }
    {
        SCOPED_TRACE("QTextEdit");
        expectAppendsAndSetsShowTheModel<QTextEdit>();
    }
}

} // namespace
} // namespace qlm
