// Views: an ordered, filtered reading of one primary record file, with outer joins to the files
// it points to. Browses read a view a page at a time, list reports and finds record by record;
// both keep positions as text (VIEWPOSITION, at most 1024 characters) and come back to them.
//
//   File<VentaRecord> ven(VentasDecl());  File<ClienteRecord> cli(ClientesDecl());
//   View v(ven);
//   v.Join(cli, 0, {"VEN:Cod_Cliente"});         // outer: a voucher without customer stays
//   v.SetOrder("+VEN:Fecha,-VEN:Hora");          // the date key, then the time descending
//   v.SetFilter("Filtro_1", "VEN:Inactivo = 0");
//   v.ApplyFilter();                             // parsed once, run per record
//   v.Restart();
//   v.ReadPage(20, false, [&] { rows.push_back({ven.rec.Fecha, v.Position()}); });
//
// A view never holds a read open between calls: a page read ends its read, and every later read
// seeks again from the saved position, so records other threads add or change in between show
// up in order. Filters are expressions in the runtime's syntax (expression.h), evaluated against
// each record in C++; they never become SQL. Reads report failures like the file operations do
// (ErrorCode() 33 at the end of the view, 37 when a file is not open).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/declaration.h"
#include "runtime/data/expression.h"
#include "runtime/data/file.h"

namespace merix::rt {

// The longest position text a view hands out (the browses keep it in a STRING(1024)).
inline constexpr std::size_t kViewPositionSize = 1024;

// A count of the rows of one file that pass some filters, taken on a thread and a connection of
// its own while the caller goes on: a browse that shows how many rows its view lets through
// starts it as it opens, and hands it to View::Count once the first page shows, which takes its
// number where the view counts the same rows (see there). Only a count that one statement of the
// store takes starts so: every filter a conjunction of comparisons between an integer field of
// the file and a whole number ("CLI:Inactivo = 0"), a file that is not sealed, storage set up
// and the calling thread in no transaction; otherwise nothing starts and View::Count counts.
//
//   CountAhead ahead(cli, {"CLI:Inactivo = 0"});  // counts while the files open
//   ...                                           // open them, build the view, read a page
//   std::int64_t n = view.Count(ahead);
class CountAhead {
 public:
  // `file` must outlive the object; it need not be open yet.
  CountAhead(DataFile& file, const std::vector<std::string>& filters);
  // Waits for the count when it still runs.
  ~CountAhead();
  CountAhead(const CountAhead&) = delete;
  CountAhead& operator=(const CountAhead&) = delete;

  // Whether a count started and View::Count has not used it up.
  bool Pending() const { return state_ != nullptr; }

  struct State;

 private:
  friend class View;
  std::unique_ptr<State> state_;
};

class View {
 public:
  template <class Rec>
  explicit View(File<Rec>& primary) : View(primary, &primary.rec) {}
  // `primary` and its record buffer `record` must outlive the view.
  View(DataFile& primary, void* record);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // ---- shape -------------------------------------------------------------------------------

  // An outer join: for every row, `file` is read by its key `key` (index in its declaration),
  // whose components take the values of the `links` fields (of files already in the view, one
  // per component, in order). When no record matches, the file's buffer is cleared and the row
  // stays. False (the view unchanged) for an unknown key or link field.
  template <class Rec>
  [[nodiscard]] bool Join(File<Rec>& file, int key, const std::vector<std::string>& links) {
    return Join(file, &file.rec, key, links);
  }
  [[nodiscard]] bool Join(DataFile& file, void* record, int key,
                          const std::vector<std::string>& links);

  // Projected fields: of the primary file only these (and what the order, the joins and the
  // position need) are read into its buffer, the others keeping what they held; fields of joined
  // files may be named too, but a joined record is read whole. Without a projection every field
  // is read. False for a field of no file of the view.
  [[nodiscard]] bool Project(const std::vector<std::string>& fields);

  // ---- order and range ---------------------------------------------------------------------

  // The order: a key of the primary file (index in its declaration, -1 record order) followed by
  // extra components ("+VEN:Hora,-VEN:Cod_Venta") that order the records of equal key. Setting
  // the order clears the range limits and starts the reading over. False for an unknown field.
  [[nodiscard]] bool SetOrder(int key, std::string_view extra = {});
  // The order as text: the key whose components begin `order` ("+TEM:Fecha,+TEM:Hora" picks a
  // key on TEM:Fecha, TEM:Hora), the rest as extra components. False when no key begins it.
  [[nodiscard]] bool SetOrder(std::string_view order);
  // "+TEM:Fecha,+TEM:Hora": the key's components, then the extra ones.
  std::string Order() const;
  int Key() const;

  // Range limits on the order's key: its first components equal to `equal` (stored values: day
  // numbers, decimals as units, texts), then optionally the next component between `low` and
  // `high` (either may be absent). False, and no limits, when the order has no key or there are
  // more values than components.
  [[nodiscard]] bool SetRange(std::vector<Value> equal, std::optional<Value> low = {},
                              std::optional<Value> high = {});
  void ClearRange();

  // ---- filters -----------------------------------------------------------------------------

  // A named filter ("Filtro_1", "5 vsFind"); an empty text removes it. Takes effect at the next
  // ApplyFilter.
  void SetFilter(std::string_view id, std::string_view text);
  // The view's filter as text: the range limits and every named filter, each in parentheses,
  // joined with " AND " ("" when there is none).
  std::string Filter() const;
  // Parses the named filters against the fields of the view's files (by their labels) and the
  // calling thread's bindings, and starts the reading over. On an error the view reads without
  // filter, FilterError() says why and the result is false.
  [[nodiscard]] bool ApplyFilter();
  const ExpressionError& FilterError() const;
  // A name the filters may read whose value is computed from the row and its joined records
  // (a customer's name, or a text in its place when the voucher has none): before `read` runs,
  // the row's primary record and every joined record are in their buffers. It hides a field or
  // a thread binding of the same name; naming it again replaces it. Takes effect at the next
  // ApplyFilter.
  //   v.Compute("NombreCliente", ExprKind::Text, [&](ExprValue& out) { out.SetText(...); });
  void Compute(std::string_view name, ExprKind kind, std::function<void(ExprValue&)> read);

  // ---- reading -----------------------------------------------------------------------------

  // SET: the next Next() reads the first row, Previous() the last.
  void Restart();
  // The next (previous) row into the record buffers of the view's files; false at the end
  // (ErrorCode() 33) or on failure.
  [[nodiscard]] bool Next();
  [[nodiscard]] bool Previous();
  // Up to `rows` rows forwards or backwards from the current position, calling `each` after
  // each row is in the buffers; the read then ends, nothing stays open. Returns the rows read.
  int ReadPage(int rows, bool backward, const std::function<void()>& each);
  // Ends the open read, if any (the next read seeks again from the current row).
  void Park();

  // The current row's position as text (at most kViewPositionSize characters); "" before the
  // first read.
  std::string Position() const;
  // The same into `out` (its room kept: a browse takes the position of every row it shows).
  void Position(std::string& out) const;
  // RESET: the next Next() or Previous() reads the row at `position`, or the nearest one past
  // it in that direction when it is gone or no longer passes. False, and the view where it
  // was, when the text is not a position (ErrorCode() 35 when its record is gone and the text
  // held too little to find its place).
  [[nodiscard]] bool Reset(std::string_view position);
  // The same, but the row at `position` itself is passed over: the next Next() reads the first
  // row after it, Previous() the last row before it (a page on from the rows already shown).
  [[nodiscard]] bool ResetPast(std::string_view position);
  // Seek by key values: the next Next() reads the first row whose key components are at or after
  // `values` in the key's order and collation (texts case-free unless the key is exact), the
  // components not given taken from their first end. Values are stored values, one per leading
  // component. False (error 35) when the view has no key order, there are more values than
  // components or a value is not of its component's kind.
  //   v.SetOrder(1);  v.Seek({std::string("GA")});  v.Next();   // the first name from "ga" on
  [[nodiscard]] bool Seek(const std::vector<Value>& values);
  // RESET on a record of the primary file by its stored place (DataFile::Position().position),
  // as after the update form wrote it. False (ErrorCode() 35) when there is no such record.
  [[nodiscard]] bool ResetTo(std::int64_t record_position);
  // The stored place of the current row of the primary file (for DataFile::Reget); 0 if none.
  std::int64_t RecordPosition() const;

  // The number of rows that pass the range limits and filters; 0 on failure (the error status
  // says why). Leaves the position and the record buffers as they were.
  [[nodiscard]] std::int64_t Count();
  // Count(), answered by the number `ahead` took where it counted what the view lets through now:
  // the view's primary file, with no record changed through it since the count started; no range
  // limits, and filters that come to the same conditions; storage set up as then, and the calling
  // thread in no transaction. Its number is of the rows as they stood while it ran, which other
  // threads and stations may have changed since, as they may between any count and the page it
  // goes with. Otherwise, or when that count failed, counts as Count() does, so that a failure
  // is this view's own. `ahead` is used up either way.
  [[nodiscard]] std::int64_t Count(CountAhead& ahead);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace merix::rt
