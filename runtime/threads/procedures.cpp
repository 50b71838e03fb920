#include "runtime/threads/procedures.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"

namespace merix::rt {
namespace {

std::mutex g_registry_mutex;
std::map<std::string, Procedure>& Registry() {
  static auto* registry = new std::map<std::string, Procedure>();
  return *registry;
}

std::string KeyOf(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

Procedure Find(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  auto it = Registry().find(KeyOf(name));
  if (it == Registry().end()) throw UnknownProcedure(name);
  return it->second;
}

struct Running {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<int, std::string> threads;  // number -> procedure name
};
Running& running() {
  static auto* r = new Running();
  return *r;
}

std::atomic<bool> g_ending{false};

}  // namespace

void RegisterProcedure(std::string_view name, Procedure procedure) {
  std::lock_guard lock(g_registry_mutex);
  Registry()[KeyOf(name)] = std::move(procedure);
}

void UnregisterProcedure(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  Registry().erase(KeyOf(name));
}

bool HasProcedure(std::string_view name) {
  std::lock_guard lock(g_registry_mutex);
  return Registry().count(KeyOf(name)) > 0;
}

std::string CallProcedure(std::string_view name, const ProcedureArgs& args) {
  return Find(name)(args);
}

int StartProcedure(std::string_view name, const ProcedureArgs& args) {
  Procedure procedure = Find(name);
  std::mutex started_mutex;
  std::condition_variable started_cv;
  int number = 0;
  std::thread thread([&, procedure, args, proc_name = std::string(name)] {
    int me = ThreadNumber();
    ThreadQueue();  // so that posts reach the thread from its first moment
    {
      std::lock_guard lock(running().mutex);
      running().threads[me] = proc_name;
    }
    {
      // Notify under the lock: the starter's mutex and condition die as soon as it wakes.
      std::lock_guard lock(started_mutex);
      number = me;
      started_cv.notify_all();
    }
    try {
      procedure(args);
    } catch (const std::exception& e) {
      DebugOutput("Procedimiento " + proc_name + " terminado por un error: " + e.what());
    }
    EndThreadContext();
    {
      std::lock_guard lock(running().mutex);
      running().threads.erase(me);
    }
    running().cv.notify_all();
  });
  {
    std::unique_lock lock(started_mutex);
    started_cv.wait(lock, [&] { return number != 0; });
  }
  thread.detach();
  return number;
}

std::vector<int> RunningProcedureThreads() {
  std::lock_guard lock(running().mutex);
  std::vector<int> out;
  for (const auto& [number, name] : running().threads) out.push_back(number);
  return out;
}

bool WaitForProcedureThreads(std::chrono::milliseconds timeout) {
  std::unique_lock lock(running().mutex);
  return running().cv.wait_for(lock, timeout, [] { return running().threads.empty(); });
}

void RequestProgramEnd() {
  g_ending = true;
  // Wake every loop; each one sees the request and closes its window.
  for (int thread : ThreadsWithQueues()) PostToThread(thread, WindowEvent(ev::CloseDown));
}

bool ProgramEnding() {
  return g_ending;
}
void ResetProgramEnd() {
  g_ending = false;
}

}  // namespace merix::rt
