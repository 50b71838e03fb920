// The position texts of a view (VIEWPOSITION): the order's key, its extra components, the row's
// stored place and its values in that order, so that a view finds the row's place again even
// after the row was deleted or other rows were added around it.
//
//   "V|2||7|i5000|sGarcía\|Hnos"   key 2 (postcode, name), no extra components, stored place 7
//   "V|1|-2|1|i80000|i360000"      key 1 (date), field 2 (time) descending, stored place 1
//
// A position whose values would not fit in kViewPositionSize characters keeps the stored place
// alone ("V|3||7|*"); the view then reads the row again to learn its values.
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/cp1252.h"
#include "runtime/data/view_internal.h"

namespace merix::rt {
namespace {

// A whole number in decimal digits (a position is taken for every row read).
void AppendNumber(std::string& out, std::int64_t n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void AppendValue(std::string& out, const Value& v) {
  out += '|';
  if (const auto* n = std::get_if<std::int64_t>(&v)) {
    out += 'i';
    AppendNumber(out, *n);
  } else if (const auto* r = std::get_if<double>(&v)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", *r);
    out += 'r';
    out += buffer;
  } else {
    out += 's';
    const std::string& text = std::get<std::string>(v);
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '|' && text[i] != '\\') continue;
      out.append(text, from, i - from).append(1, '\\');
      from = i;
    }
    out.append(text, from, std::string::npos);
  }
}

// Splits at the bars that are not escaped, undoing the escapes.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      parts.back() += text[++i];
    } else if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool ParseInt(const std::string& s, std::int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseValue(const std::string& s, Value& out) {
  if (s.empty()) return false;
  std::string rest = s.substr(1);
  switch (s.front()) {
    case 'i': {
      std::int64_t n = 0;
      if (!ParseInt(rest, n)) return false;
      out = n;
      return true;
    }
    case 'r': {
      char* end = nullptr;
      double d = std::strtod(rest.c_str(), &end);
      if (rest.empty() || *end != '\0') return false;
      out = d;
      return true;
    }
    case 's':
      out = rest;
      return true;
    default:
      return false;
  }
}

std::string ExtrasText(const std::vector<ViewOrderPart>& extras) {
  std::string out;
  for (const auto& p : extras) {
    if (!out.empty()) out += ',';
    if (p.descending) out += '-';
    out += std::to_string(p.field);
  }
  return out;
}

}  // namespace

std::string View::Position() const {
  std::string out;
  Position(out);
  return out;
}

void View::Position(std::string& out) const {
  const auto& v = *impl_;
  out.clear();
  if (!v.has_current) return;
  out.reserve(64);
  out += "V|";
  AppendNumber(out, v.key);
  out += '|';
  if (!v.extras.empty()) out += ExtrasText(v.extras);
  out += '|';
  AppendNumber(out, v.current.position);
  std::size_t head = out.size();
  for (const auto& value : v.current.key) AppendValue(out, value);
  for (const auto& value : v.current.extra) AppendValue(out, value);
  // A text has no more characters than bytes: only a long one is counted.
  if (out.size() > kViewPositionSize && core::CharCount(out) > kViewPositionSize) {
    out.resize(head);
    out += "|*";
  }
}

bool View::Reset(std::string_view text) {
  return impl_->ResetAt(text, ViewRead::From::kAt);
}

bool View::ResetPast(std::string_view text) {
  return impl_->ResetAt(text, ViewRead::From::kAfter);
}

bool View::Impl::ResetAt(std::string_view text, ViewRead::From from) {
  auto& v = *this;
  ClearErrorStatus();
  std::vector<std::string> parts = Split(text);
  std::int64_t order_key = 0, position = 0;
  if (parts.size() < 4 || parts[0] != "V" || !ParseInt(parts[1], order_key) ||
      !ParseInt(parts[3], position) || position <= 0) {
    SetErrorStatus(Status::Error(kRecordNotAvailable));
    return false;
  }
  const FileDecl& d = v.Decl();
  ViewPlace place;
  place.position = position;
  // The values are used as they stand when they were taken in this same order.
  std::size_t key_parts = v.key >= 0 ? d.keys[static_cast<std::size_t>(v.key)].parts.size() : 0;
  bool usable = order_key == v.key && parts[2] == ExtrasText(v.extras) &&
                parts.size() == 4 + key_parts + v.extras.size();
  for (std::size_t i = 4; usable && i < parts.size(); ++i) {
    Value value;
    std::size_t n = i - 4;
    int field = n < key_parts ? d.keys[static_cast<std::size_t>(v.key)].parts[n].field
                              : v.extras[n - key_parts].field;
    usable = ParseValue(parts[i], value) &&
             value.index() == LowestValue(d.fields[static_cast<std::size_t>(field)]).index();
    if (usable) (n < key_parts ? place.key : place.extra).push_back(std::move(value));
  }
  // Otherwise only the stored place is known: the row is read to learn its values in this order.
  if (!usable && !v.PlaceAt(position, place)) return false;
  v.StartAt(std::move(place), from);
  return true;
}

bool View::Seek(const std::vector<Value>& values) {
  auto& v = *impl_;
  ClearErrorStatus();
  const FileDecl& d = v.Decl();
  if (v.key < 0 || values.size() > d.keys[static_cast<std::size_t>(v.key)].parts.size()) {
    SetErrorStatus(Status::Error(kRecordNotAvailable));
    return false;
  }
  ViewPlace place;
  for (const auto& p : d.keys[static_cast<std::size_t>(v.key)].parts) {
    const FieldDecl& f = d.fields[static_cast<std::size_t>(p.field)];
    std::size_t n = place.key.size();
    if (n < values.size()) {
      if (values[n].index() != LowestValue(f).index()) {
        SetErrorStatus(Status::Error(kRecordNotAvailable));
        return false;
      }
      place.key.push_back(values[n]);
    } else {
      place.key.push_back(p.descending ? HighestValue(f) : LowestValue(f));
    }
  }
  v.reading.Drop();
  v.reading.from = ViewRead::From::kValues;
  v.reading.place = std::move(place);
  return true;
}

bool View::ResetTo(std::int64_t record_position) {
  auto& v = *impl_;
  ClearErrorStatus();
  ViewPlace place;
  if (!v.PlaceAt(record_position, place)) return false;
  v.StartAt(std::move(place));
  return true;
}

// The place of a stored row in the view's order, read from storage; sets the status on failure.
bool View::Impl::PlaceAt(std::int64_t position, ViewPlace& out) {
  Status st;
  if (!Ready(st)) {
    SetErrorStatus(st);
    return false;
  }
  bool found =
      position > 0 && store->GetPosition(
                          position, [&](const StoredRow& r) { PlaceOf(r, position, out); }, st);
  if (!found) SetErrorStatus(st.ok() ? Status::Error(kRecordNotFound) : st);
  return found;
}

// The next read starts at `place` (kAt: it reads that row first when it is still there; kAfter:
// it reads on past it).
void View::Impl::StartAt(ViewPlace place, ViewRead::From from) {
  reading.Drop();
  reading.from = from;
  reading.place = place;
  current = std::move(place);
  has_current = true;
}

}  // namespace merix::rt
