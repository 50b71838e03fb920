// Holds a report run before the work of each chosen record (0: before the view is first read)
// until the test lets it go, and then makes it look at its window's queue before that record:
// what the test did meanwhile (an Esc, records added) is seen at that very record, however loaded
// the machine. Its hook goes into the report declaration's `hold`.
//
//   Retencion r({1}); decl.hold = r.Gancho(); ...start the run...; r.Llego(1); ...; r.Soltar();
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/data/storage.h"

namespace merix::testing {

class Retencion {
 public:
  explicit Retencion(std::vector<std::int64_t> en) : en_(std::move(en)) {}
  std::function<bool(std::int64_t)> Gancho() {
    return [this](std::int64_t registro) {
      std::unique_lock lock(mutex_);
      if (std::find(en_.begin(), en_.end(), registro) == en_.end() || vistos_.count(registro))
        return false;
      vistos_.insert(registro);
      rt::ParkReads();  // as the window's loop does before it waits
      retenido_ = registro;
      cv_.notify_all();
      cv_.wait_for(lock, std::chrono::seconds(60), [&] { return retenido_ == kNinguno; });
      return true;
    };
  }
  // Waits until the run is held at `registro`.
  bool Llego(std::int64_t registro) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return retenido_ == registro; });
  }
  void Soltar() {
    std::lock_guard lock(mutex_);
    retenido_ = kNinguno;
    cv_.notify_all();
  }

 private:
  static constexpr std::int64_t kNinguno = -1;
  std::vector<std::int64_t> en_;
  std::set<std::int64_t> vistos_;
  std::int64_t retenido_ = kNinguno;
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace merix::testing
