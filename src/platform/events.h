#pragma once
// The event types the components share.

#include <functional>

class QObject;

namespace skywren {

// An event that only says what happened; Sender is the component that fired it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// An event that asks the handler whether to go on: the component sets Handled false before
// the call, and the handler sets it true to let the component continue.
using THandlerEvent = std::function<void(bool& Handled)>;

}  // namespace skywren
