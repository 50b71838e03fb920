// A view's shape (files, joins, projection), its order and range limits, its named filters, and
// the reading calls that the browses, reports and finds make.
#include "runtime/data/view.h"

#include <algorithm>

#include "runtime/core/decimal.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/sealed.h"
#include "runtime/data/view_internal.h"

namespace merix::rt {
namespace {

bool IsTextType(FieldType t) {
  return t == FieldType::kString || t == FieldType::kCString || t == FieldType::kMemo ||
         t == FieldType::kBlob;  // an expression reads a BLOB's bytes as text
}

ExprKind KindOf(FieldType t) {
  if (IsTextType(t)) return ExprKind::Text;
  if (t == FieldType::kReal) return ExprKind::Real;
  if (t == FieldType::kDecimal) return ExprKind::Decimal;
  return ExprKind::Integer;
}

// A field of the primary file, read from the row being considered.
void ReadPrimaryField(const void* address, ExprValue& out) {
  const auto& slot = *static_cast<const ViewSlot*>(address);
  const View::Impl& v = *slot.view;
  const FieldDecl& f = v.Decl().fields[static_cast<std::size_t>(slot.field)];
  if (v.row == nullptr) {
    // Not reading: the buffer holds the row.
    out.SetInteger(0);
    return;
  }
  const RowIn& r = *v.row;
  switch (KindOf(f.type)) {
    case ExprKind::Text:
      out.SetTextView(r.Text(f.first_column));
      break;
    case ExprKind::Real:
      out.SetReal(r.Real(f.first_column));
      break;
    case ExprKind::Decimal:
      out.SetDecimal(core::Decimal::FromUnits(r.Int(f.first_column), f.decimals));
      break;
    case ExprKind::Integer:
      out.SetInteger(r.Int(f.first_column));
      break;
  }
}

// Hands a field's stored value to an expression value.
class ToExpr final : public RowOut {
 public:
  ToExpr(ExprValue& out, const FieldDecl& f) : out_(out), f_(f) {}
  void Int(int, std::int64_t v) override {
    if (f_.type == FieldType::kDecimal) {
      out_.SetDecimal(core::Decimal::FromUnits(v, f_.decimals));
    } else {
      out_.SetInteger(v);
    }
  }
  void Real(int, double v) override { out_.SetReal(v); }
  void Text(int, std::string_view v) override { out_.SetTextView(v); }

 private:
  ExprValue& out_;
  const FieldDecl& f_;
};

// A field of a joined file, read from its buffer once the join is fetched for the row.
void ReadJoinedField(const void* address, ExprValue& out) {
  const auto& slot = *static_cast<const ViewSlot*>(address);
  View::Impl& v = *slot.view;
  if (v.row != nullptr) v.FetchJoin(slot.file);
  const ViewFile& vf = v.files[static_cast<std::size_t>(slot.file)];
  const FieldDecl& f = vf.file->Decl().fields[static_cast<std::size_t>(slot.field)];
  ToExpr to(out, f);
  f.store(static_cast<const char*>(vf.record) + f.offset, f, to, f.first_column);
}

std::string Trim(std::string_view s) {
  return std::string(core::TrimBlanks(s));
}

// A stored value written as an expression constant.
std::string ConstantText(const Value& v, const FieldDecl& f) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::string out = "'";
    for (char c : *s) {
      out += c;
      if (c == '\'') out += '\'';
    }
    return out + "'";
  }
  if (const auto* r = std::get_if<double>(&v)) return ExprValue::Real(*r).ToText();
  auto n = std::get<std::int64_t>(v);
  if (f.type == FieldType::kDecimal) return core::Decimal::FromUnits(n, f.decimals).ToString();
  return std::to_string(n);
}

}  // namespace

int FieldIn(const FileDecl& d, std::string_view label) {
  auto colon = label.find(':');
  if (colon != std::string_view::npos &&
      core::CompareText(Trim(label.substr(0, colon)), d.prefix, true) != 0)
    return -1;
  return d.FieldIndex(label);
}

// ---- building --------------------------------------------------------------------------------

View::Impl::Impl(DataFile& primary, void* record) {
  files.push_back(ViewFile{&primary, record, -1, {}, 0});
  AddSlots(0);
  UpdateLoads();
}

View::Impl::~Impl() {
  reading.Drop();
  store.reset();
  join_stores.clear();
  if (conn) conn->RemoveUser(this);
}

void View::Impl::AddSlots(int file) {
  const FileDecl& d = files[static_cast<std::size_t>(file)].file->Decl();
  for (std::size_t i = 0; i < d.fields.size(); ++i)
    slots.push_back(ViewSlot{this, file, static_cast<int>(i)});
}

// Which primary fields a row fills: the projection (or all), and what order, position and
// joins read.
void View::Impl::UpdateLoads() {
  const FileDecl& d = Decl();
  loads.assign(d.fields.size(), projected ? 0 : 1);
  loaded.clear();
  if (!projected) {
    for (std::size_t i = 0; i < loads.size(); ++i) loaded.push_back(static_cast<int>(i));
    return;
  }
  for (std::size_t i = 0; i < projection.size(); ++i)
    if (projection[i]) loads[i] = 1;
  if (key >= 0)
    for (const auto& p : d.keys[static_cast<std::size_t>(key)].parts)
      loads[static_cast<std::size_t>(p.field)] = 1;
  for (const auto& p : extras) loads[static_cast<std::size_t>(p.field)] = 1;
  for (const auto& f : files)
    for (auto [from, field] : f.links)
      if (from == 0) loads[static_cast<std::size_t>(field)] = 1;
  for (std::size_t i = 0; i < loads.size(); ++i)
    if (loads[i]) loaded.push_back(static_cast<int>(i));
  UpdateWanted();
}

// The columns a projected view reads: those of the loaded fields, and of every field whose name
// the applied filter's text holds (a name inside a quoted text counts too: reading more is
// harmless).
void View::Impl::UpdateWanted() {
  wanted.clear();
  if (!projected) return;
  const FileDecl& d = Decl();
  const std::string named = filter.IsValid() ? core::Upper(filter.Text()) : std::string();
  wanted.assign(static_cast<std::size_t>(d.columns), 0);
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const FieldDecl& f = d.fields[i];
    bool read = loads[i] != 0;
    if (!read && !named.empty()) {
      std::string_view label = f.label;
      if (auto colon = label.find(':'); colon != std::string_view::npos)
        label.remove_prefix(colon + 1);
      read = named.find(core::Upper(Trim(label))) != std::string::npos;
    }
    if (!read) continue;
    for (int e = 0; e < f.elements; ++e) wanted[static_cast<std::size_t>(f.first_column + e)] = 1;
  }
}

namespace {

// Whether a link field's stored value is the value its key component stores once it is handed
// over: the same type and size, or an integer that the component's integer type holds whole.
bool SameStoredValue(const FieldDecl& from, const FieldDecl& to) {
  struct Range {
    FieldType type;
    std::int64_t low, high;
  };
  static constexpr Range kIntegers[] = {{FieldType::kByte, 0, 255},
                                        {FieldType::kShort, -32768, 32767},
                                        {FieldType::kUShort, 0, 65535},
                                        {FieldType::kLong, -2147483648LL, 2147483647LL},
                                        {FieldType::kULong, 0, 4294967295LL}};
  if (from.elements != 1 || to.elements != 1) return false;
  if (from.type == to.type && from.size == to.size && from.decimals == to.decimals) return true;
  const Range *a = nullptr, *b = nullptr;
  for (const Range& r : kIntegers) {
    if (r.type == from.type) a = &r;
    if (r.type == to.type) b = &r;
  }
  return a && b && b->low <= a->low && a->high <= b->high;
}

}  // namespace

// Which joins storage reads with the rows: those of a plain (unsealed) file whose every key
// component is linked, each by a field of the primary file or of a join read with the rows that
// stores the component's own values. The others are read by key, row by row.
void View::Impl::PlanJoins() {
  scan_joins.clear();
  reading.Drop();
  for (std::size_t i = 1; i < files.size(); ++i) {
    ViewFile& f = files[i];
    f.scan_join = -1;
    const FileDecl& jd = f.file->Decl();
    const auto& parts = jd.keys[static_cast<std::size_t>(f.key)].parts;
    if (!Decl().owner.empty() || !jd.owner.empty() || f.links.size() != parts.size()) continue;
    JoinSpec spec{StoreSpecOf(jd), f.key, {}};
    bool joinable = true;
    for (std::size_t c = 0; c < parts.size() && joinable; ++c) {
      auto [from, field] = f.links[c];
      const ViewFile& source = files[static_cast<std::size_t>(from)];
      const FieldDecl& sf = source.file->Decl().fields[static_cast<std::size_t>(field)];
      joinable = (from == 0 || source.scan_join >= 0) &&
                 SameStoredValue(sf, jd.fields[static_cast<std::size_t>(parts[c].field)]);
      spec.links.emplace_back(from == 0 ? 0 : source.scan_join + 1, sf.first_column);
    }
    if (!joinable) continue;
    f.scan_join = static_cast<int>(scan_joins.size());
    scan_joins.push_back(std::move(spec));
  }
}

// Whether the applied filter reads a joined record: it names a field of a joined file, or a
// computed name (which reads every buffer).
bool View::Impl::FilterNamesJoins() const {
  if (!filter.IsValid()) return false;
  if (!computed.empty()) return true;
  const std::string named = core::Upper(filter.Text());
  for (std::size_t i = 1; i < files.size(); ++i)
    for (const auto& f : files[i].file->Decl().fields)
      if (named.find(core::Upper(f.label)) != std::string::npos) return true;
  return false;
}

View::View(DataFile& primary, void* record) : impl_(std::make_unique<Impl>(primary, record)) {}
View::~View() = default;

bool View::Join(DataFile& file, void* record, int key, const std::vector<std::string>& links) {
  const FileDecl& jd = file.Decl();
  if (key < 0 || key >= static_cast<int>(jd.keys.size())) return false;
  if (links.empty() || links.size() > jd.keys[static_cast<std::size_t>(key)].parts.size())
    return false;
  ViewFile vf{&file, record, key, {}, 0};
  for (const auto& label : links) {
    bool found = false;
    for (std::size_t i = 0; i < impl_->files.size() && !found; ++i) {
      int field = FieldIn(impl_->files[i].file->Decl(), label);
      if (field >= 0) {
        vf.links.emplace_back(static_cast<int>(i), field);
        found = true;
      }
    }
    if (!found) return false;
  }
  impl_->files.push_back(std::move(vf));
  impl_->AddSlots(static_cast<int>(impl_->files.size()) - 1);
  impl_->PlanJoins();
  impl_->UpdateLoads();
  impl_->reading.Drop();
  return true;
}

bool View::Project(const std::vector<std::string>& fields) {
  const FileDecl& d = impl_->Decl();
  std::vector<char> projection(d.fields.size(), 0);
  for (const auto& label : fields) {
    int i = FieldIn(d, label);
    if (i >= 0) {
      projection[static_cast<std::size_t>(i)] = 1;
      continue;
    }
    // A joined file's field: joined records are read whole.
    bool joined = false;
    for (std::size_t f = 1; f < impl_->files.size() && !joined; ++f)
      joined = FieldIn(impl_->files[f].file->Decl(), label) >= 0;
    if (!joined) return false;
  }
  impl_->projection = std::move(projection);
  impl_->projected = true;
  impl_->UpdateLoads();
  return true;
}

// ---- order and range -------------------------------------------------------------------------

namespace {

// The components of an order text ("+VEN:Fecha,-UPPER(VEN:Nombre)") as fields of `d`; false
// for a name that is not one. UPPER(...) asks for the case-free order that text components have
// anyway.
bool ParseOrder(const FileDecl& d, std::string_view text, std::vector<ViewOrderPart>& out) {
  out.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string part = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (part.empty()) continue;
    bool descending = part.front() == '-';
    if (part.front() == '+' || part.front() == '-') part = Trim(std::string_view(part).substr(1));
    std::string folded = core::Upper(part);
    if (folded.rfind("UPPER(", 0) == 0 && folded.back() == ')')
      part = Trim(std::string_view(part).substr(6, part.size() - 7));
    int field = FieldIn(d, part);
    if (field < 0) return false;
    out.push_back(ViewOrderPart{field, descending});
  }
  return true;
}

}  // namespace

bool View::SetOrder(int key, std::string_view extra) {
  const FileDecl& d = impl_->Decl();
  if (key < -1 || key >= static_cast<int>(d.keys.size())) return false;
  std::vector<ViewOrderPart> parts;
  if (!ParseOrder(d, extra, parts) || (key < 0 && !parts.empty())) return false;
  impl_->key = key;
  impl_->extras = std::move(parts);
  impl_->UpdateLoads();
  ClearRange();
  return true;
}

bool View::SetOrder(std::string_view order) {
  const FileDecl& d = impl_->Decl();
  std::vector<ViewOrderPart> wanted;
  if (!ParseOrder(d, order, wanted)) return false;
  if (wanted.empty()) return SetOrder(-1);
  // A key all of whose components begin the order, the rest of the order then sorting records of
  // equal key; the longest such key wins. Failing that, a key that begins with the whole order
  // (its further components only order what the order leaves equal).
  int best = -1;
  std::size_t best_match = 0;
  bool best_whole = false;
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    const auto& parts = d.keys[k].parts;
    std::size_t m = 0;
    while (m < parts.size() && m < wanted.size() && parts[m].field == wanted[m].field &&
           parts[m].descending == wanted[m].descending)
      ++m;
    bool whole = m == parts.size();
    if (m == 0 || (!whole && m < wanted.size())) continue;
    if (best < 0 || (whole && !best_whole) || (whole == best_whole && m > best_match)) {
      best = static_cast<int>(k);
      best_match = m;
      best_whole = whole;
    }
  }
  if (best < 0) return false;
  impl_->key = best;
  impl_->extras.assign(wanted.begin() + static_cast<std::ptrdiff_t>(best_match), wanted.end());
  impl_->UpdateLoads();
  ClearRange();
  return true;
}

std::string View::Order() const {
  const FileDecl& d = impl_->Decl();
  std::string out;
  auto add = [&](int field, bool descending) {
    if (!out.empty()) out += ',';
    out += descending ? '-' : '+';
    out += d.fields[static_cast<std::size_t>(field)].label;
  };
  if (impl_->key >= 0)
    for (const auto& p : d.keys[static_cast<std::size_t>(impl_->key)].parts)
      add(p.field, p.descending);
  for (const auto& p : impl_->extras) add(p.field, p.descending);
  return out;
}

int View::Key() const {
  return impl_->key;
}

bool View::SetRange(std::vector<Value> equal, std::optional<Value> low, std::optional<Value> high) {
  ClearRange();
  const FileDecl& d = impl_->Decl();
  if (impl_->key < 0) return false;
  std::size_t parts = d.keys[static_cast<std::size_t>(impl_->key)].parts.size();
  if (equal.size() > parts || ((low || high) && equal.size() >= parts)) return false;
  impl_->range_equal = std::move(equal);
  impl_->range_low = std::move(low);
  impl_->range_high = std::move(high);
  impl_->has_range = !impl_->range_equal.empty() || impl_->range_low || impl_->range_high;
  Restart();
  return true;
}

void View::ClearRange() {
  impl_->has_range = false;
  impl_->range_equal.clear();
  impl_->range_low.reset();
  impl_->range_high.reset();
  Restart();
}

// ---- filters ---------------------------------------------------------------------------------

void View::SetFilter(std::string_view id, std::string_view text) {
  auto& filters = impl_->filters;
  auto it = std::find_if(filters.begin(), filters.end(), [&](const auto& f) {
    return core::CompareText(f.first, id, true) == 0 && f.first.size() == id.size();
  });
  std::string t = Trim(text);
  if (t.empty()) {
    if (it != filters.end()) filters.erase(it);
  } else if (it != filters.end()) {
    it->second = std::move(t);
  } else {
    filters.emplace_back(std::string(id), std::move(t));
  }
}

std::string View::Filter() const {
  std::vector<std::string> terms;
  if (impl_->has_range) {
    const FileDecl& d = impl_->Decl();
    const auto& k = d.keys[static_cast<std::size_t>(impl_->key)];
    std::size_t i = 0;
    for (; i < impl_->range_equal.size(); ++i) {
      const auto& f = d.fields[static_cast<std::size_t>(k.parts[i].field)];
      terms.push_back(f.label + " = " + ConstantText(impl_->range_equal[i], f));
    }
    if (i < k.parts.size()) {
      const auto& f = d.fields[static_cast<std::size_t>(k.parts[i].field)];
      if (impl_->range_low) terms.push_back(f.label + " >= " + ConstantText(*impl_->range_low, f));
      if (impl_->range_high)
        terms.push_back(f.label + " <= " + ConstantText(*impl_->range_high, f));
    }
  }
  for (const auto& f : impl_->filters) terms.push_back(f.second);
  std::string out;
  for (const auto& t : terms) out += (out.empty() ? "(" : " AND (") + t + ")";
  return out;
}

bool View::ApplyFilter() {
  auto& v = *impl_;
  v.filter = Expression();
  v.filter_error = ExpressionError();
  v.UpdateWanted();  // the columns the filter named are no longer needed
  Restart();
  v.UpdateScanWhere();
  std::string text;
  for (const auto& f : v.filters) text += (text.empty() ? "(" : " AND (") + f.second + ")";
  if (text.empty()) return true;
  BindScope scope;
  for (const ViewSlot& slot : v.slots) {
    const ViewFile& vf = v.files[static_cast<std::size_t>(slot.file)];
    const FieldDecl& f = vf.file->Decl().fields[static_cast<std::size_t>(slot.field)];
    Bind(f.label,
         ExprAccessor(KindOf(f.type), &slot, slot.file == 0 ? ReadPrimaryField : ReadJoinedField));
  }
  // A computed name reads the buffers, so the row is put in them before it is asked.
  for (const Impl::ComputedName& c : v.computed) {
    Bind(c.name, ExprAccessor::Computed(c.kind, [&v, read = c.read](ExprValue& out) {
           v.LoadRow();
           read(out);
         }));
  }
  v.filter = Expression::Parse(text, v.filter_error);
  v.UpdateWanted();
  v.UpdateScanWhere();
  return v.filter.IsValid();
}

const ExpressionError& View::FilterError() const {
  return impl_->filter_error;
}

void View::Compute(std::string_view name, ExprKind kind, std::function<void(ExprValue&)> read) {
  auto& list = impl_->computed;
  std::string key = BindTable::FoldName(name);
  std::erase_if(list,
                [&](const Impl::ComputedName& c) { return BindTable::FoldName(c.name) == key; });
  list.push_back({std::string(name), kind, std::move(read)});
}

// ---- reading ---------------------------------------------------------------------------------

void View::Restart() {
  impl_->reading.Drop();
  impl_->reading.from = ViewRead::From::kEdge;
  impl_->has_current = false;
}

bool View::Next() {
  return impl_->ReadCurrent(false);
}

bool View::Previous() {
  return impl_->ReadCurrent(true);
}

int View::ReadPage(int rows, bool backward, const std::function<void()>& each) {
  if (rows > 0 && impl_->BatchesJoins()) {
    int n = impl_->ReadPageInBatches(rows, backward, each);
    Park();
    return n;
  }
  int n = 0;
  while (n < rows && (backward ? Previous() : Next())) {
    ++n;
    if (each) each();
  }
  Park();
  return n;
}

void View::Park() {
  impl_->reading.Drop();
}

std::int64_t View::RecordPosition() const {
  return impl_->has_current ? impl_->current.position : 0;
}

std::int64_t View::Count() {
  auto& v = *impl_;
  ClearErrorStatus();
  Status st;
  if (!v.Ready(st)) {
    SetErrorStatus(st);
    return 0;
  }
  if (!v.filter.IsValid() && !v.has_range) {
    std::int64_t n = v.store->Count(st);
    if (!st.ok()) SetErrorStatus(st);
    return n;
  }
  if (std::optional<std::int64_t> n = v.CountByStatement(st)) {
    if (!st.ok()) {
      SetErrorStatus(st);
      return 0;
    }
    return *n;
  }
  // The buffers a filter on joined fields fills are put back afterwards.
  std::vector<std::shared_ptr<void>> saved;
  for (const auto& f : v.files) {
    saved.push_back(f.file->Decl().make_record());
    f.file->Decl().copy(saved.back().get(), f.record);
  }
  // Storage reads the joined records with the rows only when the filter reads them.
  ViewRead count;
  count.joined = v.FilterNamesJoins();
  std::int64_t n = 0;
  v.join_error = Status{};
  for (;;) {
    const StoredRow* s = v.Step(count, false, st);
    if (!s) break;
    bool passes = v.Passes(*s);
    if (!v.join_error.ok()) {
      st = v.join_error;
      break;
    }
    if (passes) ++n;
  }
  v.row = nullptr;
  ++v.generation;
  for (std::size_t i = 0; i < v.files.size(); ++i)
    v.files[i].file->Decl().copy(v.files[i].record, saved[i].get());
  if (!st.ok()) {
    SetErrorStatus(st);
    return 0;  // a count cut short by a failure is no count
  }
  // A joined record that is missing is no failure of the count: its "not found" is not left
  // behind.
  ClearErrorStatus();
  return n;
}

}  // namespace merix::rt
