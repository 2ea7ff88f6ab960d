#pragma once
// The status as one line for a status bar or a script (skywren-cli status --format ...).
//
//   plain    the number of waiting messages: "3"
//   json     the whole state as one JSON object (see StatusJson)
//   waybar   {"text":"3","alt":"new","class":"new","tooltip":"..."} for waybar's custom
//            module with "return-type": "json"; the tooltip is the notification icon's
//            (StatusTooltip). Text and tooltip are Pango markup, so & < > arrive escaped
//   polybar  the number, followed by " !" when an account failed
//
// With hideZero the line is empty while nothing waits and nothing failed (class "none"): the
// bars hide a module whose line is empty.

#include "status/status_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace skywren {

enum class TStatusFormat { Plain, Json, Waybar, Polybar };

// "plain", "json", "waybar" or "polybar"; none for any other name.
std::optional<TStatusFormat> StatusFormatNamed(std::string_view name);

// The line for this state, without its line end. Always valid UTF-8 and free of control
// characters (JSON writes them as escapes). `now` decides whether the tooltip names the date
// of a failure.
std::string FormatStatus(const TStatusState& state, TStatusFormat format, bool hideZero,
                         const QDateTime& now = QDateTime::currentDateTime());

// The whole state as a compact JSON object:
//   {"count":1,"class":"new","checking":false,"last_check":"2026-12-12T19:04:05Z",
//    "accounts_error":"",
//    "messages":[{"account":"ann@example.org","number":1,"from":"Bob <bob@example.org>",
//                 "subject":"Hello","bytes":2048,"size":"2.00 Kb","uid":"0001"}],
//    "accounts":[{"address":"ann@example.org","messages":1,"failing":false,"needs_sign_in":false,
//                 "last_success":"...","last_failure":"","last_error":""}]}
// Times are UTC in ISO 8601; an empty text means never.
std::string StatusJson(const TStatusState& state);

}  // namespace skywren
