// Test entry point: every test process gets a home and configuration folder
// of its own, so nothing a test writes reaches the real user folders and
// tests never see each other's files.
#include <gtest/gtest.h>

#include "app/GuardedApplication.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("LANG", "C.UTF-8");
    // No test reaches the user's own session bus or keyring; the tests that
    // need a bus start a private one (and run this program again inside it).
    if (!qEnvironmentVariableIsSet("QLM_TEST_PRIVATE_KEYRING"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").toUtf8());
    // Nor the user's speech service, and none is started for a test that
    // forgets to bring its own.
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + home.path() + "/no-speech").toUtf8());
    qputenv("SPEECHD_CMD", "/bin/false");

    // One application for every test: the window tests need widgets, and the
    // rest must pass under the application the desktop program runs. With no
    // platform chosen, nothing is drawn on a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qlm::GuardedApplication<QApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
