// An indexed record file as a procedure thread sees it: its record buffer (the declared struct),
// open state, key order, position, held record and watch, with the runtime's operations and
// error codes. Every thread has its own DataFile objects; they reach storage through the
// thread's connection (storage.h). Views build on the ordered, positioned reads here.
//
//   File<ProvinciaRecord> prv(ProvinciasDecl());
//   prv.Open();                      // created when missing
//   prv.rec.Provincia = "Córdoba";
//   prv.Add();                       // ErrorCode() 40 on a duplicate unique key
//   prv.Set(1);                      // key 2 (0-based 1): Spanish, case-free order
//   while (prv.Next()) ...           // ErrorCode() 33 at the end
//
// Operations return true on success; on failure they leave ErrorCode(), Error(),
// FileErrorCode() and FileErrorText() set (errors.h) and the record buffer as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/backend.h"
#include "runtime/data/declaration.h"
#include "runtime/data/errors.h"

namespace merix::rt {

// Open modes (access | sharing).
inline constexpr int kReadOnly = 0x00;
inline constexpr int kWriteOnly = 0x01;
inline constexpr int kReadWrite = 0x02;
inline constexpr int kDenyAll = 0x10;
inline constexpr int kDenyWrite = 0x20;
inline constexpr int kDenyRead = 0x30;
inline constexpr int kDenyNone = 0x40;
inline constexpr int kSharedReadWrite = kReadWrite | kDenyNone;  // 0x42
inline constexpr int kExclusive = kReadWrite | kDenyAll;         // 0x12

// A saved position (POSITION): the key order, the record's key values and its place.
struct FilePosition {
  int key = -1;
  std::vector<Value> values;
  std::int64_t position = 0;
};

class DataFile : public ConnectionUser {
 public:
  // `decl` must outlive the object; `record` is the buffer, an object of the declared struct.
  DataFile(const FileDecl& decl, void* record);
  virtual ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const FileDecl& Decl() const { return decl_; }
  const std::string& Label() const { return decl_.label; }
  bool IsOpen() const { return store_ != nullptr; }

  // OPEN: creates the file when it is missing (the create attribute), refuses a mode that
  // conflicts with another thread's or process's open (5), reports 46 when the keys must be
  // rebuilt and 47 when the stored record does not match the declaration; 52 when open already.
  // An open for writing deletes the primed records left by processes that have ended.
  [[nodiscard]] bool Open(int mode = kSharedReadWrite);
  // OPEN for a key rebuild or a repair: as Open, but a file whose keys must be rebuilt is opened
  // all the same, so that the rebuild holds it in `mode`.
  [[nodiscard]] bool OpenToRebuild(int mode);
  void Close();
  // CREATE: a new, empty file (an existing one is replaced); refused while anyone has it open.
  [[nodiscard]] bool Create();
  // BUILD: rebuilds every key (the file may be closed); 40 when a unique key finds duplicates.
  [[nodiscard]] bool Build();
  // BUILD of one key (`key`, its index in the declaration), in a transaction of its own, so that
  // a build stopped between keys leaves every key in place; `last` records the file as built.
  [[nodiscard]] bool BuildKey(int key, bool last);
  // PACK: gives the space of deleted records back to the disk (for all files that share the
  // file's storage). Fails with the reason when the storage is busy or the disk is full.
  [[nodiscard]] bool Pack();
  // The storage engine's check of the file's records and keys: its findings, none when sound.
  // False (status set) when the check could not run.
  [[nodiscard]] bool CheckIntegrity(std::vector<std::string>& problems);
  // SEND: driver commands ("Recover=n", "HELD"; "QUICKSCAN=", "FULLBUILD=", "IGNORESTATUS="
  // and the like are accepted and do nothing here). Returns the command's answer.
  std::string Send(std::string_view command);
  // RECORDS
  [[nodiscard]] std::int64_t Records();
  // CLEAR: the record buffer as the struct is constructed.
  void Clear();

  // SET: `key` is the key's index in the declaration, -1 the record order. NEXT then reads from
  // the first record, PREVIOUS from the last.
  void Set(int key = -1);
  // SET(key, key): NEXT reads from the first record whose key is at or after the key values in
  // the buffer, PREVIOUS from the last at or before them.
  void SetAt(int key);
  [[nodiscard]] bool Next();
  [[nodiscard]] bool Previous();
  // GET by key: the first record (in key order) whose key equals the buffer's key values; 35
  // when none.
  [[nodiscard]] bool Get(int key);
  // POSITION, RESET and REGET.
  FilePosition Position() const;
  void Reset(const FilePosition& position);  // NEXT or PREVIOUS then reads that record
  [[nodiscard]] bool Reget(const FilePosition& position);

  // ADD makes the new record the current one. PUT and DELETE act on the current record (33 when
  // there is none). NEXT and PREVIOUS always go on from the last record read: ADD does not move
  // them, nor does a PUT that changes the record's key, so a loop that adds or moves records
  // never skips one.
  [[nodiscard]] bool Add();
  [[nodiscard]] bool Put();
  [[nodiscard]] bool Delete();
  // A primed record: ADD of a record that keeps a number for a form, marked in the same
  // transaction with this thread as its owner. PutPrimed writes over it (the current record) and
  // clears the mark with that write; DELETE of it clears the mark too. The next open for writing
  // deletes the primed records of processes that have ended (OPEN above).
  [[nodiscard]] bool AddPrimed();
  [[nodiscard]] bool PutPrimed();
  // Ends the priming of the current record as it is stored: its mark goes, so that it stays when
  // its process ends. Inside the caller's transaction, with the write that made the record the
  // user's. True also when the record was not primed.
  [[nodiscard]] bool EndPriming();

  // Runs `body` under the data set's writer lock: in a write transaction of its own, committed
  // when `body` returns true, or inside the thread's transaction. What `body` reads is what every
  // station has written, and no other station writes before it ends, so that a value read (the
  // highest number of a key) still holds when the record that uses it is added. On failure the
  // writes of `body` are undone and the current record is the one before; with the error status
  // set when the transaction itself failed.
  [[nodiscard]] bool Atomically(const std::function<bool()>& body);

  // HOLD: the next read holds its record for this thread (43 when another holds it; with
  // `seconds`, the read keeps trying that long). RELEASE frees it.
  void Hold(int seconds = 0);
  void Release();
  bool Held() const { return held_ != 0; }
  // WATCH: the next read remembers the record's version; PUT then fails with 89 when another
  // thread or station changed the record in between.
  void Watch();
  // WATCH of the record read already: PUT and DELETE fail with 89 when another thread or station
  // changed it since that read. Nothing happens when there is no current record.
  void WatchCurrent();
  // Who holds the current record, looked up now (kNone when there is none). HELD answers "ON"
  // for a dead process's hold until the recovery time has passed; this tells it apart at once.
  HolderState Holder();
  // The records from position `first` to `last` that another thread or station holds, in
  // position order, each as Holder() and HELD (under this file's "Recover=" time) would tell it:
  // one request to storage for the whole range instead of two per record. False (with the error
  // set and `held` empty) when storage could not tell.
  [[nodiscard]] bool HeldRecords(std::vector<RowHold>& held, std::int64_t first = 1,
                                 std::int64_t last = std::numeric_limits<std::int64_t>::max());
  // True when a holder's holds end with it (see Connection::HoldsEndWithConnection): a record that
  // nobody holds then has no holder that is still running or was killed holding it.
  bool HoldsEndWithHolder() const { return conn_ && conn_->HoldsEndWithConnection(); }

  // Seconds after which a dead holder's hold on a record is taken over ("Recover=").
  int RecoverySeconds() const { return recovery_seconds_; }

  // How many times records of the file changed through this object: each ADD, PUT and DELETE
  // that succeeded, each CREATE, and each open that deleted primed records of ended processes.
  // Work that needs the file as it stood (a count taken ahead, view.h) compares it.
  std::uint64_t Changes() const { return changes_; }

  void ConnectionClosing() override;
  void RolledBack() override;

 protected:
  void* record() const { return record_; }

 private:
  // LOGOUT checks that the files it names use the thread's connection.
  friend bool Logout(int timeout_seconds, std::initializer_list<DataFile*> files);
  Connection* connection() const { return conn_; }

  struct Current {
    bool valid = false;
    bool deleted = false;
    std::int64_t position = 0;
    std::int64_t version = 0;
    bool watched = false;
  };
  enum class Pending { kNone, kEdge, kAtValues, kAtRecord };

  bool Fail(const Status& status);
  bool OpenChecked(int mode, bool stale_keys);
  bool Ready(bool writing);
  bool Read(bool backward);
  bool ReadHeld(std::int64_t position);
  // Reads the record at `position`, holding it first when a hold is armed; `missing` is the
  // error when it is gone.
  bool LoadAt(std::int64_t position, int missing);
  void Load(const StoredRow& row);
  void KeyValues(int key, std::vector<Value>& out) const;
  void CaptureKey(const RowIn& row);
  const TableSpec& Spec();
  void DropHold();
  bool WithConnection(Status& status);

  const FileDecl& decl_;
  void* record_;
  std::int64_t handle_;
  Connection* conn_ = nullptr;
  std::unique_ptr<TableStore> store_;
  std::unique_ptr<TableSpec> spec_;
  int mode_ = kSharedReadWrite;
  int recovery_seconds_ = 10;

  int seq_key_ = -2;  // -2: no SET yet
  Pending pending_ = Pending::kNone;
  std::vector<Value> pending_values_;
  std::int64_t pending_position_ = 0;
  std::unique_ptr<Cursor> cursor_;
  bool cursor_backward_ = false;

  Current current_;  // the record PUT and DELETE act on
  // Where NEXT and PREVIOUS go on from: the last record read, its place and its values in the
  // order's key.
  bool read_valid_ = false;
  std::int64_t read_position_ = 0;
  std::vector<Value> current_key_;

  std::uint64_t changes_ = 0;

  int hold_seconds_ = -1;  // -1: no hold armed
  bool watch_armed_ = false;
  std::int64_t held_ = 0;
};

// A data file with its own record buffer `rec`. The declaration of another struct does not
// compile, and one known only as a FileDecl is checked (std::logic_error).
template <class Rec>
class File : public DataFile {
 public:
  explicit File(const FileDeclOf<Rec>& decl) : DataFile(decl, &rec) {}
  explicit File(const FileDecl& decl) : DataFile(RequireRecord<Rec>(decl), &rec) {}
  template <class Other>
  explicit File(const FileDeclOf<Other>& decl) = delete;
  Rec rec{};
};

// Whether the file exists in storage (EXISTS); false when storage cannot be reached.
bool FileExists(const FileDecl& decl);

// LOGOUT: one transaction over the given open files, waiting up to `timeout_seconds` for other
// writers (32 when they do not finish; 56 when a transaction is already running). COMMIT and
// ROLLBACK end it. A thread that ends inside a transaction rolls it back.
[[nodiscard]] bool Logout(int timeout_seconds, std::initializer_list<DataFile*> files);
[[nodiscard]] bool Commit();
[[nodiscard]] bool Rollback();

}  // namespace merix::rt
