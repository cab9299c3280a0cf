// GTK 3 side of the message boxes. Main-thread code only below `show`.
#include "gtk/gtk_dialog_presenter.h"

#include <future>
#include <memory>
#include <string>

namespace tarnwick::gtk {
namespace {

using services::dialog::DialogButton;
using services::dialog::DialogIcon;
using services::dialog::DialogOutcome;
using services::dialog::DialogRequest;

// The waiting thread's side of one box: resolved once, by the first of the
// button, the box's end or the last reference going away (a box that never
// got shown, for instance when the main loop ended first).
class OutcomeSlot {
 public:
  ~OutcomeSlot() { resolve(DialogOutcome::notShown()); }
  std::future<DialogOutcome> future() { return promise_.get_future(); }
  void resolve(DialogOutcome outcome) {
    if (resolved_) return;
    resolved_ = true;
    promise_.set_value(outcome);
  }

 private:
  std::promise<DialogOutcome> promise_;
  bool resolved_ = false;
};

using SharedSlot = std::shared_ptr<OutcomeSlot>;

GtkMessageType messageTypeOf(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::warning: return GTK_MESSAGE_WARNING;
    case DialogIcon::error: return GTK_MESSAGE_ERROR;
    case DialogIcon::information: break;
  }
  return GTK_MESSAGE_INFO;
}

const char* iconNameOf(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::warning: return "dialog-warning";
    case DialogIcon::error: return "dialog-error";
    case DialogIcon::information: break;
  }
  return "dialog-information";
}

// The system's buttons take GTK's own wording, translated from GTK's
// catalogue into the user's language.
std::string labelOf(const DialogButton& button) {
  const char* stock = nullptr;
  switch (button.role) {
    case DialogButton::Role::custom: return button.label;
    case DialogButton::Role::ok: stock = "_OK"; break;
    case DialogButton::Role::cancel: stock = "_Cancel"; break;
    case DialogButton::Role::yes: stock = "_Yes"; break;
    case DialogButton::Role::no: stock = "_No"; break;
  }
  return g_dgettext("gtk30", stock);
}

// Button `i` answers with response id `i`; every negative id (the close
// button, Escape, Alt+F4 all give GTK_RESPONSE_DELETE_EVENT) dismisses.
void onResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto& slot = *static_cast<SharedSlot*>(data);
  slot->resolve(response >= 0 ? DialogOutcome::pressed(static_cast<std::size_t>(response))
                              : DialogOutcome::dismissed());
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Ends a box that went away without an answer (its owner was destroyed).
void onDestroy(GtkWidget*, gpointer data) { (*static_cast<SharedSlot*>(data))->resolve(DialogOutcome::dismissed()); }

void forgetSlot(gpointer data, GClosure*) { delete static_cast<SharedSlot*>(data); }

void setImage(GtkMessageDialog* dialog, DialogIcon icon) {
  GtkWidget* image = gtk_image_new_from_icon_name(iconNameOf(icon), GTK_ICON_SIZE_DIALOG);
  // GTK 3 shows no image in a message dialog unless one is set, and offers
  // no replacement for the deprecated setter.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(dialog, image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(image);
}

// Opens the box without waiting for it: the main loop keeps serving the web
// view, and the response handler answers the waiting thread.
void present(const DialogRequest& request, const SharedSlot& slot, GtkWindow* owner) {
  if (owner == nullptr || request.buttons.empty()) return;  // the slot answers "not shown"
  // "%s" keeps the message plain text: no format, no markup.
  GtkWidget* widget = gtk_message_dialog_new(owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             messageTypeOf(request.icon), GTK_BUTTONS_NONE, "%s",
                                             request.message.c_str());
  if (widget == nullptr) return;
  auto* dialog = GTK_DIALOG(widget);
  gtk_window_set_title(GTK_WINDOW(widget), request.title.c_str());
  setImage(GTK_MESSAGE_DIALOG(widget), request.icon);

  GtkWidget* first = nullptr;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    GtkWidget* button = gtk_dialog_add_button(dialog, labelOf(request.buttons[i]).c_str(), static_cast<gint>(i));
    // A custom label is shown exactly: an underscore in it is no mnemonic.
    if (request.buttons[i].role == DialogButton::Role::custom) gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    if (first == nullptr) first = button;
  }
  gtk_dialog_set_default_response(dialog, 0);

  g_signal_connect_data(widget, "response", G_CALLBACK(onResponse), new SharedSlot(slot), forgetSlot, GConnectFlags(0));
  g_signal_connect_data(widget, "destroy", G_CALLBACK(onDestroy), new SharedSlot(slot), forgetSlot, GConnectFlags(0));
  gtk_widget_show(widget);
  // Return presses the first button, even where the message text would take
  // the focus.
  gtk_widget_grab_focus(first);
}

}  // namespace

DialogOutcome GtkDialogPresenter::show(const DialogRequest& request) {
  auto slot = std::make_shared<OutcomeSlot>();
  auto outcome = slot->future();
  mainThread_.post([request, slot = std::move(slot), &owner = owner_] { present(request, slot, owner.window()); });
  return outcome.get();
}

}  // namespace tarnwick::gtk
