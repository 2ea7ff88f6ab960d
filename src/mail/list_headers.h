#pragma once
// What a mailing list says about itself in a message's header: its identity (List-Id,
// RFC 2919), where to post (List-Post, RFC 2369) and how to leave it (List-Unsubscribe,
// RFC 2369, with one-click unsubscription by List-Unsubscribe-Post, RFC 8058).

#include "platform/string_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace skywren {

// The values in angle brackets of a list header field, in order: "<mailto:a@b>, <https://c>"
// gives both URIs, blanks inside removed (RFC 2369 section 2 lets long URIs be folded);
// comments and text outside the brackets are left out.
std::vector<std::string> BracketedValues(std::string_view field);

struct TListIdentity {
    std::string Name;        // List-Id's phrase, decoded for display; may be empty
    std::string Id;          // List-Id's id in lower case ("dev.lists.example"); may be empty
    std::string PostDomain;  // the domain of List-Post's mailto address, lower case; may be empty
    bool IsList = false;     // the header has a List-Id or a List-Post field
};

TListIdentity ListIdentity(const TStringList& header);

// How the message's list can be left.
struct TUnsubscribeOffer {
    std::string Https;      // the first https URI of List-Unsubscribe; empty without one
    bool OneClick = false;  // List-Unsubscribe-Post is "List-Unsubscribe=One-Click" and Https is set
    std::string Mailto;     // the first mailto URI of List-Unsubscribe; empty without one
    std::string ListName;   // for the question: List-Id's name and id, else the id, else empty

    bool CanPost() const { return OneClick && !Https.empty(); }
    bool Offered() const { return !Https.empty() || !Mailto.empty(); }
    bool operator==(const TUnsubscribeOffer&) const = default;
};

TUnsubscribeOffer UnsubscribeOffer(const TStringList& header);

}  // namespace skywren
