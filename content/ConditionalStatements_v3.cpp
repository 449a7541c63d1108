#include "content/ConditionalStatements_v3.h"

#include "content/TorvaneWrapingLib_v3.h"
#include "platform/TextScan.h"

#include <QDate>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>

namespace qlm::ConditionalStatements_v3 {

namespace {

const QChar CR(u'\r');

const QLatin1StringView kIf("<IF ");
const QLatin1StringView kElseIf("<ELSEIF ");
const QLatin1StringView kElse("<ELSE>");
const QLatin1StringView kEndIf("</IF>");
const QLatin1StringView kAnd(" <AND> ");
const QLatin1StringView kOr(" <OR> ");

// Whether s begins with the keyword, letter case ignored. ASCII is settled
// here; other characters go to Qt's case folding.
bool startsWith(QStringView s, QLatin1StringView keyword)
{
    if (s.size() < keyword.size())
        return false;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const char16_t x = s[i].unicode();
        const char16_t y = uchar(keyword[i].toLatin1());
        if (x == y)
            continue;
        if (x >= 128)
            return s.left(keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z')
            return false;
    }
    return true;
}

// Keywords are found ignoring letter case. They all begin with a character
// that has no case, so the search runs on that character and only compares
// the rest, without a lowered copy of the text.
qsizetype find(QStringView hay, QLatin1StringView needle, qsizetype from = 0)
{
    const QChar first(needle.front());
    for (qsizetype i = hay.indexOf(first, from); i >= 0; i = hay.indexOf(first, i + 1))
        if (startsWith(hay.mid(i), needle))
            return i;
    return -1;
}

// Where the statements' keywords stand, from one pass over the "<"s.
struct Keywords {
    bool lineBreak = false; // a "<BR>"
    bool otherKeyword = false; // an "<ELSE" of either kind
    QVarLengthArray<qsizetype, 16> ifs;
    QVarLengthArray<qsizetype, 16> endIfs;

    explicit Keywords(QStringView text)
    {
        for (qsizetype i = TextScan::indexOf(text, 0, '<'); i >= 0; i = TextScan::indexOf(text, i + 1, '<')) {
            // Every keyword goes on with I, /I, B or E: the HTML's other tags
            // are passed over on their first letter.
            if (i + 1 >= text.size())
                break;
            const char16_t next = text[i + 1].unicode() | 0x20;
            if (next < 128 && next != u'i' && next != u'b' && next != u'e' && next != u'/')
                continue;
            const QStringView at = text.mid(i);
            if (startsWith(at, kIf))
                ifs.append(i);
            else if (startsWith(at, kEndIf))
                endIfs.append(i);
            else if (!lineBreak && startsWith(at, QLatin1StringView("<BR>")))
                lineBreak = true;
            else if (!otherKeyword && startsWith(at, QLatin1StringView("<ELSE")))
                otherKeyword = true;
        }
    }
};

qsizetype firstOf(qsizetype a, qsizetype b) { return a < 0 ? b : (b < 0 ? a : qMin(a, b)); }

QStringView cutAt(QStringView s, QLatin1StringView keyword)
{
    const qsizetype i = find(s, keyword);
    return i < 0 ? s : s.left(i);
}

// Calls f on each piece of s between the separators.
template <typename F> void forEachPiece(QStringView s, QLatin1StringView separator, F f)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = find(s, separator, start);
        f(s.mid(start, (at < 0 ? s.size() : at) - start));
        if (at < 0)
            return;
        start = at + separator.size();
    }
}

// Day, month and year order of the locale's short date.
std::array<int, 3> shortDateOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    std::array<qsizetype, 3> at{-1, -1, -1}; // day, month, year
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'd' && at[0] < 0)
            at[0] = i;
        else if (!quoted && c == u'M' && at[1] < 0)
            at[1] = i;
        else if (!quoted && c == u'y' && at[2] < 0)
            at[2] = i;
    }
    if (at[0] < 0 || at[1] < 0 || at[2] < 0)
        return {0, 1, 2};
    std::array<int, 3> order{0, 1, 2}; // order[field] = part of the date
    std::sort(order.begin(), order.end(), [&](int a, int b) { return at[a] < at[b]; });
    return order;
}

bool digitsOnly(QStringView s, qsizetype maxDigits)
{
    if (s.isEmpty() || s.size() > maxDigits)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A short date ("05/03/2024", "3/5/24") in the locale's field order, as
// year × 10000 + month × 100 + day. Two-digit years fall in 1969 to 2068.
bool dateNumber(QStringView text, const QLocale &locale, int *number)
{
    std::array<QStringView, 3> fields;
    const qsizetype a = text.indexOf(u'/');
    const qsizetype b = text.indexOf(u'/', a + 1);
    fields[0] = text.left(a).trimmed();
    fields[1] = text.mid(a + 1, b - a - 1).trimmed();
    fields[2] = text.mid(b + 1).trimmed();
    std::array<int, 3> part{}; // day, month, year
    const std::array<int, 3> order = shortDateOrder(locale);
    for (int f = 0; f < 3; ++f) {
        const int which = order[f];
        if (!digitsOnly(fields[f], which == 2 ? 4 : 2))
            return false;
        part[which] = fields[f].toInt();
        if (which == 2 && fields[f].size() <= 2)
            part[2] += part[2] < 69 ? 2000 : 1900;
    }
    if (!QDate(part[2], part[1], part[0]).isValid())
        return false;
    *number = part[2] * 10000 + part[1] * 100 + part[0];
    return true;
}

// The locale's reading of a number, else the C reading; 0 for a text that
// is no number.
double number(QStringView text, const QLocale &locale)
{
    // Plain digits read the same in every locale, and far faster than the
    // locale's parser reads them.
    if (!text.isEmpty() && text.size() <= 15) {
        qint64 v = 0;
        qsizetype i = 0;
        for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
            v = v * 10 + (text.at(i).unicode() - u'0');
        if (i == text.size())
            return double(v);
    }
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int sign(double d) { return (d > 0) - (d < 0); }

// Dates in the short form compare as dates, non-zero numbers as numbers,
// everything else as text without letter case.
int order(QStringView value, QStringView constant, const QLocale &locale)
{
    if (value.count(u'/') == 2 && constant.count(u'/') == 2) {
        int a = 0;
        int b = 0;
        if (dateNumber(value, locale, &a) && dateNumber(constant, locale, &b))
            return sign(a - b);
    } else {
        const double a = number(value, locale);
        const double b = number(constant, locale);
        if (a != 0 && b != 0)
            return sign(a - b);
    }
    return sign(value.compare(constant, Qt::CaseInsensitive));
}

} // namespace

QString SelectText(const QString &input, const QLocale &locale)
{
    using namespace TorvaneWrapingLib_v3;
    const qsizetype inputEnd = EndOfLastNonBlankLine(input);
    if (inputEnd < 0)
        return input; // only blank lines: nothing to select

    QString cleaned;
    QStringView text = input;
    Keywords keywords(text);
    // Only text with keywords has anything to clean (most messages have none).
    if (keywords.lineBreak && (!keywords.ifs.isEmpty() || !keywords.endIfs.isEmpty() || keywords.otherKeyword)) {
        // Lines of styled-text HTML that hold only keywords would leave empty lines.
        cleaned = input;
        cleaned.replace(QLatin1String("<BR>\r<IF "), QLatin1String("<IF "), Qt::CaseInsensitive);
        cleaned.replace(QLatin1String("<BR>\r<ELSEIF "), QLatin1String("<ELSEIF "), Qt::CaseInsensitive);
        cleaned.replace(QLatin1String("<BR>\r<ELSE>"), QLatin1String("<ELSE>"), Qt::CaseInsensitive);
        cleaned.replace(QLatin1String("</IF>\r<BR>"), QLatin1String("</IF>"), Qt::CaseInsensitive);
        text = cleaned;
        keywords = Keywords(text);
    }

    const int trailing = int(QStringView(input).mid(inputEnd).count(CR));
    if (keywords.ifs.isEmpty() || keywords.endIfs.isEmpty()) {
        // No statement: only the blank lines at the end are put in order.
        if (cleaned.isNull()) {
            const QStringView tail = QStringView(input).mid(inputEnd);
            if (tail.size() == trailing)
                return input; // they are empty lines already
            cleaned = input;
        }
        cleaned.truncate(qMax<qsizetype>(0, EndOfLastNonBlankLine(cleaned)));
        return cleaned + QString(trailing, CR);
    }

    QString result;
    result.reserve(text.size());
    result += text.left(keywords.ifs.front());
    // Statements do not nest: every "<IF " starts the next piece.
    qsizetype e = 0; // next "</IF>" to look at
    for (qsizetype k = 0; k < keywords.ifs.size(); ++k) {
        const qsizetype start = keywords.ifs[k] + kIf.size();
        const qsizetype end = k + 1 < keywords.ifs.size() ? keywords.ifs[k + 1] : text.size();
        while (e < keywords.endIfs.size() && keywords.endIfs[e] < start)
            ++e;
        const bool closed = e < keywords.endIfs.size() && keywords.endIfs[e] < end;
        const qsizetype close = closed ? keywords.endIfs[e] : end;

        const QStringView statement = text.mid(start, close - start).trimmed();
        QStringView tail;
        if (closed) {
            // The tail ends at a second "</IF>" of the same piece, if any.
            const bool second = e + 1 < keywords.endIfs.size() && keywords.endIfs[e + 1] < end;
            const qsizetype tailStart = close + kEndIf.size();
            tail = text.mid(tailStart, (second ? keywords.endIfs[e + 1] : end) - tailStart);
        }
        QStringView chosen;
        if (!SelectText_IF(statement, &chosen, locale) && !SelectText_ELSEIF(statement, &chosen, locale))
            chosen = SelectText_ELSE(statement);
        result += chosen;
        // A tail of nothing but line ends goes with the statement.
        if (!tail.trimmed().isEmpty())
            result += tail;
    }

    const qsizetype end = EndOfLastNonBlankLine(result);
    if (end < 0) {
        // Nothing but blank lines is left: the input's own blank lines at
        // its start stay, once.
        return QString(CountHeadingLineBreaks(input) + trailing, CR);
    }
    result.truncate(end);
    result += QString(trailing, CR);
    return result;
}

bool SelectText_IF(QStringView statement, QStringView *text, const QLocale &locale)
{
    const qsizetype end = firstOf(find(statement, kElseIf), find(statement, kElse));
    return SelectText_Eval(end < 0 ? statement : statement.left(end), text, locale);
}

bool SelectText_ELSEIF(QStringView statement, QStringView *text, const QLocale &locale)
{
    for (qsizetype at = find(statement, kElseIf); at >= 0;) {
        const qsizetype start = at + kElseIf.size();
        const qsizetype next = find(statement, kElseIf, start);
        const QStringView branch = cutAt(statement.mid(start, (next < 0 ? statement.size() : next) - start), kElse);
        if (SelectText_Eval(branch, text, locale))
            return true;
        at = next;
    }
    return false;
}

QStringView SelectText_ELSE(QStringView statement)
{
    const qsizetype at = find(statement, kElse);
    return at < 0 ? QStringView() : statement.mid(at + kElse.size());
}

QStringView SelectText_Extract(QStringView branch)
{
    const qsizetype at = branch.indexOf(u"\">");
    if (at < 0)
        return {};
    return cutAt(cutAt(cutAt(branch.mid(at + 2), kEndIf), kElse), kElseIf);
}

bool SelectText_Eval(QStringView branch, QStringView *text, const QLocale &locale)
{
    const QStringView t = SelectText_Extract(branch);
    if (t.trimmed().isEmpty())
        return false;
    if (!SelectText_EvalExpression(branch.left(branch.indexOf(u"\">") + 1), locale))
        return false;
    *text = t;
    return true;
}

bool SelectText_EvalExpression(QStringView condition, const QLocale &locale)
{
    if (find(condition, kAnd) < 0 && find(condition, kOr) < 0)
        return SelectText_Condition(condition, locale);
    bool all = true;
    forEachPiece(condition, kAnd, [&](QStringView group) {
        if (!SelectText_EvalSubExpression(group, locale))
            all = false;
    });
    return all;
}

bool SelectText_EvalSubExpression(QStringView group, const QLocale &locale)
{
    bool any = false;
    forEachPiece(group, kOr, [&](QStringView comparison) {
        if (SelectText_Condition(comparison, locale))
            any = true;
    });
    return any;
}

bool SelectText_Condition(QStringView comparison, const QLocale &locale)
{
    const qsizetype open = comparison.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : comparison.indexOf(u']', open + 1);
    const qsizetype quote1 = comparison.indexOf(u'"');
    const qsizetype quote2 = quote1 < 0 ? -1 : comparison.indexOf(u'"', quote1 + 1);
    const qsizetype opEnd = close < 0 ? -1 : comparison.indexOf(u'"', close + 1);
    if (close < 0 || quote2 < 0 || opEnd < 0)
        return false;
    const QStringView value = comparison.mid(open + 1, close - open - 1).trimmed();
    const QStringView op = comparison.mid(close + 1, opEnd - close - 1).trimmed();
    const QStringView constant = comparison.mid(quote1 + 1, quote2 - quote1 - 1).trimmed();

    const auto is = [op](const char *o) { return op == QLatin1StringView(o); };
    if (is("*"))
        return value.contains(constant, Qt::CaseInsensitive);
    if (is("!*"))
        return !value.contains(constant, Qt::CaseInsensitive);
    if (is("="))
        return value.compare(constant, Qt::CaseInsensitive) == 0;
    if (is("<>"))
        return value.compare(constant, Qt::CaseInsensitive) != 0;
    // Starts and ends with are also accepted in the "#?" and "?#" spelling.
    if (is("!#") || is("#?"))
        return value.startsWith(constant, Qt::CaseInsensitive);
    if (is("#!") || is("?#"))
        return value.endsWith(constant, Qt::CaseInsensitive);
    if (is(">"))
        return order(value, constant, locale) > 0;
    if (is("<"))
        return order(value, constant, locale) < 0;
    if (is(">="))
        return order(value, constant, locale) >= 0;
    if (is("<="))
        return order(value, constant, locale) <= 0;
    return false;
}

} // namespace qlm::ConditionalStatements_v3
