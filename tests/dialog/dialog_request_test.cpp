/*
 * Checks how the JSON arguments of a box command become a DialogRequest, and how command names
 * become dialog kinds. Two tables drive most of it: one lists arguments that decodeDialogRequest
 * accepts with the title, icon and buttons they must give, the other lists arguments it refuses
 * with the exact error text. gtest hands each row to a parameterised fixture and builds the test's
 * name from the row's name through caseName. A last plain test covers dialogKindOf. The tests
 * share no state that changes, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "services/dialog/dialog_request.h"

namespace tarnwick::services::dialog {
namespace {

using Role = DialogButton::Role;

// Stands in the tables for a button whose text came from the page; the text is compared exactly as
// it was sent.
DialogButton custom(const char* label) { return DialogButton::custom(label); }
// Stands for a button known only by its role, which is what a row expects when the page sent no
// labels.
DialogButton system(Role role) { return DialogButton::system(role); }

// One accepted call: the arguments that go in, and what must come out of them.
struct Decoded {
  const char* name;
  DialogKind kind;
  // The whole argument object of the call; the text of the box is its "message" member.
  Json message;
  std::string title;
  DialogIcon icon;
  // In the order shown: vectors compare element by element, so swapped buttons fail the row.
  std::vector<DialogButton> buttons;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Decoded. Without it a failing row would be printed as raw bytes.
void PrintTo(const Decoded& c, std::ostream* out) { *out << c.name; }

class DecodesABox : public testing::TestWithParam<Decoded> {};

TEST_P(DecodesABox, WithTitleIconAndButtons) {
  const Decoded& c = GetParam();
  auto request = decodeDialogRequest(c.kind, c.message, "Tarnwick");
  // An ASSERT, because the lines below reach into the request, which exists only on success.
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->kind, c.kind);
  // The arguments are const here, and operator[] on a const Json must not be given a missing key.
  // Each row of this table therefore needs a "message" that is a string.
  EXPECT_EQ(request->message, c.message["message"].get<std::string>());
  EXPECT_EQ(request->title, c.title);
  EXPECT_EQ(request->icon, c.icon);
  EXPECT_EQ(request->buttons, c.buttons);
  // The index of the affirmative button: the first one in each row, whether its label is custom or
  // the system's.
  EXPECT_EQ(request->affirmative, 0u);
}

// The blank lines check that a text of several paragraphs comes through unchanged.
const std::string kConfirmation = "All other applications will be closed.\n\nSave your work first.\n\nContinue?";

// Absent and null mean the same for labels and title, while an empty title or message is a value
// and is kept. The kind decides which label field is read: ask accepts `buttonLabel` 3 because it
// never looks at it. A type is matched whole and without regard to case, so "wArNiNg" gives the
// warning icon, but "warnings" and " error" fall back to information. Row names must stay distinct
// once caseName has turned them into test names, since gtest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(
    Dialog, DecodesABox,
    testing::Values(
        Decoded{"the start confirmation", DialogKind::ask,
                {{"message", kConfirmation}, {"title", "Tarnwick"}, {"type", "warning"}, {"buttonLabels", {"Yes", "No"}}},
                "Tarnwick", DialogIcon::warning, {custom("Yes"), custom("No")}},
        Decoded{"ask without labels shows the system's Yes and No", DialogKind::ask,
                {{"message", "Sure?"}}, "Tarnwick", DialogIcon::information, {system(Role::yes), system(Role::no)}},
        Decoded{"ask with null labels counts as without", DialogKind::ask,
                {{"message", "Sure?"}, {"buttonLabels", nullptr}}, "Tarnwick", DialogIcon::information,
                {system(Role::yes), system(Role::no)}},
        Decoded{"custom labels keep their order and text", DialogKind::ask,
                {{"message", "Sure?"}, {"buttonLabels", {"  Go on ", "_Stop"}}}, "Tarnwick",
                DialogIcon::information, {custom("  Go on "), custom("_Stop")}},
        Decoded{"confirm without labels shows OK and Cancel", DialogKind::confirm,
                {{"message", "Sure?"}, {"title", "T"}}, "T", DialogIcon::information,
                {system(Role::ok), system(Role::cancel)}},
        Decoded{"confirm with labels", DialogKind::confirm,
                {{"message", "Sure?"}, {"buttonLabels", {"Ok", "Cancel"}}}, "Tarnwick", DialogIcon::information,
                {custom("Ok"), custom("Cancel")}},
        Decoded{"message without a label shows OK", DialogKind::message, {{"message", "Hi"}}, "Tarnwick",
                DialogIcon::information, {system(Role::ok)}},
        Decoded{"message with a label", DialogKind::message, {{"message", "Hi"}, {"buttonLabel", "Fine"}},
                "Tarnwick", DialogIcon::information, {custom("Fine")}},
        Decoded{"message ignores the two-button field", DialogKind::message,
                {{"message", "Hi"}, {"buttonLabels", {"a"}}}, "Tarnwick", DialogIcon::information,
                {system(Role::ok)}},
        Decoded{"ask ignores the one-button field", DialogKind::ask, {{"message", "Hi"}, {"buttonLabel", 3}},
                "Tarnwick", DialogIcon::information, {system(Role::yes), system(Role::no)}},
        Decoded{"an empty title is a title", DialogKind::message, {{"message", "Hi"}, {"title", ""}}, "",
                DialogIcon::information, {system(Role::ok)}},
        Decoded{"a null title gives the product name", DialogKind::message, {{"message", "Hi"}, {"title", nullptr}},
                "Tarnwick", DialogIcon::information, {system(Role::ok)}},
        Decoded{"an empty message is a message", DialogKind::message, {{"message", ""}}, "Tarnwick",
                DialogIcon::information, {system(Role::ok)}},
        Decoded{"type warning in mixed case", DialogKind::message, {{"message", "m"}, {"type", "wArNiNg"}},
                "Tarnwick", DialogIcon::warning, {system(Role::ok)}},
        Decoded{"type error", DialogKind::message, {{"message", "m"}, {"type", "error"}}, "Tarnwick",
                DialogIcon::error, {system(Role::ok)}},
        Decoded{"type ERROR", DialogKind::message, {{"message", "m"}, {"type", "ERROR"}}, "Tarnwick",
                DialogIcon::error, {system(Role::ok)}},
        Decoded{"type info", DialogKind::message, {{"message", "m"}, {"type", "info"}}, "Tarnwick",
                DialogIcon::information, {system(Role::ok)}},
        Decoded{"an empty type", DialogKind::message, {{"message", "m"}, {"type", ""}}, "Tarnwick",
                DialogIcon::information, {system(Role::ok)}},
        Decoded{"a type that only starts with a known one", DialogKind::message,
                {{"message", "m"}, {"type", "warnings"}}, "Tarnwick", DialogIcon::information, {system(Role::ok)}},
        Decoded{"a type with blanks around it", DialogKind::message, {{"message", "m"}, {"type", " error"}},
                "Tarnwick", DialogIcon::information, {system(Role::ok)}}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

// One refused call and the complete text it must fail with.
struct Refused {
  const char* name;
  DialogKind kind;
  Json message;
  // Compared as a whole, so a change of wording in the decoder has to be repeated here.
  std::string error;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusesABox : public testing::TestWithParam<Refused> {};

TEST_P(RefusesABox, WithATextNamingTheField) {
  const Refused& c = GetParam();
  auto request = decodeDialogRequest(c.kind, c.message, "Tarnwick");
  // error() is read only after the request is known to have failed.
  ASSERT_FALSE(request.ok());
  EXPECT_EQ(request.error(), c.error);
}

// The command in each text follows from the kind, so ask gives `askDialog`. Missing and null both
// read as "nothing", and so does a field looked for in arguments that are a list. Numbers and
// booleans are quoted by value, strings and objects only by type. With two labels the count is
// right and the text names the bad element instead: {"Yes", 2} gives "found the number 2".
// Json::array() is spelled out because bare braces would not make an empty list.
INSTANTIATE_TEST_SUITE_P(
    Dialog, RefusesABox,
    testing::Values(
        Refused{"no message", DialogKind::ask, {{"title", "T"}},
                "invalid args `message` for command `askDialog`: expected a string, found nothing"},
        Refused{"a null message", DialogKind::message, {{"message", nullptr}},
                "invalid args `message` for command `messageDialog`: expected a string, found nothing"},
        Refused{"a number as message", DialogKind::confirm, {{"message", 12}},
                "invalid args `message` for command `confirmDialog`: expected a string, found the number 12"},
        Refused{"not an object at all", DialogKind::ask, Json::array({"Sure?"}),
                "invalid args `message` for command `askDialog`: expected a string, found nothing"},
        Refused{"one label", DialogKind::ask, {{"message", "m"}, {"buttonLabels", {"Yes"}}},
                "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, "
                "found a list of 1 values"},
        Refused{"three labels", DialogKind::confirm, {{"message", "m"}, {"buttonLabels", {"a", "b", "c"}}},
                "invalid args `buttonLabels` for command `confirmDialog`: expected a list of exactly two strings, "
                "found a list of 3 values"},
        Refused{"no labels in the list", DialogKind::ask, {{"message", "m"}, {"buttonLabels", Json::array()}},
                "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, "
                "found a list of 0 values"},
        Refused{"a label that is no string", DialogKind::ask, {{"message", "m"}, {"buttonLabels", {"Yes", 2}}},
                "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, "
                "found the number 2"},
        Refused{"labels as one string", DialogKind::ask, {{"message", "m"}, {"buttonLabels", "Yes,No"}},
                "invalid args `buttonLabels` for command `askDialog`: expected a list of exactly two strings, "
                "found a value of type string"},
        Refused{"a one-button label that is no string", DialogKind::message,
                {{"message", "m"}, {"buttonLabel", true}},
                "invalid args `buttonLabel` for command `messageDialog`: expected a string, found true"},
        Refused{"a title that is no string", DialogKind::message, {{"message", "m"}, {"title", 1}},
                "invalid args `title` for command `messageDialog`: expected a string, found the number 1"},
        Refused{"a type that is no string", DialogKind::message, {{"message", "m"}, {"type", Json::object()}},
                "invalid args `type` for command `messageDialog`: expected a string, found a value of type object"}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

// The names are matched exactly. An unknown name gives an empty optional, which compares unequal
// to a kind, so a lost name fails here without being dereferenced.
TEST(DialogKindOf, KnowsTheThreeBoxesAndNothingElse) {
  EXPECT_EQ(dialogKindOf("askDialog"), DialogKind::ask);
  EXPECT_EQ(dialogKindOf("messageDialog"), DialogKind::message);
  EXPECT_EQ(dialogKindOf("confirmDialog"), DialogKind::confirm);
  // "askdialog" differs from a known name only in case and "ask" is only the start of one; neither
  // may match.
  for (const char* other : {"openDialog", "saveDialog", "askdialog", "ask", ""})
    EXPECT_EQ(dialogKindOf(other), std::nullopt) << other;
}

}  // namespace
}  // namespace tarnwick::services::dialog
