#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>

// The merge-tag engine behind Dlg_Mail::Mail_ProcessTags: the 43 tags, their
// values for one recipient line and one moment, and the replacement itself.
namespace qlm::MergeTags {

// Rows of the tag table, in the order the tags are replaced.
inline constexpr int RowCount = 43;
inline constexpr int FullNameRow = 1;
inline constexpr int FirstOptRow = 6;        // optional field k is row 5 + k
inline constexpr int LastRecipientRow = 28;  // rows up to here are empty without a recipient
inline constexpr int FirstDateRow = 29;

// A row's tag name without its brackets; rows 6 to 25 take the document's
// field names (optNames[1] to optNames[20]).
QString rowName(int row, const std::array<QString, 21> &optNames);

// The date and time values (rows 29 to 43) of one moment, in one locale's
// formats. A value is formatted the first time it is asked for.
class Moment {
public:
    Moment(const QDateTime &now, const QLocale &locale);

    // The current second in the given locale. Calls on one thread within the
    // same second share one object, so a run does not format the date again
    // for every recipient.
    static const Moment &current(const QLocale &locale = QLocale());

    const QString &value(int row) const;
    const QDateTime &dateTime() const { return m_now; }
    const QLocale &locale() const { return m_locale; }
    // A counter in the form "###,###,###" in this moment's locale.
    QString counter(qint64 value) const;

private:
    QString format(int row) const;

    QDateTime m_now;
    QLocale m_locale;
    mutable std::array<QString, RowCount - FirstDateRow + 1> m_values;
    mutable quint32 m_formatted = 0; // bit i: m_values[i] is set
    mutable QString m_groupSeparator;  // read on the first counter
    mutable QString m_negativeSign;
};

// Everything one merge reads besides the text.
struct Context {
    const std::array<QString, 21> *optNames = nullptr; // Tag_Opt
    bool personalised = false;                          // SMTP_Custom
    bool hasRecipientLine = false;                      // the collection holds a line
    QStringView line;                                   // the current recipient line
    qint64 deliveryNumber = 0;                          // Prefs_DeliveryNumber
    qint64 totalRecipients = 0;                         // SMTP_TotalRecipients
    const Moment *moment = nullptr; // none: the current moment, read once on first need
};

// A counter in the form "###,###,###": no leading zeros, thousands grouped
// with the locale's separator.
QString formatCounter(qint64 value, const QLocale &locale);

// The text with every tag of the table replaced. The result is that of
// replacing row 1, then row 2 … row 43, each over the whole text.
QString process(const QString &text, const Context &context);

// The same, literally one replace-all per row. process() scans once and
// turns to this only when a value could make up another tag.
QString processInOrder(const QString &text, const Context &context);

} // namespace qlm::MergeTags
