#include "content/MergeTags.h"

#include "content/MailRules.h"
#include "platform/NumberFormat.h"
#include "platform/TextScan.h"

#include <limits>
#include <optional>

namespace qlm::MergeTags {

namespace {

struct FixedName {
    int row;
    const char *name;
};

// The built-in tags by row; rows 6 to 25 are the document's field names.
constexpr FixedName kFixedNames[] = {
    {1, "Nome Completo"},
    {2, "Nome"},
    {3, "Cognome"},
    {4, "Azienda"},
    {5, "Indirizzo E-Mail"},
    {26, "Numero spedizione"},
    {27, "Numero destinatario"},
    {28, "Totale destinatari"},
    {29, "Data"},
    {30, "Data Breve"},
    {31, "Data Lunga"},
    {32, "Data Abbreviata"},
    {33, "Orario Lungo"},
    {34, "Orario Breve"},
    {35, "Giorno della Settimana"},
    {36, "Giorno"},
    {37, "Mese"},
    {38, "Anno"},
    {39, "Settimana dell'anno"},
    {40, "Giorno dell'Anno"},
    {41, "Ore"},
    {42, "Minuti"},
    {43, "Secondi"},
};
static_assert(std::size(kFixedNames) == RowCount - 20);

// Sunday first.
constexpr const char *kDayNames[] = {"Domenica", "Lunedì",  "Martedì", "Mercoledì",
                                     "Giovedì",  "Venerdì", "Sabato"};
constexpr const char *kMonthNames[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                       "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

const std::array<QString, RowCount + 1> &fixedNames()
{
    static const std::array<QString, RowCount + 1> names = [] {
        std::array<QString, RowCount + 1> a;
        for (const FixedName &f : kFixedNames)
            a[f.row] = QString::fromUtf8(f.name);
        return a;
    }();
    return names;
}

const std::array<QString, 21> &factoryOptNames()
{
    static const std::array<QString, 21> names = [] {
        std::array<QString, 21> a;
        for (int k = 1; k <= 20; ++k)
            a[k] = QStringLiteral("Opt") + QString::number(k);
        return a;
    }();
    return names;
}

// The first "[" or "]" at or after from, -1 for none.
qsizetype nextBracket(QStringView s, qsizetype from) { return TextScan::indexOfEither(s, from, '[', ']'); }

bool hasBracket(QStringView s)
{
    for (QChar ch : s)
        if (ch == u'[' || ch == u']')
            return true;
    return false;
}

// Equal but for letter case. ASCII pairs are settled here; anything else
// goes to Qt's case folding, as a replace-all ignoring case would.
bool sameIgnoringCase(QStringView a, QStringView b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z')
            return false;
    }
    return true;
}

// The 43 tag names of one merge, as views.
class Names {
public:
    explicit Names(const Context &c)
    {
        const auto &fixed = fixedNames();
        const auto &opt = c.optNames ? *c.optNames : factoryOptNames();
        for (int r = 1; r <= RowCount; ++r) {
            m_names[r] = (r >= FirstOptRow && r < FirstOptRow + 20) ? QStringView(opt[r - FirstOptRow + 1])
                                                                     : QStringView(fixed[r]);
            m_maxLength = qMax(m_maxLength, m_names[r].size());
        }
        // A field name with a bracket in it makes tags that nest or overlap;
        // only the literal order handles those.
        for (int k = 1; k <= 20; ++k)
            if (hasBracket(opt[k]))
                m_bracketInName = true;
    }

    bool bracketInName() const { return m_bracketInName; }
    QStringView operator[](int row) const { return m_names[row]; }

    // First row after `after` whose name is inner, letter case ignored; 0 for none.
    int match(QStringView inner, int after = 0) const
    {
        if (inner.size() > m_maxLength)
            return 0;
        for (int r = after + 1; r <= RowCount; ++r)
            if (m_names[r].size() == inner.size() && sameIgnoringCase(inner, m_names[r]))
                return r;
        return 0;
    }

private:
    std::array<QStringView, RowCount + 1> m_names;
    qsizetype m_maxLength = 0;
    bool m_bracketInName = false;
};

// The values of one merge, worked out when a tag asks for them.
class Values {
public:
    explicit Values(const Context &c) : m_c(c), m_moment(c.moment) {}

    // The row's value; a value that has to be built is built once per merge.
    QStringView get(int row)
    {
        if (row >= FirstDateRow)
            return moment().value(row);
        if (!m_c.personalised)
            return {};
        if (row == FullNameRow || row > FirstOptRow + 19) {
            const int i = row == FullNameRow ? 0 : row - FirstOptRow - 19;
            if (!(m_builtMask & (1u << i))) {
                m_built[i] = build(row);
                m_builtMask |= 1u << i;
            }
            return m_built[i];
        }
        switch (row) {
        case 2:
            return field(1).trimmed();
        case 3:
            return field(4).trimmed();
        case 4:
            return field(5).trimmed();
        case 5:
            return field(2).trimmed();
        default:
            return field(row); // optional fields as stored: row r is field r
        }
    }

private:
    // The moment and the user's locale are read once per merge, when first needed.
    const Moment &moment()
    {
        if (!m_moment)
            m_moment = &Moment::current();
        return *m_moment;
    }

    QString build(int row)
    {
        switch (row) {
        case FullNameRow: {
            const QStringView first = field(1).trimmed();
            const QStringView surname = field(4).trimmed();
            QString name = first.toString();
            if (!surname.isEmpty()) {
                // Without a first name the surname stands alone, not after a blank.
                if (!first.isEmpty())
                    name += QLatin1Char(' ');
                name += surname;
            }
            name.replace(QLatin1String(", "), QLatin1String(" "));
            return name;
        }
        case 26:
            return moment().counter(m_c.deliveryNumber + 1);
        case 27:
            return moment().counter(MailRules::Val(field(3).toString()) + 1);
        default:
            return moment().counter(m_c.totalRecipients);
        }
    }

    QStringView field(int n)
    {
        if (!m_split) {
            m_split = true;
            qsizetype start = 0;
            for (int f = 1; f <= 25 && start <= m_c.line.size(); ++f) {
                qsizetype tab = m_c.line.indexOf(QChar(u'\t'), start);
                if (tab < 0)
                    tab = m_c.line.size();
                m_fields[f] = m_c.line.mid(start, tab - start);
                start = tab + 1;
            }
        }
        return n >= 1 && n <= 25 ? m_fields[n] : QStringView();
    }

    const Context &m_c;
    const Moment *m_moment;
    std::array<QStringView, 26> m_fields{};
    bool m_split = false;
    std::array<QString, 4> m_built; // full name and the three counters
    unsigned m_builtMask = 0;
};

} // namespace

QString rowName(int row, const std::array<QString, 21> &optNames)
{
    if (row >= FirstOptRow && row < FirstOptRow + 20)
        return optNames[row - FirstOptRow + 1];
    return row >= 1 && row <= RowCount ? fixedNames()[row] : QString();
}

// ---------------------------------------------------------------------------
// Moment

Moment::Moment(const QDateTime &now, const QLocale &locale) : m_now(now), m_locale(locale) {}

const Moment &Moment::current(const QLocale &locale)
{
    struct Cache {
        qint64 second = std::numeric_limits<qint64>::min();
        std::optional<Moment> moment;
    };
    static thread_local Cache cache;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (!cache.moment || cache.second != second || !(cache.moment->locale() == locale)) {
        cache.moment.emplace(QDateTime::fromSecsSinceEpoch(second), locale);
        cache.second = second;
    }
    return *cache.moment;
}

const QString &Moment::value(int row) const
{
    static const QString none;
    if (row < FirstDateRow || row > RowCount)
        return none;
    const int i = row - FirstDateRow;
    if (!(m_formatted & (1u << i))) {
        m_values[i] = format(row);
        m_formatted |= 1u << i;
    }
    return m_values[i];
}

QString Moment::format(int row) const
{
    const QDate date = m_now.date();
    const QTime time = m_now.time();
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    switch (row) {
    case 29:
    case 30:
        return m_locale.toString(date, QLocale::ShortFormat);
    case 31:
        return m_locale.toString(date, QLocale::LongFormat);
    case 32: {
        // The long form with abbreviated day and month names.
        QString f = m_locale.dateFormat(QLocale::LongFormat);
        f.replace(QLatin1String("dddd"), QLatin1String("ddd"));
        f.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
        return m_locale.toString(date, f);
    }
    case 33:
        // Formatted from the date and time so that the zone can show.
        return m_locale.toString(m_now, m_locale.timeFormat(QLocale::LongFormat));
    case 34:
        return m_locale.toString(time, QLocale::ShortFormat);
    case 35:
        return QString::fromUtf8(kDayNames[date.dayOfWeek() % 7]);
    case 36:
        return QString::number(date.day());
    case 37:
        return QString::fromUtf8(kMonthNames[date.month() - 1]);
    case 38:
        return QString::number(date.year());
    case 39:
        return QString::number(date.weekNumber());
    case 40:
        return QString::number(date.dayOfYear());
    case 41:
        return QString::number(time.hour());
    case 42:
        return twoDigits(time.minute());
    case 43:
        return twoDigits(time.second());
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------

QString formatCounter(qint64 value, const QLocale &locale)
{
    return NumberFormat::grouped(value, locale);
}

QString Moment::counter(qint64 value) const
{
    // Asking the system locale for its symbols is slow; a run asks once a second.
    if (m_groupSeparator.isNull()) {
        m_groupSeparator = m_locale.groupSeparator();
        m_negativeSign = m_locale.negativeSign();
    }
    return NumberFormat::grouped(value, m_groupSeparator, m_negativeSign);
}

QString process(const QString &text, const Context &c)
{
    if (c.personalised && !c.hasRecipientLine)
        return {};
    const Names names(c);
    if (names.bracketInName())
        return processInOrder(text, c);

    // One scan over the brackets. A tag is "[" + name + "]" with no bracket
    // in the name, so the tags of the text cannot overlap and the first row
    // with that name takes each one, as with one replace-all per row. What
    // the single scan cannot see are tags that replacing makes: a value with
    // a bracket, or brackets of the text that come to enclose values (as in
    // "[[Nome]]") and then read as the name of a later row. Both send the
    // text to the literal order.
    const QStringView src(text);
    Values values(c);
    QString out;
    qsizetype copied = 0; // src is in out up to here
    bool replaced = false;
    qsizetype openAt = -1; // position in out of a "[" that may enclose values
    int openRow = 0;       // highest row replaced since that "["
    for (qsizetype at = nextBracket(src, 0); at >= 0;) {
        if (src[at] == u']') {
            // A "]" that closes no tag.
            if (openAt >= 0 && openRow > 0) {
                out.append(src.mid(copied, at - copied));
                copied = at;
                if (names.match(QStringView(out).mid(openAt + 1), openRow))
                    return processInOrder(text, c);
            }
            openAt = -1;
            openRow = 0;
            at = nextBracket(src, at + 1);
            continue;
        }

        const qsizetype next = nextBracket(src, at + 1);
        if (next >= 0 && src[next] == u']') {
            const int row = names.match(src.mid(at + 1, next - at - 1));
            if (row > 0) {
                const QStringView value = values.get(row);
                if (hasBracket(value))
                    return processInOrder(text, c);
                if (!replaced) {
                    out.reserve(src.size() + 64);
                    replaced = true;
                }
                out.append(src.mid(copied, at - copied));
                out.append(value);
                copied = next + 1;
                if (openAt >= 0)
                    openRow = qMax(openRow, row);
            } else {
                // Text in brackets that is no tag: its brackets pair up.
                openAt = -1;
                openRow = 0;
            }
            at = nextBracket(src, next + 1);
            continue;
        }
        // A "[" before another "[": it stays and may enclose values.
        openAt = out.size() + (at - copied);
        openRow = 0;
        at = next;
    }
    if (!replaced)
        return text;
    out.append(src.mid(copied));
    return out;
}

QString processInOrder(const QString &text, const Context &c)
{
    if (c.personalised && !c.hasRecipientLine)
        return {};
    const Names names(c);
    Values values(c);
    QString result = text;
    QString tag;
    for (int r = 1; r <= RowCount; ++r) {
        tag = QLatin1Char('[');
        tag += names[r];
        tag += QLatin1Char(']');
        if (result.contains(tag, Qt::CaseInsensitive))
            result.replace(tag, values.get(r).toString(), Qt::CaseInsensitive);
    }
    return result;
}

} // namespace qlm::MergeTags
