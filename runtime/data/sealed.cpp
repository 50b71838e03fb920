// Sealed files: records encrypted one by one, keys kept in memory.
#include "runtime/data/sealed.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "runtime/core/locale.h"
#include "runtime/data/base64.h"

namespace merix::rt {
namespace {

constexpr int kIterations = 100000;
constexpr std::size_t kKeyBytes = 32, kIvBytes = 12, kTagBytes = 16, kSaltBytes = 16;
const std::string kCheckText = "MERIX sellado";

using Bytes = std::string;

// Keys derived once per password and salt in the process (the derivation is slow on purpose).
Bytes DeriveKey(const std::string& password, const Bytes& salt) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, Bytes>, Bytes> cache;
  std::lock_guard lock(mutex);
  // An empty entry means the pair is new. The lock is held through the derivation, so a second
  // thread asking for the same key waits and then finds it ready.
  auto& key = cache[{password, salt}];
  if (key.empty()) {
    key.assign(kKeyBytes, '\0');
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), kIterations, EVP_sha256(),
                      static_cast<int>(kKeyBytes), reinterpret_cast<unsigned char*>(key.data()));
  }
  return key;
}

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The result is one string: the 12-byte IV, the ciphertext, as long as the plain text, and the
// 16-byte tag, so 10 plain bytes give 38. The additional data is authenticated but not stored;
// Unseal must be given the same.
Bytes Seal(const Bytes& key, const std::string& aad, const Bytes& plain) {
  Bytes out(kIvBytes + plain.size() + kTagBytes, '\0');
  auto* iv = reinterpret_cast<unsigned char*>(out.data());
  // Each call takes a fresh IV, because GCM loses its protection when one key seals two texts
  // under the same IV.
  RAND_bytes(iv, static_cast<int>(kIvBytes));
  CipherContext c;
  int n = 0;
  EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  // The IV length goes between the choice of cipher and the setting of key and IV, hence the two
  // initializing calls.
  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvBytes), nullptr);
  EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     iv);
  // A null output passes the bytes as additional data, which must go in before the text.
  EVP_EncryptUpdate(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                    static_cast<int>(aad.size()));
  EVP_EncryptUpdate(c.ctx, iv + kIvBytes, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // GCM has no padding, so this adds no bytes; it completes the tag, which can be read only
  // afterwards.
  EVP_EncryptFinal_ex(c.ctx, iv + kIvBytes + n, &n);
  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                      iv + kIvBytes + plain.size());
  return out;
}

// True only when the tag fits the key, the additional data and the ciphertext. `plain` is filled
// before the tag is checked, so its content must not be used after false.
bool Unseal(const Bytes& key, const std::string& aad, const Bytes& sealed, Bytes& plain) {
  // An empty text seals to 28 bytes; with fewer the subtraction below would wrap round.
  if (sealed.size() < kIvBytes + kTagBytes) return false;
  std::size_t len = sealed.size() - kIvBytes - kTagBytes;
  const auto* iv = reinterpret_cast<const unsigned char*>(sealed.data());
  plain.assign(len, '\0');
  CipherContext c;
  int n = 0;
  Bytes tag = sealed.substr(kIvBytes + len);
  EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvBytes), nullptr);
  EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     iv);
  EVP_DecryptUpdate(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                    static_cast<int>(aad.size()));
  EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, iv + kIvBytes,
                    static_cast<int>(len));
  // The expected tag has to be in place before the final call, which is the one that compares it.
  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data());
  return EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &n) == 1;
}

// A record as a row of values, and its plain byte form.
struct Entry {
  // Zero for a record not stored yet. Insert uses 0 for failure, so no stored record has it and
  // Unique compares a new record with all of them.
  std::int64_t position = 0;
  std::int64_t version = 0;
  std::vector<Value> values;
};

// Gathers what a RowSource writes into a vector indexed by column, whatever the order of the
// calls. The vector grows to the highest column written; one left out below it holds the integer
// 0.
class Collect final : public RowOut {
 public:
  explicit Collect(std::vector<Value>& v) : v_(v) {}
  void Int(int c, std::int64_t x) override { At(c) = x; }
  void Real(int c, double x) override { At(c) = x; }
  void Text(int c, std::string_view x) override { At(c) = std::string(x); }

 private:
  Value& At(int c) {
    if (v_.size() <= static_cast<std::size_t>(c)) v_.resize(static_cast<std::size_t>(c) + 1);
    return v_[static_cast<std::size_t>(c)];
  }
  std::vector<Value>& v_;
};

// Each value is a tag byte and its payload: 'I' or 'R' with 8 bytes, 'T' with a 4-byte length and
// the text. The row 5, "ab" takes 9 + 7 = 16 bytes. Numbers keep the machine's byte order, so
// changing any of this makes stored records unreadable.
Bytes Encode(const std::vector<Value>& values) {
  Bytes out;
  for (const auto& v : values) {
    char buf[8];
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
      out += 'I';
      std::memcpy(buf, n, 8);
      out.append(buf, 8);
    } else if (const auto* r = std::get_if<double>(&v)) {
      out += 'R';
      std::memcpy(buf, r, 8);
      out.append(buf, 8);
    } else {
      const auto& t = std::get<std::string>(v);
      auto len = static_cast<std::uint32_t>(t.size());
      out += 'T';
      std::memcpy(buf, &len, 4);
      out.append(buf, 4);
      out += t;
    }
  }
  return out;
}

// Reads back what Encode wrote, checking that each payload is there before copying it. False on an
// unknown tag or a value cut short, with the values before it left in `values`; empty input is a
// row of no values.
bool Decode(const Bytes& in, std::vector<Value>& values) {
  values.clear();
  std::size_t at = 0;
  while (at < in.size()) {
    char tag = in[at++];
    if (tag == 'I' || tag == 'R') {
      if (at + 8 > in.size()) return false;
      if (tag == 'I') {
        std::int64_t n;
        std::memcpy(&n, in.data() + at, 8);
        values.emplace_back(n);
      } else {
        double r;
        std::memcpy(&r, in.data() + at, 8);
        values.emplace_back(r);
      }
      at += 8;
    } else if (tag == 'T') {
      std::uint32_t len;
      if (at + 4 > in.size()) return false;
      std::memcpy(&len, in.data() + at, 4);
      at += 4;
      if (at + len > in.size()) return false;
      values.emplace_back(in.substr(at, len));
      at += len;
    } else {
      return false;
    }
  }
  return true;
}

// Shows an Entry as a stored row without copying it, so the entry must outlive the row and the
// text views taken from it. Asking a column for another kind than it holds throws
// std::bad_variant_access.
class EntryRow final : public StoredRow {
 public:
  const Entry* e = nullptr;
  std::int64_t Position() const override { return e->position; }
  std::int64_t Version() const override { return e->version; }
  std::int64_t Int(int c) const override { return std::get<std::int64_t>(At(c)); }
  double Real(int c) const override { return std::get<double>(At(c)); }
  std::string_view Text(int c) const override { return std::get<std::string>(At(c)); }

 private:
  const Value& At(int c) const { return e->values[static_cast<std::size_t>(c)]; }
};

// The sealed text of one record, as a row of the blob table.
class SealedSource final : public RowSource {
 public:
  explicit SealedSource(std::string text) : text_(std::move(text)) {}
  void Write(RowOut& out) const override { out.Text(0, text_); }

 private:
  std::string text_;
};

// `a` chooses the kind and `b` must hold the same, or std::get throws. For texts only kExact
// changes the comparison: kNone compares as kCaseFree does.
int CompareValues(const Value& a, const Value& b, Collation collation) {
  if (const auto* x = std::get_if<std::int64_t>(&a)) {
    auto y = std::get<std::int64_t>(b);
    return *x < y ? -1 : *x > y ? 1 : 0;
  }
  if (const auto* x = std::get_if<double>(&a)) {
    auto y = std::get<double>(b);
    return *x < y ? -1 : *x > y ? 1 : 0;
  }
  return core::CompareText(std::get<std::string>(a), std::get<std::string>(b),
                           collation != Collation::kExact);
}

// Steps through a finished list of unsealed records that it owns. It notes the store's generation
// when made and ends once a write through that store has raised it. The counter lives in the
// store, which must therefore outlive the cursor.
class MemoryCursor final : public Cursor {
 public:
  MemoryCursor(std::vector<Entry> rows, const int* generation)
      : rows_(std::move(rows)), generation_(generation), mine_(*generation) {}
  const StoredRow* Step(Status&) override {
    if (!Live() || next_ >= rows_.size()) return nullptr;
    // One row object serves every step, so a row returned earlier shows the new record from here
    // on.
    row_.e = &rows_[next_++];
    return &row_;
  }
  bool Live() const override { return *generation_ == mine_; }

 private:
  std::vector<Entry> rows_;
  std::size_t next_ = 0;
  EntryRow row_;
  const int* generation_;
  int mine_;
};

// Gives the table interface over an inner store whose rows are one sealed text each. The inner
// table cannot order or compare what is encrypted, so scans, key lookups and uniqueness checks
// unseal all records and work in memory, at a cost that grows with the file. Reads by position,
// deletes and counts go straight to the inner store.
class SealedStore final : public TableStore {
 public:
  SealedStore(Connection& c, std::unique_ptr<TableStore> inner, TableSpec keys, Bytes key,
              std::string aad)
      : c_(c),
        inner_(std::move(inner)),
        keys_(std::move(keys)),
        key_(std::move(key)),
        aad_(std::move(aad)) {}

  std::unique_ptr<Cursor> Scan(int key, bool backward, const Bound& start,
                               Status& status) override {
    std::vector<Entry> all;
    if (!LoadAll(all, status)) return nullptr;
    Sort(all, key, backward);
    std::vector<Entry> from;
    for (auto& e : all)
      if (start.kind == Bound::kEdge || Past(e, key, backward, start)) from.push_back(std::move(e));
    return std::make_unique<MemoryCursor>(std::move(from), &generation_);
  }

  // Visits the first match in key order; among records with equal keys that is the lowest
  // position. The row points into a local list and is valid only during the visit. False can mean
  // no match or a failed load, which `status` tells apart.
  bool GetEqual(int key, std::span<const Value> values, const RowVisitor& visit,
                Status& status) override {
    std::vector<Entry> all;
    if (!LoadAll(all, status)) return false;
    Sort(all, key, false);
    for (const auto& e : all)
      if (CompareKey(e, key, values) == 0) {
        EntryRow row;
        row.e = &e;
        visit(row);
        return true;
      }
    return false;
  }

  bool GetPosition(std::int64_t position, const RowVisitor& visit, Status& status) override {
    Entry e;
    bool ok = false;
    // The record is unsealed within the inner visit, while its row is valid, and the caller's
    // visitor runs after that visit has ended. `ok` marks a record that was found and could also
    // be opened.
    bool found = inner_->GetPosition(
        position, [&](const StoredRow& r) { ok = Open(r, e, status); }, status);
    if (!found || !ok) return false;
    EntryRow row;
    row.e = &e;
    visit(row);
    return true;
  }

  std::int64_t Insert(const RowSource& row, Status& status) override {
    Entry e;
    Collect c(e.values);
    row.Write(c);
    // The unique keys live only here, so the check and the write hold the write lock together:
    // otherwise two writers could both find a value free and both store it.
    std::int64_t position = 0;
    bool ok = c_.WriteAtomically(status, [&] {
      if (!Unique(e, status)) return false;
      // Raised before the write, so cursors opened earlier end even if the write then fails.
      ++generation_;
      position = inner_->Insert(SealedSource(ToBase64(Seal(key_, aad_, Encode(e.values)))), status);
      return position != 0;
    });
    // `position` may be set although the atomic write as a whole failed, so `ok` decides.
    return ok ? position : 0;
  }

  std::int64_t Update(std::int64_t position, std::optional<std::int64_t> expect,
                      const RowSource& row, const Owner& writer, int recovery_seconds,
                      Status& status) override {
    Entry e;
    // Lets Unique pass over the record's own stored form; without it, saving a record with its key
    // unchanged would count as a duplicate of itself.
    e.position = position;
    Collect c(e.values);
    row.Write(c);
    std::int64_t version = 0;
    bool ok = c_.WriteAtomically(status, [&] {
      // Comes before the inner store looks at `expect`, so a duplicate key is what gets reported
      // when both would fail.
      if (!Unique(e, status)) return false;
      ++generation_;
      version = inner_->Update(position, expect,
                               SealedSource(ToBase64(Seal(key_, aad_, Encode(e.values)))), writer,
                               recovery_seconds, status);
      return version != 0;
    });
    return ok ? version : 0;
  }

  bool Delete(std::int64_t position, std::optional<std::int64_t> expect, const Owner& writer,
              int recovery_seconds, Status& status) override {
    // Removing a record cannot create a duplicate, so no uniqueness check is made, but open
    // cursors must still end.
    ++generation_;
    return inner_->Delete(position, expect, writer, recovery_seconds, status);
  }

  std::int64_t Count(Status& status) override { return inner_->Count(status); }

 private:
  // Undoes the layers in the reverse order of writing: base64, seal, encoding. Bytes that cannot
  // be read and values that do not fit the declaration give different codes, and CheckFirstRecord
  // relies on that difference.
  bool Open(const StoredRow& r, Entry& e, Status& status) {
    Bytes sealed, plain;
    e.position = r.Position();
    e.version = r.Version();
    if (!FromBase64(r.Text(0), sealed) || !Unseal(key_, aad_, sealed, plain) ||
        !Decode(plain, e.values)) {
      status = Status::Error(kInvalidDataFile, 0, "Un registro sellado no se puede leer");
      return false;
    }
    if (!FitsTheDeclaration(e.values)) {
      status = Status::Error(kRecordMismatch, 0,
                             "Los registros sellados no coinciden con la declaración del archivo");
      return false;
    }
    return true;
  }

  // A record sealed under another declaration has other values; reading them by the columns of
  // this one would take one kind of value for another.
  bool FitsTheDeclaration(const std::vector<Value>& values) const {
    if (values.size() != keys_.columns.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The numbers are the places of integer, real and text in Value. Text and blob columns share
      // 2, both being held as strings.
      std::size_t kind = keys_.columns[i].kind == ColumnKind::kInteger ? 0
                         : keys_.columns[i].kind == ColumnKind::kReal  ? 1
                                                                       : 2;
      if (values[i].index() != kind) return false;
    }
    return true;
  }

 public:
  // Reads the first record, so that a file sealed under another declaration is refused when it
  // opens rather than when it is read. A record that cannot be unsealed is reported when it is
  // read, as before.
  bool CheckFirstRecord(Status& status) {
    auto cursor = inner_->Scan(-1, false, Bound{}, status);
    if (!cursor) return false;
    const StoredRow* r = cursor->Step(status);
    // Step gives null both at the end and on failure; an empty file passes this test and is
    // accepted.
    if (!status.ok()) return false;
    Entry e;
    // A status of its own, so that the error of an unreadable record stays here and only a
    // mismatch reaches the caller.
    Status read;
    if (r && !Open(*r, e, read) && read.code == kRecordMismatch) {
      status = read;
      return false;
    }
    return true;
  }

 private:
  // One record that cannot be opened fails the whole load, and with it every scan, key lookup,
  // insert and update.
  bool LoadAll(std::vector<Entry>& all, Status& status) {
    auto cursor = inner_->Scan(-1, false, Bound{}, status);
    if (!cursor) return false;
    while (const StoredRow* r = cursor->Step(status)) {
      all.emplace_back();
      if (!Open(*r, all.back(), status)) return false;
    }
    return status.ok();
  }

  // Compares only as many parts as there are values, so a shorter list matches by prefix: with a
  // key of two parts and one value, all records sharing the first part give 0. A descending part
  // flips the sign, so a negative result means earlier in key order, not smaller.
  int CompareKey(const Entry& e, int key, std::span<const Value> values) const {
    const auto& parts = keys_.keys[static_cast<std::size_t>(key)].parts;
    for (std::size_t i = 0; i < parts.size() && i < values.size(); ++i) {
      int c = CompareValues(e.values[static_cast<std::size_t>(parts[i].column)], values[i],
                            parts[i].collation);
      if (c) return parts[i].descending ? -c : c;
    }
    return 0;
  }

  // The position breaks ties, so no two stored records compare equal and the order is the same on
  // each load. A key of -1 orders by position alone.
  int CompareEntries(const Entry& a, const Entry& b, int key) const {
    if (key >= 0) {
      for (const auto& p : keys_.keys[static_cast<std::size_t>(key)].parts) {
        int c = CompareValues(a.values[static_cast<std::size_t>(p.column)],
                              b.values[static_cast<std::size_t>(p.column)], p.collation);
        if (c) return p.descending ? -c : c;
      }
    }
    return a.position < b.position ? -1 : a.position > b.position ? 1 : 0;
  }

  // Backward reverses the whole order, positions included: A at 1, A at 2, B at 3 become B at 3, A
  // at 2, A at 1. Both comparisons stay strict, as std::sort requires.
  void Sort(std::vector<Entry>& all, int key, bool backward) const {
    std::sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
      int c = CompareEntries(a, b, key);
      return backward ? c > 0 : c < 0;
    });
  }

  // True when `e` lies at or past the bound in the direction of reading.
  bool Past(const Entry& e, int key, bool backward, const Bound& bound) const {
    // Three records with key value 5 at positions 1, 2 and 3, and a bound after the row at 2, give
    // c = -1, 0 and 1: forward keeps only position 3 and backward, with the signs flipped, only 1.
    // A kAtValues bound of 5 ignores positions and keeps all three.
    int c = key >= 0 ? CompareKey(e, key, bound.values) : 0;
    if (c == 0 && bound.kind == Bound::kAfterRow)
      c = e.position < bound.position ? -1 : e.position > bound.position ? 1 : 0;
    if (backward) c = -c;
    return bound.kind == Bound::kAtValues ? c >= 0 : c > 0;
  }

  // Compares the entry with every other record under each unique key. The answer holds only while
  // no one else can write, so it must be called within WriteAtomically.
  bool Unique(const Entry& e, Status& status) {
    std::vector<Entry> all;
    if (!LoadAll(all, status)) return false;
    for (std::size_t k = 0; k < keys_.keys.size(); ++k) {
      if (!keys_.keys[k].unique) continue;
      for (const auto& other : all) {
        if (other.position == e.position) continue;
        if (CompareKeyValues(other, e, static_cast<int>(k)) == 0) {
          status = Status::Error(kDuplicateKey);
          return false;
        }
      }
    }
    return true;
  }

  // Tells whether two records share a key, so descending parts are not flipped and, unlike in
  // CompareEntries, the position does not count; with it two records would never be equal.
  int CompareKeyValues(const Entry& a, const Entry& b, int key) const {
    for (const auto& p : keys_.keys[static_cast<std::size_t>(key)].parts) {
      int c = CompareValues(a.values[static_cast<std::size_t>(p.column)],
                            b.values[static_cast<std::size_t>(p.column)], p.collation);
      if (c) return c;
    }
    return 0;
  }

  Connection& c_;
  std::unique_ptr<TableStore> inner_;
  TableSpec keys_;  // the declared columns and keys, evaluated here
  Bytes key_;
  std::string aad_;
  // Raised by writes through this store; its cursors keep a pointer to it.
  int generation_ = 0;
};

// Empty when the setting is missing or is not base64, which OpenStore takes as a missing key.
Bytes Salt(Connection& c, const TableSpec& spec, Status& status) {
  Bytes salt;
  auto text = c.TableSetting(spec, "sal", status);
  if (!text || !FromBase64(*text, salt)) return {};
  return salt;
}

}  // namespace

// With an owner, the stored table has one text column and no keys; the declared ones are known
// only to SealedStore. The name stays, and it is also the additional data of every seal, so
// records do not open under another table name.
TableSpec StoreSpecOf(const FileDecl& decl) {
  TableSpec spec = TableSpecOf(decl);
  if (decl.owner.empty()) return spec;
  spec.columns = {{"_sello", ColumnKind::kText}};
  spec.keys.clear();
  return spec;
}

// The salt must be stored with the table, since the key cannot be derived again without it.
// "control" seals a known text, so that a password can be checked even when the file has no
// records.
Connection::Settings InitialSettings(const FileDecl& decl, const TableSpec& spec) {
  if (decl.owner.empty()) return {};
  Bytes salt(kSaltBytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size()));
  Bytes key = DeriveKey(decl.owner, salt);
  return {{"sal", ToBase64(salt)}, {"control", ToBase64(Seal(key, spec.name, kCheckText))}};
}

std::unique_ptr<TableStore> OpenStore(Connection& c, const FileDecl& decl, const TableSpec& spec,
                                      Status& status) {
  auto inner = c.OpenTable(spec);
  if (decl.owner.empty()) return inner;
  Bytes salt = Salt(c, spec, status);
  auto check = c.TableSetting(spec, "control", status);
  Bytes sealed, plain;
  if (salt.empty() || !check || !FromBase64(*check, sealed)) {
    status = Status::Error(kInvalidDataFile, 0, "Falta la clave del archivo sellado");
    return nullptr;
  }
  Bytes key = DeriveKey(decl.owner, salt);
  // A wrong password derives another key, and the tag then fails.
  if (!Unseal(key, spec.name, sealed, plain) || plain != kCheckText) {
    status = Status::Error(kAccessDenied, 0, "La contraseña del archivo no es válida");
    return nullptr;
  }
  // `spec` describes the table as stored, while TableSpecOf gives the store the declared columns
  // and keys.
  auto store = std::make_unique<SealedStore>(c, std::move(inner), TableSpecOf(decl), std::move(key),
                                             spec.name);
  if (!store->CheckFirstRecord(status)) return nullptr;
  return store;
}

}  // namespace merix::rt
