/*
 * Builds three windows over their models: the date and time of a scheduled run, the text of the
 * last recipient reached, and the alert after unsent messages with its resume delay. Each control
 * comes from a model element through ui::bound and goes into a form or row layout, with Cancel and
 * an accept button in the footer. Local helpers limit fields to digits, make named labels that
 * belong to no model element, and build the up and down arrows for each delay field.
 */
#include "ui/dialogs/ScheduleViews.h"

#include "document/Dlg_AlertUnsentMessages.h"
#include "document/ScheduleDialogs.h"
#include "ui/dialogs/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qlm {

namespace {

QValidator *digitsOnly(QObject *parent, int most)
{
    // The validator matches the whole text: with most 4, an empty field and "2024" pass, while
    // "20245" and "20a" are refused.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(most)), parent);
}

QLabel *plainLabel(const QString &text, const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    return label;
}

// The arrows beside a delay field, one above the other.
QWidget *arrowsFor(UpDownArrows &arrows, const QString &unit, QWidget *parent)
{
    // The box takes the arrows element's binding, and its zero margins and spacing stack the two
    // buttons flush.
    auto *box = new QWidget(parent);
    ui::bindCommon(arrows, *box);
    box->setAccessibleName(QStringLiteral("Frecce ") + unit);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each entry gives the arrow, the object-name suffix (arrows named X get X_Up and X_Down), the
    // spoken words and the member a click calls.
    const struct {
        Qt::ArrowType arrow;
        const char *suffix;
        const char *words;
        void (UpDownArrows::*click)();
    } buttons[] = {{Qt::UpArrow, "_Up", "Aumenta ", &UpDownArrows::clickUp},
                   {Qt::DownArrow, "_Down", "Diminuisci ", &UpDownArrows::clickDown}};
    for (const auto &b : buttons) {
        auto *button = new QToolButton(box);
        button->setObjectName(arrows.name() + QLatin1String(b.suffix));
        button->setAccessibleName(QLatin1String(b.words) + unit);
        button->setArrowType(b.arrow);
        button->setFixedSize(18, 12);
        // Fixed small buttons that never take focus, so the keyboard stays in the fields.
        button->setFocusPolicy(Qt::NoFocus);
        const auto click = b.click;
        // The member pointer is copied into the lambda. With the arrows as context, the connection
        // ends when they are destroyed.
        QObject::connect(button, &QToolButton::clicked, &arrows, [&arrows, click] { (arrows.*click)(); });
        column->addWidget(button);
    }
    return box;
}

} // namespace

ScheduleView::ScheduleView(Dlg_Schedule &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    auto *day = ui::bound<QComboBox>(d.PopupDay, this, QStringLiteral("Giorno"));
    auto *month = ui::bound<QComboBox>(d.PopupMonth, this, QStringLiteral("Mese"));
    auto *year = ui::bound<QLineEdit>(d.ED_Year, this, QStringLiteral("Anno"));
    // A year of at most four digits in a field no wider than 70 pixels.
    year->setValidator(digitsOnly(year, 4));
    year->setMaximumWidth(70);
    auto *date = new QHBoxLayout;
    // The casts give the initializer list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(day), static_cast<QWidget *>(month), static_cast<QWidget *>(year)})
        date->addWidget(w);
    date->addStretch();
    auto *dateLabel = plainLabel(QStringLiteral("Data:"), QStringLiteral("Caption_Date"), QStringLiteral("Data"), this);
    dateLabel->setBuddy(day);
    form->addRow(dateLabel, date);

    auto *hour = ui::bound<QComboBox>(d.PopupHour, this, QStringLiteral("Ora"));
    auto *minutes = ui::bound<QComboBox>(d.PopupMinutes, this, QStringLiteral("Minuti"));
    auto *time = new QHBoxLayout;
    time->addWidget(hour);
    time->addWidget(plainLabel(QStringLiteral(":"), QStringLiteral("Caption_TimeSeparator"),
                               QStringLiteral("Separatore di ore e minuti"), this));
    time->addWidget(minutes);
    time->addStretch();
    auto *timeLabel = plainLabel(QStringLiteral("Ora:"), QStringLiteral("Caption_Time"), QStringLiteral("Ora"), this);
    timeLabel->setBuddy(hour);
    form->addRow(timeLabel, time);

    column->addWidget(ui::note(QStringLiteral("L'invio partirà da solo al momento scelto."),
                           QStringLiteral("ST_ScheduleNote"), this));
    column->addLayout(form);
    column->addStretch();
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // SetMinimumSize stops the window from shrinking below the layout. The width honours the
    // model's width, but the height is the hint alone.
    resize(qMax(d.width, sizeHint().width()), sizeHint().height());
}

PartialSendingView::PartialSendingView(Dlg_PartialSending &d, QWidget *parent) : DialogView(d, parent, OwnLayout{})
{
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto *field = ui::bound<QLineEdit>(d.ED_Find, this, QStringLiteral("Ultimo invio"));
    field->setMinimumWidth(260);
    // The last text, ready to be typed over.
    field->selectAll();
    auto *label = ui::bound<QLabel>(d.ST_Find, this, QStringLiteral("Ultimo invio"));
    label->setBuddy(field);
    form->addRow(label, field);
    // The example's accessible name is its own text.
    auto *example = ui::bound<QLabel>(d.ST_Example, this, d.ST_Example.text());
    QFont small = example->font();
    // Ninety percent of the inherited size: 10 points becomes 9.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    example->setFont(small);
    // Disabled, so it is drawn in the style's dimmed colour as a hint, not as data.
    example->setEnabled(false);
    form->addRow(QString(), example);
    column->addLayout(form);
    column->addStretch();
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Ok, this)));
    column->setSizeConstraint(QLayout::SetMinimumSize);
    resize(qMax(d.width, sizeHint().width()), sizeHint().height());
}

UnsentMessagesView::UnsentMessagesView(Dlg_AlertUnsentMessages &d, QWidget *parent)
    : DialogView(d, parent, OwnLayout{})
{
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setAccessibleName(QStringLiteral("Attenzione"));
    // The style's message-box metric and warning icon make the picture match the platform's own
    // alerts.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));

    auto *message = ui::bound<QLabel>(d.StaticText1, this, QStringLiteral("Messaggio non inviato a tutti"));
    message->setText(ui::toWidgetText(d.StaticText1.text()));
    message->setWordWrap(true);
    message->setMinimumWidth(380);

    auto *resume = ui::bound<QCheckBox>(d.CK_AutoResume, this, QStringLiteral("Continua in"));
    auto *delay = new QHBoxLayout;
    delay->setSpacing(2);
    delay->addWidget(resume);
    delay->addSpacing(6);
    // Hours, minutes and seconds in that order. Each gets a right-aligned field of at most six
    // digits and its arrows, all on one row after the checkbox.
    const struct {
        TextField *field;
        UpDownArrows *arrows;
        const char *unit;
    } parts[] = {{&d.ED_DelayHours, &d.LA_DelayHours, "ore"},
                 {&d.ED_DelayMinutes, &d.LA_DelayMinutes, "minuti"},
                 {&d.ED_DelaySeconds, &d.LA_DelaySeconds, "secondi"}};
    for (const auto &p : parts) {
        const QString unit = QString::fromLatin1(p.unit);
        auto *edit = ui::bound<QLineEdit>(*p.field, this, QStringLiteral("Attesa in ") + unit);
        edit->setValidator(digitsOnly(edit, 6));
        edit->setFixedWidth(44);
        edit->setAlignment(Qt::AlignRight);
        delay->addWidget(edit);
        delay->addWidget(arrowsFor(*p.arrows, unit, this));
        delay->addSpacing(4);
    }
    delay->addWidget(ui::bound<QLabel>(d.StaticText3, this, QStringLiteral("Formato ore, minuti, secondi")));
    delay->addStretch();
    // Bold, right-aligned and at least 70 pixels wide, so a short count does not narrow its place
    // on the row.
    auto *counter = ui::bound<QLabel>(d.ST_Counter, this, QStringLiteral("Tempo rimasto"));
    QFont bold = counter->font();
    bold.setBold(true);
    counter->setFont(bold);
    counter->setMinimumWidth(70);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delay->addWidget(counter);

    auto *hint = ui::bound<QLabel>(d.StaticText2, this, QStringLiteral("Nota"));
    hint->setWordWrap(true);
    // The note is shown at ninety percent of the font, like the partial-sending example.
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    hint->setFont(small);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(message);
    texts->addLayout(delay);
    texts->addWidget(hint);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 12);
    column->setSpacing(18);
    column->addLayout(top, 1);
    column->addLayout(ui::footer({}, ui::bound<QPushButton>(d.PB_Cancel, this), ui::bound<QPushButton>(d.PB_Send, this)));
    // SetFixedSize pins the window to the layout's size hint, so no resize call is made and the
    // user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace qlm
