/*
 * Checks two parsers from the POP3 extensions against tables of server text: the bracketed
 * response code at the start of an -ERR reply, and the login delay advertised in a capability
 * list.
 */
#include "pop3/extensions.h"

#include <gtest/gtest.h>

using namespace skywren;

TEST(Pop3Extensions, ResponseCodesAreReadFromTheStartOfTheText)
{
    struct Case {
        const char* reply;
        TResponseCode code;
    };
    // A code counts only in brackets right after "-ERR " and one blank, in any letter case. SYS
    // needs a second level of TEMP or PERM, and any levels below that are ignored. Unclosed, empty
    // or later codes give None.
    const Case cases[] = {
        {"-ERR [IN-USE] Mailbox locked by another session\r\n", TResponseCode::InUse},
        {"-ERR [in-use] lower case\r\n", TResponseCode::InUse},
        {"-ERR [LOGIN-DELAY] wait 5 minutes", TResponseCode::LoginDelay},
        {"-ERR [SYS/TEMP] try later", TResponseCode::SysTemp},
        {"-ERR [SYS/TEMP/DISK] levels below", TResponseCode::SysTemp},
        {"-ERR [SYS/PERM] gone", TResponseCode::SysPerm},
        {"-ERR [AUTH] bad password", TResponseCode::Auth},
        {"-ERR [SYS] no second level", TResponseCode::None},
        {"-ERR [SYS/OTHER] unknown level", TResponseCode::None},
        {"-ERR [X-UNKNOWN] text", TResponseCode::None},
        {"-ERR no code [IN-USE] later in the text", TResponseCode::None},
        {"-ERR [IN-USE never closed", TResponseCode::None},
        {"-ERR  [IN-USE] two blanks", TResponseCode::None},
        {"-ERR []", TResponseCode::None},
        {"-ERR", TResponseCode::None},
        {"", TResponseCode::None},
        {"-ERR [", TResponseCode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResponseCode(c.reply), c.code) << c.reply;
}

TEST(Pop3Extensions, TheLoginDelayIsReadFromTheCapabilitiesAndBounded)
{
    struct Case {
        std::vector<std::string> capabilities;
        int seconds;
    };
    // Only the word LOGIN-DELAY, in any case, followed by a plain non-negative number counts.
    // Words after the number are ignored, and an overflowing number is capped at kMostLoginDelay.
    const Case cases[] = {
        {{"TOP", "LOGIN-DELAY 300", "UIDL"}, 300},
        {{"login-delay 900 USER"}, 900},
        {{"LOGIN-DELAY 0"}, 0},
        {{"LOGIN-DELAY"}, 0},
        {{"LOGIN-DELAY -5"}, 0},
        {{"LOGIN-DELAY 30s"}, 0},
        {{"LOGIN-DELAY 99999999999999999999999"}, kMostLoginDelay},
        {{"LOGIN-DELAYS 300"}, 0},
        {{"TOP", "UIDL"}, 0},
        {{}, 0},
    };
    // The ternary avoids indexing the empty list when naming the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(LoginDelaySeconds(c.capabilities), c.seconds) << (c.capabilities.empty() ? "" : c.capabilities[0]);
}
