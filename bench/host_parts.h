// Pieces of the host's web view set-up that a bare baseline can add one at a
// time, so that what each costs is measured against the bare program alone.
// Named in a comma-separated list:
//   sandbox   the web process runs confined
//   data      a website data manager with folders of its own
//   security  the host's scheme is registered as secure and CORS-enabled
//   script    the host's bridge script, injected at document start
// GTK and WebKit only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tarnwick::bridge {
extern const char kInjectedScript[];
}

class HostParts {
 public:
  explicit HostParts(const char* list) : list_(std::string(",") + (list ? list : "") + ",") {}

  bool has(const char* part) const { return list_.find(std::string(",") + part + ",") != std::string::npos; }

  // The context to show the page in: the default one, or one of its own.
  WebKitWebContext* context() const {
    WebKitWebContext* context = webkit_web_context_get_default();
    if (has("data")) {
      const std::string folder = std::string(g_get_tmp_dir()) + "/bare-baseline-data";
      const std::string cache = folder + "/cache";
      WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
          "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
      context = webkit_web_context_new_with_website_data_manager(data);
      g_object_unref(data);
    }
    if (has("sandbox")) webkit_web_context_set_sandbox_enabled(context, TRUE);
    return context;
  }

  void registerScheme(WebKitWebContext* context, const char* scheme) const {
    if (!has("security")) return;
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  void addScripts(WebKitUserContentManager* content) const {
    if (!has("script")) return;
    WebKitUserScript* script = webkit_user_script_new(tarnwick::bridge::kInjectedScript,
                                                      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

 private:
  std::string list_;
};
