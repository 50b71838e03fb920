// The inside of a view, shared by its shape and filters (view.cpp), its reading
// (view_read.cpp) and its position texts (view_position.cpp). Nothing outside runtime/data
// includes this.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/backend.h"
#include "runtime/data/view.h"

namespace merix::rt {

// One extra order component: a field of the primary file and its direction.
struct ViewOrderPart {
  int field = 0;
  bool descending = false;
};

// Where a reading stands: the row's key values, extra component values and stored place.
struct ViewPlace {
  std::vector<Value> key;
  std::vector<Value> extra;
  std::int64_t position = 0;
};

// A row copied out of storage, for the rows of one key value that the extra components sort in
// memory.
class HeldRow final : public StoredRow {
 public:
  std::vector<Value> columns;
  std::vector<Value> extra;
  std::int64_t position = 0;
  std::int64_t version = 0;

  std::int64_t Position() const override { return position; }
  std::int64_t Version() const override { return version; }
  std::int64_t Int(int column) const override;
  double Real(int column) const override;
  std::string_view Text(int column) const override;
};

// A file of the view: the primary (index 0) or a joined one, with its buffer and, for a join,
// the key it is read by and the fields (file index, field index) that give each component.
struct ViewFile {
  DataFile* file = nullptr;
  void* record = nullptr;
  int key = -1;
  std::vector<std::pair<int, int>> links;
  std::uint64_t ready = 0;  // the row generation the buffer was filled for
  bool found = false;       // a joined file: the join found a record for that row
  int scan_join = -1;       // its place in the joins storage reads with the rows; -1: read by key
};

// A name that a filter may read: one field of one file of the view.
struct ViewSlot {
  View::Impl* view = nullptr;
  int file = 0;
  int field = 0;
};

// One ordered reading: the view's own, or a count's.
struct ViewRead {
  enum class From { kEdge, kAt, kAfter, kValues };  // kValues: key values, no stored place
  From from = From::kEdge;                          // where the next seek starts
  bool seek = true;  // the next step seeks (no live reading to go on with)
  ViewPlace place;   // the row the reading stands at (kAt, kAfter)
  std::unique_ptr<Cursor> cursor;
  bool backward = false;
  // Reading with extra components: the rows of the current key value in the order they are
  // handed out, the next one to hand out, and the first row of the following key value.
  std::vector<HeldRow> group;
  std::size_t next = 0;
  std::optional<HeldRow> ahead;
  bool exhausted = false;  // storage has no rows left in this direction
  // Rows of the place's key value are passed over up to the place (inclusive: up to before it).
  bool skip = false;
  bool skip_inclusive = false;
  bool joined = true;  // storage reads the joined records with the rows (View::Impl::scan_joins)
  void Drop() {
    cursor.reset();
    group.clear();
    next = 0;
    ahead.reset();
    exhausted = false;
    skip = false;
    seek = true;
  }
};

struct View::Impl final : public ConnectionUser {
  Impl(DataFile& primary, void* record);
  ~Impl();
  void ConnectionClosing() override;

  const FileDecl& Decl() const { return files.front().file->Decl(); }
  void AddSlots(int file);
  void UpdateLoads();
  void UpdateWanted();
  void PlanJoins();
  bool FilterNamesJoins() const;

  // Reading (view_read.cpp).
  bool Ready(Status& status);
  const StoredRow* Step(ViewRead& r, bool backward, Status& status);
  bool Read(ViewRead& r, bool backward);
  bool ReadCurrent(bool backward);
  bool Passes(const StoredRow& row);
  bool SkipToPlace(const ViewRead& r, const StoredRow& row, bool backward) const;
  void LoadPrimary();
  void FetchJoin(int file);
  // Pages whose joined records are read in batches (view_page.cpp): when the filter reads no
  // joined record and storage reads by round trip or a filter may reject rows, a page's passing
  // rows are read first and each join's records for all of them in one look-up after.
  bool BatchesJoins();
  int ReadPageInBatches(int rows, bool backward, const std::function<void()>& each);
  bool FetchJoinBatch(int file, const std::vector<HeldRow>& page,
                      std::vector<std::vector<std::optional<HeldRow>>>& found, Status& status);
  // Counting by one statement of the store (view_count.cpp): the conditions the filter's member
  // `text` comes to, and the count when every named filter comes to conditions (nullopt when one
  // does not, or the store cannot count so).
  bool CountConditionsOf(std::string_view text, std::vector<CountCondition>& out) const;
  // The conditions of every named filter into `out`; false when the view has range limits, no
  // valid filter, or a named filter that does not come to conditions.
  bool StatementConditions(std::vector<CountCondition>& out) const;
  std::optional<std::int64_t> CountByStatement(Status& status);
  // Hands the store the conditions of every named filter that comes to conditions, for its scans
  // to test while they read (TableStore::ScanWhere); none while the filter is not valid. Called
  // with no reading open.
  void UpdateScanWhere();
  // The row being considered, whole, into the buffers of every file of the view.
  void LoadRow();
  void PlaceOf(const RowIn& row, std::int64_t position, ViewPlace& out) const;
  int RangeSide(const RowIn& row) const;
  Bound RangeStart(bool backward) const;
  HeldRow KeyProbe(const std::vector<Value>& values) const;
  bool PlaceAt(std::int64_t position, ViewPlace& out);
  bool ResetAt(std::string_view position, ViewRead::From from);
  void StartAt(ViewPlace place, ViewRead::From from = ViewRead::From::kAt);

  std::vector<ViewFile> files;
  std::vector<char> loads;  // per primary field: read into the buffer
  std::vector<int> loaded;  // the fields loads marks, in order: what a row fills
  // Per column of the primary file: read from storage (what loads and the filter name); empty
  // when every column is.
  std::vector<char> wanted;
  // The joins storage reads with the rows of a reading (ViewFile::scan_join).
  std::vector<JoinSpec> scan_joins;
  bool projected = false;
  std::vector<char> projection;
  int key = -1;
  std::vector<ViewOrderPart> extras;
  bool has_range = false;
  std::vector<Value> range_equal;
  std::optional<Value> range_low, range_high;
  std::vector<std::pair<std::string, std::string>> filters;
  Expression filter;
  ExpressionError filter_error;
  struct ComputedName {
    std::string name;
    ExprKind kind = ExprKind::Text;
    std::function<void(ExprValue&)> read;
  };
  std::vector<ComputedName> computed;
  std::deque<ViewSlot> slots;

  Connection* conn = nullptr;
  std::unique_ptr<TableStore> store;
  std::vector<CountCondition> scan_where;  // what the store's scans test (UpdateScanWhere)
  // Per file of the view: the store its records are read from in batches (opened on first use).
  std::vector<std::unique_ptr<TableStore>> join_stores;
  ViewRead reading;
  bool has_current = false;
  ViewPlace current;
  const StoredRow* row = nullptr;  // the row being considered
  Status join_error;  // a joined file that could not be read for the row (not a missing match)
  std::uint64_t generation = 1;
};

// The field of `d` that `label` names: "PRE:Name" only in the file of that prefix, a bare name in
// any file; -1 if none.
int FieldIn(const FileDecl& d, std::string_view label);

// ---- values of rows and fields -----------------------------------------------------------

// The stored value of a field's element 0 in a row.
Value ValueOf(const RowIn& row, const FieldDecl& field);
// Compares two stored values as a key component does (texts in the locale's order, case-free
// unless `exact_case`). Returns <0, 0 or >0.
int CompareValues(const Value& a, const Value& b, bool exact_case);
// The lowest and highest values a component of this field can hold in storage order.
Value LowestValue(const FieldDecl& field);
Value HighestValue(const FieldDecl& field);
// A row copied out of storage whole, with its values of the extra order components `extras`.
// Every field of a record of `decl` loaded from a row of its file.
void LoadRecord(const FileDecl& decl, void* record, const RowIn& from);
void Copy(const RowIn& from, const StoredRow* stored, const FileDecl& decl,
          const std::vector<ViewOrderPart>& extras, HeldRow& to);
// Compares the places of two rows of one key value by the extra components, then by stored
// place.
int CompareExtras(const std::vector<ViewOrderPart>& parts, const std::vector<Value>& a,
                  std::int64_t a_position, const std::vector<Value>& b, std::int64_t b_position);

}  // namespace merix::rt
