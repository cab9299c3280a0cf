// One run of a started child: its output streamed to the page line by line,
// then its end.
#pragma once

#include <memory>

#include "bridge/page_link.h"
#include "platform/process.h"
#include "result.h"
#include "services/shell/child_table.h"
#include "services/shell/output_decoder.h"

namespace tarnwick::services::shell {

struct CommandRun {
  std::shared_ptr<RunningChild> child;  // already in `table`
  std::shared_ptr<ChildTable> table;
  platform::ReadEnd output, errors;
  OutputDecoder outputDecoder, errorDecoder;
  bridge::PageLink& page;
  bridge::CallbackId onEvent;
};

// Starts the run's threads: one reader per output stream and a waiter. The
// events reach the page one at a time; "Terminated" ({code, signal}) comes
// last, once the child has been reaped and both streams are exhausted, and
// the child leaves the table just before it. If waiting fails, "Error" comes
// instead. Fails only when a thread cannot be started; the child is then
// ended and out of the table.
Status startCommandRun(CommandRun run);

}  // namespace tarnwick::services::shell
