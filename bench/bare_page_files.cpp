// The start baseline that shows the same page as the host: a bare WebKitGTK
// program with bare_webview's window that serves the marked page's files (the
// page as it ships plus the readiness mark) from the asset table compiled in,
// under the host's scheme and origin, and gives the same readiness signal:
// after the first frame, one call answered, then "page ready: ..." on the
// console (written to standard output). Nothing else of the host is here: no
// bridge, router or services, no data folder, sandbox or scheme security
// settings, no navigation policy, no colour scheme, no icon. Host parts
// (host_parts.h) add pieces of the host's web view set-up one at a time.
//   bare_page_files [host parts]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "assets/asset_store.h"
#include "bare_window.h"
#include "host_parts.h"
#include "page_files.h"

namespace {

using tarnwick::assets::AssetStore;
using tarnwick::assets::Bytes;

constexpr const char* kScheme = "tarnwick";
constexpr std::string_view kOrigin = "tarnwick://localhost";

// The readiness mark asks the page's bridge object for one call. The smallest
// stand-in that answers it is a `call` that posts to an echo handler and
// resolves with the handler's reply: the mark then writes "page ready: "
// followed by the echoed message. It is injected at document start, as the
// host's bridge script is, so the mark finds it; it is one line, against the
// bridge script's message bookkeeping, callback table and page-global API.
constexpr const char* kBridgeStandIn =
    "window.tarnwickBridge = { call: (module, cmd, args) => "
    "window.webkit.messageHandlers.echo.postMessage(JSON.stringify({ ...args, cmd })) }";

void answer(WebKitURISchemeRequest* request, gpointer) {
  const std::string key = keyOf(webkit_uri_scheme_request_get_uri(request), kOrigin);
  auto bytes = AssetStore::embedded().lookup(key);
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new Bytes(std::move(*bytes));
  GBytes* owned = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<Bytes*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(owned);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(owned)),
                                   std::string(contentTypeOf(key)).c_str());
  g_object_unref(stream);
  g_bytes_unref(owned);
}

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const HostParts parts(argc > 1 ? argv[1] : nullptr);
  if (!gtk_init_check(nullptr, nullptr)) return EXIT_FAILURE;

  WebKitWebContext* context = parts.context();
  webkit_web_context_register_uri_scheme(context, kScheme, answer, nullptr, nullptr);
  // The page's files all come from its own origin: showing them needs no
  // secure or cross-origin registration of the scheme, which the "security"
  // part adds as the host does.
  parts.registerScheme(context, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The host's bridge script finds no "tarnwick" channel here and installs
  // nothing: what it costs is its parsing and running, and the stand-in
  // still answers the readiness mark.
  parts.addScripts(content);
  WebKitUserScript* standIn = webkit_user_script_new(kBridgeStandIn, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, standIn);
  webkit_user_script_unref(standIn);
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));

  GtkWidget* window = bareWindowAround(GTK_WIDGET(view));

  webkit_web_view_load_uri(view, (std::string(kOrigin) + "/").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
