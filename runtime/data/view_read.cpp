// Reading a view: seeking from an edge, a range limit or a saved place, stepping through the
// primary file in key order (sorting the rows of one key value by the extra components),
// testing the filter and filling the buffers of the view's files.
//
// A filter reads the primary file's fields straight from the row storage hands over, so a row
// that fails it costs no copying. Storage reads the joined records with the rows where it can
// (View::Impl::PlanJoins), and a joined buffer is filled from the row only when the filter names
// one of its fields, or when the row passes; other joins are read by key for those rows alone.
// A page whose filter reads no joined record reads its joins in batches instead, on a server
// always and otherwise while a filter may reject rows (view_page.cpp).
#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"
#include "runtime/data/view_internal.h"

namespace merix::rt {
namespace {

bool IsText(FieldType t) {
  return t == FieldType::kString || t == FieldType::kCString || t == FieldType::kMemo;
}

// A text that sorts after every text of `characters` characters: the locale's highest-sorting
// character of the Windows-1252 repertoire, once more than that.
std::string HighestText(int characters) {
  static const char32_t highest = [] {
    char32_t best = U'z';
    for (int b = 0x21; b <= 0xFF; ++b) {
      char32_t c = core::Cp1252ToChar(static_cast<unsigned char>(b));
      std::string x, y;
      core::AppendUtf8(x, c);
      core::AppendUtf8(y, best);
      if (core::CompareText(x, y, true) > 0) best = c;
    }
    return best;
  }();
  std::string out;
  for (int i = 0; i <= characters; ++i) core::AppendUtf8(out, highest);
  return out;
}

bool SameKey(const FileDecl& decl, int key, const RowIn& a, const RowIn& b) {
  const auto& k = decl.keys[static_cast<std::size_t>(key)];
  for (const auto& p : k.parts) {
    const auto& f = decl.fields[static_cast<std::size_t>(p.field)];
    if (CompareValues(ValueOf(a, f), ValueOf(b, f), k.exact_case) != 0) return false;
  }
  return true;
}

}  // namespace

void Copy(const RowIn& from, const StoredRow* stored, const FileDecl& decl,
          const std::vector<ViewOrderPart>& extras, HeldRow& to) {
  to.columns.resize(static_cast<std::size_t>(decl.columns));
  for (const auto& f : decl.fields) {
    for (int e = 0; e < f.elements; ++e) {
      int c = f.first_column + e;
      auto& v = to.columns[static_cast<std::size_t>(c)];
      if (IsText(f.type)) {
        v = std::string(from.Text(c));
      } else if (f.type == FieldType::kBlob) {
        v = std::string(from.Bytes(c));
      } else if (f.type == FieldType::kReal) {
        v = from.Real(c);
      } else {
        v = from.Int(c);
      }
    }
  }
  to.extra.clear();
  for (const auto& p : extras)
    to.extra.push_back(ValueOf(from, decl.fields[static_cast<std::size_t>(p.field)]));
  to.position = stored->Position();
  to.version = stored->Version();
}

// ---- values ----------------------------------------------------------------------------------

std::int64_t HeldRow::Int(int column) const {
  const Value& v = columns[static_cast<std::size_t>(column)];
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (const auto* r = std::get_if<double>(&v)) return static_cast<std::int64_t>(*r);
  return 0;
}
double HeldRow::Real(int column) const {
  const Value& v = columns[static_cast<std::size_t>(column)];
  if (const auto* r = std::get_if<double>(&v)) return *r;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
  return 0;
}
std::string_view HeldRow::Text(int column) const {
  const Value& v = columns[static_cast<std::size_t>(column)];
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

Value ValueOf(const RowIn& row, const FieldDecl& field) {
  if (IsText(field.type)) return std::string(row.Text(field.first_column));
  if (field.type == FieldType::kReal) return row.Real(field.first_column);
  return row.Int(field.first_column);
}

int CompareValues(const Value& a, const Value& b, bool exact_case) {
  const auto* ta = std::get_if<std::string>(&a);
  const auto* tb = std::get_if<std::string>(&b);
  if (ta && tb) return core::CompareText(*ta, *tb, !exact_case);
  if (ta || tb) return ta ? 1 : -1;  // numbers sort before texts
  const auto* ia = std::get_if<std::int64_t>(&a);
  const auto* ib = std::get_if<std::int64_t>(&b);
  if (ia && ib) return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
  double da = ia ? static_cast<double>(*ia) : std::get<double>(a);
  double db = ib ? static_cast<double>(*ib) : std::get<double>(b);
  return da < db ? -1 : da > db ? 1 : 0;
}

Value LowestValue(const FieldDecl& field) {
  if (IsText(field.type)) return std::string();
  if (field.type == FieldType::kReal) return -std::numeric_limits<double>::infinity();
  return std::numeric_limits<std::int64_t>::min();
}

Value HighestValue(const FieldDecl& field) {
  if (IsText(field.type)) return HighestText(std::max(field.size, 1));
  if (field.type == FieldType::kReal) return std::numeric_limits<double>::infinity();
  return std::numeric_limits<std::int64_t>::max();
}

int CompareExtras(const std::vector<ViewOrderPart>& parts, const std::vector<Value>& a,
                  std::int64_t a_position, const std::vector<Value>& b, std::int64_t b_position) {
  for (std::size_t i = 0; i < parts.size() && i < a.size() && i < b.size(); ++i) {
    int c = CompareValues(a[i], b[i], false);
    if (c != 0) return parts[i].descending ? -c : c;
  }
  return a_position < b_position ? -1 : a_position > b_position ? 1 : 0;
}

// ---- the row's place, range limits ----------------------------------------------------------

namespace {

// ValueOf into `out`, keeping the room of the text it held (a place is taken for every row read).
void AssignValueOf(const RowIn& row, const FieldDecl& field, Value& out) {
  if (IsText(field.type)) {
    std::string_view text = row.Text(field.first_column);
    if (auto* s = std::get_if<std::string>(&out)) {
      s->assign(text);
    } else {
      out = std::string(text);
    }
  } else if (field.type == FieldType::kReal) {
    out = row.Real(field.first_column);
  } else {
    out = row.Int(field.first_column);
  }
}

}  // namespace

void View::Impl::PlaceOf(const RowIn& r, std::int64_t position, ViewPlace& out) const {
  const FileDecl& d = Decl();
  std::size_t n = 0;
  if (key >= 0) {
    const auto& parts = d.keys[static_cast<std::size_t>(key)].parts;
    out.key.resize(parts.size());
    for (const auto& p : parts)
      AssignValueOf(r, d.fields[static_cast<std::size_t>(p.field)], out.key[n++]);
  } else {
    out.key.clear();
  }
  out.extra.resize(extras.size());
  n = 0;
  for (const auto& p : extras)
    AssignValueOf(r, d.fields[static_cast<std::size_t>(p.field)], out.extra[n++]);
  out.position = position;
}

// Where the row lies against the range limits in key order: -1 before them, 0 inside, 1 past.
int View::Impl::RangeSide(const RowIn& r) const {
  if (!has_range) return 0;
  const FileDecl& d = Decl();
  const auto& k = d.keys[static_cast<std::size_t>(key)];
  std::size_t i = 0;
  for (; i < range_equal.size(); ++i) {
    const auto& p = k.parts[i];
    int c = CompareValues(ValueOf(r, d.fields[static_cast<std::size_t>(p.field)]), range_equal[i],
                          k.exact_case);
    if (c != 0) return (c < 0) != p.descending ? -1 : 1;
  }
  if (i >= k.parts.size() || (!range_low && !range_high)) return 0;
  const auto& p = k.parts[i];
  Value v = ValueOf(r, d.fields[static_cast<std::size_t>(p.field)]);
  if (range_low && CompareValues(v, *range_low, k.exact_case) < 0) return p.descending ? 1 : -1;
  if (range_high && CompareValues(v, *range_high, k.exact_case) > 0) return p.descending ? -1 : 1;
  return 0;
}

// The bound at the start of the range in the direction of reading.
Bound View::Impl::RangeStart(bool backward) const {
  const FileDecl& d = Decl();
  const auto& k = d.keys[static_cast<std::size_t>(key)];
  Bound b;
  b.kind = Bound::kAtValues;
  for (std::size_t i = 0; i < k.parts.size(); ++i) {
    const auto& p = k.parts[i];
    const auto& f = d.fields[static_cast<std::size_t>(p.field)];
    bool high_end = backward != p.descending;  // the component's end that comes first
    if (i < range_equal.size()) {
      b.values.push_back(range_equal[i]);
    } else if (i == range_equal.size() && high_end && range_high) {
      b.values.push_back(*range_high);
    } else if (i == range_equal.size() && !high_end && range_low) {
      b.values.push_back(*range_low);
    } else {
      b.values.push_back(high_end ? HighestValue(f) : LowestValue(f));
    }
  }
  return b;
}

// ---- reading ---------------------------------------------------------------------------------

void View::Impl::ConnectionClosing() {
  reading.Drop();
  store.reset();
  join_stores.clear();
  conn = nullptr;
  row = nullptr;
}

bool View::Impl::Ready(Status& status) {
  for (const auto& f : files)
    if (!f.file->IsOpen()) {
      status = Status::Error(kFileNotOpen);
      return false;
    }
  Connection* c = ThreadConnection(status);
  if (!c) return false;
  if (c != conn) {
    reading.Drop();
    store.reset();
    join_stores.clear();
    if (conn) conn->RemoveUser(this);
    conn = c;
    conn->AddUser(this);
  }
  if (!store) {
    store = OpenStore(*conn, Decl(), StoreSpecOf(Decl()), status);
    if (!store) return false;
    store->ScanWhere(scan_where);
  }
  return true;
}

// A row that holds only these values of the order's key components.
HeldRow View::Impl::KeyProbe(const std::vector<Value>& values) const {
  const FileDecl& d = Decl();
  HeldRow probe;
  probe.columns.resize(static_cast<std::size_t>(d.columns));
  const auto& k = d.keys[static_cast<std::size_t>(key)];
  for (std::size_t i = 0; i < k.parts.size() && i < values.size(); ++i)
    probe.columns[static_cast<std::size_t>(
        d.fields[static_cast<std::size_t>(k.parts[i].field)].first_column)] = values[i];
  return probe;
}

// Rows of one key value passed over after a seek before storage is asked to seek past the place.
constexpr int kMostSkipped = 64;

// The next row of the primary file inside the range limits, in the order of the view (before
// the filter); nullptr at the end or on failure.
const StoredRow* View::Impl::Step(ViewRead& r, bool backward, Status& status) {
  const FileDecl& d = Decl();
  auto start = [&](Bound bound) -> bool {
    r.Drop();
    // Rows of one key value sorted in memory are copies that carry no joined records.
    if (r.joined && !scan_joins.empty() && (extras.empty() || key < 0)) {
      r.cursor = store->ScanJoined(key, backward, bound, wanted, scan_joins, status);
    } else {
      r.cursor = wanted.empty() ? store->Scan(key, backward, bound, status)
                                : store->ScanColumns(key, backward, bound, wanted, status);
    }
    r.backward = backward;
    r.seek = false;
    return r.cursor != nullptr;
  };
  // The bound for a seek from the reading's place, or from the range's start when the place
  // lies before the range.
  auto place_bound = [&](bool inclusive, bool whole_key_value) -> Bound {
    Bound b;
    if (r.from == ViewRead::From::kEdge) {
      if (has_range) return RangeStart(backward);
      return b;
    }
    if (has_range && !r.place.key.empty()) {
      int side = RangeSide(KeyProbe(r.place.key));
      if (backward) side = -side;
      if (side < 0) return RangeStart(backward);
    }
    if (whole_key_value) {
      b.kind = Bound::kAtValues;
      b.values = r.place.key;
      return b;
    }
    b.kind = Bound::kAfterRow;
    b.values = r.place.key;
    b.position = r.place.position;
    if (inclusive) b.position += backward ? 1 : -1;
    return b;
  };

  auto next_from_storage = [&]() -> const StoredRow* {
    int skipped = 0;
    for (;;) {
      const StoredRow* s = r.cursor->Step(status);
      if (!s) {
        r.exhausted = true;
        return nullptr;
      }
      if (r.skip && SkipToPlace(r, *s, backward)) {
        if (++skipped < kMostSkipped) continue;
        // Many rows share the place's key value: storage seeks just past the place instead.
        if (!start(place_bound(r.skip_inclusive, false))) return nullptr;
        continue;
      }
      r.skip = false;
      int side = RangeSide(*s);
      if (backward) side = -side;
      if (side > 0) {
        r.exhausted = true;
        return nullptr;
      }
      if (side == 0) return s;
    }
  };
  if (extras.empty() || key < 0) {
    if (r.seek || !r.cursor || !r.cursor->Live() || r.backward != backward) {
      bool by_values = r.from == ViewRead::From::kValues;
      if (r.from != ViewRead::From::kEdge && !by_values && r.place.position == 0) {
        status = Status::Error(kRecordNotAvailable);
        return nullptr;
      }
      // From a place: seek to its key value and pass over the rows of that value up to the
      // place here, rather than have storage compare every row with the place. Key values
      // alone start at the first row of that value.
      bool from_place = r.from != ViewRead::From::kEdge && key >= 0;
      bool inclusive = r.from == ViewRead::From::kAt;
      if (!start(place_bound(inclusive, from_place))) return nullptr;
      r.skip = from_place && !by_values;
      r.skip_inclusive = inclusive;
    }
    return next_from_storage();
  }

  // Rows of one key value are read whole and sorted by the extra components.
  auto load_group = [&]() -> bool {
    r.group.clear();
    r.next = 0;
    if (r.ahead) {
      r.group.push_back(std::move(*r.ahead));
      r.ahead.reset();
    } else {
      if (r.exhausted || !r.cursor || !r.cursor->Live()) return false;
      const StoredRow* s = next_from_storage();
      if (!s) return false;
      r.group.emplace_back();
      Copy(*s, s, d, extras, r.group.back());
    }
    while (!r.exhausted && r.cursor && r.cursor->Live()) {
      const StoredRow* s = next_from_storage();
      if (!s) break;
      if (!SameKey(d, key, *s, r.group.front())) {
        r.ahead.emplace();
        Copy(*s, s, d, extras, *r.ahead);
        break;
      }
      r.group.emplace_back();
      Copy(*s, s, d, extras, r.group.back());
    }
    std::sort(r.group.begin(), r.group.end(), [&](const HeldRow& a, const HeldRow& b) {
      int c = CompareExtras(extras, a.extra, a.position, b.extra, b.position);
      return backward ? c > 0 : c < 0;
    });
    return true;
  };

  if (r.seek || r.backward != backward ||
      (r.next >= r.group.size() && !r.exhausted && (!r.cursor || !r.cursor->Live()))) {
    bool by_values = r.from == ViewRead::From::kValues;
    bool from_place = r.from != ViewRead::From::kEdge && !by_values;
    bool inclusive = r.from == ViewRead::From::kAt;
    if (from_place && r.place.position == 0) {
      status = Status::Error(kRecordNotAvailable);
      return nullptr;
    }
    ViewPlace place = r.place;
    if (!start(place_bound(inclusive || by_values, true))) return nullptr;
    if (!load_group()) return nullptr;
    if (from_place && !r.group.empty() && !place.key.empty()) {
      // Skip the rows of the place's key value up to the place itself.
      if (SameKey(d, key, KeyProbe(place.key), r.group.front())) {
        while (r.next < r.group.size()) {
          const HeldRow& g = r.group[r.next];
          int c = CompareExtras(extras, g.extra, g.position, place.extra, place.position);
          if (backward) c = -c;
          if (c > 0 || (c == 0 && inclusive)) break;
          ++r.next;
        }
      }
    }
  }
  while (r.next >= r.group.size())
    if (!load_group()) return nullptr;
  return &r.group[r.next++];
}

// Whether a row read after a seek to the place's key value still comes before the place (or is
// the place itself, when reading goes on past it).
bool View::Impl::SkipToPlace(const ViewRead& r, const StoredRow& s, bool backward) const {
  const FileDecl& d = Decl();
  const auto& k = d.keys[static_cast<std::size_t>(key)];
  for (std::size_t i = 0; i < k.parts.size() && i < r.place.key.size(); ++i) {
    const auto& f = d.fields[static_cast<std::size_t>(k.parts[i].field)];
    if (CompareValues(ValueOf(s, f), r.place.key[i], k.exact_case) != 0) return false;
  }
  std::int64_t at = s.Position();
  if (at == r.place.position) return !r.skip_inclusive;
  return backward ? at > r.place.position : at < r.place.position;
}

bool View::Impl::Passes(const StoredRow& r) {
  ++generation;
  row = &r;
  return !filter.IsValid() || filter.Test();
}

void View::Impl::LoadPrimary() {
  ViewFile& f = files.front();
  if (f.ready == generation || !row) return;
  const FileDecl& d = Decl();
  auto* base = static_cast<char*>(f.record);
  for (int i : loaded) {
    const auto& fd = d.fields[static_cast<std::size_t>(i)];
    for (int e = 0; e < fd.elements; ++e)
      fd.load(base + fd.offset + static_cast<std::size_t>(e) * fd.stride, fd, *row,
              fd.first_column + e);
  }
  f.ready = generation;
}

void View::Impl::LoadRow() {
  if (!row) return;
  LoadPrimary();
  for (int j = 1; j < static_cast<int>(files.size()); ++j) FetchJoin(j);
}

namespace {

// Collects the value a field writes, and hands it to another field as a row would.
class Carry final : public RowOut, public RowIn {
 public:
  Value value;
  void Int(int, std::int64_t v) override { value = v; }
  void Real(int, double v) override { value = v; }
  void Text(int, std::string_view v) override { value = std::string(v); }
  std::int64_t Int(int) const override {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
    if (const auto* r = std::get_if<double>(&value)) return static_cast<std::int64_t>(*r);
    return TextNumber();
  }
  double Real(int) const override {
    if (const auto* r = std::get_if<double>(&value)) return *r;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
    return static_cast<double>(TextNumber());
  }
  // A text joined to a number reads as the whole number it spells, blanks around it allowed
  // (" 2" and "2 " are 2); any other text is 0.
  std::int64_t TextNumber() const {
    const auto* s = std::get_if<std::string>(&value);
    if (!s) return 0;
    std::size_t b = s->find_first_not_of(' '), e = s->find_last_not_of(' ');
    if (b == std::string::npos) return 0;
    std::int64_t n = 0;
    bool negative = (*s)[b] == '-';
    if (negative && b < e) ++b;
    for (std::size_t i = b; i <= e; ++i) {
      char c = (*s)[i];
      if (c < '0' || c > '9' || n > 99999999999999) return 0;
      n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
  }
  std::string_view Text(int) const override {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return {};
  }
};

}  // namespace

void LoadRecord(const FileDecl& decl, void* record, const RowIn& from) {
  auto* base = static_cast<char*>(record);
  for (const auto& f : decl.fields)
    for (int e = 0; e < f.elements; ++e)
      f.load(base + f.offset + static_cast<std::size_t>(e) * f.stride, f, from, f.first_column + e);
}

void View::Impl::FetchJoin(int index) {
  ViewFile& j = files[static_cast<std::size_t>(index)];
  if (j.ready == generation) return;
  j.ready = generation;
  const FileDecl& jd = j.file->Decl();
  const auto& k = jd.keys[static_cast<std::size_t>(j.key)];
  j.found = false;
  if (row && j.scan_join >= 0 && j.scan_join < row->JoinsCarried()) {
    // Read with the row (every field loaded): no match leaves the buffer empty, as an outer join
    // does.
    if (const StoredRow* found = row->Joined(j.scan_join)) {
      LoadRecord(jd, j.record, *found);
      j.found = true;
    } else {
      jd.clear(j.record);
    }
    return;
  }
  jd.clear(j.record);
  for (std::size_t i = 0; i < j.links.size(); ++i) {
    auto [from, field] = j.links[i];
    if (from == 0) {
      LoadPrimary();
    } else {
      FetchJoin(from);
      // A join linked through one that found nothing finds nothing either: the empty buffer's
      // zeros and blanks are no values to look up.
      if (!files[static_cast<std::size_t>(from)].found) return;
    }
    const ViewFile& src = files[static_cast<std::size_t>(from)];
    const FieldDecl& sf = src.file->Decl().fields[static_cast<std::size_t>(field)];
    const FieldDecl& df = jd.fields[static_cast<std::size_t>(k.parts[i].field)];
    Carry carry;
    sf.store(static_cast<const char*>(src.record) + sf.offset, sf, carry, sf.first_column);
    df.load(static_cast<char*>(j.record) + df.offset, df, carry, df.first_column);
  }
  if (j.file->Get(j.key)) {
    j.found = true;
    return;
  }
  // No match leaves the joined buffer empty, as an outer join does; any other failure ends the
  // reading with its own error.
  jd.clear(j.record);
  if (ErrorCode() != kRecordNotFound && join_error.ok())
    join_error = Status::Error(ErrorCode(), FileErrorCode(), FileErrorText());
}

// Reads the next row that passes into the buffers; sets the thread's status.
bool View::Impl::Read(ViewRead& r, bool backward) {
  ClearErrorStatus();
  Status st;
  if (!Ready(st)) {
    SetErrorStatus(st);
    return false;
  }
  join_error = Status{};
  for (;;) {
    const StoredRow* s = Step(r, backward, st);
    if (!s) {
      row = nullptr;
      SetErrorStatus(st.ok() ? Status::Error(kRecordNotAvailable) : st);
      return false;
    }
    bool passes = Passes(*s);
    if (passes) LoadRow();
    if (!join_error.ok()) {
      // The row is read again next time, from the last row handed out.
      row = nullptr;
      r.seek = true;
      SetErrorStatus(join_error);
      return false;
    }
    if (!passes) continue;
    PlaceOf(*s, s->Position(), r.place);
    r.from = ViewRead::From::kAfter;
    row = nullptr;
    ClearErrorStatus();
    return true;
  }
}

// The view's own reading: the row read becomes the current one.
bool View::Impl::ReadCurrent(bool backward) {
  if (!Read(reading, backward)) return false;
  current = reading.place;
  has_current = true;
  return true;
}

}  // namespace merix::rt
