// The "Dialog" module: message boxes for the page. "askDialog",
// "messageDialog" and "confirmDialog" answer true only for the affirmative
// button; a box that is dismissed or cannot be shown answers false, never an
// error. The file pickers are not offered. Through the Router (serve) each
// box is waited on by a thread of its own, so open boxes hold no worker.
#pragma once

#include <memory>
#include <string>

#include "services/dialog/dialog_presenter.h"
#include "services/module.h"

namespace tarnwick::services::dialog {

// `presenter` must outlive the module, whose end waits until every box it
// opened has closed. The host's module never ends: the process ends (by
// _Exit) with boxes still open, whose threads are not waited for. `defaultTitle` (the product name) is the title of a box
// for which the page gives none.
std::unique_ptr<Module> makeDialogModule(DialogPresenter& presenter, std::string defaultTitle);

}  // namespace tarnwick::services::dialog
