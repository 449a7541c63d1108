#pragma once

#include "controls/Control.h"
#include "platform/StyleRecord.h"

#include <QList>

#include <functional>

namespace qlm {

// A multi-line text field whose text carries style runs and a paragraph
// alignment per line. Lines end at CR (or LF) and count from 0.
//
// There is always at least one run and the first starts at 0; an empty text
// keeps one run, the style typing would get. Text set through the plain
// TextField API comes out as one run in the default style.
class StyledTextField : public TextField {
    Q_OBJECT
public:
    // Paragraph alignments; 1 (left) is kept as given, the HTML treats it as 0.
    enum { AlignDefault = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3 };

    explicit StyledTextField(const QString &name = {}, QObject *parent = nullptr);

    // Plain text: one run in the default style, every line default-aligned.
    void setText(const QString &text);
    // Typing: the new text takes the style at the selection and the caret
    // ends up after it; line alignments follow the lines.
    void replaceSelection(const QString &text);
    // The general edit. Inserted text takes the style of the first replaced
    // character, or of the character before it when nothing is replaced (of
    // the first character at position 0).
    void replaceText(int start, int length, const QString &text);
    void insertText(int position, const QString &text) { replaceText(position, 0, text); }

    TextStyle defaultStyle() const { return m_defaultStyle; }
    void setDefaultStyle(const TextStyle &style) { m_defaultStyle = style; }

    // ---- Runs ----
    const QList<StyleRun> &styleRuns() const { return m_runs; }
    // Runs are cleaned up: sorted by start, within the text, first at 0.
    void setStyledText(const QString &text, const QList<StyleRun> &runs);
    TextStyle styleAt(int position) const;
    // Index of the run holding position.
    int runIndexAt(int position) const;
    // Text of run i.
    QString runText(int i) const;
    void setStyle(int start, int length, const TextStyle &style);
    // Changes some properties of a range (for example only bold) and keeps the rest.
    void changeStyle(int start, int length, const std::function<void(TextStyle &)> &edit);
    void changeSelectionStyle(const std::function<void(TextStyle &)> &edit)
    {
        changeStyle(selStart(), selLength(), edit);
    }
    // Sets a flag (&TextStyle::bold, italic, underline) on the whole
    // selection, or clears it when the selection's first character has it.
    void toggleSelectionStyle(bool TextStyle::*flag)
    {
        const bool on = !(styleAt(selStart()).*flag);
        changeSelectionStyle([flag, on](TextStyle &s) { s.*flag = on; });
    }

    // ---- Style record ----
    QByteArray styleRecord() const;
    // Applies a record to the text as it is.
    void setStyleRecord(const QByteArray &record);
    // Text and record together, as a document hands them over.
    void setTextAndStyleRecord(const QString &text, const QByteArray &record);

    // ---- Lines and alignment ----
    int lineCount() const { return int(m_alignments.size()); }
    int lineStart(int line) const;
    int lineOf(int position) const;
    int alignment(int line) const;
    // Values outside 0 to 3 and lines that do not exist are ignored.
    void setAlignment(int line, int value);
    int alignmentAt(int position) const { return alignment(lineOf(position)); }
    // Every line the selection touches.
    void setSelectionAlignment(int value);
    const QList<int> &alignments() const { return m_alignments; }

    static bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
    static int countLines(const QString &text);

signals:
    void stylesChanged();
    void alignmentChanged();

private:
    void setTextKeepingModel(const QString &text);
    void normaliseRuns();
    void coalesce();
    void resetModel();

    QList<StyleRun> m_runs;
    QList<int> m_alignments{0};
    TextStyle m_defaultStyle;
    bool m_ownEdit = false;
};

} // namespace qlm
