// The baseline for the host's benchmarks: a bare WebKitGTK program with the
// same window and an echo message handler answered through the message's
// reply. Its page reports its first paint and then the rate of sequential,
// awaited round trips on the console (written to standard output).
//   bare_webview [round trips]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

const char* kPage = R"(<!doctype html><html><body style="margin:0;background:#292933;color:#fff">
<h1 style="text-align:center">Tarnwick</h1><p style="text-align:center">The tool used by the pros.</p>
<script>
const echo = window.webkit.messageHandlers.echo
requestAnimationFrame(async () => {
  await echo.postMessage('painted')
  console.log('painted')
  const calls = ROUND_TRIPS
  const started = performance.now()
  for (let i = 0; i < calls; i++) await echo.postMessage(JSON.stringify({ cmd: 'get_executable_name', callback: i, error: i }))
  console.log('round trips per second ' + (calls / ((performance.now() - started) / 1000)))
})
</script></body></html>)";

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string calls = argc > 1 ? argv[1] : "5000";
  if (!gtk_init_check(nullptr, nullptr)) return EXIT_FAILURE;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(GTK_WIDGET(view), 575, 350);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  std::string page = kPage;
  page.replace(page.find("ROUND_TRIPS"), 11, calls);
  webkit_web_view_load_html(view, page.c_str(), "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
