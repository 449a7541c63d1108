// qlm script on its own: its usage, and a session with no program to command.
#include "support/QlmProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace qlm::test;

TEST(QlmScript, SaysWhenNoProgramRuns)
{
    TempHome home;
    // qlm runs here with a session bus address that leads nowhere.
    QlmRun r = runQlm(home, {"script", "SetSubject", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("not running")) << r.err.toStdString();
    r = runQlm(home, {"script"});
    EXPECT_EQ(r.status, 2);
    r = runQlm(home, {"script", "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.text().contains("ADDF\tAddRecipients TEXT\n")) << r.text().toStdString();
}
