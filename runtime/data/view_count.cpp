// Counting a view's rows by one statement of the store where its filter allows: every named
// filter a conjunction of comparisons between an integer field of the primary file and a whole
// number ("CLI:Inactivo = 0", "(VEN:Fecha >= 80000) AND (VEN:Inactivo = 0)"). Each such
// comparison becomes a condition whose number the store binds as a parameter; the filter's text
// never reaches the statement. Anything else (a text, a joined record, a bound variable, a
// function, OR, NOT, range limits, a sealed file) is counted row by row as before, so that both
// ways give the same number. The same conditions let the store's scans pass over the rows the
// filter refuses before they reach the evaluator (UpdateScanWhere).
//
// Such a count may also be taken ahead (CountAhead): on a thread and a connection of its own,
// started before the view exists, so that it runs while the caller opens its files. That thread
// touches nothing of the caller's: it gets copies of the storage setting, the table and the
// conditions, and leaves its number in the state the caller joins before reading it.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <thread>
#include <tuple>

#include "runtime/data/expression_bindings.h"
#include "runtime/data/storage.h"
#include "runtime/data/view_internal.h"

namespace merix::rt {
namespace {

using Op = CountCondition::Op;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether `s` is one parenthesised whole: "(a = 1)", not "(a = 1) AND (b = 2)".
bool Wrapped(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0 && i + 1 < s.size()) return false;
  }
  return depth == 0 && !quoted;
}

// The members of `s` joined by AND outside parentheses and quotes; one member when there is none.
std::vector<std::string_view> SplitAnd(std::string_view s) {
  std::vector<std::string_view> out;
  int depth = 0;
  bool quoted = false;
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth != 0 || i + 3 > s.size() || (i > 0 && IsNameChar(s[i - 1]))) continue;
    if (i + 3 < s.size() && IsNameChar(s[i + 3])) continue;
    if ((s[i] | 0x20) == 'a' && (s[i + 1] | 0x20) == 'n' && (s[i + 2] | 0x20) == 'd') {
      out.push_back(s.substr(from, i - from));
      from = i + 3;
    }
  }
  out.push_back(s.substr(from));
  return out;
}

// One operand: a name, or a whole number with its sign.
struct Operand {
  std::string_view name;
  std::optional<std::int64_t> number;
};

bool ReadOperand(std::string_view& s, Operand& out) {
  s = Strip(s);
  std::size_t n = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+' || (s[0] >= '0' && s[0] <= '9'))) {
    n = s[0] == '-' || s[0] == '+' ? 1 : 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    // A number runs into no letter, point or other character of a name.
    if (n < s.size() && (IsNameChar(s[n]) || s[n] == '.')) return false;
    std::int64_t v = 0;
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, s.data() + n, v);
    if (ec != std::errc() || end != s.data() + n) return false;
    out.number = v;
  } else {
    while (n < s.size() && IsNameChar(s[n])) ++n;
    if (n == 0) return false;
    out.name = s.substr(0, n);
  }
  s.remove_prefix(n);
  return true;
}

bool ReadOp(std::string_view& s, Op& op) {
  s = Strip(s);
  struct Spelling {
    const char* text;
    Op op;
  };
  // Longer spellings first.
  static constexpr Spelling kOps[] = {{"<>", Op::kNotEqual},     {"<=", Op::kLessEqual},
                                      {">=", Op::kGreaterEqual}, {"=", Op::kEqual},
                                      {"<", Op::kLess},          {">", Op::kGreater}};
  for (const Spelling& o : kOps) {
    std::string_view t = o.text;
    if (s.substr(0, t.size()) != t) continue;
    s.remove_prefix(t.size());
    // "=<", "==" and the like are left to the evaluator.
    if (!s.empty() && (s[0] == '=' || s[0] == '<' || s[0] == '>')) return false;
    op = o.op;
    return true;
  }
  return false;
}

// The comparison read the other way round: 0 < X is X > 0.
Op Mirrored(Op op) {
  switch (op) {
    case Op::kLess:
      return Op::kGreater;
    case Op::kLessEqual:
      return Op::kGreaterEqual;
    case Op::kGreater:
      return Op::kLess;
    case Op::kGreaterEqual:
      return Op::kLessEqual;
    default:
      return op;
  }
}

bool StoredAsInteger(const FieldDecl& f) {
  switch (f.type) {
    case FieldType::kByte:
    case FieldType::kShort:
    case FieldType::kUShort:
    case FieldType::kLong:
    case FieldType::kULong:
    case FieldType::kDecimal:
    case FieldType::kDate:
    case FieldType::kTime:
      return f.elements == 1;
    default:
      return false;
  }
}

// A name the view computes (View::Compute), which hides a field of the same name.
using Computed = std::function<bool(std::string_view folded_name)>;

// One member of a conjunction, parenthesised or not, over the fields of `d` into `out`; false
// when any part of it is not a comparison of an integer field of `d` with a whole number.
bool ConditionsOf(const FileDecl& d, std::string_view text, const Computed& computed,
                  std::vector<CountCondition>& out) {
  text = Strip(text);
  if (Wrapped(text)) return ConditionsOf(d, text.substr(1, text.size() - 2), computed, out);
  std::vector<std::string_view> members = SplitAnd(text);
  if (members.size() > 1) {
    for (std::string_view m : members)
      if (!ConditionsOf(d, m, computed, out)) return false;
    return true;
  }
  Operand left, right;
  Op op = Op::kEqual;
  if (!ReadOperand(text, left) || !ReadOp(text, op) || !ReadOperand(text, right)) return false;
  if (!Strip(text).empty()) return false;
  if (left.number && !right.name.empty()) {
    std::swap(left, right);
    op = Mirrored(op);
  }
  if (left.name.empty() || !right.number) return false;
  // The name must be a field of the file by its full label, hidden by no computed name.
  if (left.name.find(':') == std::string_view::npos) return false;
  int field = FieldIn(d, left.name);
  if (field < 0) return false;
  if (computed && computed(BindTable::FoldName(left.name))) return false;
  const FieldDecl& f = d.fields[static_cast<std::size_t>(field)];
  if (!StoredAsInteger(f)) return false;
  std::int64_t value = *right.number;
  // A decimal stores its units: the number scaled by its places, when that fits.
  for (int i = 0; f.type == FieldType::kDecimal && i < f.decimals; ++i) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 10;
    if (value > kMost || value < -kMost) return false;
    value *= 10;
  }
  out.push_back({f.first_column, op, value});
  return true;
}

bool Before(const CountCondition& a, const CountCondition& b) {
  return std::tie(a.column, a.op, a.value) < std::tie(b.column, b.op, b.value);
}

// Whether two lists hold the same conditions, in any order.
bool SameConditions(std::vector<CountCondition> a, std::vector<CountCondition> b) {
  if (a.size() != b.size()) return false;
  std::sort(a.begin(), a.end(), Before);
  std::sort(b.begin(), b.end(), Before);
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](const auto& x, const auto& y) { return !Before(x, y) && !Before(y, x); });
}

}  // namespace

bool View::Impl::CountConditionsOf(std::string_view text, std::vector<CountCondition>& out) const {
  return ConditionsOf(
      Decl(), text,
      [this](std::string_view folded) {
        for (const ComputedName& c : computed)
          if (BindTable::FoldName(c.name) == folded) return true;
        return false;
      },
      out);
}

void View::Impl::UpdateScanWhere() {
  scan_where.clear();
  for (const auto& [id, text] : filters) {
    if (!filter.IsValid()) break;
    // The filter is the conjunction of the named filters: each one that comes to conditions
    // whole gives conditions every passing row meets, whatever the others are.
    std::vector<CountCondition> own;
    if (CountConditionsOf(text, own)) scan_where.insert(scan_where.end(), own.begin(), own.end());
  }
  if (store) store->ScanWhere(scan_where);
}

bool View::Impl::StatementConditions(std::vector<CountCondition>& out) const {
  if (has_range || !filter.IsValid()) return false;
  for (const auto& [id, text] : filters)
    if (!CountConditionsOf(text, out)) return false;
  return true;
}

std::optional<std::int64_t> View::Impl::CountByStatement(Status& status) {
  std::vector<CountCondition> conditions;
  if (!StatementConditions(conditions)) return std::nullopt;
  return store->CountWhere(conditions, status);
}

// ---- the count taken ahead ------------------------------------------------------------------

struct CountAhead::State {
  const DataFile* file = nullptr;
  std::uint64_t changes = 0;  // the file's Changes() when the count started
  int generation = 0;         // storage's setting up then
  std::vector<CountCondition> conditions;
  std::thread worker;
  // The worker's answer, read once it has been joined; none when it failed.
  std::optional<std::int64_t> count;

  void Join() {
    if (worker.joinable()) worker.join();
  }
};

namespace {

// The worker: a connection of its own under the storage of the starting thread, named after
// that thread, that holds and registers nothing and closes when the count ends.
void CountApart(CountAhead::State& s, const StorageConfig& config, const Owner& owner,
                const TableSpec& spec) {
  try {
    Status status;
    std::unique_ptr<Connection> c = OpenConnection(config, owner, status);
    if (!c) return;
    std::unique_ptr<TableStore> store = c->OpenTable(spec);
    if (!store) return;
    std::optional<std::int64_t> n = store->CountWhere(s.conditions, status);
    if (n && status.ok()) s.count = n;
  } catch (const std::exception&) {
    // No count: the view counts on the thread's own connection.
  }
}

// A new thread starts on the processor of the thread that made it, and may wait there until that
// one blocks, while other processors idle: the count is kept off the starting thread's processor,
// so that it runs beside the opening of the files instead of taking turns with it. Nothing changes
// where no other processor may be used.
void KeepOffThisProcessor(std::thread& worker) {
  const int here = sched_getcpu();
  cpu_set_t allowed;
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  CPU_CLR(here, &allowed);
  if (CPU_COUNT(&allowed) > 0)
    (void)pthread_setaffinity_np(worker.native_handle(), sizeof allowed, &allowed);
}

}  // namespace

CountAhead::CountAhead(DataFile& file, const std::vector<std::string>& filters) {
  const FileDecl& d = file.Decl();
  // A sealed file's columns are read by the program alone.
  if (d.driver != DriverKind::kIndexed || !d.owner.empty()) return;
  std::vector<CountCondition> conditions;
  for (const std::string& f : filters)
    if (!ConditionsOf(d, f, {}, conditions)) return;
  if (conditions.empty()) return;
  std::optional<ConfiguredStorage> storage = CurrentStorage();
  if (!storage) return;
  // What the thread's transaction changed, no other connection sees.
  if (Connection* mine = OpenThreadConnection(); mine && mine->InTransaction()) return;
  auto s = std::make_unique<State>();
  s->file = &file;
  s->changes = file.Changes();
  s->generation = storage->generation;
  s->conditions = std::move(conditions);
  try {
    s->worker = std::thread(CountApart, std::ref(*s), std::move(storage->config), ThreadOwner(),
                            TableSpecOf(d));
  } catch (const std::system_error&) {
    return;  // no thread to spare: the view counts
  }
  KeepOffThisProcessor(s->worker);
  state_ = std::move(s);
}

CountAhead::~CountAhead() {
  if (state_) state_->Join();
}

std::int64_t View::Count(CountAhead& ahead) {
  std::unique_ptr<CountAhead::State> s = std::move(ahead.state_);
  if (!s) return Count();
  s->Join();
  auto& v = *impl_;
  Status st;
  if (!s->count || s->file != v.files.front().file || s->file->Changes() != s->changes ||
      !v.Ready(st))
    return Count();
  std::optional<ConfiguredStorage> storage = CurrentStorage();
  std::vector<CountCondition> conditions;
  if (!storage || storage->generation != s->generation || v.conn->InTransaction() ||
      !v.StatementConditions(conditions) || !SameConditions(conditions, s->conditions))
    return Count();
  ClearErrorStatus();
  return *s->count;
}

}  // namespace merix::rt
