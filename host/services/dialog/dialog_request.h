// The message boxes of the "Dialog" module, decoded into what a presenter
// shows: title, text, icon and buttons, and which button answers true.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/host_call.h"
#include "result.h"

namespace tarnwick::services::dialog {

using bridge::Json;

enum class DialogKind { ask, message, confirm };

enum class DialogIcon { information, warning, error };

struct DialogButton {
  // The system's own buttons are worded in the user's language by the
  // presenter; a custom button shows its label exactly.
  enum class Role { custom, ok, cancel, yes, no };
  Role role = Role::custom;
  std::string label;  // custom buttons only

  static DialogButton custom(std::string label) { return {Role::custom, std::move(label)}; }
  static DialogButton system(Role role) { return {role, {}}; }
  friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

struct DialogRequest {
  DialogKind kind = DialogKind::message;
  std::string title;
  std::string message;  // plain text; its line breaks are kept
  DialogIcon icon = DialogIcon::information;
  std::vector<DialogButton> buttons;  // left to right; the first is the default
  std::size_t affirmative = 0;        // the index of the button that answers true
};

// How a box ended.
struct DialogOutcome {
  enum class Ending { pressed, dismissed, notShown };
  Ending ending = Ending::notShown;
  std::size_t button = 0;  // the index into DialogRequest::buttons, when pressed

  static DialogOutcome pressed(std::size_t button) { return {Ending::pressed, button}; }
  // Escape, Alt+F4, the title bar's close button, or the owner went away.
  static DialogOutcome dismissed() { return {Ending::dismissed, 0}; }
  static DialogOutcome notShown() { return {Ending::notShown, 0}; }
};

// The box a call asks for: "askDialog", "messageDialog" or "confirmDialog".
std::optional<DialogKind> dialogKindOf(std::string_view cmd);

// Reads `message`, `title`, `type` and the button labels of one call; a box
// without `title` carries `defaultTitle`. Fails with a text naming the field.
Result<DialogRequest> decodeDialogRequest(DialogKind kind, const Json& message, std::string_view defaultTitle);

// The call's answer: true only when the affirmative button was pressed.
bool answerOf(const DialogRequest& request, const DialogOutcome& outcome);

}  // namespace tarnwick::services::dialog
