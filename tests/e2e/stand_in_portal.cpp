// A stand-in for the desktop's settings portal, for the end-to-end tests: on
// the session bus it owns org.freedesktop.portal.Desktop and answers the
// appearance namespace's "color-scheme" through ReadOne and Read. Each line
// on standard input (a number) sets a new value and announces it with
// SettingChanged, as a desktop does when the user switches.
//   stand_in_portal <initial color-scheme>
// Prints "portal ready" once it owns the name, "portal set <n>" after a change.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

struct Portal {
  guint32 colourScheme;
  GDBusConnection* bus = nullptr;
};

void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
  auto& portal = *static_cast<Portal*>(data);
  const char* space = nullptr;
  const char* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &space, &key);
  if (std::string(space) != "org.freedesktop.appearance" || std::string(key) != "color-scheme") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_new_uint32(portal.colourScheme);
  // Read, the older method, wraps the value in one more variant.
  if (std::string(method) == "Read") value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

gboolean onInput(GIOChannel* input, GIOCondition, gpointer data) {
  auto& portal = *static_cast<Portal*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) std::exit(0);
  portal.colourScheme = static_cast<guint32>(std::strtoul(line, nullptr, 10));
  g_free(line);
  g_dbus_connection_emit_signal(portal.bus, nullptr, "/org/freedesktop/portal/desktop",
                                "org.freedesktop.portal.Settings", "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(portal.colourScheme)),
                                nullptr);
  g_dbus_connection_flush_sync(portal.bus, nullptr, nullptr);
  std::printf("portal set %u\n", portal.colourScheme);
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  Portal portal{argc > 1 ? static_cast<guint32>(std::strtoul(argv[1], nullptr, 10)) : 0};
  GError* error = nullptr;
  portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!portal.bus) {
    std::fprintf(stderr, "stand_in_portal: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{onCall, nullptr, nullptr, {}};
  g_dbus_connection_register_object(portal.bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                    &portal, nullptr, nullptr);
  g_bus_own_name_on_connection(
      portal.bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer) {
        std::printf("portal ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const char*, gpointer) {
        std::fprintf(stderr, "stand_in_portal: cannot own the portal's name\n");
        std::exit(1);
      },
      nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), onInput, &portal);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
