// SortRows: an external merge sort. Runs of rows are sorted in memory (std::stable_sort on
// parsed keys) and spilled to unnamed temporary files as length-prefixed texts; a heap over the
// runs' front rows merges them. The run number and the row's place in its run break ties, so
// the merge is stable. A source that fits one run never touches a file.
#include "runtime/export/sorted_rows.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <queue>

#include "runtime/core/locale.h"
#include "runtime/export/cells.h"

namespace merix::rt::exports {
namespace {

// One sort key of a row in comparable form. A date is held in `number` as its day number, so dates
// and numbers share one comparison; `text` counts only when `is_number` is false.
struct KeyValue {
  bool is_number = false;  // numbers and dates read by their picture, else text
  core::Decimal number;
  std::string text;
};

struct Item {
  std::vector<std::string> cells;
  std::vector<KeyValue> keys;
  // The row's place in the source, counted across runs and never restarted, so it settles ties
  // between rows of different runs too.
  std::uint64_t seq = 0;
};

// The first Next() reads the source to its end, unless a spill fails, and sorts it; later calls
// only hand rows out, from memory_ when nothing was spilled, else from heap_, which holds at most
// one row per run. Rows are moved out, so the order can be walked once.
class Sorter {
 public:
  Sorter(RowSource source, std::vector<SortKey> keys, std::size_t run_rows,
         std::shared_ptr<std::string> error)
      : source_(std::move(source)),
        keys_(std::move(keys)),
        run_rows_(run_rows ? run_rows : 1),
        error_(std::move(error)) {
    for (const SortKey& k : keys_) kinds_.push_back(KindOf(k.picture));
  }
  ~Sorter() {
    for (std::FILE* f : runs_) std::fclose(f);
  }

  bool Next(std::vector<std::string>& cells) {
    if (!started_) Start();
    if (failed_) return false;
    if (runs_.empty()) {
      if (next_ >= memory_.size()) return false;
      cells = std::move(memory_[next_++].cells);
      return true;
    }
    if (heap_.empty()) return false;
    Head head = heap_.top();
    heap_.pop();
    cells = std::move(head.item.cells);
    Item following;
    if (ReadItem(runs_[head.run], following)) heap_.push({std::move(following), head.run, this});
    return true;
  }

 private:
  struct Head {
    Item item;
    std::size_t run;
    const Sorter* sorter;
    // The heap's top is its greatest: reversed, so the first in order comes out first.
    bool operator<(const Head& o) const { return sorter->Before(o.item, item); }
  };

  void Start() {
    started_ = true;
    std::vector<std::string> cells;
    std::uint64_t seq = 0;
    while (true) {
      cells.clear();
      if (!source_(cells)) break;
      memory_.push_back(MakeItem(std::move(cells), seq++));
      // A full run is spilled at once. With run_rows 20000, a source of 45000 rows spills two runs
      // here and the last 5000 rows below; 19999 rows stay in memory.
      if (memory_.size() >= run_rows_ && !Spill()) return;
    }
    SortMemory();
    if (runs_.empty()) return;
    if (!memory_.empty() && !Spill()) return;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      // C demands a repositioning between writing a stream and reading it; this also returns to
      // the run's first row.
      std::rewind(runs_[r]);
      Item item;
      if (ReadItem(runs_[r], item)) heap_.push({std::move(item), r, this});
    }
  }

  Item MakeItem(std::vector<std::string> cells, std::uint64_t seq) const {
    Item item;
    item.seq = seq;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const std::string& text = keys_[k].cell < cells.size() ? cells[keys_[k].cell] : kEmpty;
      Cell c;
      ReadCell(text, keys_[k].picture, kinds_[k], c);
      KeyValue v;
      if (c.kind == Cell::Kind::kNumber) {
        v.is_number = true;
        v.number = c.number;
      } else if (c.kind == Cell::Kind::kDate || (c.kind == Cell::Kind::kEmpty && kinds_[k].date)) {
        // A blank in a date column also goes in as a number, so it sorts among the dates and not
        // with the texts.
        v.is_number = true;
        v.number = core::Decimal(c.day);
      } else if (c.kind == Cell::Kind::kEmpty) {
        v.is_number = true;  // a blank number reads as zero
      } else {
        v.text = c.text;
      }
      item.keys.push_back(std::move(v));
    }
    // Moved only now, because `text` above refers into these cells while the keys are read.
    item.cells = std::move(cells);
    return item;
  }

  bool Before(const Item& a, const Item& b) const {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      int c = Compare(a.keys[k], b.keys[k]);
      // Descending turns the whole comparison round, including numbers before texts: 9, 10 and a
      // cell left as text come out as the text, 10, 9. The tie-break on seq is not reversed, so
      // equal rows keep the source's order.
      if (c != 0) return keys_[k].descending ? c > 0 : c < 0;
    }
    return a.seq < b.seq;
  }

  static int Compare(const KeyValue& a, const KeyValue& b) {
    if (a.is_number != b.is_number) return a.is_number ? -1 : 1;  // numbers before texts
    if (a.is_number) {
      auto r = a.number <=> b.number;
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    return core::CompareText(a.text, b.text, true);
  }

  void SortMemory() {
    std::stable_sort(memory_.begin(), memory_.end(),
                     [this](const Item& a, const Item& b) { return Before(a, b); });
  }

  // Writes memory_ as one sorted run: per row its seq, its cell count, then each text's size and
  // bytes. Keys are left out, since ReadItem() builds them again from the texts.
  bool Spill() {
    SortMemory();
    std::FILE* f = std::tmpfile();
    if (!f) return Fail(errno);
    // Registered before writing, so that the destructor closes it, which also deletes it, even
    // when a write fails.
    runs_.push_back(f);
    for (const Item& item : memory_) {
      WriteNumber(f, item.seq);
      WriteNumber(f, item.cells.size());
      for (const std::string& c : item.cells) {
        WriteNumber(f, c.size());
        std::fwrite(c.data(), 1, c.size(), f);
      }
    }
    memory_.clear();
    // The fwrite results are not looked at one by one: a stream's error mark stays set, so one
    // check after the flush covers the whole run.
    if (std::fflush(f) != 0 || std::ferror(f)) return Fail(errno);
    return true;
  }

  static void WriteNumber(std::FILE* f, std::uint64_t n) { std::fwrite(&n, sizeof n, 1, f); }
  static bool ReadNumber(std::FILE* f, std::uint64_t& n) {
    return std::fread(&n, sizeof n, 1, f) == 1;
  }

  bool ReadItem(std::FILE* f, Item& item) {
    std::uint64_t seq = 0, count = 0;
    if (!ReadNumber(f, seq) || !ReadNumber(f, count)) return false;
    std::vector<std::string> cells(count);
    for (std::string& c : cells) {
      std::uint64_t size = 0;
      if (!ReadNumber(f, size)) return false;
      c.resize(size);
      if (size && std::fread(c.data(), 1, size, f) != size) return false;
    }
    item = MakeItem(std::move(cells), seq);
    return true;
  }

  bool Fail(int error) {
    failed_ = true;
    if (error_) *error_ = SpanishReason(error);
    return false;
  }

  static inline const std::string kEmpty;
  RowSource source_;
  std::vector<SortKey> keys_;
  std::vector<ColumnKind> kinds_;
  std::size_t run_rows_;
  std::shared_ptr<std::string> error_;
  bool started_ = false, failed_ = false;
  std::vector<Item> memory_;
  std::size_t next_ = 0;
  std::vector<std::FILE*> runs_;
  std::priority_queue<Head> heap_;
};

}  // namespace

RowSource SortRows(RowSource source, std::vector<SortKey> keys, std::size_t run_rows,
                   std::shared_ptr<std::string> error) {
  // std::function needs a copyable target: copies of the returned source share this one sorter,
  // and so its place in the rows.
  auto sorter = std::make_shared<Sorter>(std::move(source), std::move(keys), run_rows, error);
  return [sorter](std::vector<std::string>& cells) { return sorter->Next(cells); };
}

}  // namespace merix::rt::exports
