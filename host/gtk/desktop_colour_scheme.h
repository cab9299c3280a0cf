// Follows the desktop's light or dark preference, so that the window frame
// and the page's `prefers-color-scheme` match what the user chose. The
// freedesktop settings portal (GNOME, KDE) decides, read at start-up and
// followed as it changes; without a portal, or with no preference set there,
// the GTK settings decide (a dark theme variant or
// gtk-application-prefer-dark-theme), as they were when the host started.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace tarnwick::gtk {

class DesktopColourScheme {
 public:
  // Starts following on GTK's default settings. The portal is asked without
  // waiting: until it answers (or if it never does) the GTK settings stand.
  static std::unique_ptr<DesktopColourScheme> follow();
  ~DesktopColourScheme();

  DesktopColourScheme(const DesktopColourScheme&) = delete;
  DesktopColourScheme& operator=(const DesktopColourScheme&) = delete;

 private:
  enum class Preference { none, dark, light };

  DesktopColourScheme(GtkSettings* settings);
  static Preference preferenceOf(GVariant* value);
  void apply(Preference preference);
  void read(const char* method);

  // What the bus's callbacks hold: the follower, or null once it is gone
  // (an answer or a signal may come after that).
  struct Handle {
    DesktopColourScheme* self;
  };
  using SharedHandle = std::shared_ptr<Handle>;
  static DesktopColourScheme* take(gpointer handle);  // frees a one-shot handle
  gpointer newHandle() const { return new SharedHandle(handle_); }

  static void onBus(GObject*, GAsyncResult* result, gpointer handle);
  static void onRead(GObject* bus, GAsyncResult* result, gpointer handle);
  static void onSettingChanged(GDBusConnection*, const char* sender, const char* path, const char* interface,
                               const char* signal, GVariant* parameters, gpointer handle);

  GtkSettings* settings_;
  // The GTK settings as the host found them: what "no preference" returns to.
  gboolean gtkPrefersDark_ = FALSE;
  std::string gtkTheme_;
  SharedHandle handle_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  bool readOne_ = true;  // the portal's current method; older portals have only Read
};

}  // namespace tarnwick::gtk
