// The events of one output stream of a running child.
#pragma once

#include <functional>
#include <string_view>

#include "bridge/host_call.h"
#include "services/shell/line_reader.h"
#include "services/shell/output_decoder.h"

namespace tarnwick::services::shell {

using bridge::Json;

// {"event": name, "payload": text}
Json streamEvent(std::string_view name, std::string text);

// Reads the stream to its end and sends one event per line, in order:
// `lineEvent` ("Stdout" or "Stderr") with the decoded line, or "Error" with
// the decoder's text in place of a line that does not decode. A failed read
// sends "Error" with the system's text and ends the stream: a failure that
// repeats must not make the reader spin. `send` returns once the page has
// been handed the event, so no more is read than the page has taken.
void sendOutputEvents(LineReader& lines, OutputDecoder& decoder, std::string_view lineEvent,
                      const std::function<void(Json)>& send);

}  // namespace tarnwick::services::shell
