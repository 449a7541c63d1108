#pragma once

#include <gtest/gtest.h>

// Starts a real server fixture (RealSmtpServer, RealPopServer) or ends the
// test: skipped when the server's package is missing, failed when it is there
// but does not start. The options may be a braced list.
#define QLM_START_OR_SKIP(server, ...)                                                \
    do {                                                                              \
        if (!(server).start(__VA_ARGS__)) {                                           \
            if ((server).unavailable())                                               \
                GTEST_SKIP() << (server).error().toStdString();                       \
            FAIL() << "the server did not start: " << (server).error().toStdString(); \
        }                                                                             \
    } while (false)
