/*
 * Checks the exact text OTError and HTTP_Error give for error codes: the ends of each table, codes
 * that share a text, and codes with no entry, which give an empty string.
 */
#include "app/ErrorsHandler.h"

#include <gtest/gtest.h>

#include <string>

using qlm::ErrorsHandler::HTTP_Error;
using qlm::ErrorsHandler::OTError;

namespace {

// One code and the exact text expected for it.
struct Case {
    int code;
    const char *text;
};

} // namespace

TEST(ErrorsHandler, OTErrorTexts)
{
    // Texts are compared exactly, punctuation and spacing included.
    const Case cases[] = {
        // Our own socket codes; two of them share a text.
        {100, "Open Transport is not installed."},
        {101, "Error opening connection."},
        {102, "Connection dropped."},
        {103, "Address invalid."},
        {104, "Connection dropped."},
        // Both ends of the networking stack's range and the odd ones between.
        {-3150, "Invalid address."},
        {-3157, "A system error occured."},
        {-3171, "Bind to an in-use addr with qlen > 0."},
        {-3175, "kOTResQlenErr"},
        {-3179, "Synchronus call at interrupt time."},
        {-3180, "Command cancelled."},
        {-3200, "Permission denied."},
        {-3212, "Permission denied (!!)."},
        {-3231, "Broken pipe.  Try again."},
        {-3236, "kEALREADyErr (?\?)."},
        {-3248, "Can't assign requested address (?\?)."},
        {-3279, "kOTClientNotInitedt (?\?)."},
        {-3285, "kOTPortLostConnectionErr (?\?)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(OTError(c.code).toStdString(), std::string(c.text));
    }
}

TEST(ErrorsHandler, HTTPErrorTexts)
{
    const Case cases[] = {
        {0, "Ok - Continue..."},
        {100, "Ok - Continue..."},
        {200, "Ok - Continue..."},
        {101, "Switching Protocols"},
        {203, "Non-Authoritative Information"},
        {302, "Moved Temporarily"},
        {408, "Request Time-out"},
        {414, "Request-URI Too Large"},
        {415, "Unsupported Media Type"},
        {500, "Internal Server Error"},
        {505, "HTTP Version not supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HTTP_Error(c.code).toStdString(), std::string(c.text));
    }
}

TEST(ErrorsHandler, UnknownCodesGiveEmptyText)
{
    // Gaps inside the tables and values just past their ends.
    for (int code : {0, 99, 105, -3149, -3181, -3199, -3206, -3286, 200, 404}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(OTError(code).isEmpty());
    }
    for (int code : {-1, 1, 99, 102, 207, 306, 416, 418, 499, 506, 999, -3150}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(HTTP_Error(code).isEmpty());
    }
}
