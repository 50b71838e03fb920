/*
 * Copies the tables of one storage into another and checks the copy by comparing digests.
 * CopyDataSet first makes sure that the source has something to copy, then registers opens on the
 * tables to keep other programs out, moves the rows inside one target transaction, and after the
 * commit runs DigestTable over both sides. Rows travel as stored rows wrapped in a RowSource, so
 * no record struct is needed. Local guard objects release the opens and the read snapshot,
 * whichever return is taken.
 */
#include "runtime/data/copy_data.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "runtime/settings/identity.h"

namespace merix::rt {
namespace {

// Open modes of the copy: the source read by nobody else's writes, the target by nobody else.
constexpr int kSourceMode = 0x20;  // read, deny write
constexpr int kTargetMode = 0x12;  // read and write, deny all

// A stored row handed on as a row to write: every column as its kind reads it.
class RowCopy final : public RowSource {
 public:
  // Holds references only, so it must not outlive the row; the copy builds one for a single Add or
  // InsertAt call and lets it go.
  RowCopy(const TableSpec& spec, const StoredRow& row) : spec_(spec), row_(row) {}
  void Write(RowOut& out) const override {
    for (std::size_t i = 0; i < spec_.columns.size(); ++i) {
      const int c = static_cast<int>(i);
      switch (spec_.columns[i].kind) {
        case ColumnKind::kInteger:
          out.Int(c, row_.Int(c));
          break;
        case ColumnKind::kReal:
          out.Real(c, row_.Real(c));
          break;
        case ColumnKind::kText:
          out.Text(c, row_.Text(c));
          break;
        case ColumnKind::kBlob:
          out.Bytes(c, row_.Bytes(c));
          break;
      }
    }
  }

 private:
  const TableSpec& spec_;
  const StoredRow& row_;
};

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const void* p, std::size_t n) { EVP_DigestUpdate(ctx_, p, n); }
  // Most significant byte first, so the digest does not depend on the byte order of the machine.
  void Add64(std::uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
    Add(b, 8);
  }
  // The length goes in before the bytes to keep column borders distinct: without it "ab" followed
  // by "c" would hash like "a" followed by "bc".
  void AddBytes(std::string_view s) {
    Add64(s.size());
    Add(s.data(), s.size());
  }
  // Finishes the hash, so it is called once, after the last Add; SHA-256 gives 32 bytes and
  // therefore 64 digits.
  std::string Hex() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out, &n);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
      hex += kHex[out[i] >> 4];
      hex += kHex[out[i] & 15];
    }
    return hex;
  }

 private:
  EVP_MD_CTX* ctx_;
};

std::string Reason(const Status& status) {
  return status.file_text.empty() ? "error " + std::to_string(status.code) : status.file_text;
}

std::string NothingToCopy(const std::string& why) {
  return "No hay datos que copiar: " + why + ". No se copió nada.";
}

}  // namespace

std::unique_ptr<Connection> OpenStorage(const StorageConfig& config, Status& status) {
  return OpenConnection(config, ThreadOwner(), status);
}

// The position and every column of each row go into the hash in scan order, so a record that moved
// to another position changes the digest just as an altered value does.
std::optional<TableDigest> DigestTable(Connection& c, const TableSpec& spec, Status& status) {
  auto store = c.OpenTable(spec);
  if (!store) {
    status = Status::Error(kUnsupported, 0, "No se pudo abrir la tabla " + spec.name);
    return std::nullopt;
  }
  TableDigest digest;
  Sha256 sha;
  auto cursor = store->Scan(-1, false, Bound{}, status);
  if (!cursor) return std::nullopt;
  while (const StoredRow* row = cursor->Step(status)) {
    ++digest.records;
    sha.Add64(static_cast<std::uint64_t>(row->Position()));
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
      const int col = static_cast<int>(i);
      switch (spec.columns[i].kind) {
        case ColumnKind::kInteger:
          sha.Add64(static_cast<std::uint64_t>(row->Int(col)));
          break;
        case ColumnKind::kReal: {
          double v = row->Real(col);
          std::uint64_t bits = 0;
          // Hashes the bit pattern of the double, so even 0.0 and -0.0 count as different.
          std::memcpy(&bits, &v, sizeof bits);
          sha.Add64(bits);
          break;
        }
        case ColumnKind::kText:
          sha.AddBytes(row->Text(col));
          break;
        case ColumnKind::kBlob:
          sha.AddBytes(row->Bytes(col));
          break;
      }
    }
  }
  // Step gives nullptr both at the end of the rows and on an error; only the status tells them
  // apart, and a partial digest must not be returned.
  if (!status.ok()) return std::nullopt;
  digest.sha256 = sha.Hex();
  return digest;
}

core::Outcome CopyDataSet(const StorageConfig& from, const StorageConfig& to,
                          const std::vector<TableSpec>& tables,
                          const std::function<void(const std::string&)>& progress,
                          SourceHold hold) {
  // A data folder without its database has nothing to copy; opening it would make one.
  if (from.server.empty()) {
    const std::string path = from.data_folder + "/" + Identity().database;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
      return core::Outcome::Fail(NothingToCopy("\"" + path + "\" no existe"));
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
      return core::Outcome::Fail(NothingToCopy("\"" + path + "\" está vacío"));
  }
  Status status;
  auto source = OpenStorage(from, status);
  if (!source) return core::Outcome::Fail("No se pudo abrir el origen: " + Reason(status));
  const Owner owner = ThreadOwner();
  // Every read of the source below, the check's included, sees the same instant of it.
  struct Snapshot {
    // Set only after BeginReadSnapshot succeeded, so a refused snapshot is never ended. Being
    // declared after the source connection, the guard is destroyed before it.
    Connection* source = nullptr;
    ~Snapshot() {
      if (source) source->EndReadSnapshot();
    }
  } snapshot;
  if (hold == SourceHold::kSnapshot) {
    if (!source->BeginReadSnapshot(status))
      return core::Outcome::Fail("No se pudo leer el origen en un instante: " + Reason(status));
    snapshot.source = source.get();
  }

  // The files the source has, each open on both sides so that nobody writes them meanwhile.
  std::vector<const TableSpec*> present;
  for (const auto& spec : tables) {
    if (spec.schema != "main") continue;
    // False may also mean that the question itself failed, hence the status check before the table
    // is skipped as absent.
    if (!source->TableExists(spec, status)) {
      if (!status.ok()) return core::Outcome::Fail(spec.name + ": " + Reason(status));
      continue;
    }
    present.push_back(&spec);
  }
  if (present.empty()) return core::Outcome::Fail(NothingToCopy("el origen no tiene archivos"));
  auto target = OpenStorage(to, status);
  if (!target) return core::Outcome::Fail("No se pudo abrir el destino: " + Reason(status));
  // Undoes the registrations on every return. Handles are the index plus one, matching the size()
  // + 1 given at registration: the third table is at index 2 and has handle 3. In snapshot mode
  // source_open stays empty. Declared after both connections, the guard runs while they still
  // exist.
  struct Opens {
    Connection& source;
    Connection& target;
    Owner owner;
    std::vector<const TableSpec*> source_open, target_open;
    ~Opens() {
      for (std::size_t i = 0; i < source_open.size(); ++i)
        source.UnregisterOpen(*source_open[i], owner, static_cast<std::int64_t>(i + 1));
      for (std::size_t i = 0; i < target_open.size(); ++i)
        target.UnregisterOpen(*target_open[i], owner, static_cast<std::int64_t>(i + 1));
    }
  } opens{*source, *target, owner, {}, {}};
  for (const TableSpec* spec : present) {
    const auto handle = static_cast<std::int64_t>(opens.target_open.size() + 1);
    if (hold == SourceHold::kDenyWrites) {
      if (!source->RegisterOpen(*spec, owner, handle, kSourceMode, status))
        return core::Outcome::Fail("No se puede copiar " + spec->name + ": " + Reason(status));
      // Recorded right after each success, so if the target then refuses the same table, the
      // source's open is still undone.
      opens.source_open.push_back(spec);
    }
    if (!target->RegisterOpen(*spec, owner, handle, kTargetMode, status))
      return core::Outcome::Fail("No se puede copiar " + spec->name +
                                 " en el destino: " + Reason(status));
    opens.target_open.push_back(spec);
    if (target->TableExists(*spec, status)) {
      // Counted while the exclusive open is held, so no other program can add rows between this
      // check and the copy.
      auto store = target->OpenTable(*spec);
      const std::int64_t records = store ? store->Count(status) : 0;
      if (!status.ok()) return core::Outcome::Fail(spec->name + ": " + Reason(status));
      if (records > 0)
        return core::Outcome::Fail("El destino ya tiene registros en " + spec->name +
                                   ": no se copia sobre datos existentes.");
    }
    if (!status.ok()) return core::Outcome::Fail(spec->name + ": " + Reason(status));
  }

  // Everything in one transaction of the target: a failed copy leaves it as it was.
  if (!target->Begin(to.busy_timeout_ms, status))
    return core::Outcome::Fail("No se pudo empezar a grabar en el destino: " + Reason(status));
  // Rolls back into a status of its own; the text of the first failure is what the caller gets.
  auto fail = [&](const std::string& text) {
    Status ignored;
    target->Rollback(ignored);
    return core::Outcome::Fail(text);
  };
  for (const TableSpec* spec : present) {
    auto settings = source->TableSettings(*spec, status);
    if (!status.ok()) return fail(spec->name + ": " + Reason(status));
    if (!target->CreateTable(*spec, true, settings, status))
      return fail("No se pudo crear " + spec->name + " en el destino: " + Reason(status));
    auto from_store = source->OpenTable(*spec);
    auto to_store = target->OpenTable(*spec);
    if (!from_store || !to_store) return fail("No se pudo abrir " + spec->name);
    auto cursor = from_store->Scan(-1, false, Bound{}, status);
    if (!cursor) return fail(spec->name + ": " + Reason(status));
    // Either path below passes the source position along, so gaps in the numbering survive: rows
    // 1, 2 and 5 stay 1, 2 and 5.
    auto batch = ServerRowBatch(*target, *spec);
    while (const StoredRow* row = cursor->Step(status)) {
      if (batch) {
        if (!batch->Add(row->Position(), RowCopy(*spec, *row), status))
          return fail("No se pudo copiar " + spec->name + ": " + Reason(status));
      } else if (!to_store->InsertAt(row->Position(), RowCopy(*spec, *row), status)) {
        return fail("No se pudo copiar el registro " + std::to_string(row->Position()) + " de " +
                    spec->name + ": " + Reason(status));
      }
    }
    // A scan that broke off also leaves the loop, so the status is read before the remaining rows
    // are flushed.
    if (!status.ok()) return fail(spec->name + ": " + Reason(status));
    if (batch && !batch->Flush(status))
      return fail("No se pudo copiar " + spec->name + ": " + Reason(status));
  }
  if (!target->Commit(status))
    return core::Outcome::Fail("No se pudo grabar la copia en el destino: " + Reason(status));

  // Runs after the commit but with the opens (or the snapshot) still in force, so both sides are
  // compared without writes from others in between.
  for (const TableSpec* spec : present) {
    auto a = DigestTable(*source, *spec, status);
    auto b = a ? DigestTable(*target, *spec, status) : std::nullopt;
    if (!a || !b)
      return core::Outcome::Fail("No se pudo comprobar " + spec->name + ": " + Reason(status));
    if (!(*a == *b))
      return core::Outcome::Fail("La copia de " + spec->name + " no coincide con el origen (" +
                                 std::to_string(a->records) + " registros en el origen, " +
                                 std::to_string(b->records) + " en el destino).");
    if (progress)
      progress(spec->name + ": " + std::to_string(a->records) +
               " registros copiados y comprobados");
  }
  return core::Outcome::Ok();
}

}  // namespace merix::rt
