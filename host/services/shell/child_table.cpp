#include "services/shell/child_table.h"

namespace tarnwick::services::shell {

ChildTable::PendingStart::~PendingStart() {
  if (table_ != nullptr) table_->finishStart();
}

std::optional<ChildTable::PendingStart> ChildTable::beginStart() {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  ++startsUnderWay_;
  return PendingStart(*this);
}

void ChildTable::finishStart() {
  std::lock_guard lock(mutex_);
  --startsUnderWay_;
  startFinished_.notify_all();
}

bool ChildTable::insert(PendingStart start, std::shared_ptr<RunningChild> child) {
  std::lock_guard lock(mutex_);
  start.table_ = nullptr;  // the start finishes here, under the lock
  --startsUnderWay_;
  startFinished_.notify_all();
  if (closed_) {
    // Still under the lock: terminateAll() cannot return before this child's
    // end is on its way.
    (void)child->terminate();
    return false;
  }
  // An entry with the same id belongs to a child that has been reaped (its
  // id could not be reused otherwise) and is only waiting for its readers.
  children_[child->id()] = std::move(child);
  return true;
}

void ChildTable::remove(const RunningChild& child) {
  std::lock_guard lock(mutex_);
  auto found = children_.find(child.id());
  if (found != children_.end() && found->second.get() == &child) children_.erase(found);
}

std::shared_ptr<RunningChild> ChildTable::find(platform::ProcessId id) const {
  std::lock_guard lock(mutex_);
  auto found = children_.find(id);
  return found == children_.end() ? nullptr : found->second;
}

std::size_t ChildTable::size() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

void ChildTable::terminateAll() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  for (auto& [id, child] : children_) (void)child->terminate();
  startFinished_.wait(lock, [this] { return startsUnderWay_ == 0; });
}

}  // namespace tarnwick::services::shell
