#pragma once
// What a message's header gives cause to doubt about its sender, found in the header the check
// already has: no look-ups, and no verdict where the header says nothing.
//
// - The receiving provider's verdict: the topmost Authentication-Results field (RFC 8601)
//   reports dmarc=fail, spf=fail or dkim=fail. Fields further down may have been written by the
//   sender and do not count. A DMARC pass outweighs a failed SPF or DKIM check (the domain
//   authenticated another way: forwarded mail fails SPF), a passing DKIM signature outweighs a
//   failed one (a mailing list breaks the author's signature and signs anew), and forwarded
//   mail (Resent-From, X-Forwarded-To) is expected to fail SPF.
// - A display name that holds an e-mail address other than the sender's own.
// - A Reply-To whose domain is not the sender's, except for mailing lists (List-Id or
//   List-Post) whose Reply-To or From is at the list's domain, and forwarded mail.
// - A sender domain in punycode (a label "xn--") or with letters of more than one script in a
//   label (Latin with Cyrillic, ...; Japanese, Chinese and Korean writing mixed with Latin is
//   the writing's own).
// - Bidirectional controls, or invisible or control characters, in the sender or the subject.
//
// Domains belong to one organisation when they share their last two labels (three under a
// country's second-level domain such as "co.uk"): an approximation, as no list of public
// suffixes is consulted.

#include "platform/string_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace skywren {

struct TSenderWarning {
    std::string Name;    // one of the names below
    std::string Reason;  // one sentence for a person in their language, UTF-8, hidden characters shown as
                         // marks; the names are what scripts read

    bool operator==(const TSenderWarning&) const = default;
};

inline constexpr const char* kWarnDmarcFail = "dmarc-fail";
inline constexpr const char* kWarnSpfFail = "spf-fail";
inline constexpr const char* kWarnDkimFail = "dkim-fail";
inline constexpr const char* kWarnDisplayNameAddress = "display-name-address";
inline constexpr const char* kWarnReplyToDomain = "reply-to-domain";
inline constexpr const char* kWarnPunycodeDomain = "punycode-domain";
inline constexpr const char* kWarnMixedScriptDomain = "mixed-script-domain";
inline constexpr const char* kWarnBidiControls = "bidi-controls";
inline constexpr const char* kWarnInvisibleCharacters = "invisible-characters";

// The warnings for a header kept as TSummary keeps it (lines without their ends), in the order
// of the names above, each name at most once.
std::vector<TSenderWarning> SenderWarnings(const TStringList& header);

// The names joined by ","; empty when there are none.
std::string WarningNames(const std::vector<TSenderWarning>& warnings);
// The reasons, one per line (joined by "\n").
std::string WarningReasons(const std::vector<TSenderWarning>& warnings);

// The domain that stands for the organisation of a host name (lower case, no final dot): its
// last two labels, or three when the second-to-last is a country's second-level domain ("co",
// "com", "org", "ac", ... before a two-letter top-level domain).
std::string OrganisationDomain(std::string_view domain);

}  // namespace skywren
