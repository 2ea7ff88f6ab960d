#pragma once
// The previews of a window's selected row, one at a time, in the background of the event loop:
// a selection that stays for Delay starts its preview on a POP3 component of the loader's own
// (the window's mail operations keep theirs), a newer selection cancels the running preview
// (its connection is closed at once) and takes its place, and a mail operation pauses the
// loader so that no preview holds a mailbox while a check, Delete or Open works on it. Each
// preview text is kept by mailbox and unique id for the rest of the program's life (a
// message's content never changes under its id), so going back to a row asks no server.

#include "mail/message_actions.h"
#include "mail/message_preview.h"
#include "settings/accounts_file.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace skywren {

class TNMPOP3;

class TPreviewLoader : public QObject {
public:
    explicit TPreviewLoader(QObject* parent = nullptr);
    ~TPreviewLoader() override;

    int32_t Delay = 300;        // ms a selection must stay before its preview starts
    int32_t TimeOut = 30000;    // ms for each wait for the server
    int Lines = kPreviewLines;  // the TOP lines asked for
    // The account of an address; by default from the accounts file (LookUpAccount).
    std::function<std::optional<Account>(const std::string& address)> FindAccountOf;
    // The text for the pane when the preview of `key` is ready: the preview, or why there is
    // none. Called for the key last asked for only.
    std::function<void(const TMessageRow& key, const std::string& text)> OnPreview;

    // The preview of this message is wanted: a kept text comes at once; otherwise the running
    // preview, if any, is cancelled and this one starts after Delay.
    void Request(const TMessageRow& key);
    // No preview is wanted any more (no row selected): the running one is cancelled.
    void Cancel();
    // Paused, no preview runs and the running one is cancelled; the one wanted then starts when
    // the pause ends.
    void SetPaused(bool paused);
    bool Running() const { return running_; }
    // Previews kept, and connections made so far (for tests).
    std::size_t KeptCount() const { return kept_.size(); }

private:
    void Start();
    // Cuts the running preview off: its connection is closed at once, without QUIT.
    void Abort();
    void Deliver(const TMessageRow& key, const std::string& text);
    static std::string KeptName(const TMessageRow& key);

    std::unique_ptr<TNMPOP3> pop3_;
    QTimer delay_;
    std::optional<TMessageRow> wanted_;
    bool running_ = false;
    bool paused_ = false;
    bool cancelled_ = false;  // the running preview was cut off
    std::map<std::string, std::string> kept_;
};

}  // namespace skywren
