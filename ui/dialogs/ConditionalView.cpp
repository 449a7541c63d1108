/*
 * Builds the conditional-statement editor from a Dlg_Conditional. It has a row of five bound combo
 * boxes, a bound plain-text editor with a keyword highlighter, and a Cancel/OK footer. The
 * window's activation is passed back to the model.
 */
#include "ui/dialogs/ConditionalView.h"

#include "content/Dlg_Conditional.h"
#include "ui/dialogs/ViewKit.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

namespace qlm {

namespace {

class KeywordHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat keyword;
        keyword.setForeground(QColor(0, 0, 0xc0));
        keyword.setFontWeight(QFont::Bold);
        // Each span that keywordHighlights finds in the block's text is drawn bold in dark blue.
        for (const Dlg_Conditional::Highlight &h : Dlg_Conditional::keywordHighlights(text))
            setFormat(h.start, h.length, keyword);
    }
};

} // namespace

ConditionalView::ConditionalView(Dlg_Conditional &d, QWidget *parent)
    : DialogView(d, parent, OwnLayout{}), m_conditional(d)
{
    auto *column = new QVBoxLayout(this);
    auto *menus = new QHBoxLayout;
    const struct {
        PopupMenu *menu;
        const char *caption;
        const char *accessible;
    } pieces[] = {
        {&d.BB_CSTags, "Istruzione", "Inserisci un'istruzione"},
        {&d.BB_CSTag, "Campo", "Inserisci il campo da confrontare"},
        {&d.BB_Rule, "Regola", "Inserisci una regola di confronto"},
        {&d.BB_Instr, "E / O", "Inserisci una congiunzione"},
        {&d.BB_Tag, "Tag", "Inserisci un tag"},
    };
    for (const auto &p : pieces) {
        auto *combo = ui::bound<QComboBox>(*p.menu, this, QString::fromUtf8(p.accessible));
        // The caption shows while no item is chosen.
        combo->setPlaceholderText(QString::fromUtf8(p.caption));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The combo is sized to 8 characters plus its icon rather than to its longest item, so the
        // row stays compact.
        combo->setMinimumContentsLength(8);
        menus->addWidget(combo);
    }
    menus->addStretch();
    column->addLayout(menus);

    auto *text = ui::bound<QPlainTextEdit>(d.ED_Message, this, QStringLiteral("Istruzione condizionale"));
    // The model's font family and size each apply only when set.
    if (!d.messageFont.isEmpty() || d.messageFontSize > 0) {
        QFont f = text->font();
        if (!d.messageFont.isEmpty())
            f.setFamily(d.messageFont);
        if (d.messageFontSize > 0)
            f.setPointSize(d.messageFontSize);
        text->setFont(f);
    }
    // The highlighter is parented to the editor's document, which owns it.
    new KeywordHighlighter(text->document());
    column->addWidget(text, 1);
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    // The model's size is used unless the layout needs more.
    resize(qMax(d.width, sizeHint().width()), qMax(d.height, sizeHint().height()));
}

void ConditionalView::changeEvent(QEvent *event)
{
    // Only gaining activation is passed on; losing it is not.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_conditional.Window_Activate();
    DialogView::changeEvent(event);
}

} // namespace qlm
