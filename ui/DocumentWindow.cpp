/*
 * Builds the main window of a mail document from its control models and keeps it in step with
 * them. The window has five tab pages, a footer, a menu bar and a toolbar. Each widget is bound
 * through ui::bind or one of the local helpers, which add captions and rows that grey or hide with
 * their models. The constructor builds the pages in tab order before binding TabPanel1. It then
 * hooks the document's signals so that the title, the modified mark, the menu states and the fonts
 * follow the document. The window deletes itself later when the document is destroyed. Closing
 * asks the document first, and activation tells the document whether its window is in front.
 */
#include "ui/DocumentWindow.h"

#include "app/Main.h"
#include "document/Dlg_Mail.h"
#include "ui/AttachmentList.h"
#include "ui/Bindings.h"
#include "ui/ImportMenu.h"
#include "ui/MenuBarView.h"
#include "ui/Pictures.h"
#include "ui/PreviewPage.h"
#include "ui/RecipientTableView.h"
#include "ui/SelectorPane.h"
#include "ui/SpellingSupport.h"
#include "ui/StyledTextEditor.h"
#include "ui/TextCommandsBar.h"
#include "ui/WindowGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qlm {

namespace {

// The bind overload is chosen by M and W together, so a pairing with no bind fails to compile.
template <class W, class M> W *bound(M &model, QWidget *parent)
{
    auto *w = new W(parent);
    ui::bind(model, *w);
    return w;
}

// Only one trailing colon goes: "Oggetto:" gives "Oggetto", and a text without one comes back
// unchanged.
QString withoutColon(QString text)
{
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// A caption for a field: the field takes its text as accessible name, and
// the caption comes and goes, and greys, with the field's model.
QLabel *caption(const QString &text, Control &model, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(withoutColon(text));
    const auto follow = [&model, label] {
        label->setEnabled(model.enabled());
        // Only a label that was hidden explicitly is shown again. A label not yet shown because
        // its window is not up is left to appear with its parent.
        if (!model.visible())
            label->hide();
        else if (label->isHidden() && label->testAttribute(Qt::WA_WState_ExplicitShowHide))
            label->show();
    };
    follow();
    // The label is the context, so the connections end with it.
    QObject::connect(&model, &Control::enabledChanged, label, follow);
    QObject::connect(&model, &Control::visibleChanged, label, follow);
    return label;
}

// A caption that is a model of its own (it greys by its own rule) but holds
// no text: the view gives the words.
QLabel *modelCaption(const QString &text, StaticText &model, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(withoutColon(text));
    // bindCommon gives the label the model's name as its object and accessible name, so the view's
    // words are set again after it.
    ui::bindCommon(model, *label);
    label->setAccessibleName(withoutColon(text));
    return label;
}

// A form row that goes, spacing and all, while its model is hidden.
template <class Field> void followRow(QFormLayout *form, Control &model, Field *field)
{
    // setRowVisible drops label, field and spacing together. The template accepts a widget or a
    // layout, and addServerRow's row is a layout.
    const auto follow = [form, field, &model] { form->setRowVisible(field, model.visible()); };
    follow();
    QObject::connect(&model, &Control::visibleChanged, form, follow);
}

void addRow(QFormLayout *form, const QString &text, Control &model, QWidget *field, QWidget *parent)
{
    form->addRow(caption(text, model, field, parent), field);
    followRow(form, model, field);
}

// A server's row: its address field taking the room, its security menu beside it.
QHBoxLayout *addServerRow(QFormLayout *form, const QString &text, TextField &address, PopupMenu &security,
                          const QString &securityName, QWidget *parent)
{
    // The caption greys with the address model only; the security menu follows its own model
    // through its binding.
    auto *field = bound<QLineEdit>(address, parent);
    auto *menu = bound<QComboBox>(security, parent);
    menu->setAccessibleName(securityName);
    auto *h = new QHBoxLayout;
    h->addWidget(field, 1);
    h->addWidget(menu);
    form->addRow(caption(text, address, field, parent), h);
    // The row is returned so a caller can hide it as one, as the POP row does.
    return h;
}

QToolButton *styleButton(const QString &name, const char *icon, const QString &fallback, const QString &accessible,
                         bool checkable, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // When the theme has no such icon, the fallback text takes its place.
    b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    if (b->icon().isNull())
        b->setText(fallback);
    b->setToolTip(accessible);
    b->setAccessibleName(accessible);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretchAtEnd = true)
{
    auto *h = new QHBoxLayout;
    for (QWidget *w : widgets)
        h->addWidget(w);
    // The trailing stretch keeps the items packed at the left.
    if (stretchAtEnd)
        h->addStretch();
    return h;
}

// A mouse-down on the encoding label: the document fills its menu of
// character sets, which pops up under the label; the item chosen becomes
// the menu's selection, and the document acts on it.
class EncodingMenuOpener : public QObject {
public:
    // The filter is a child of the label, so it dies with it, and m_label stays valid for the
    // filter's whole life.
    EncodingMenuOpener(Dlg_Mail &doc, QLabel &label) : QObject(&label), m_doc(&doc), m_label(label)
    {
        label.installEventFilter(this);
        // Reached by the keyboard too: Space or Enter opens the menu.
        label.setFocusPolicy(Qt::StrongFocus);
        label.setCursor(Qt::PointingHandCursor);
        label.setToolTip(QStringLiteral("Fai clic per scegliere la codifica dei caratteri"));
    }

    // Handled events return true, so the label itself never sees them. Every other event passes
    // on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_doc)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
        } else if (event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        // When the document's handler says no, no menu opens, but the press is still consumed.
        if (!m_doc->ST_CurrentEncoding_MouseDown())
            return true;
        // The list is read after the handler has filled it.
        const PopupMenu &items = m_doc->ContextualMenu1;
        // The menu hangs from the window. WA_DeleteOnClose frees it once it closes, so each press
        // builds a fresh one.
        auto *menu = new QMenu(m_label.window());
        menu->setObjectName(items.name());
        menu->setAccessibleName(QStringLiteral("Codifica dei caratteri"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int i = 0; i < items.listCount(); ++i) {
            if (items.isSeparator(i)) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(items.text(i));
            a->setCheckable(true);
            // A row tag that is no number reads as 0.
            a->setChecked(items.rowTag(i).toInt() == m_doc->Prefs_CharEncoding);
            // The slot holds its own guarded pointer, and the menu as context ends the connection
            // with the menu.
            QPointer<Dlg_Mail> doc = m_doc;
            connect(a, &QAction::triggered, menu, [doc, i] {
                if (doc)
                    doc->ContextualMenu1.setListIndex(i);
            });
        }
        // Non-blocking popup at the label's bottom-left corner, in screen coordinates.
        menu->popup(m_label.mapToGlobal(QPoint(0, m_label.height())));
        return true;
    }

private:
    QPointer<Dlg_Mail> m_doc;
    QLabel &m_label;
};

// A picture of the document's shown at 16 pixels, or nothing for none.
void showPicture(QLabel *label, int picture, const QString &tip)
{
    const QIcon icon = ui::statusPicture(picture);
    // A null icon clears the pixmap and hides the label. Otherwise the icon is drawn at 16 by 16.
    label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    label->setVisible(!icon.isNull());
    label->setToolTip(tip);
}

} // namespace

DocumentWindow::DocumentWindow(Dlg_Mail &doc, QWidget *parent) : QMainWindow(parent), m_doc(&doc)
{
    setObjectName(QStringLiteral("Dlg_Mail"));
    // Closing only hides the window. It is deleted when the document is destroyed, as set up
    // below.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    m_pages = new QTabWidget(central);
    // The tabs start without titles; TabPanel1's binding names them, so the pages must be added in
    // the panel's order before it.
    m_pages->addTab(buildMessagePage(), QString());
    m_pages->addTab(buildRecipientsPage(), QString());
    m_pages->addTab(buildOptionsPage(), QString());
    m_pages->addTab(buildPreviewPage(), QString());
    m_pages->addTab(buildDeliveryPage(), QString());
    ui::bind(doc.TabPanel1, *m_pages);
    column->addWidget(m_pages, 1);
    column->addWidget(buildFooter());
    setCentralWidget(central);
    buildMenus();
    ui::attachSpelling(doc, *this);

    // The document's size and place, and the user's changes back into it.
    if (doc.width <= 0 || doc.height <= 0)
        resize(820, 640);
    // A document without a size starts at 820 by 640. followGeometry comes afterwards, so any size
    // it applies wins.
    ui::followGeometry(*this, doc);

    connect(&doc, &WindowModel::titleChanged, this, &DocumentWindow::refreshTitle);
    // Any change a control shows may have changed the document.
    for (Control *c : doc.findChildren<Control *>(QString(), Qt::FindDirectChildrenOnly))
        connect(c, &Control::changed, this, &DocumentWindow::refreshTitle);
    // The title also follows global menu updates.
    connect(&doc.main(), &Main::menusNeedUpdate, this, &DocumentWindow::refreshTitle);
    connect(&doc, &Dlg_Mail::bringToFront, this, [this] {
        show();
        raise();
        activateWindow();
    });
    // deleteLater lets the event that destroyed the document finish before the window goes.
    connect(&doc, &QObject::destroyed, this, &QObject::deleteLater);
    // refreshMenus runs EnableMenuItems and then refreshTitle once everything is built.
    refreshTitle();
    refreshMenus();
}

QWidget *DocumentWindow::buildMessagePage()
{
    Dlg_Mail &d = *m_doc;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    auto *subject = bound<QLineEdit>(d.ED_Subject, page);
    auto *prefixes = bound<QComboBox>(d.Menu_Subject, page);
    prefixes->setAccessibleName(QStringLiteral("Prefissi dell'oggetto"));
    auto *subjectRow = new QHBoxLayout;
    subjectRow->addWidget(subject, 1);
    subjectRow->addWidget(prefixes);
    // The caption greys and hides with the subject alone; the prefix menu beside it follows its
    // own model.
    auto *subjectLabel = caption(QStringLiteral("Oggetto:"), d.ED_Subject, subject, page);
    form->addRow(subjectLabel, subjectRow);

    auto *format = bound<QComboBox>(d.PopupFormat, page);
    auto *tags = bound<QComboBox>(d.PopupTags, page);
    tags->setAccessibleName(QStringLiteral("Inserisci tag"));
    auto *conditional = bound<QPushButton>(d.PushConditional, page);
    // Set after the binding, and only when the model gives no caption.
    if (d.PushConditional.caption().isEmpty())
        conditional->setText(QStringLiteral("Condizione..."));
    conditional->setAccessibleName(QStringLiteral("Condizione"));
    auto *encoding = bound<QLabel>(d.ST_CurrentEncoding, page);
    encoding->setAccessibleName(QStringLiteral("Codifica"));
    // The opener parents itself to the label, which owns it.
    new EncodingMenuOpener(d, *encoding);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(format);
    formatRow->addWidget(caption(QStringLiteral("Tag:"), d.PopupTags, tags, page));
    formatRow->addWidget(tags);
    formatRow->addWidget(conditional);
    formatRow->addStretch();
    // A plain label rather than caption(), so the encoding label keeps the accessible name set
    // above.
    formatRow->addWidget(new QLabel(QStringLiteral("Codifica:"), page));
    formatRow->addWidget(encoding);
    form->addRow(caption(QStringLiteral("Formato:"), d.PopupFormat, format, page), formatRow);
    column->addLayout(form);

    // Body, signature and attachments share the page's height as the user
    // drags it; the attachment pane folds away (the document's FilePane).
    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("MessageSplitter"));
    split->setAccessibleName(QStringLiteral("Messaggio, firma e allegati"));
    // No pane may be dragged shut except the attachment list, which is allowed below.
    split->setChildrenCollapsible(false);

    auto *bodyPane = new QWidget(split);
    bodyPane->setObjectName(QStringLiteral("BodyPane"));
    bodyPane->setAccessibleName(QStringLiteral("Corpo del messaggio"));
    auto *bodyColumn = new QVBoxLayout(bodyPane);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    auto *body = new QTextEdit(bodyPane);
    ui::bindStyled(d.ED_Body, *body);
    body->setAccessibleName(QStringLiteral("Messaggio"));
    bodyColumn->addWidget(buildStyleBar(bodyPane));
    bodyColumn->addWidget(ui::buildTextCommandsBar(d, bodyPane));
    bodyColumn->addWidget(body, 1);

    auto *signaturePane = new QWidget(split);
    signaturePane->setObjectName(QStringLiteral("SignaturePane"));
    signaturePane->setAccessibleName(QStringLiteral("Firma"));
    auto *signatureColumn = new QVBoxLayout(signaturePane);
    signatureColumn->setContentsMargins(0, 0, 0, 0);
    auto *signature = new QTextEdit(signaturePane);
    ui::bindStyled(d.ED_Signature, *signature);
    signatureColumn->addWidget(caption(QStringLiteral("Firma:"), d.ED_Signature, signature, signaturePane));
    signatureColumn->addWidget(signature, 1);

    auto *attachmentList = new AttachmentListView(d, split);
    split->addWidget(bodyPane);
    split->addWidget(signaturePane);
    split->addWidget(attachmentList);
    // Extra height is shared 3 : 1 : 1 among body, signature and attachments.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    split->setCollapsible(2, true);
    column->addWidget(split, 1);

    auto *pane = new QToolButton(page);
    pane->setObjectName(d.DisclosureTriangle1.name());
    pane->setAccessibleName(QStringLiteral("Mostra gli allegati"));
    pane->setText(QStringLiteral("Allegati:"));
    pane->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pane->setAutoRaise(true);
    pane->setCheckable(true);
    auto *attachments = bound<QLabel>(d.ST_EnclosuresCount, page);
    attachments->setAccessibleName(QStringLiteral("Allegati"));
    auto *add = bound<QPushButton>(d.Push_AddAttachment, page);
    add->setAccessibleName(QStringLiteral("Aggiungi un allegato"));
    auto *remove = bound<QPushButton>(d.Push_RemoveAttachment, page);
    remove->setAccessibleName(QStringLiteral("Rimuovi gli allegati scelti"));
    auto *attachmentRow = row({pane, attachments});
    attachmentRow->addWidget(add);
    attachmentRow->addWidget(remove);
    column->addLayout(attachmentRow);

    // The pane is open while the list has room; the triangle and the
    // splitter's handle both open and close it.
    const auto showPane = [&d, split, pane] {
        const bool open = d.DisclosureTriangle1.value();
        pane->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        {
            // Blocking the signal keeps setChecked from writing the value back to the model
            // through the toggled connection below.
            const QSignalBlocker quiet(pane);
            pane->setChecked(open);
        }
        QList<int> sizes = split->sizes();
        if (sizes.size() < 3)
            return;
        // The three sizes summed give the height there is to share.
        const int total = sizes[0] + sizes[1] + sizes[2];
        if (total <= 0) {
            // Not laid out yet: shares the splitter keeps until it is.
            split->setSizes({300, 100, open ? 100 : 0});
            return;
        }
        // When the pane already matches the model, a drag the user made is kept.
        if ((sizes[2] > 0) == open)
            return;
        // Opening gives the list the larger of its minimum height and a fifth of the total, and
        // the body gives up the room. For example, sizes 300, 200, 0 with a hint of 60 become 200,
        // 200, 100. Closing hands the list's height back to the body: 300, 100, 100 becomes 400,
        // 100, 0.
        sizes[2] = open ? qMax(split->widget(2)->minimumSizeHint().height(), total / 5) : 0;
        sizes[0] = qMax(0, total - sizes[1] - sizes[2]);
        split->setSizes(sizes);
    };
    showPane();
    connect(&d.DisclosureTriangle1, &CheckBox::action, split, showPane);
    connect(pane, &QToolButton::toggled, split, [&d](bool open) { d.DisclosureTriangle1.setValue(open); });
    // Dragging the list shut or open through the handle sets the triangle. The comparison keeps an
    // unchanged state from being written again.
    connect(split, &QSplitter::splitterMoved, split, [&d, split] {
        const bool open = split->sizes().value(2) > 0;
        if (d.DisclosureTriangle1.value() != open)
            d.DisclosureTriangle1.setValue(open);
    });
    return page;
}

QWidget *DocumentWindow::buildStyleBar(QWidget *parent)
{
    Dlg_Mail &d = *m_doc;
    StyledTextField &body = d.ED_Body;
    m_styleBar = new QWidget(parent);
    m_styleBar->setObjectName(QStringLiteral("StyleBar"));
    m_styleBar->setAccessibleName(QStringLiteral("Stile"));
    auto *h = new QHBoxLayout(m_styleBar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);

    struct Toggle {
        const char *name, *icon, *text, *accessible;
        ui::StyleCommand command;
    };
    // Each entry is object name, theme icon, fallback letter, accessible name and command; their
    // order matches the indexes refresh uses.
    const Toggle toggles[] = {
        {"Style_Bold", "format-text-bold", "G", "Grassetto", ui::StyleCommand::Bold},
        {"Style_Italic", "format-text-italic", "C", "Corsivo", ui::StyleCommand::Italic},
        {"Style_Underline", "format-text-underline", "S", "Sottolineato", ui::StyleCommand::Underline},
    };
    QList<QToolButton *> toggleButtons;
    for (const Toggle &t : toggles) {
        auto *b = styleButton(QLatin1String(t.name), t.icon, QLatin1String(t.text), QString::fromUtf8(t.accessible),
                              true, m_styleBar);
        const ui::StyleCommand command = t.command;
        if (b->icon().isNull()) {
            // The letter itself shows what the button does.
            QFont f = b->font();
            f.setBold(command == ui::StyleCommand::Bold);
            f.setItalic(command == ui::StyleCommand::Italic);
            f.setUnderline(command == ui::StyleCommand::Underline);
            b->setFont(f);
        }
        // Through the document's command: it saves the undo step first.
        const QString menuCommand = command == ui::StyleCommand::Bold     ? QStringLiteral("StyleBoldMenu")
                                    : command == ui::StyleCommand::Italic ? QStringLiteral("StyleItalicMenu")
                                                                          : QStringLiteral("StyleUnderlineMenu");
        // The check the click flips is later set by refresh from the body's style.
        connect(b, &QToolButton::clicked, this, [&d, menuCommand] { d.Style_Command(menuCommand); });
        h->addWidget(b);
        toggleButtons.append(b);
    }

    auto *font = new QFontComboBox(m_styleBar);
    font->setObjectName(QStringLiteral("Style_Font"));
    font->setAccessibleName(QStringLiteral("Carattere"));
    font->setToolTip(font->accessibleName());
    connect(font, &QFontComboBox::currentFontChanged, this, [&body](const QFont &f) {
        // Only a family differing from the one at the selection start is applied, so picking the
        // shown font changes nothing.
        if (body.styleAt(body.selStart()).font != f.family())
            ui::setFont(body, f.family());
    });
    h->addWidget(font);

    auto *size = new QSpinBox(m_styleBar);
    size->setObjectName(QStringLiteral("Style_Size"));
    size->setAccessibleName(QStringLiteral("Dimensione del carattere"));
    size->setToolTip(size->accessibleName());
    // refresh clamps into this range: a run at 4 points shows 6, and since refresh blocks the
    // signal, nothing is applied.
    size->setRange(6, 96);
    connect(size, &QSpinBox::valueChanged, this, [&body](int points) {
        if (body.styleAt(body.selStart()).size != points)
            ui::setSize(body, points);
    });
    h->addWidget(size);

    auto *color = styleButton(QStringLiteral("Style_Color"), "format-text-color", QStringLiteral("Colore"),
                              QStringLiteral("Colore del testo"), false, m_styleBar);
    connect(color, &QToolButton::clicked, this, [this, &body] {
        // The dialog opens on the colour at the selection start. A cancel gives an invalid colour,
        // and nothing is applied.
        const QColor c = QColorDialog::getColor(body.styleAt(body.selStart()).color, this,
                                                QStringLiteral("Colore del testo"));
        if (c.isValid())
            ui::setColor(body, c);
    });
    h->addWidget(color);
    h->addSpacing(8);

    struct Align {
        PushButton &model;
        const char *icon, *text;
    };
    // Justify must stay last, because the code below takes the last button for it.
    const Align aligns[] = {
        {d.PushLeftJustify, "format-justify-left", "Sx"},
        {d.PushCenter, "format-justify-center", "Centro"},
        {d.PushRight, "format-justify-right", "Dx"},
        {d.PushJustify, "format-justify-fill", "Giust."},
    };
    QList<QToolButton *> alignButtons;
    for (const Align &a : aligns) {
        auto *b = styleButton(a.model.name(), a.icon, QLatin1String(a.text), a.model.caption(), true, m_styleBar);
        PushButton &model = a.model;
        // Pressing goes through the model's button; enabled follows the model, and the check is
        // set by refresh.
        connect(b, &QToolButton::clicked, this, [&model] { model.push(); });
        const auto follow = [b, &model] { b->setEnabled(model.enabled()); };
        follow();
        connect(&model, &Control::enabledChanged, b, follow);
        h->addWidget(b);
        alignButtons.append(b);
    }
    // Justify rewraps the text: it is no state a paragraph keeps.
    alignButtons.last()->setCheckable(false);
    h->addStretch();

    // The buttons show the style where the selection starts.
    const auto refresh = [&body, toggleButtons, font, size, alignButtons] {
        const TextStyle s = body.styleAt(body.selStart());
        {
            // A run without a named face shows the field's own font.
            const QSignalBlocker quiet(font);
            font->setCurrentFont(QFont(s.font.isEmpty() ? font->font().family() : s.font));
        }
        toggleButtons.at(0)->setChecked(s.bold);
        toggleButtons.at(1)->setChecked(s.italic);
        toggleButtons.at(2)->setChecked(s.underline);
        {
            const QSignalBlocker quiet(size);
            size->setValue(s.size);
        }
        const int align = body.alignmentAt(body.selStart());
        alignButtons.at(0)->setChecked(align == StyledTextField::AlignDefault || align == StyledTextField::AlignLeft);
        alignButtons.at(1)->setChecked(align == StyledTextField::AlignCenter);
        alignButtons.at(2)->setChecked(align == StyledTextField::AlignRight);
    };
    refresh();
    connect(&body, &TextField::selectionChanged, m_styleBar, refresh);
    connect(&body, &StyledTextField::stylesChanged, m_styleBar, refresh);
    connect(&body, &StyledTextField::alignmentChanged, m_styleBar, refresh);

    // Styles belong to the styled format; the bar greys with the body.
    const auto follow = [this, &d] {
        // The bar shows only while PopupFormat's index is FormatStyled.
        m_styleBar->setVisible(d.PopupFormat.listIndex() == Dlg_Mail::FormatStyled);
        m_styleBar->setEnabled(d.ED_Body.enabled());
    };
    follow();
    // Any change of the format menu, not only its index, reruns the check.
    connect(&d.PopupFormat, &Control::changed, m_styleBar, follow);
    connect(&d.ED_Body, &Control::enabledChanged, m_styleBar, follow);
    return m_styleBar;
}

QWidget *DocumentWindow::buildRecipientsPage()
{
    Dlg_Mail &d = *m_doc;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);

    auto *lists = bound<QComboBox>(d.Popup_Mailists, page);
    auto *update = bound<QPushButton>(d.Push_UpdateAddrList, page);
    auto *count = bound<QLabel>(d.ST_UserCount, page);
    auto *selected = bound<QLabel>(d.ST_UserSelected, page);
    auto *top = new QHBoxLayout;
    // The caption greys and hides with the list menu.
    top->addWidget(caption(QStringLiteral("Lista:"), d.Popup_Mailists, lists, page));
    top->addWidget(lists);
    top->addWidget(update);
    top->addStretch();
    top->addWidget(count);
    top->addWidget(selected);
    column->addLayout(top);
    column->addWidget(ui::buildSelectorPane(d, page));

    m_recipients = new RecipientTableView(d, page);
    column->addWidget(m_recipients, 1);

    auto *add = bound<QPushButton>(d.Push_add, page);
    add->setAccessibleName(QStringLiteral("Aggiungi destinatario"));
    auto *remove = bound<QPushButton>(d.Push_Remove, page);
    remove->setAccessibleName(QStringLiteral("Rimuovi i destinatari selezionati"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    column->addLayout(buttons);
    return page;
}

QWidget *DocumentWindow::buildOptionsPage()
{
    Dlg_Mail &d = *m_doc;
    auto *scroll = new QScrollArea;
    // The page widens to the area and scrolls only when taller than it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    // Account.
    auto *account = new QGroupBox(QStringLiteral("Account"), page);
    auto *af = new QFormLayout(account);
    af->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto *presets = bound<QComboBox>(d.Pop_accounts, account);
    auto *savePreset = bound<QPushButton>(d.Push_Update, account);
    savePreset->setAccessibleName(QStringLiteral("Registra l'account"));
    auto *presetRow = new QHBoxLayout;
    presetRow->addWidget(presets, 1);
    presetRow->addWidget(savePreset);
    af->addRow(caption(QStringLiteral("Account registrati:"), d.Pop_accounts, presets, account), presetRow);
    addRow(af, QStringLiteral("Nome dell'account:"), d.ED_AccountID, bound<QLineEdit>(d.ED_AccountID, account), account);
    addServerRow(af, QStringLiteral("Server SMTP:"), d.ED_SMTPHostAdress, d.Popup_SMTPSSL,
                 QStringLiteral("Sicurezza SMTP"), account);
    addRow(af, QStringLiteral("Autenticazione:"), d.PopAuth, bound<QComboBox>(d.PopAuth, account), account);
    addRow(af, QStringLiteral("Metodo:"), d.Popup_ESMTPAuth, bound<QComboBox>(d.Popup_ESMTPAuth, account), account);
    // The whole POP row, address and security menu alike, goes with ED_POPHostAddress. The SMTP
    // row only has its caption follow.
    followRow(af, d.ED_POPHostAddress,
              addServerRow(af, QStringLiteral("Server POP:"), d.ED_POPHostAddress, d.Popup_POPSSL,
                           QStringLiteral("Sicurezza POP"), account));
    addRow(af, QStringLiteral("Utente:"), d.ED_POPAccountID, bound<QLineEdit>(d.ED_POPAccountID, account), account);
    auto *password = bound<QLineEdit>(d.ED_POPPassword, account);
    password->setEchoMode(QLineEdit::Password);
    addRow(af, QStringLiteral("Password:"), d.ED_POPPassword, password, account);
    grid->addWidget(account, 0, 0);

    // Sender and headers.
    auto *sender = new QGroupBox(QStringLiteral("Mittente"), page);
    auto *sf = new QFormLayout(sender);
    sf->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    addRow(sf, QStringLiteral("Nome:"), d.Ed_Name, bound<QLineEdit>(d.Ed_Name, sender), sender);
    addRow(sf, QStringLiteral("Indirizzo:"), d.ED_From, bound<QLineEdit>(d.ED_From, sender), sender);
    addRow(sf, QStringLiteral("Rispondi a:"), d.ED_ReplyTo, bound<QLineEdit>(d.ED_ReplyTo, sender), sender);
    auto *to = bound<QLineEdit>(d.ED_DefaultToHeader, sender);
    // This caption greys by ST_DefaultToHeader's own state, not the field's.
    sf->addRow(modelCaption(QStringLiteral("A:"), d.ST_DefaultToHeader, to, sender), to);
    addRow(sf, QStringLiteral("Priorità:"), d.Popup_Priority, bound<QComboBox>(d.Popup_Priority, sender), sender);
    addRow(sf, QStringLiteral("Precedenza:"), d.Pop_Precedence, bound<QComboBox>(d.Pop_Precedence, sender), sender);
    auto *receipt = bound<QCheckBox>(d.Check_ReturnRecept, sender);
    if (d.Check_ReturnRecept.caption().isEmpty())
        receipt->setText(QStringLiteral("Ricevuta di ritorno"));
    receipt->setAccessibleName(QStringLiteral("Ricevuta di ritorno"));
    // An empty label puts the check box in the field column, under the fields.
    sf->addRow(QString(), receipt);
    grid->addWidget(sender, 0, 1);

    // Delivery.
    auto *delivery = new QGroupBox(QStringLiteral("Spedizione"), page);
    auto *df = new QFormLayout(delivery);
    // Spanning both columns, the delivery fields keep their natural width instead.
    df->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    addRow(df, QStringLiteral("Connessioni:"), d.Popup_Connections, bound<QComboBox>(d.Popup_Connections, delivery),
           delivery);
    df->addRow(QString(), bound<QCheckBox>(d.CheckCustom, delivery));
    addRow(df, QStringLiteral("Gruppi di:"), d.Pop_BulkNum, bound<QComboBox>(d.Pop_BulkNum, delivery), delivery);
    auto *interval = bound<QComboBox>(d.Pop_Interval, delivery);
    df->addRow(modelCaption(QStringLiteral("Pausa tra i gruppi:"), d.ST_Interval, interval, delivery), interval);
    addRow(df, QStringLiteral("Codifica degli allegati:"), d.PopUp_Encoding, bound<QComboBox>(d.PopUp_Encoding, delivery),
           delivery);
    auto *testMode = bound<QCheckBox>(d.CK_TestMode, delivery);
    df->addRow(QString(), testMode);
    // Only the test mode row hides with its model; the other caption-less rows stay.
    followRow(df, d.CK_TestMode, testMode);
    df->addRow(QString(), bound<QCheckBox>(d.CheckLogOutput, delivery));
    // The delivery box spans row 1 across both columns.
    grid->addWidget(delivery, 1, 0, 1, 2);

    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The empty row 2 takes any extra height, so the boxes stay at the top.
    grid->setRowStretch(2, 1);
    scroll->setWidget(page);
    return scroll;
}

// Built without a parent; addTab reparents the page into the tab widget.
QWidget *DocumentWindow::buildPreviewPage() { return ui::buildPreviewPage(*m_doc, nullptr); }

QWidget *DocumentWindow::buildDeliveryPage()
{
    Dlg_Mail &d = *m_doc;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *log = new QPlainTextEdit(page);
    log->setReadOnly(true);
    // No wrapping and a fixed-width font, so columns in the log line up.
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui::bind(d.ED_Log, *log);
    log->setReadOnly(true); // the log is written by the run only
    log->setAccessibleName(QStringLiteral("Registro della connessione"));
    column->addWidget(log, 1);
    return page;
}

QWidget *DocumentWindow::buildFooter()
{
    Dlg_Mail &d = *m_doc;
    auto *footer = new QWidget;
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(0, 0, 0, 0);
    auto *status = bound<QLabel>(d.StatusMessage, footer);
    status->setAccessibleName(QStringLiteral("Stato"));
    // An ignored width keeps a long status from widening the window; the text is cut to the room
    // left.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *progress = bound<QProgressBar>(d.SMTP_ProgressBar, footer);
    progress->setAccessibleName(QStringLiteral("Avanzamento"));
    progress->setMaximumWidth(220);
    // The document shows its run commands as the toolbar's two items,
    // enabled in turn, and keeps the single toggle button hidden; the model
    // says whether it shows.
    auto *toggle = bound<QPushButton>(d.PushSendCancel, footer);
    // The connection and the locked file show as pictures of their own.
    auto *plug = new QLabel(footer);
    plug->setObjectName(QStringLiteral("CV_ConnectionStatus"));
    plug->setAccessibleName(QStringLiteral("Stato della connessione"));
    const auto showPlug = [this, plug] {
        if (!m_doc)
            return;
        // The tooltip says connected only for IconPlugged; any other picture reads as not
        // connected.
        const bool on = m_doc->CV_ConnectionStatusPicture == Dlg_Mail::IconPlugged;
        showPicture(plug, m_doc->CV_ConnectionStatusPicture, on ? QStringLiteral("Connesso al server")
                                                                : QStringLiteral("Non connesso"));
    };
    showPlug();
    connect(&d, &Dlg_Mail::connectionStatusChanged, plug, showPlug);
    auto *locked = new QLabel(footer);
    locked->setObjectName(QStringLiteral("Canvas_Status"));
    locked->setAccessibleName(QStringLiteral("Documento protetto"));
    const auto showLocked = [this, locked] {
        if (m_doc)
            showPicture(locked, m_doc->Canvas_StatusPicture,
                        QStringLiteral("Il documento è protetto: registralo con un altro nome"));
    };
    showLocked();
    connect(&d, &Dlg_Mail::fileStatusChanged, locked, showLocked);

    // Left to right: connection picture, status, progress, lock picture, toggle button.
    h->addWidget(plug);
    h->addWidget(status, 1);
    h->addWidget(progress);
    h->addWidget(locked);
    h->addWidget(toggle);
    return footer;
}

void DocumentWindow::buildMenus()
{
    Dlg_Mail &d = *m_doc;
    // The menu bar is driven by d.Menus through MenuBarView.
    m_menuView = new ui::MenuBarView(d.Menus, *menuBar());
    // States are recomputed before a menu opens, as on a menu update.
    m_menuView->setAboutToShow([this] { refreshMenus(); });
    // A command may have saved or changed the document: the mark follows.
    connect(&d.Menus, &MenuBarModel::triggered, this, &DocumentWindow::refreshTitle);

    auto *tools = addToolBar(QStringLiteral("Strumenti"));
    tools->setObjectName(QStringLiteral("Toolbar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ui::addToolbarButton(*tools, d.ToolbarItem_Send, "mail-send");
    ui::addToolbarButton(*tools, d.ToolbarItem_Cancel, "process-stop");
    tools->addSeparator();
    // The import menu attaches to the button that addToolbarButton returns.
    ui::attachImportMenu(*tools, *ui::addToolbarButton(*tools, d.ToolbarItem_Import, "document-import"), d);
    ui::addToolbarButton(*tools, d.ToolbarItem_Reset, "edit-clear");
    ui::addToolbarButton(*tools, d.ToolbarItem_Print, "document-print");
    ui::addToolbarButton(*tools, d.ToolbarItem_Find, "edit-find");
    ui::addToolbarButton(*tools, d.ToolbarItem_Prefs, "preferences-system");

    // What no model handles is the standard editing of the focused widget.
    connect(&d, &Dlg_Mail::standardEdit, this, [this](const QString &command) {
        // Quit is not handled here; the window only emits quitRequested.
        if (command == QLatin1String("FileQuit")) {
            emit quitRequested();
            return;
        }
        static const QHash<QString, const char *> editSlots{
            {QStringLiteral("EditCut"), "cut"},
            {QStringLiteral("EditCopy"), "copy"},
            {QStringLiteral("EditPaste"), "paste"},
            {QStringLiteral("EditSelectAll"), "selectAll"},
        };
        QWidget *focus = QApplication::focusWidget();
        // The slot is found by name at run time. "EditCopy" on a focused line edit calls its
        // copy(); a widget without such a slot is left as it is. Focus in another window is
        // ignored.
        if (const char *slot = editSlots.value(command); slot && focus && window() == focus->window())
            QMetaObject::invokeMethod(focus, slot);
    });
    connect(&d, &Dlg_Mail::fontsChanged, this, &DocumentWindow::applyFonts);
    // A model that moves the focus moves it in the window too.
    for (TextField *f : d.findChildren<TextField *>(QString(), Qt::FindDirectChildrenOnly))
        connect(f, &TextField::focusChanged, this, [this, f](bool on) {
            QWidget *w = findChild<QWidget *>(f->name());
            // Focus moves only when the model gains it and the widget is shown and not already
            // focused, so focus the widget reported itself does not loop back.
            if (on && w && !w->hasFocus() && w->isVisible())
                w->setFocus(Qt::OtherFocusReason);
        });
}

void DocumentWindow::applyFonts()
{
    if (!m_doc)
        return;
    const Main &m = m_doc->main();
    QStringList fields{QStringLiteral("ED_Subject"), QStringLiteral("ED_Signature"), QStringLiteral("ED_preview")};
    // A styled body keeps the fonts of its runs; below FormatStyled, the body takes the preference
    // too.
    if (m_doc->SMTP_HTML < Dlg_Mail::FormatStyled)
        fields << QStringLiteral("ED_Body");
    for (const QString &name : fields) {
        QWidget *w = findChild<QWidget *>(name);
        if (!w)
            continue;
        QFont f = w->font();
        // An empty family or a size of zero or less keeps what the widget has.
        if (!m.Prefs_CharType.isEmpty())
            f.setFamily(m.Prefs_CharType);
        if (m.Prefs_CharSize > 0)
            f.setPointSize(m.Prefs_CharSize);
        // The font is set only when it differs, which spares a font change event for nothing.
        if (f != w->font())
            w->setFont(f);
    }
}

void DocumentWindow::refreshMenus()
{
    if (!m_doc)
        return;
    m_doc->EnableMenuItems();
    refreshTitle();
}

void DocumentWindow::refreshTitle()
{
    if (!m_doc)
        return;
    // "[*]" is where Qt draws the modified mark, which setWindowModified switches on and off.
    const QString title = m_doc->title() + QStringLiteral("[*]");
    if (windowTitle() != title)
        setWindowTitle(title);
    setWindowModified(m_doc->DocHasChanged);
}

void DocumentWindow::closeEvent(QCloseEvent *event)
{
    // The document asks its questions; it goes away itself when it closes.
    if (m_doc && m_doc->isShown && !m_doc->_FileClose_Action()) {
        event->ignore();
        refreshTitle();
        return;
    }
    event->accept();
}

void DocumentWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && m_doc) {
        // The front window is the one commands and scripts act on.
        if (isActiveWindow())
            m_doc->Activate();
        else
            m_doc->Deactivate();
    }
    // The base handler still runs for every change event.
    QMainWindow::changeEvent(event);
}

} // namespace qlm
