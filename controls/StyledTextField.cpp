/*
 * Keeps the style runs and per-line alignments of a TextField in step with its text. Edits made
 * here change the text through setTextKeepingModel, which raises m_ownEdit so that the textChanged
 * handler leaves the model alone; text set any other way goes through resetModel. Runs stay sorted
 * by start with the first at 0, so runIndexAt can binary-search them. changeStyle splits runs at
 * the ends of its range, restyles what lies inside and merges neighbours back with coalesce.
 */
#include "controls/StyledTextField.h"

#include <algorithm>

namespace qlm {

StyledTextField::StyledTextField(const QString &name, QObject *parent) : TextField(name, parent)
{
    m_runs.append(StyleRun{0, m_defaultStyle, {}});
    // Text set through a TextField reference bypasses our setText; it still
    // has to leave a model that fits the text.
    connect(this, &TextField::textChanged, this, [this] {
        if (!m_ownEdit)
            resetModel();
    });
}

int StyledTextField::countLines(const QString &text)
{
    // Every CR and every LF counts, so "a\r\nb" gives 3 lines, the same count that lineOf and
    // lineStart use.
    return 1 + int(std::count_if(text.begin(), text.end(), isLineEnd));
}

void StyledTextField::resetModel()
{
    m_runs = {StyleRun{0, m_defaultStyle, {}}};
    m_alignments = QList<int>(countLines(text()), AlignDefault);
    emit stylesChanged();
    emit alignmentChanged();
    emit changed();
}

void StyledTextField::setTextKeepingModel(const QString &t)
{
    m_ownEdit = true;
    TextField::setText(t);
    m_ownEdit = false;
}

void StyledTextField::setText(const QString &t)
{
    setTextKeepingModel(t);
    resetModel();
}

void StyledTextField::replaceSelection(const QString &t)
{
    // Taken before the edit, which remaps the selection: inserting "ab" over a selection starting
    // at 4 leaves the caret at 6.
    const int caret = selStart() + int(t.size());
    replaceText(selStart(), selLength(), t);
    setSelection(caret, 0);
}

void StyledTextField::replaceText(int start, int length, const QString &ins)
{
    const QString old = text();
    start = std::clamp<int>(start, 0, old.size());
    length = std::clamp<int>(length, 0, old.size() - start);
    // Out-of-range arguments are pulled into the text first, and an edit that removes and inserts
    // nothing changes no state and emits nothing.
    if (length == 0 && ins.isEmpty())
        return;
    const int end = start + length;
    const int delta = int(ins.size()) - length;

    // New runs in new positions, each remembering the run it came from so
    // that the pieces of one run join again around the edit.
    const int origin = runIndexAt(length > 0 ? start : std::max(0, start - 1));
    struct Piece {
        int start;
        int from;
    };
    QList<Piece> pieces;
    // A piece from the same run as the previous piece is dropped, so a run the edit passes through
    // stays one run.
    const auto add = [&pieces](int s, int from) {
        if (pieces.isEmpty() || pieces.constLast().from != from)
            pieces.append({s, from});
    };
    for (int i = 0; i < m_runs.size(); ++i)
        if (m_runs.at(i).start < start)
            add(m_runs.at(i).start, i);
    if (!ins.isEmpty())
        add(start, origin);
    // Runs reaching past the removed range keep their tail, shifted by delta. With runs A@0 and
    // B@5 in 10 characters, deleting 2..6 gives delta -4, and B restarts at 2.
    for (int i = 0; i < m_runs.size(); ++i) {
        const int s = m_runs.at(i).start;
        const int e = i + 1 < m_runs.size() ? m_runs.at(i + 1).start : int(old.size());
        if (e > end)
            add(std::max(s, end) + delta, i);
    }
    QList<StyleRun> runs;
    for (const Piece &p : pieces) {
        StyleRun r = m_runs.at(p.from);
        r.start = p.start;
        runs.append(r);
    }
    // Only deleting the whole text with nothing inserted leaves no piece; the field then keeps one
    // run at 0 with the first run's style and record.
    if (runs.isEmpty())
        runs.append(StyleRun{0, m_runs.at(origin).style, m_runs.at(origin).record});

    // The line where the edit starts lends its alignment to the lines the
    // new text brings; the lines the edit removed go.
    const int firstLine = lineOf(start);
    const int lastLine = lineOf(end);
    QList<int> aligns = m_alignments.mid(0, firstLine);
    for (int i = 0; i < countLines(ins); ++i)
        aligns.append(alignment(firstLine));
    aligns.append(m_alignments.mid(lastLine + 1));

    // Positions before the edit stay, those after it shift by delta, and those inside the removed
    // span move to the end of the inserted text.
    const auto moved = [&](int p) { return p <= start ? p : p >= end ? p + delta : start + int(ins.size()); };
    const int selFrom = moved(selStart());
    const int selTo = moved(selStart() + selLength());

    QString t = old;
    t.replace(start, length, ins);
    // The model is replaced before the text, so that anything reacting to the text change already
    // sees runs and alignments that fit it. The selection comes last because it was mapped from
    // the old text.
    m_runs = runs;
    m_alignments = aligns;
    setTextKeepingModel(t);
    setSelection(selFrom, selTo - selFrom);
    emit stylesChanged();
    emit alignmentChanged();
}

void StyledTextField::normaliseRuns()
{
    const int size = int(text().size());
    // The stable sort keeps the earliest of several runs with equal starts, and the loop drops
    // every later run whose start is not greater. Starts -2, 5, 5, 12 in 10 characters keep 0 and
    // 5.
    std::stable_sort(m_runs.begin(), m_runs.end(),
                     [](const StyleRun &a, const StyleRun &b) { return a.start < b.start; });
    QList<StyleRun> kept;
    for (StyleRun r : m_runs) {
        if (kept.isEmpty())
            r.start = 0;
        else if (r.start <= kept.constLast().start || r.start >= size)
            continue;
        kept.append(r);
    }
    if (kept.isEmpty())
        kept.append(StyleRun{0, m_defaultStyle, {}});
    m_runs = kept;
}

void StyledTextField::coalesce()
{
    QList<StyleRun> kept;
    for (const StyleRun &r : std::as_const(m_runs))
        if (kept.isEmpty() || kept.constLast().style != r.style || kept.constLast().record != r.record)
            kept.append(r);
    m_runs = kept;
}

void StyledTextField::setStyledText(const QString &t, const QList<StyleRun> &runs)
{
    setTextKeepingModel(t);
    m_runs = runs;
    normaliseRuns();
    m_alignments = QList<int>(countLines(t), AlignDefault);
    emit stylesChanged();
    emit alignmentChanged();
    emit changed();
}

int StyledTextField::runIndexAt(int position) const
{
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                     [](int p, const StyleRun &r) { return p < r.start; });
    // upper_bound finds the first run starting after position, and the one before it holds the
    // position. With starts 0 and 5, position 5 gives 1, position 4 gives 0, and negative
    // positions give 0.
    return std::max(0, int(it - m_runs.begin()) - 1);
}

TextStyle StyledTextField::styleAt(int position) const { return m_runs.at(runIndexAt(position)).style; }

QString StyledTextField::runText(int i) const
{
    if (i < 0 || i >= m_runs.size())
        return {};
    const int s = m_runs.at(i).start;
    const int e = i + 1 < m_runs.size() ? m_runs.at(i + 1).start : int(text().size());
    return text().mid(s, e - s);
}

void StyledTextField::setStyle(int start, int length, const TextStyle &style)
{
    changeStyle(start, length, [&style](TextStyle &s) { s = style; });
}

void StyledTextField::changeStyle(int start, int length, const std::function<void(TextStyle &)> &edit)
{
    const int size = int(text().size());
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    // An empty range does nothing, except on an empty text, where the single run is restyled so
    // that typing picks up the new style.
    if (length == 0 && size > 0)
        return;
    const int end = size == 0 ? 0 : start + length;

    // Split at both ends of the range, then restyle the runs inside it.
    const auto splitAt = [this](int p) {
        const int i = runIndexAt(p);
        // No split happens at either end of the text or where a run already starts; the copy keeps
        // the style and the record.
        if (p > 0 && p < text().size() && m_runs.at(i).start != p) {
            StyleRun r = m_runs.at(i);
            r.start = p;
            m_runs.insert(i + 1, r);
        }
    };
    splitAt(start);
    splitAt(end);
    bool any = false;
    for (int i = 0; i < m_runs.size(); ++i) {
        StyleRun &r = m_runs[i];
        const int e = i + 1 < m_runs.size() ? m_runs.at(i + 1).start : size;
        // Only runs lying wholly inside [start, end) are edited; the splits have made both ends of
        // the range run starts.
        if (r.start < start || (e > end && size > 0))
            continue;
        TextStyle s = r.style;
        edit(s);
        if (s != r.style) {
            r.style = s;
            r.record = {}; // what the record said no longer fits the style
            any = true;
        }
    }
    // Coalescing always runs, which also undoes the splits when the edit changed nothing.
    coalesce();
    if (any) {
        emit stylesChanged();
        emit changed();
    }
}

QByteArray StyledTextField::styleRecord() const { return StyleRecord::fromRuns(text(), m_runs); }

void StyledTextField::setStyleRecord(const QByteArray &record)
{
    m_runs = StyleRecord::toRuns(text(), record, m_defaultStyle);
    emit stylesChanged();
    emit changed();
}

void StyledTextField::setTextAndStyleRecord(const QString &t, const QByteArray &record)
{
    setTextKeepingModel(t);
    m_runs = StyleRecord::toRuns(t, record, m_defaultStyle);
    m_alignments = QList<int>(countLines(t), AlignDefault);
    emit stylesChanged();
    emit alignmentChanged();
    emit changed();
}

int StyledTextField::lineStart(int line) const
{
    if (line <= 0)
        return 0;
    const QString &t = text();
    int seen = 0;
    for (int i = 0; i < t.size(); ++i)
        if (isLineEnd(t.at(i)) && ++seen == line)
            return i + 1;
    return int(t.size());
}

int StyledTextField::lineOf(int position) const
{
    const QString &t = text();
    position = std::clamp<int>(position, 0, t.size());
    return int(std::count_if(t.begin(), t.begin() + position, isLineEnd));
}

int StyledTextField::alignment(int line) const { return m_alignments.value(line, AlignDefault); }

void StyledTextField::setAlignment(int line, int value)
{
    if (line < 0 || line >= m_alignments.size() || value < AlignDefault || value > AlignRight ||
        m_alignments.at(line) == value)
        return;
    m_alignments[line] = value;
    emit alignmentChanged();
    emit changed();
}

void StyledTextField::setSelectionAlignment(int value)
{
    // The last selected character fixes the last line, so a selection ending just after a line end
    // leaves the next line alone, and an empty selection touches only the caret's line.
    const int last = lineOf(selStart() + std::max(0, selLength() - 1));
    for (int line = lineOf(selStart()); line <= last; ++line)
        setAlignment(line, value);
}

} // namespace qlm
