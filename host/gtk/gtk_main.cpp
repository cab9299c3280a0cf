// The host's entry on GTK: the portable start-up around the GTK window layer.
#include "gtk/gtk_window_layer.h"
#include "startup/linked_page.h"

int main() { tarnwick::startup::runHost(tarnwick::startup::linkedPage(), tarnwick::gtk::GtkWindowLayer::start); }
