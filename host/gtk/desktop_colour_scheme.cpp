// The desktop's colour-scheme preference on GTK 3: the settings portal over
// the session bus, GTK's own settings as the fallback. GTK and GIO only.
#include "gtk/desktop_colour_scheme.h"

#include <string_view>

namespace tarnwick::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColourScheme = "color-scheme";

// The dark variant of a GTK theme is named "<theme>-dark" ("-Dark" in some
// themes) or, through GTK_THEME, "<theme>:dark"; the web view reads these too.
std::string lightVariantOf(std::string theme) {
  // "Adwaita-dark" gives "Adwaita". A name that is nothing but a suffix fails the size test and is
  // kept, so a theme name never becomes empty here.
  for (std::string_view suffix : {"-dark", "-Dark", ":dark"})
    if (theme.size() > suffix.size() && theme.ends_with(suffix)) return theme.substr(0, theme.size() - suffix.size());
  return theme;
}

}  // namespace

std::unique_ptr<DesktopColourScheme> DesktopColourScheme::follow() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return nullptr;
  std::unique_ptr<DesktopColourScheme> scheme(new DesktopColourScheme(settings));
  // The connection arrives later, in onBus, from the main loop. The handle passed along has its
  // own share of the Handle, so the follower may be destroyed before that.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, scheme->newHandle());
  return scheme;
}

DesktopColourScheme::DesktopColourScheme(GtkSettings* settings)
    : settings_(GTK_SETTINGS(g_object_ref(settings))), handle_(std::make_shared<Handle>(Handle{this})) {
  // Both values are read before apply first writes to the same two properties; read later, they
  // could be the follower's own settings. The theme string is a copy that has to be freed.
  gchar* theme = nullptr;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &gtkPrefersDark_, "gtk-theme-name", &theme, nullptr);
  gtkTheme_ = theme ? theme : "";
  g_free(theme);
}

DesktopColourScheme::~DesktopColourScheme() {
  // Callbacks still pending share this Handle, so clearing it here is how they learn that the
  // follower is gone.
  handle_->self = nullptr;
  if (bus_) {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  g_object_unref(settings_);
}

// Each one-shot callback must call this exactly once, on failure too, or the handle leaks. The
// pointer is read before the delete, which may free the last share of the Handle.
DesktopColourScheme* DesktopColourScheme::take(gpointer handle) {
  auto* shared = static_cast<SharedHandle*>(handle);
  DesktopColourScheme* self = (*shared)->self;
  delete shared;
  return self;
}

// The portal's value: 1 prefers dark, 2 prefers light, 0 (or anything else)
// states no preference.
DesktopColourScheme::Preference DesktopColourScheme::preferenceOf(GVariant* value) {
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return Preference::none;
  switch (g_variant_get_uint32(value)) {
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return Preference::none;
  }
}

// With GTK found preferring dark and the theme "Adwaita-dark", light sets FALSE and "Adwaita", and
// a later "none" brings back TRUE and "Adwaita-dark". Working from the saved values, not the
// current ones, makes that return possible.
void DesktopColourScheme::apply(Preference preference) {
  const bool dark = preference == Preference::dark || (preference == Preference::none && gtkPrefersDark_);
  const std::string theme = preference == Preference::light ? lightVariantOf(gtkTheme_) : gtkTheme_;
  g_object_set(settings_, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  if (!theme.empty()) {
    gchar* current = nullptr;
    g_object_get(settings_, "gtk-theme-name", &current, nullptr);
    // The name is written only when it differs, which spares GTK a needless change notification.
    if (theme != (current ? current : "")) g_object_set(settings_, "gtk-theme-name", theme.c_str(), nullptr);
    g_free(current);
  }
}

void DesktopColourScheme::onBus(GObject*, GAsyncResult* result, gpointer handle) {
  DesktopColourScheme* self = take(handle);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // no session bus: GTK's settings decide
  if (!self) {
    // g_bus_get_finish hands over a reference; with no follower left to keep it, it is released
    // here.
    g_object_unref(bus);
    return;
  }
  self->bus_ = bus;
  // Subscribing comes before the first read, so a change made between the two is still heard. This
  // handle serves every signal and is freed by the destroy function once the subscription ends.
  self->subscription_ = g_dbus_connection_signal_subscribe(
      bus, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged,
      self->newHandle(), [](gpointer shared) { delete static_cast<SharedHandle*>(shared); });
  self->read("ReadOne");
}

void DesktopColourScheme::read(const char* method) {
  g_dbus_connection_call(bus_, kPortal, kPortalPath, kSettings, method, g_variant_new("(ss)", kAppearance, kColourScheme),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onRead, newHandle());
}

void DesktopColourScheme::onRead(GObject* bus, GAsyncResult* result, gpointer handle) {
  DesktopColourScheme* self = take(handle);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!reply) {
    // A portal older than ReadOne answers the same through Read, the value
    // wrapped in one more variant. Any other failure: no portal answers.
    const bool noReadOne = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    // Clearing readOne_ before asking again limits this to one retry: if Read is unknown as well,
    // the GTK settings stand.
    if (self && noReadOne && self->readOne_) {
      self->readOne_ = false;
      self->read("Read");
    }
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  // Through Read, a dark preference arrives as a variant holding a variant holding 1. One layer is
  // taken off, as preferenceOf accepts only the bare uint32.
  if (self && !self->readOne_ && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (self) self->apply(preferenceOf(value));
  g_variant_unref(value);
}

void DesktopColourScheme::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, gpointer handle) {
  // The handle is only looked at, not taken, because later signals need it again.
  DesktopColourScheme* self = (*static_cast<SharedHandle*>(handle))->self;
  if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // The two strings point into the parameters and are not freed, while the value is a new
  // reference. The subscription filters on the namespace alone, so changes to its other keys
  // arrive here too.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::string_view(space) == kAppearance && std::string_view(key) == kColourScheme)
    self->apply(preferenceOf(value));
  g_variant_unref(value);
}

}  // namespace tarnwick::gtk
