// Header summaries of many messages over one connection: TOP n 0 and LIST n per message,
// either one exchange after the other or, where the server allows it (RFC 2449 PIPELINING),
// with the commands of the next messages sent before the replies of the earlier ones are read.
// Both ways give the same summaries, events and failures, message by message.

#include "pop3/busy_scope.h"
#include "pop3/pop3_client.h"

#include "platform/convert.h"
#include "platform/text.h"
#include "platform/translations.h"

#include <algorithm>
#include <exception>
#include <string>

namespace skywren {

namespace {

// The commands of messages not answered yet take at most this many bytes: less than the
// smallest socket send buffer (4 KiB, what Linux leaves a socket under memory pressure), so a
// send never waits for the server to read, and neither side can end up waiting for the other to
// read while its own buffers are full (RFC 2449 section 6.6). Counted in bytes rather than
// messages, the window holds as many messages as their numbers' lengths allow: about 160 with
// five-digit numbers, so that the server still has commands queued when this program is not
// given the processor for a few milliseconds.
constexpr size_t kMostBytesAhead = 4000;
// Commands for more messages go out once at least this many bytes of the window are free: the
// server still has work queued, and each send carries many commands.
constexpr size_t kRefillBytes = 1000;
// Replies that are already here are read without waiting, so the program's events are handled
// every this many messages, as a wait would handle them.
constexpr size_t kEventsEvery = 16;

// The bytes of "TOP n 0" and "LIST n" with their line ends.
size_t CommandBytes(int number)
{
    return 15 + 2 * std::to_string(number).size();
}

}  // namespace

void TNMPOP3::RetrieveSummaries(const std::vector<int>& MsgNums, const TSummaryStep& BeforeEach,
                                const TSummaryStep& AfterEach)
{
    if (busy_)
        throw Exception(
            TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "The connection to the server is in use by another operation")));
    TBusyScope busy(busy_);
    const bool pipelined = Pipelining && MsgNums.size() > 1 && HasCapability("PIPELINING");
    size_t sent = 0;   // messages whose commands have gone out
    size_t ahead = 0;  // bytes of the commands of messages sent and not yet answered
    std::exception_ptr sendFailure;
    for (size_t i = 0; i < MsgNums.size(); ++i) {
        const int number = MsgNums[i];
        if (BeforeEach)
            BeforeEach(number);
        if (!pipelined) {
            ExchangeSummary(number);
        } else {
            // The steps of ExchangeSummary, in its order, with the sends ahead of the reads.
            CheckConnection();
            if (OnRetrieveStart)
                OnRetrieveStart(this);
            if (!sendFailure && sent < MsgNums.size() && kMostBytesAhead - ahead >= kRefillBytes) {
                size_t to = sent;
                size_t bytes = ahead;
                for (; to < MsgNums.size() && bytes + CommandBytes(MsgNums[to]) <= kMostBytesAhead; ++to)
                    bytes += CommandBytes(MsgNums[to]);
                try {
                    SendSummaryCommands(MsgNums, sent, to);
                    sent = to;
                    ahead = bytes;
                } catch (const EAbortError&) {
                    throw;
                } catch (const ESockError&) {
                    // The connection broke: the replies that arrived before it did are still
                    // read; the first message whose commands never went out fails with this
                    // error, as its own send would have failed one message at a time.
                    sendFailure = std::current_exception();
                }
            }
            if (i >= sent)
                std::rethrow_exception(sendFailure);
            if (i % kEventsEvery == kEventsEvery - 1)
                ProcessWaitingEvents();
            ReadPipelinedSummary();
            ahead -= CommandBytes(number);
        }
        if (AfterEach)
            AfterEach(number);
    }
}

void TNMPOP3::ExchangeSummary(int MsgNum)
{
    CheckConnection();
    if (OnRetrieveStart)
        OnRetrieveStart(this);

    const std::string number = std::to_string(MsgNum);
    CheckAccepted(Command(std::string("TOP ").append(number).append(" 0")));
    ReadSummaryResponse(*summary_, [this] { return ReadLn(); });
    TakeSummarySize(Command(std::string("LIST ").append(number)));
    StatusMessage(1, "Summary Retrieved");
    if (OnRetrieveEnd)
        OnRetrieveEnd(this);
}

void TNMPOP3::ReadPipelinedSummary()
{
    CheckAccepted(ReadPipelinedReply());
    ReadSummaryResponse(*summary_, [this] { return ReadPipelinedLine(); });
    TakeSummarySize(ReadPipelinedReply());
    StatusMessage(1, "Summary Retrieved");
    if (OnRetrieveEnd)
        OnRetrieveEnd(this);
}

void TNMPOP3::SendSummaryCommands(const std::vector<int>& MsgNums, size_t from, size_t to)
{
    std::string commands;
    commands.reserve((to - from) * 36);
    for (size_t i = from; i < to; ++i) {
        const std::string number = std::to_string(MsgNums[i]);
        commands.append("TOP ").append(number).append(" 0\r\nLIST ").append(number).append("\r\n");
    }
    Write(commands);
}

std::string TNMPOP3::ReadPipelinedLine()
{
    try {
        return ReadLn();
    } catch (const ESockError& error) {
        // A server that closes its end while commands it has not read are waiting makes its
        // system answer with a reset rather than an orderly close; with commands sent ahead that
        // is the normal way for a closing server to look, and it means the connection has ended.
        if (error.Code() != kWsaConnReset)
            throw;
        return {};
    }
}

std::string TNMPOP3::ReadPipelinedReply()
{
    const std::string reply = ReadPipelinedLine();
    if (reply.empty())
        throw ESockError(TrBoth("pop3", QT_TRANSLATE_NOOP("pop3", "Connection closed")), TSockErrorKind::Closed);
    StatusMessage(1, reply);
    return reply;
}

void TNMPOP3::TakeSummarySize(const std::string& reply)
{
    summary_->Bytes = StrToInt(std::string(TrimBlanks(NthField(reply, ' ', 3))));
}

}  // namespace skywren
