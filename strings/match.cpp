// The match family: the first match of a text or of a regular expression in a range of the value.
//
// Regular expressions are PCRE2 patterns over the value's bytes (no UTF mode; case-free matching
// folds the ASCII letters). The match reported is the first one in the range and, of the matches
// that begin there, the shortest.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Patterns are compiled without automatic possessive repeats, which would hide the shorter matches
// from the automaton. The last pattern compiled on this thread, kept for the next call (splitting
// by a pattern asks for the same one again and again).
struct CompiledPattern {
  std::string pattern;
  bool no_case = false;
  std::unique_ptr<pcre2_code, CodeFree> code;
  std::unique_ptr<pcre2_match_data, DataFree> data;
};

CompiledPattern* Compile(std::string_view pattern, bool no_case) {
  thread_local CompiledPattern cached;
  if (cached.code && cached.no_case == no_case && cached.pattern == pattern) return &cached;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   (no_case ? PCRE2_CASELESS : 0u) | PCRE2_NO_AUTO_POSSESS, &error,
                                   &offset, nullptr);
  if (code == nullptr) return nullptr;
  cached.pattern.assign(pattern);
  cached.no_case = no_case;
  cached.code.reset(code);
  cached.data.reset(pcre2_match_data_create_from_pattern(code, nullptr));
  return &cached;
}

// First match of the pattern in `subject`: its 0-based start and the end of the shortest match
// that begins there. False when there is none or the pattern does not compile.
bool RegexSearch(std::string_view pattern, bool no_case, std::string_view subject,
                 std::size_t& first, std::size_t& stop) {
  CompiledPattern* compiled = Compile(pattern, no_case);
  if (compiled == nullptr) return false;
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  pcre2_match_data* data = compiled->data.get();
  if (pcre2_match(compiled->code.get(), text, subject.size(), 0, 0, data, nullptr) < 0)
    return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  first = ovector[0];
  stop = ovector[1];
  // The shortest match from `first`: the automaton finds it in one pass; patterns it cannot run
  // (back references) keep the match found above.
  int workspace[256];
  const int rc = pcre2_dfa_match(compiled->code.get(), text, subject.size(), first,
                                 PCRE2_ANCHORED | PCRE2_DFA_SHORTEST, data, nullptr, workspace,
                                 sizeof workspace / sizeof workspace[0]);
  if (rc >= 0) stop = pcre2_get_ovector_pointer(data)[1];
  return true;
}

}  // namespace

void StringValue::FindMatch(std::string_view pattern, long& start, long& end, long mode,
                            bool no_case) const {
  if (start <= 0) start = 1;
  if (end <= 0 || end > length_) end = length_;
  if (end < start || (mode != MatchMode::kText && mode != MatchMode::kRegex)) {
    start = end = 0;
    return;
  }
  if (mode == MatchMode::kText) {
    const long found =
        no_case ? Instring(pattern, 1, start, end, false, true) : FindExact(pattern, start, end);
    if (found == 0) {
      start = end = 0;
    } else {
      start = found;
      end = found + static_cast<long>(pattern.size()) - 1;
    }
    return;
  }
  std::size_t first = 0, stop = 0;
  if (!RegexSearch(pattern, no_case, GetValuePtr(start, end), first, stop)) {
    start = end = 0;
    return;
  }
  if (stop <= first) stop = first + 1;  // an empty match still covers the byte it stands on
  const long base = start;
  start = base + static_cast<long>(first);
  end = std::min(base + static_cast<long>(stop) - 1, end);
}

std::string StringValue::FindMatchText(std::string_view pattern, long& start, long& end, long mode,
                                       bool no_case) const {
  FindMatch(pattern, start, end, mode, no_case);
  if (start == 0) return {};
  return std::string(GetValuePtr(start, end));
}

long StringValue::FindMatchPosition(std::string_view pattern, long start, long end, long mode,
                                    bool no_case) const {
  FindMatch(pattern, start, end, mode, no_case);
  return start;
}

}  // namespace merix::strings
