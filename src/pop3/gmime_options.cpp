/*
 * Sets up GMime once, thread-safely through call_once, and hands every caller the same parser
 * options object, which lives for the whole program.
 */
#include "pop3/gmime_options.h"

#include <mutex>

namespace skywren {

GMimeParserOptions* MimeDecodingOptions()
{
    static GMimeParserOptions* options = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        options = g_mime_parser_options_new();
        // GMime reads this charset list up to its terminating nullptr.
        const char* fallback[] = {"utf-8", "windows-1252", "iso-8859-1", nullptr};
        g_mime_parser_options_set_fallback_charsets(options, fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    });
    return options;
}

}  // namespace skywren
