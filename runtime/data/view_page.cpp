// A view's page with its joined records read in batches: the primary file is read alone up to the
// page's last passing row, then each join's records for all of the page's rows come in one look-up
// (TableStore::GetEqualMany), and the rows are handed out one by one as View::Next hands them out.
//
// Reading the joins with the rows instead (TableStore::ScanJoined) has storage join every row
// read, passing or not: under a filter that lets one row in ten through, ten times the look-ups
// the page needs. So a page is read this way on a server always, and in the program's own
// process (where a look-up costs no round trip) whenever a filter may reject rows. Pages whose
// filter reads a joined record read them with the rows as before.
#include "runtime/data/sealed.h"
#include "runtime/data/view_internal.h"

namespace merix::rt {

// Joins storage reads with the rows (ViewFile::scan_join) are the ones read in batches: plain
// files linked by every key component to values that the component stores as they are.
bool View::Impl::BatchesJoins() {
  Status st;
  if (scan_joins.empty() || !Ready(st) || FilterNamesJoins()) return false;
  // In the program's own process a joined scan costs a look-up per row stepped over, which pays
  // while every row passes; under a filter only the passing rows' look-ups are worth making.
  return store->ReadsByRoundTrip() || filter.IsValid();
}

// One join's records for every row of the page, into found[file][row] (none where the join finds
// nothing, or where a join it links through found nothing). False, status set, on failure.
bool View::Impl::FetchJoinBatch(int file, const std::vector<HeldRow>& page,
                                std::vector<std::vector<std::optional<HeldRow>>>& found,
                                Status& status) {
  const auto index = static_cast<std::size_t>(file);
  const ViewFile& j = files[index];
  const FileDecl& jd = j.file->Decl();
  found[index].assign(page.size(), std::nullopt);
  std::vector<std::vector<Value>> lookups;
  std::vector<std::size_t> row_of;  // the page's row each look-up is for
  for (std::size_t r = 0; r < page.size(); ++r) {
    std::vector<Value> values;
    for (auto [from, field] : j.links) {
      const HeldRow* source = from == 0 ? &page[r] : nullptr;
      if (from != 0) {
        const auto& s = found[static_cast<std::size_t>(from)][r];
        if (s) source = &*s;
      }
      if (!source) break;
      const FileDecl& sd = files[static_cast<std::size_t>(from)].file->Decl();
      values.push_back(ValueOf(*source, sd.fields[static_cast<std::size_t>(field)]));
    }
    if (values.size() != j.links.size()) continue;
    lookups.push_back(std::move(values));
    row_of.push_back(r);
  }
  if (lookups.empty()) return true;
  if (join_stores.size() < files.size()) join_stores.resize(files.size());
  auto& js = join_stores[index];
  if (!js) js = OpenStore(*conn, jd, StoreSpecOf(jd), status);
  if (!js) return false;
  return js->GetEqualMany(
      j.key, lookups,
      [&](std::size_t n, const StoredRow& r) {
        auto& slot = found[index][row_of[n]];
        slot.emplace();
        Copy(r, &r, jd, {}, *slot);
      },
      status);
}

int View::Impl::ReadPageInBatches(int rows, bool backward, const std::function<void()>& each) {
  ClearErrorStatus();
  Status st;
  if (!Ready(st)) {
    SetErrorStatus(st);
    return 0;
  }
  // Where the page starts, for a failure to put the reading back to.
  const ViewRead::From start_from = reading.from;
  const ViewPlace start_place = reading.place;
  // A reading left open by Next() may carry joined records: the page seeks again without.
  if (reading.joined) reading.Drop();
  reading.joined = false;

  // The page's passing rows, each copied out of storage (the reading's place follows them, so
  // that a reading parked midway goes on after the last one).
  std::vector<HeldRow> page;
  while (static_cast<int>(page.size()) < rows) {
    const StoredRow* s = Step(reading, backward, st);
    if (!s) break;
    if (!Passes(*s)) continue;
    page.emplace_back();
    Copy(*s, s, Decl(), extras, page.back());
    PlaceOf(*s, s->Position(), reading.place);
    reading.from = ViewRead::From::kAfter;
  }
  row = nullptr;
  const Status ended = static_cast<int>(page.size()) < rows
                           ? (st.ok() ? Status::Error(kRecordNotAvailable) : st)
                           : Status{};

  // Each join's records for the whole page, in the order of the joins (a join linked through
  // another reads its values from that one's records). They are read before the page's reading
  // ends: while it is open, the look-ups share its read of the database (the same snapshot as the
  // rows) instead of each beginning and ending one of its own.
  std::vector<std::vector<std::optional<HeldRow>>> found(files.size());
  bool fetched = true;
  for (int j = 1; fetched && j < static_cast<int>(files.size()) && !page.empty(); ++j)
    if (files[static_cast<std::size_t>(j)].scan_join >= 0)
      fetched = FetchJoinBatch(j, page, found, st);
  reading.Drop();
  reading.joined = true;
  if (!fetched) {
    // The page is read again next time, from where it started.
    reading.from = start_from;
    reading.place = start_place;
    SetErrorStatus(st);
    return 0;
  }

  // The rows handed out, as View::Next does.
  join_error = Status{};
  for (std::size_t n = 0; n < page.size(); ++n) {
    ++generation;
    row = &page[n];
    LoadPrimary();
    for (std::size_t j = 1; j < files.size(); ++j) {
      ViewFile& f = files[j];
      if (f.scan_join < 0) continue;
      const FileDecl& jd = f.file->Decl();
      jd.clear(f.record);
      f.ready = generation;
      // None: the buffer stays empty, as an outer join leaves it.
      f.found = found[j][n].has_value();
      if (f.found) LoadRecord(jd, f.record, *found[j][n]);
    }
    // Joins storage cannot read in batches are read by key, row by row.
    for (int j = 1; j < static_cast<int>(files.size()); ++j) FetchJoin(j);
    row = nullptr;
    if (!join_error.ok()) {
      // As View::Next: this row is read again next time, from the last row handed out.
      if (n == 0) {
        reading.from = start_from;
        reading.place = start_place;
      } else {
        PlaceOf(page[n - 1], page[n - 1].position, reading.place);
      }
      SetErrorStatus(join_error);
      return static_cast<int>(n);
    }
    PlaceOf(page[n], page[n].position, current);
    has_current = true;
    ClearErrorStatus();
    if (each) each();
  }
  if (!ended.ok()) SetErrorStatus(ended);
  return static_cast<int>(page.size());
}

}  // namespace merix::rt
