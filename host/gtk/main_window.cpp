// GTK 3 + WebKitGTK main window. GTK, GLib, libsoup and WebKit only.
#include "gtk/main_window.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstring>

namespace tarnwick::gtk {
namespace {

constexpr int kMostWebProcessRestarts = 3;

bool isPageAddress(const char* uri) {
  std::string_view address = uri ? uri : "";
  std::string_view origin = kPageOrigin;
  return address.substr(0, origin.size()) == origin &&
         (address.size() == origin.size() || address[origin.size()] == '/');
}

// A missing helper process makes WebKit abort before any callback: look for
// them first so a missing runtime is an ordinary start-up error.
Status checkWebRuntime() {
  for (const char* helper : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
    std::string path = std::string(TARNWICK_WEBKIT_EXEC_DIR) + "/" + helper;
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE))
      return fail("the web view runtime is missing: " + path + " not found");
  }
  return Done{};
}

void answerPageRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& pages = *static_cast<const assets::PageRequestHandler*>(data);
  auto response = pages.handle(webkit_uri_scheme_request_get_uri(request));
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new assets::Bytes(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer owned) { delete static_cast<assets::Bytes*>(owned); }, body);
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(answer, 200, "OK");
  webkit_uri_scheme_response_set_content_type(answer, response->contentType.c_str());
  // With headers set, fetch() sees only these: the type must be among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->contentType.c_str());
  soup_message_headers_set_content_length(headers, static_cast<goffset>(size));
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The main frame stays on the page origin, so no other document can reach the
// bridge; dropped files never become a navigation.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isPageAddress(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// GTK centres the client area alone, and the window manager hangs its frame
// from there, title bar above: the frame would lie half its title bar below
// the middle. Once the window is shown its frame is known, and the window
// moves so that the frame is what lies in the middle, as a window placed by
// the system does. Only the first showing is placed: the user may move it.
gboolean centreFrame(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(centreFrame), nullptr);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (!monitor) return FALSE;
  GdkRectangle frame, area;
  gdk_window_get_frame_extents(window, &frame);
  gdk_monitor_get_workarea(monitor, &area);
  const int x = area.x + (area.width - frame.width) / 2;
  const int y = area.y + (area.height - frame.height) / 2;
  // The default gravity makes the position that of the frame's corner.
  if (frame.x != x || frame.y != y) gtk_window_move(GTK_WINDOW(widget), x, y);
  return FALSE;
}

}  // namespace

// The window gets its icon once the page has loaded, not before it is first
// shown: GTK sends the 256-pixel icon to the X server as half a megabyte of
// property data, which held up the window's first showing by some 15 ms.
// The page's load ends in "finished" also when it fails.
void MainWindow::giveIcon() {
  if (iconGiven_ || !window_) return;
  iconGiven_ = true;
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(parts_.iconRgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, parts_.iconSize,
                                             parts_.iconSize, parts_.iconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);
}

Result<std::unique_ptr<MainWindow>> MainWindow::create(MainWindowParts parts) {
  std::unique_ptr<MainWindow> window(new MainWindow(std::move(parts)));
  if (auto built = window->build(); !built) return fail(built.error());
  return window;
}

MainWindow::~MainWindow() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

Status MainWindow::build() {
  if (auto runtime = checkWebRuntime(); !runtime) return runtime;
  const WindowSettings& settings = parts_.settings;
  // The frame and the page follow the desktop's light or dark preference.
  colourScheme_ = DesktopColourScheme::follow();

  std::string cacheFolder = parts_.dataFolder + "/cache";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", parts_.dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, kPageScheme, answerPageRequest,
                                         const_cast<assets::PageRequestHandler*>(&parts_.pages), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridgeScript =
      webkit_user_script_new(parts_.injectedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridgeScript);
  webkit_user_script_unref(bridgeScript);

  WebKitSettings* viewSettings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(viewSettings, FALSE);
  if (settings.userAgent) webkit_settings_set_user_agent(viewSettings, settings.userAgent->c_str());
#ifdef TARNWICK_PAGE_CONSOLE
  webkit_settings_set_enable_write_console_messages_to_stdout(viewSettings, TRUE);
#endif
  // The start sound is played by script in answer to a press: let it sound.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", viewSettings, "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_unref(viewSettings);
  g_object_unref(content);
  g_object_unref(context);

  parts_.link.attach(content, parts_.router);
  // The page's colour, not white, until the page paints: the top of its
  // screen's gradient (page/assets/index-*.css), the same in light and dark.
  const GdkRGBA pageBackground{0x29 / 255.0, 0x29 / 255.0, 0x33 / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &pageBackground);
  // A tool is no browser: no menu with Reload and the like on a right-click.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* self = static_cast<MainWindow*>(data);
                     if (event == WEBKIT_LOAD_COMMITTED) self->parts_.link.documentCommitted();
                     if (event == WEBKIT_LOAD_FINISHED) self->giveIcon();
                   }),
                   this);
  // A crashed page is loaded afresh a few times; after that the host gives up.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                     auto* self = static_cast<MainWindow*>(data);
                     if (++self->crashes_ > kMostWebProcessRestarts) {
                       std::fprintf(stderr, "error while running tarnwick application: the web view keeps failing\n");
                       std::_Exit(1);
                     }
                     webkit_web_view_load_uri(view, (std::string(kPageOrigin) + "/").c_str());
                   }),
                   this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  parts_.openWindow.watch(window_, view_);
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_deletable(window_, settings.closable);
  gtk_window_set_keep_above(window_, settings.alwaysOnTop);
  gtk_window_set_skip_taskbar_hint(window_, settings.skipTaskbar);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, settings.focus);
  if (settings.center) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    g_signal_connect(window_, "map-event", G_CALLBACK(centreFrame), nullptr);
  }
  // A window that cannot be resized takes its content's requested size.
  gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(settings.width), static_cast<int>(settings.height));
  gtk_window_set_default_size(window_, static_cast<int>(settings.width), static_cast<int>(settings.height));

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // The host, not the web view, takes dropped files: the window is the drop
  // target and the view has none.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  gtk_drag_dest_set(GTK_WIDGET(window_), GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(GTK_WIDGET(window_));
  g_signal_connect(window_, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* selection, guint, guint,
                                  gpointer self) {
                     std::vector<std::string> paths;
                     if (gchar** uris = gtk_selection_data_get_uris(selection)) {
                       for (gchar** uri = uris; *uri; ++uri)
                         if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                           paths.emplace_back(path);
                           g_free(path);
                         }
                       g_strfreev(uris);
                     }
                     auto* window = static_cast<MainWindow*>(self);
                     if (!paths.empty() && window->parts_.onFilesDropped) window->parts_.onFilesDropped(paths);
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* window = static_cast<MainWindow*>(self);
                     window->window_ = nullptr;
                     if (window->parts_.onClosed) window->parts_.onClosed();
                   }),
                   this);

  webkit_web_view_load_uri(view_, (std::string(kPageOrigin) + "/").c_str());
  if (settings.visible) gtk_widget_show_all(GTK_WIDGET(window_));
  if (settings.focus) gtk_window_present(window_);
  return Done{};
}

}  // namespace tarnwick::gtk
