#pragma once
// What large mail providers demand of a POP3 program before a right password works: POP
// switched on in their web settings, app passwords, OAuth2 only, or no POP3 at all. Known by
// the host names of their servers.

#include <string_view>

namespace skywren {

struct TProviderRule {
    std::string_view Provider;  // "Gmail"
    std::string_view Advice;    // what the user has to know or do, one paragraph; marked for the
                                // catalogues (context "diagnose")
};

// The rule for a server's host name: the host is one of a rule's domains or lies below one
// ("pop.gmail.com" below "gmail.com"), compared without regard to case, a final '.' ignored.
// nullptr when no rule knows the host (an address, a provider of its own).
const TProviderRule* ProviderRuleFor(std::string_view host);

}  // namespace skywren
