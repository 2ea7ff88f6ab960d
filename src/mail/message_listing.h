#pragma once
// One account's part of the check run once it is logged in: a line and a row for every
// waiting message, in number order.

#include "mail/check_run_view.h"

namespace skywren {

struct Account;
class TKeptSummaries;
class TNMPOP3;

// Lists messages 1 to count of the account whose mailbox pop3 is logged in to: for each, in
// number order, the line "Receiving message i of n ..." and then its row. The unique ids come
// first (UIDL): a message whose id has a kept row gets that row under its number now; the others
// are summarised by the server (RetrieveSummaries, pipelined where the server allows it) and
// their rows kept. The kept rows of ids the server no longer lists are forgotten. A failure
// ends the listing at the message it concerns and goes to the caller; the rows before it stay.
void ListAccountMessages(TNMPOP3& pop3, TCheckRunView& view, TKeptSummaries& kept, const Account& account, int count);

}  // namespace skywren
