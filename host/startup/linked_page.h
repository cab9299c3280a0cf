// The page of the executable's page library, for a platform's main. Only
// the executable includes this: the page library is linked into it alone.
#pragma once

#include "assets/asset_store.h"
#include "startup/host_startup.h"

namespace tarnwick {
namespace bridge {
extern const char kInjectedScript[];
}

namespace startup {

inline Page linkedPage() { return {assets::AssetStore::embedded(), bridge::kInjectedScript}; }

}  // namespace startup
}  // namespace tarnwick
