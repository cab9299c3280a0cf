// The baseline for the host's benchmarks: a bare WebKitGTK program with the
// same window and an echo message handler answered through the message's
// reply. Its page reports its first paint and then the median rate of rounds
// of 600 sequential, awaited round trips on the console (written to standard
// output); then the program pushes one script evaluation per line into the
// page, each awaited, and reports that rate too.
//   bare_webview [rounds] [evaluations] [host parts]
// Host parts are those of host_parts.h, and two of the echo's own: "scheme",
// the page comes from the host's scheme and origin, as the host's page does,
// rather than as an inline document; "step", each reply passes one promise
// step before the next call, as in the page bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "bare_window.h"
#include "host_parts.h"

namespace {

constexpr const char* kScheme = "tarnwick";

const char* kPage = R"(<!doctype html><html><body style="margin:0;background:#292933;color:#fff">
<h1 style="text-align:center">Tarnwick</h1><p style="text-align:center">The tool used by the pros.</p>
<script>
const echo = window.webkit.messageHandlers.echo
const post = POST
requestAnimationFrame(async () => {
  await echo.postMessage('painted')
  console.log('painted')
  // Measured as the host's benchmark page measures its round trips: the
  // median rate of rounds of 600 sequential, awaited calls.
  const rates = []
  for (let round = 0, i = 0; round < ROUNDS; round++) {
    const started = performance.now()
    for (const end = i + 600; i < end; i++) await post(JSON.stringify({ cmd: 'get_executable_name', callback: i, error: i }))
    rates.push(600 / ((performance.now() - started) / 1000))
  }
  console.log('round trips per second ' + rates.sort((a, b) => a - b)[Math.floor(rates.length / 2)])
  window.lines = []
  await echo.postMessage('evaluate')
})
</script></body></html>)";

struct Evaluations {
  WebKitWebView* view;
  long remaining;
  long total;
  gint64 started;
};

// One evaluation per line, the next only when the previous has completed.
void evaluateNext(Evaluations* run) {
  if (run->remaining == 0) {
    double seconds = (g_get_monotonic_time() - run->started) / 1e6;
    g_print("evaluations per second %f\n", run->total / seconds);
    return;
  }
  --run->remaining;
  static const char* script = "window.lines.push('line of output from a child program')";
  webkit_web_view_evaluate_javascript(
      run->view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
          g_object_unref(value);
        evaluateNext(static_cast<Evaluations*>(data));
      },
      run);
}

// The page under the host's scheme: every address answers with it.
void servePage(WebKitURISchemeRequest* request, gpointer page) {
  const auto& text = *static_cast<const std::string*>(page);
  GInputStream* stream = g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(text.size()), "text/html");
  g_object_unref(stream);
}

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  webkit_script_message_reply_return_value(reply, value);
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    if (g_str_equal(text, "evaluate")) {
      auto* run = static_cast<Evaluations*>(data);
      run->started = g_get_monotonic_time();
      evaluateNext(run);
    }
    g_free(text);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string rounds = argc > 1 ? argv[1] : "15";
  const long evaluations = argc > 2 ? std::atol(argv[2]) : 200000;
  const HostParts parts(argc > 3 ? argv[3] : nullptr);
  const bool fromScheme = parts.has("scheme");
  if (!gtk_init_check(nullptr, nullptr)) return EXIT_FAILURE;

  WebKitWebContext* context = parts.context();
  std::string page = kPage;
  page.replace(page.find("ROUNDS"), 6, rounds);
  // The page bridge turns each reply into its answer in one promise step.
  const std::string post = parts.has("step") ? "(text) => echo.postMessage(text).then((reply) => reply)"
                                             : "(text) => echo.postMessage(text)";
  page.replace(page.find("POST"), 4, post);
  if (fromScheme) {
    webkit_web_context_register_uri_scheme(context, kScheme, servePage, &page, nullptr);
    parts.registerScheme(context, kScheme);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  parts.addScripts(content);
  Evaluations run{nullptr, evaluations, evaluations, 0};
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));

  run.view = view;
  GtkWidget* window = bareWindowAround(GTK_WIDGET(view));

  if (fromScheme)
    webkit_web_view_load_uri(view, (std::string(kScheme) + "://localhost/").c_str());
  else
    webkit_web_view_load_html(view, page.c_str(), "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
