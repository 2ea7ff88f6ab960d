#pragma once
// A look at a listed message without retrieving it: its header and first lines with
// "TOP n lines", after the message has been found again as Open finds it (message_actions.h).
// The message is never retrieved, so a server that marks retrieved messages as read (Gmail's
// POP3 does on RETR) leaves it as it was. The window's preview pane, and skywren-cli preview
// and unsubscribe, go through here.

#include "mail/message_actions.h"
#include "platform/string_list.h"
#include "pop3/line_list.h"
#include "pop3/preview_text.h"

#include <optional>
#include <string>

namespace skywren {

inline constexpr int kPreviewLines = 40;

// Connects to the account's server (the password from where the account keeps it: the file,
// the keyring or its command), finds the listed message (by `mode`), asks for its header
// and first `lines` body lines, and ends the conversation with QUIT. Nothing (after the skip
// line) when the message is no longer there as listed. Log lines: "Connecting to server:
// <server>" and "Previewing message <n>" (n as the server numbers it now). On a failure the
// connection is closed and the error goes on.
std::optional<TLineList> TopOfListedMessage(TNMPOP3& pop3, const Account& account, const TMessageRow& key, int lines,
                                            TIdentityMode mode, const TActionLog& log = {});

// The header lines of a TOP response, as TSummary::Header keeps them (up to the empty line).
TStringList HeaderOf(const TLineList& top);

// The preview of a TOP response: at most `lines` lines of text (preview_text.h).
TPreviewText PreviewOf(const TLineList& top, int lines);

// What a person is shown of a preview: the text (after the line "[HTML shown as text]" when it
// came from HTML), or a note that the first `lines` lines hold no text; then a line naming the
// attachments, when there are any.
std::string PreviewDisplayText(const TPreviewText& preview, int lines);

}  // namespace skywren
