/*
 * Turns the JSON message of one dialog call into a DialogRequest, and the way its box ended into
 * true or false. dialogKindOf picks the kind from the command name, then decodeDialogRequest reads
 * the fields through Fields and stops at the first one that is wrong. The position of the
 * affirmative button ties the parts together: buttonsOf puts it first, decodeDialogRequest records
 * index 0, and answerOf compares the pressed button with that index.
 */
#include "services/dialog/dialog_request.h"

#include <algorithm>

namespace tarnwick::services::dialog {
namespace {

using Role = DialogButton::Role;

// Serves both directions: dialogKindOf compares a command with these names, and Fields puts them
// into error texts. A new kind needs a case here and a place in the list of dialogKindOf.
std::string_view commandOf(DialogKind kind) {
  switch (kind) {
    case DialogKind::ask: return "askDialog";
    case DialogKind::message: return "messageDialog";
    case DialogKind::confirm: return "confirmDialog";
  }
  return "";
}

// A short description of a value that was not what was expected.
std::string describe(const Json* value) {
  // Must come first, since the tests below dereference the pointer.
  if (value == nullptr) return "nothing";
  if (value->is_array()) return "a list of " + std::to_string(value->size()) + " values";
  if (value->is_number()) return "the number " + value->dump();
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  return std::string("a value of type ") + value->type_name();
}

// Keeps a reference to the message, so it must not outlive it. The command can be a view because
// commandOf returns string literals.
class Fields {
 public:
  Fields(const Json& message, DialogKind kind) : message_(message), command_(commandOf(kind)) {}

  // The field's value, or nothing when it is absent or null (the page's
  // `undefined` arrives absent).
  const Json* find(std::string_view field) const {
    // A message that is no object counts as one without fields, so the call fails on the required
    // `message` with "found nothing".
    if (!message_.is_object()) return nullptr;
    auto it = message_.find(field);
    if (it == message_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  Error invalid(std::string_view field, std::string_view expected, const Json* found) const {
    return fail("invalid args `" + std::string(field) + "` for command `" + std::string(command_) +
                "`: expected " + std::string(expected) + ", found " + describe(found));
  }

  // Two layers: the Result fails on a wrong type, and the optional inside is empty when the field
  // is absent. An empty string counts as present.
  Result<std::optional<std::string>> optionalText(std::string_view field) const {
    const Json* value = find(field);
    if (value == nullptr) return std::optional<std::string>{};
    if (!value->is_string()) return invalid(field, "a string", value);
    return std::optional<std::string>{value->get<std::string>()};
  }

  Result<std::string> text(std::string_view field) const {
    auto value = optionalText(field);
    if (!value) return fail(value.error());
    if (!value->has_value()) return invalid(field, "a string", nullptr);
    return std::move(**value);
  }

  // Exactly two strings, or nothing when the field is absent.
  Result<std::optional<std::vector<std::string>>> twoTexts(std::string_view field) const {
    const Json* value = find(field);
    if (value == nullptr) return std::optional<std::vector<std::string>>{};
    constexpr std::string_view expected = "a list of exactly two strings";
    // A wrong length describes the list, a wrong item describes that item: ["Yes"] gives "found a
    // list of 1 values", ["Yes", 3] gives "found the number 3".
    if (!value->is_array() || value->size() != 2) return invalid(field, expected, value);
    std::vector<std::string> texts;
    for (const Json& item : *value) {
      if (!item.is_string()) return invalid(field, expected, &item);
      texts.push_back(item.get<std::string>());
    }
    return std::optional<std::vector<std::string>>{std::move(texts)};
  }

 private:
  const Json& message_;
  std::string_view command_;
};

DialogIcon iconOf(const std::optional<std::string>& type) {
  if (!type) return DialogIcon::information;
  std::string lower = *type;
  // Folds ASCII letters only, independent of the locale, so "WARNING" matches "warning". A word
  // that matches neither name below falls back to information without an error.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (lower == "error") return DialogIcon::error;
  if (lower == "warning") return DialogIcon::warning;
  return DialogIcon::information;
}

std::vector<DialogButton> customButtons(const std::vector<std::string>& labels) {
  std::vector<DialogButton> buttons;
  for (const std::string& label : labels) buttons.push_back(DialogButton::custom(label));
  return buttons;
}

// Custom labels replace the system's buttons; in every case the affirmative
// button comes first, so the default button is also the affirmative one.
Result<std::vector<DialogButton>> buttonsOf(DialogKind kind, const Fields& fields) {
  // Each kind reads its own field: `buttonLabel` for a message box, `buttonLabels` for the other
  // two. The field that belongs to the other kind is ignored, not refused.
  if (kind == DialogKind::message) {
    auto label = fields.optionalText("buttonLabel");
    if (!label) return fail(label.error());
    if (*label) return std::vector{DialogButton::custom(**label)};
    return std::vector{DialogButton::system(Role::ok)};
  }
  auto labels = fields.twoTexts("buttonLabels");
  if (!labels) return fail(labels.error());
  if (*labels) return customButtons(**labels);
  if (kind == DialogKind::ask) return std::vector{DialogButton::system(Role::yes), DialogButton::system(Role::no)};
  return std::vector{DialogButton::system(Role::ok), DialogButton::system(Role::cancel)};
}

}  // namespace

std::optional<DialogKind> dialogKindOf(std::string_view cmd) {
  for (DialogKind kind : {DialogKind::ask, DialogKind::message, DialogKind::confirm})
    if (cmd == commandOf(kind)) return kind;
  return std::nullopt;
}

Result<DialogRequest> decodeDialogRequest(DialogKind kind, const Json& message, std::string_view defaultTitle) {
  const Fields fields(message, kind);
  DialogRequest request;
  request.kind = kind;

  auto text = fields.text("message");
  if (!text) return fail(text.error());
  request.message = std::move(*text);

  auto title = fields.optionalText("title");
  if (!title) return fail(title.error());
  // The default stands in for an absent or null title; an empty string from the page stays empty.
  request.title = title->value_or(std::string(defaultTitle));

  auto type = fields.optionalText("type");
  if (!type) return fail(type.error());
  request.icon = iconOf(*type);

  auto buttons = buttonsOf(kind, fields);
  if (!buttons) return fail(buttons.error());
  request.buttons = std::move(*buttons);
  request.affirmative = 0;
  return request;
}

// The ending must be tested as well as the index, because dismissed() and notShown() also carry
// button 0, which equals the affirmative index. The size test makes a request without buttons
// answer false.
bool answerOf(const DialogRequest& request, const DialogOutcome& outcome) {
  return outcome.ending == DialogOutcome::Ending::pressed && outcome.button == request.affirmative &&
         outcome.button < request.buttons.size();
}

}  // namespace tarnwick::services::dialog
