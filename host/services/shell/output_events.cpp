/*
 * Pulls lines from a reader and hands each on as an event before the next is pulled.
 */
#include "services/shell/output_events.h"

namespace tarnwick::services::shell {

Json streamEvent(std::string_view name, std::string text) {
  return Json{{"event", name}, {"payload", std::move(text)}};
}

void sendOutputEvents(LineReader& lines, OutputDecoder& decoder, std::string_view lineEvent,
                      const std::function<void(Json)>& send) {
  for (;;) {
    auto line = lines.next();
    if (!line) {
      send(streamEvent("Error", line.error()));
      return;
    }
    // Empty here means the end of the stream; an empty line still has a value.
    if (!line->has_value()) return;
    auto text = decoder.decode(**line);
    send(text ? streamEvent(lineEvent, std::move(*text)) : streamEvent("Error", text.error()));
  }
}

}  // namespace tarnwick::services::shell
