/*
 * Builds a context for each thread on demand, runs the hooks around its life, and passes debug
 * lines to the live captures. CurrentThread fills a thread-local holder, whose destructor or
 * EndThreadContext tears the context down. The hook lists and the capture list are shared by all
 * threads, each under its own mutex.
 */
#include "runtime/threads/context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace merix::rt {
namespace {

std::atomic<int> g_next_number{1};

struct Hooks {
  std::mutex mutex;
  std::vector<ThreadHook> start;
  std::vector<ThreadHook> end;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

struct Holder {
  std::unique_ptr<ThreadContext> context;
  ~Holder() { End(); }
  void End() {
    if (!context) return;
    // Works on a copy so that the hooks run with the mutex free; a hook that adds another hook
    // would otherwise deadlock. The context is still in place here, so end hooks can use its
    // slots.
    std::vector<ThreadHook> end;
    {
      std::lock_guard lock(hooks().mutex);
      end = hooks().end;
    }
    for (auto it = end.rbegin(); it != end.rend(); ++it) (*it)(*context);
    context.reset();
  }
};
thread_local Holder t_holder;

}  // namespace

ThreadContext::~ThreadContext() {
  while (!slots_.empty()) slots_.pop_back();
}

void AddThreadStartHook(ThreadHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().start.push_back(std::move(hook));
}

void AddThreadEndHook(ThreadHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().end.push_back(std::move(hook));
}

ThreadContext& CurrentThread() {
  if (!t_holder.context) {
    // Stored before the start hooks run, so a hook that calls CurrentThread gets this context
    // instead of building another.
    t_holder.context = std::make_unique<ThreadContext>(g_next_number.fetch_add(1));
    std::vector<ThreadHook> start;
    {
      std::lock_guard lock(hooks().mutex);
      start = hooks().start;
    }
    for (auto& hook : start) hook(*t_holder.context);
  }
  return *t_holder.context;
}

int ThreadNumber() {
  return CurrentThread().Number();
}

void EndThreadContext() {
  t_holder.End();
}

namespace {
std::atomic<void (*)()> g_before_wait{nullptr};
}  // namespace

void SetBeforeWaitHook(void (*hook)()) {
  g_before_wait = hook;
}

void BeforeWait() {
  // Loads the pointer once, so the test and the call see the same hook.
  if (auto hook = g_before_wait.load()) hook();
}

// ---- debug output ---------------------------------------------------------------------------

struct DebugCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

namespace {
std::mutex g_capture_mutex;
std::vector<DebugCapture::State*>* g_captures = nullptr;  // guarded by g_capture_mutex
}  // namespace

DebugCapture::DebugCapture() : state_(std::make_unique<State>()) {
  std::lock_guard lock(g_capture_mutex);
  if (!g_captures) g_captures = new std::vector<State*>();
  g_captures->push_back(state_.get());
}

DebugCapture::~DebugCapture() {
  // DebugOutput holds this mutex while it writes to captures, so the state cannot be freed in the
  // middle of a write.
  std::lock_guard lock(g_capture_mutex);
  std::erase(*g_captures, state_.get());
}

std::vector<std::string> DebugCapture::Lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

void DebugCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

void DebugOutput(std::string_view line) {
  {
    std::lock_guard lock(g_capture_mutex);
    if (g_captures) {
      for (DebugCapture::State* s : *g_captures) {
        // Lock order is the list first, then the capture; Lines and Clear take only the capture's
        // lock.
        std::lock_guard inner(s->mutex);
        s->lines.emplace_back(line);
      }
    }
  }
  // The variable is read once, at the first call; set but empty counts as off.
  static const bool to_stderr = [] {
    const char* v = std::getenv("MERIX_DEBUG");
    return v && *v;
  }();
  if (to_stderr) {
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

}  // namespace merix::rt
