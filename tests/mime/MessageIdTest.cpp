/*
 * Checks the shape of message IDs and boundaries made by Send_Message. An ID is "<digits.eight
 * letters A–Y@domain>", whose digits begin with month, day and hour, whose domain is everything
 * after the first "@" of the address, and which differs on each call.
 */
#include "mime/Send_Message.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

namespace {

TEST(MessageIds, FormAndUniqueness)
{
    // Built before and after the call, so the test still passes when the hour changes during it.
    auto hourStamp = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return QString::number(now.date().month()) + QString::number(now.date().day()) +
               QString::number(now.time().hour());
    };
    const QString before = hourStamp();
    const QString id = qlm::Send_Message::NewMessageID("news@posta.example.org");
    const QString after = hourStamp();
    const QRegularExpression form(R"(^<(\d+)\.([A-Y]{8})@posta\.example\.org>$)");
    const auto m = form.match(id);
    ASSERT_TRUE(m.hasMatch()) << id.toStdString();
    EXPECT_TRUE(m.captured(1).startsWith(before) || m.captured(1).startsWith(after)) << "month, day, hour, then minute";
    EXPECT_NE(qlm::Send_Message::NewMessageID("a@b.example"), qlm::Send_Message::NewMessageID("a@b.example"));
    EXPECT_TRUE(qlm::Send_Message::NewMessageID("a@b@c.example").endsWith("@b@c.example>")) << "after the first @";
    // A boundary is "--=BOUNDARY_", digits, then four groups of "_" and four letters A–Y.
    EXPECT_TRUE(QRegularExpression(R"(^--=BOUNDARY_\d+(_[A-Y]{4}){4}$)").match(qlm::Send_Message::NewBoundary()).hasMatch());
}

} // namespace
