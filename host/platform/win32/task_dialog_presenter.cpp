// Task dialogs through comctl32 version 6. Win32 and portable C++ may live
// here.
#include "platform/win32/task_dialog_presenter.h"

#include <commctrl.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/wide_text.h"

namespace tarnwick::platform::win32 {
namespace {

using services::dialog::DialogButton;
using services::dialog::DialogIcon;
using services::dialog::DialogOutcome;
using services::dialog::DialogRequest;

constexpr int kFirstCustomButton = 1000;  // the second is 1001

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect of the comctl32 that the process's manifest chose, or
// null when that is the old version 5, which has no task dialogs. Looked up
// at run time: a program linked against it would not start at all without
// the manifest.
TaskDialogIndirectFunction taskDialogIndirect() {
  static const TaskDialogIndirectFunction function = [] {
    HMODULE library = ::LoadLibraryW(L"comctl32.dll");  // kept for the process's life
    if (library == nullptr) return TaskDialogIndirectFunction{};
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "TaskDialogIndirect")));
  }();
  return function;
}

PCWSTR iconOf(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::warning: return TD_WARNING_ICON;
    case DialogIcon::error: return TD_ERROR_ICON;
    case DialogIcon::information: break;
  }
  return TD_INFORMATION_ICON;
}

struct SystemButton {
  DialogButton::Role role;
  TASKDIALOG_COMMON_BUTTON_FLAGS flag;
  int id;
};

constexpr SystemButton kSystemButtons[] = {
    {DialogButton::Role::ok, TDCBF_OK_BUTTON, IDOK},
    {DialogButton::Role::cancel, TDCBF_CANCEL_BUTTON, IDCANCEL},
    {DialogButton::Role::yes, TDCBF_YES_BUTTON, IDYES},
    {DialogButton::Role::no, TDCBF_NO_BUTTON, IDNO},
};

const SystemButton* systemButtonOf(DialogButton::Role role) {
  for (const SystemButton& button : kSystemButtons)
    if (button.role == role) return &button;
  return nullptr;
}

// The id that a button of the request carries in the box.
int idOf(const DialogRequest& request, std::size_t index) {
  const DialogButton& button = request.buttons[index];
  if (button.role == DialogButton::Role::custom) {
    int customBefore = 0;
    for (std::size_t i = 0; i < index; ++i)
      if (request.buttons[i].role == DialogButton::Role::custom) ++customBefore;
    return kFirstCustomButton + customBefore;
  }
  return systemButtonOf(button.role)->id;
}

// How the box ended, from the id it answered with. Cancel is a button only
// when the box shows one; otherwise it is Escape, Alt+F4 or the close button.
DialogOutcome outcomeOf(const DialogRequest& request, int pressed) {
  for (std::size_t i = 0; i < request.buttons.size(); ++i)
    if (idOf(request, i) == pressed) return DialogOutcome::pressed(i);
  return DialogOutcome::dismissed();
}

// Shows the box on the calling thread and waits for its end.
DialogOutcome present(const DialogRequest& request, HWND owner) {
  auto function = taskDialogIndirect();
  if (function == nullptr || request.buttons.empty()) return DialogOutcome::notShown();

  auto title = wideFromUtf8(request.title);
  auto message = wideFromUtf8(request.message);
  if (!title || !message) return DialogOutcome::notShown();
  std::vector<std::wstring> labels;
  std::vector<TASKDIALOG_BUTTON> customButtons;
  TASKDIALOG_COMMON_BUTTON_FLAGS commonButtons = 0;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const DialogButton& button = request.buttons[i];
    if (button.role != DialogButton::Role::custom) {
      commonButtons |= systemButtonOf(button.role)->flag;
      continue;
    }
    auto label = wideFromUtf8(button.label);
    if (!label) return DialogOutcome::notShown();
    labels.push_back(std::move(*label));
  }
  for (std::size_t i = 0; i < labels.size(); ++i)
    customButtons.push_back({kFirstCustomButton + static_cast<int>(i), labels[i].c_str()});

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = commonButtons;
  config.pszWindowTitle = title->c_str();
  config.pszMainIcon = iconOf(request.icon);
  config.pszContent = message->c_str();
  config.cButtons = static_cast<UINT>(customButtons.size());
  config.pButtons = customButtons.empty() ? nullptr : customButtons.data();
  config.nDefaultButton = idOf(request, 0);

  int pressed = 0;
  if (FAILED(function(&config, &pressed, nullptr, nullptr))) return DialogOutcome::notShown();
  return outcomeOf(request, pressed);
}

}  // namespace

DialogOutcome TaskDialogPresenter::show(const DialogRequest& request) {
  HWND owner = owner_ ? owner_() : nullptr;
  // The box runs its own message loop on a thread of its own.
  std::packaged_task<DialogOutcome()> task([&request, owner] { return present(request, owner); });
  auto outcome = task.get_future();
  try {
    std::thread box(std::move(task));
    box.join();
  } catch (const std::system_error&) {
    return DialogOutcome::notShown();  // no thread could be started
  }
  return outcome.get();
}

}  // namespace tarnwick::platform::win32
