/*
 * Checks how JSON messages are decoded into typed shell requests for executing a program, writing
 * to its stdin, killing it and opening an address. Each test hands a message to one decoder and
 * looks either at the decoded fields or at the refusal. The execute tests all begin with the same
 * valid message and alter it, so a different outcome can be put down to the alteration.
 */
#include <gtest/gtest.h>

#include "services/shell/shell_requests.h"

namespace tarnwick::services::shell {
namespace {

// Returns a fresh message by value, so a case can overwrite or erase fields without touching the
// next case. It leaves out `args`, which lets a test tell an absent list from an empty one.
Json executeMessage() {
  return Json{{"cmd", "execute"}, {"program", "powershell"}, {"options", Json::object()}, {"onEventFn", 12u}};
}

TEST(ExecuteRequestTest, PageMessageDecodes) {
  Json message = executeMessage();
  // The braces become a JSON array of two strings. They would become an object only if each
  // element were itself a pair starting with a string.
  message["args"] = {"-Command", "exit 3"};
  message["unknown"] = "ignored";
  auto request = decodeExecuteRequest(message);
  // ASSERT rather than EXPECT: a refused message has to end the test here, before the lines below
  // reach into the request.
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->program, "powershell");
  EXPECT_EQ(request->arguments, (std::vector<std::string>{"-Command", "exit 3"}));
  EXPECT_FALSE(request->sidecar);
  EXPECT_EQ(request->workingFolder, std::nullopt);
  EXPECT_TRUE(request->environment.inherit);
  EXPECT_TRUE(request->environment.set.empty());
  EXPECT_EQ(request->encoding, std::nullopt);
  EXPECT_EQ(request->onEvent, 12u);
}

TEST(ExecuteRequestTest, ArgumentsAndEnvironmentForms) {
  struct Case {
    const char* name;
    Json args;     // null: absent
    Json options;
    std::vector<std::string> arguments;
    bool inherit;
    std::vector<std::pair<std::string, std::string>> set;
  };
  // "exit 3" as a plain string stays one argument and is not split at the space. For `env`, null
  // turns inheriting off and leaves nothing set, while an object keeps inheriting on and adds its
  // pairs, including B with an empty value.
  const Case cases[] = {
      {"ArgsAbsent", nullptr, Json::object(), {}, true, {}},
      {"OneString", "exit 3", Json::object(), {"exit 3"}, true, {}},
      {"EmptyList", Json::array(), Json::object(), {}, true, {}},
      {"EnvNullIsEmpty", nullptr, {{"env", nullptr}}, {}, false, {}},
      {"EnvObjectGoesOnTop", nullptr, {{"env", {{"A", "1"}, {"B", ""}}}}, {}, true, {{"A", "1"}, {"B", ""}}},
  };
  for (const auto& c : cases) {
    Json message = executeMessage();
    // Even assigning null would create the key, so the field is left alone to stay truly absent.
    if (!c.args.is_null()) message["args"] = c.args;
    message["options"] = c.options;
    auto request = decodeExecuteRequest(message);
    ASSERT_TRUE(request.ok()) << c.name << ": " << request.error();
    EXPECT_EQ(request->arguments, c.arguments) << c.name;
    EXPECT_EQ(request->environment.inherit, c.inherit) << c.name;
    EXPECT_EQ(request->environment.set, c.set) << c.name;
  }
}

TEST(ExecuteRequestTest, WrongTypesAreRefusedNamingTheField) {
  struct Case {
    const char* field;  // a JSON pointer into the message
    Json value;
    std::string error;
  };
  // The texts are compared in full, so rewording a message in the decoder means changing it here
  // too. A nested field is named with dots: "/options/cwd" is reported as `options.cwd`.
  const Case cases[] = {
      {"/program", 5, "invalid message: field `program` must be a string"},
      {"/args", 5, "invalid message: field `args` must be a list of strings or a string"},
      {"/args", {"a", 1}, "invalid message: field `args` must be a list of strings or a string"},
      {"/options", "x", "invalid message: field `options` must be an object"},
      {"/options/sidecar", "yes", "invalid message: field `options.sidecar` must be a boolean"},
      {"/options/cwd", 1, "invalid message: field `options.cwd` must be a string"},
      {"/options/env", "A=1", "invalid message: field `options.env` must be an object of strings, or null"},
      {"/options/env", {{"A", 1}}, "invalid message: field `options.env` must be an object of strings, or null"},
      {"/options/encoding", true, "invalid message: field `options.encoding` must be a string"},
      {"/onEventFn", "f", "invalid message: field `onEventFn` must be a callback handle"},
  };
  for (const auto& c : cases) {
    Json message = executeMessage();
    // The pointer replaces a value that is there, such as "/program", or adds a member, as
    // "/options/cwd" does to the empty options object.
    message[Json::json_pointer(c.field)] = c.value;
    auto request = decodeExecuteRequest(message);
    ASSERT_FALSE(request.ok()) << c.field;
    EXPECT_EQ(request.error(), c.error) << c.field;
  }
  // Only the refusal is checked for missing fields, not its wording.
  for (const char* missing : {"program", "onEventFn"}) {
    Json message = executeMessage();
    message.erase(missing);
    EXPECT_FALSE(decodeExecuteRequest(message).ok()) << missing;
  }
}

TEST(OtherRequestsTest, StdinBufferIsAStringOrBytes) {
  auto text = decodeStdinWriteRequest(Json{{"pid", 42}, {"buffer", "hi\n"}});
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text->pid, 42);
  EXPECT_EQ(text->bytes, "hi\n");
  auto bytes = decodeStdinWriteRequest(Json{{"pid", 42}, {"buffer", {0u, 104, 255}}});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // The length is given because a string built from the literal alone would stop at the leading
  // zero byte and come out empty.
  EXPECT_EQ(bytes->bytes, std::string("\0h\xFF", 3));
  // Refused are 256, one more than a byte can hold, a missing buffer, a negative pid and a pid
  // written as text.
  for (const Json& bad : {Json{{"pid", 42}, {"buffer", {256}}}, Json{{"pid", 42}}, Json{{"pid", -1}, {"buffer", ""}},
                          Json{{"pid", "42"}, {"buffer", ""}}})
    EXPECT_FALSE(decodeStdinWriteRequest(bad).ok()) << bad.dump();
}

TEST(OtherRequestsTest, KillAndOpen) {
  EXPECT_EQ(*decodeKillChildRequest(Json{{"pid", 7}}), 7);
  // A fractional pid is refused, not cut down to 1.
  EXPECT_FALSE(decodeKillChildRequest(Json{{"pid", 1.5}}).ok());
  auto open = decodeOpenRequest(Json{{"path", "https://example.com"}, {"with", nullptr}});
  ASSERT_TRUE(open.ok()) << open.error();
  EXPECT_EQ(open->address, "https://example.com");
  // A null `with` counts the same as none given.
  EXPECT_EQ(open->openWith, std::nullopt);
  EXPECT_FALSE(decodeOpenRequest(Json{{"with", "firefox"}}).ok());
}

}  // namespace
}  // namespace tarnwick::services::shell
