// The registration of the files' structures, the record of the file being opened in
// ".\upgrade.ini", and the upgrade of a stored table to its file's current declaration.
#include "dictionary/actualizacion.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "dictionary/archivos.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/data/backend.h"
#include "runtime/data/errors.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {

const std::vector<FileStructure>& FileStructures() {
  static const std::vector<FileStructure> files = {
      {"AGE", &AgendaDecl(), 0},          {"AGG", &AgendaRecordatoriaDecl(), 2},
      {"IVA", &CategIVADecl(), 2},        {"CLC", &ClasificadorClienteDecl(), 2},
      {"CLI", &ClientesDecl(), 45},       {"CMP", &ComprasDecl(), 44},
      {"CON", &CondicionesPagoDecl(), 2}, {"CFG", &ConfiguracionDecl(), 0},
      {"C_CMP", &CopiaComprasDecl(), 44}, {"C_MED", &CopiaMediosFinancierosDecl(), 4},
      {"C_VEN", &CopiaVentasDecl(), 72},  {"LOC", &LocalidadesDecl(), 3},
      {"LOG", &LogSistemaDecl(), 0},      {"MED", &MediosFinancierosDecl(), 4},
      {"TEX", &NotasDecl(), 0},           {"PRO", &ProveedoresDecl(), 19},
      {"PRV", &ProvinciasDecl(), 0},      {"REP", &ReporteDecl(), 0},
      {"RAG", &RubrosAgendaDecl(), 0},    {"RCM", &RubrosComercialesDecl(), 0},
      {"TEM", &TemasDecl(), 0},           {"TMP", &TemporalListadosDecl(), 4},
      {"TDO", &TiposDocumentoDecl(), 3},  {"USU", &UsuariosDecl(), 0},
      {"VEN", &VentasDecl(), 72},         {"Exp_C", &ExpSaveCDecl(), 0},
      {"Exp_D", &ExpSaveDetDecl(), 0},
  };
  return files;
}

namespace {

std::string_view Column(std::string_view label) {
  auto colon = label.find(':');
  return colon == std::string_view::npos ? label : label.substr(colon + 1);
}

// The memo that kept its name without the prefix in the earlier structures.
const rt::FieldDecl* OldMemo(const rt::FileDecl& decl) {
  static const std::set<std::string, std::less<>> with_notas = {"Agenda",
                                                                "AgendaRecordatoria",
                                                                "CategIVA",
                                                                "ClasificadorCliente",
                                                                "Clientes",
                                                                "Compras",
                                                                "CondicionesPago",
                                                                "MediosFinancieros",
                                                                "Proveedores",
                                                                "RubrosAgenda",
                                                                "RubrosComerciales",
                                                                "Temas",
                                                                "Usuarios",
                                                                "Ventas"};
  if (!with_notas.count(decl.label)) return nullptr;
  int i = decl.FieldIndex("Notas");
  return i < 0 ? nullptr : &decl.fields[static_cast<std::size_t>(i)];
}

}  // namespace

std::vector<AlternateName> AlternateNames() {
  std::vector<AlternateName> out;
  for (const FileStructure& s : FileStructures()) {
    const rt::FileDecl& d = *s.decl;
    const DataFileEntry* entry = FindDataFile(d.label);
    if (entry && entry->copy_of) {
      // A copy's fields are the copied file's: "C_VEN:Notas" was "VEN:Notas", and so on.
      const std::string original = entry->copy_of->prefix;
      int memo = d.FieldIndex("Notas");
      const std::string memo_label = d.fields[static_cast<std::size_t>(memo)].label;
      out.push_back({memo_label, original + ":Notas"});
      for (const rt::FieldDecl& f : d.fields)
        if (f.type != rt::FieldType::kMemo) out.push_back({f.label, original + ":" + f.column});
      out.push_back({memo_label, "Notas"});
      continue;
    }
    if (const rt::FieldDecl* memo = OldMemo(d)) out.push_back({memo->label, "Notas"});
    if (&d == &ClientesDecl()) out.push_back({"CLI:NotasFacturacion", "NotasFacturacion"});
    if (&d == &NotasDecl()) out.push_back({"TEX:Nota", "Nota"});
    if (&d == &ConfiguracionDecl()) out.push_back({"CFG:TextoAdicional", "TextoAdicional"});
  }
  return out;
}

// ---- the registration ------------------------------------------------------------------------

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::string> options;  // by upper-case name
  std::vector<FileStructure> files;
  std::vector<AlternateName> alternates;
  std::set<std::string> checked;  // data folder and label of files opened well in this run
  bool registered = false;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

// The files whose first open of the run has not finished, across the process's threads. The
// entry names the first of them, or the one that failed; the lock guards only this state and the
// writing of the entry, never an open, which may wait for another thread's transaction.
struct Opening {
  std::mutex mutex;
  std::string folder;  // the data folder the state belongs to
  std::vector<std::string> files;
  std::string failed;
};

Opening& TheOpening() {
  static Opening o;
  return o;
}

std::string Option(std::string_view name, std::string_view fallback) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.options.find(core::Upper(name));
  return it == r.options.end() ? std::string(fallback) : it->second;
}

rt::IniFile UpgradeIni() {
  return rt::IniFile(Option("inifilename", ".\\upgrade.ini"));
}

constexpr std::string_view kVersionsSection = "Estructuras";

}  // namespace

void SetUpgradeOption(std::string_view name, std::string_view value) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.options[core::Upper(name)] = std::string(value);
}

void RegisterFileStructure(std::string_view prefix, const rt::FileDecl& decl, int version) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (FileStructure& f : r.files) {
    if (f.decl == &decl) {
      f.version = version;
      return;
    }
  }
  // The registration keeps the declaration's own prefix, which outlives the caller's text and
  // names the same file ("Exp_C" is "EXP_C").
  static_cast<void>(prefix);
  r.files.push_back({decl.prefix, &decl, version});
}

void AddAlternateFieldName(std::string_view current, std::string_view former) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.alternates.push_back({std::string(current), std::string(former)});
}

void RegisterDataFilesForUpgrade() {
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (r.registered) return;
    r.registered = true;
  }
  SetUpgradeOption("silentupgrading", "1");
  SetUpgradeOption("inifilename", ".\\upgrade.ini");
  SetUpgradeOption("BadFile", "1");
  SetUpgradeOption("SPCreate", "1");
  for (const FileStructure& s : FileStructures())
    RegisterFileStructure(s.prefix, *s.decl, s.version);
  for (const AlternateName& a : AlternateNames()) AddAlternateFieldName(a.current, a.former);
}

// ---- the file that failed --------------------------------------------------------------------

std::string FailedFileLastTime() {
  return UpgradeIni().Fetch(kUpgradeSection, "BadFile", "");
}

void ClearFailedFile() {
  UpgradeIni().Update(kUpgradeSection, "BadFile", "");
}

// ---- opening ---------------------------------------------------------------------------------

namespace {

struct Registered {
  bool found = false;
  int version = 0;
};

// Every open asks this, so it only compares pointers.
Registered Lookup(const rt::FileDecl& decl) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const FileStructure& f : r.files)
    if (f.decl == &decl) return {true, f.version};
  return {};
}

// Per field, the columns it had under its former names; only an upgrade needs them.
std::vector<std::vector<std::string>> FormerColumns(const rt::FileDecl& decl) {
  std::vector<std::vector<std::string>> out(decl.fields.size());
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (const AlternateName& a : r.alternates) {
    int i = -1;
    for (std::size_t k = 0; k < decl.fields.size() && i < 0; ++k)
      if (core::SameCaseFree(decl.fields[k].label, a.current)) i = static_cast<int>(k);
    if (i >= 0) out[static_cast<std::size_t>(i)].emplace_back(Column(a.former));
  }
  return out;
}

std::string CheckedKey(const rt::FileDecl& decl) {
  return rt::CurrentStorageConfig().data_folder + "\n" + decl.label;
}

bool WasChecked(const rt::FileDecl& decl) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.checked.count(CheckedKey(decl)) > 0;
}

void MarkChecked(const rt::FileDecl& decl) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.checked.insert(CheckedKey(decl));
}

bool Fail(rt::Status status) {
  rt::SetErrorStatus(status);
  return false;
}

// Whether the stored table has a column of this name that holds values. The storage engine reads
// a name that is no column as the text of the name itself, so the name is read twice, in capitals
// and in small letters: a column gives one value under both spellings, a mere text two. An empty
// table has nothing to move, whatever its columns.
bool HasColumn(rt::Connection& c, const rt::TableSpec& spec, const std::string& column) {
  std::string upper = column, lower = column;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (upper == lower) return false;
  rt::TableSpec probe;
  probe.schema = spec.schema;
  probe.name = spec.name;
  probe.columns.push_back({upper, rt::ColumnKind::kText, rt::Collation::kNone});
  probe.columns.push_back({lower, rt::ColumnKind::kText, rt::Collation::kNone});
  rt::Status st;
  auto cursor = c.OpenTable(probe)->Scan(-1, false, rt::Bound{}, st);
  if (!cursor) return false;
  const rt::StoredRow* row = cursor->Step(st);
  return row && row->Text(0) == row->Text(1);
}

// One stored record on its way to the new layout.
class MovedRow final : public rt::RowSource {
 public:
  MovedRow(const rt::TableSpec& spec, const std::vector<int>& source,
           const std::vector<rt::Value>& values)
      : spec_(spec), source_(source), values_(values) {}
  void Write(rt::RowOut& out) const override {
    for (std::size_t i = 0; i < spec_.columns.size(); ++i) {
      const int c = static_cast<int>(i);
      const int from = source_[i];
      switch (spec_.columns[i].kind) {
        case rt::ColumnKind::kReal:
          out.Real(c, from < 0 ? 0.0 : std::get<double>(values_[static_cast<std::size_t>(from)]));
          break;
        case rt::ColumnKind::kText:
        case rt::ColumnKind::kBlob:
          out.Text(c, from < 0 ? std::string_view("")
                               : std::get<std::string>(values_[static_cast<std::size_t>(from)]));
          break;
        case rt::ColumnKind::kInteger:
          out.Int(c,
                  from < 0 ? 0 : std::get<std::int64_t>(values_[static_cast<std::size_t>(from)]));
          break;
      }
    }
  }

 private:
  const rt::TableSpec& spec_;
  const std::vector<int>& source_;
  const std::vector<rt::Value>& values_;
};

// Rebuilds the stored table of `decl` at its declared layout, each column taking the values of
// the stored column of its name or of a former name, in one transaction.
bool Upgrade(const rt::FileDecl& decl) {
  if (!decl.owner.empty())
    return Fail(rt::Status::Error(rt::kRecordMismatch, 0,
                                  "un archivo cifrado no se convierte a otra estructura"));
  rt::Status st;
  rt::Connection* c = rt::ThreadConnection(st);
  if (!c) return Fail(st);
  const rt::TableSpec spec = rt::TableSpecOf(decl);

  // Where each declared column's values are stored now. The rows are held in memory while the
  // table is rebuilt, once, when a program of a new structure first opens the file.
  const auto formers = FormerColumns(decl);
  rt::TableSpec stored;
  stored.schema = spec.schema;
  stored.name = spec.name;
  std::vector<int> source(spec.columns.size(), -1);
  std::size_t column = 0;
  for (std::size_t f = 0; f < decl.fields.size(); ++f) {
    for (int e = 0; e < decl.fields[f].elements; ++e, ++column) {
      std::vector<std::string> names{spec.columns[column].name};
      if (decl.fields[f].elements == 1)
        names.insert(names.end(), formers[f].begin(), formers[f].end());
      for (const std::string& name : names) {
        if (!HasColumn(*c, spec, name)) continue;
        source[column] = static_cast<int>(stored.columns.size());
        stored.columns.push_back({name, spec.columns[column].kind, rt::Collation::kNone});
        break;
      }
    }
  }

  // Nobody else may use the table while it changes shape.
  static std::atomic<std::int64_t> next_handle{-1};
  const std::int64_t handle = next_handle--;
  if (!c->RegisterOpen(spec, c->owner(), handle, rt::kExclusive, st)) return Fail(st);
  const bool own = !c->InTransaction();
  bool ok = !own || c->Begin(2000, st);
  if (ok) {
    std::vector<std::vector<rt::Value>> rows;
    {
      auto cursor = c->OpenTable(stored)->Scan(-1, false, rt::Bound{}, st);
      ok = cursor != nullptr;
      while (ok) {
        const rt::StoredRow* row = cursor->Step(st);
        if (!row) {
          ok = st.ok();
          break;
        }
        std::vector<rt::Value> values;
        values.reserve(stored.columns.size());
        for (std::size_t i = 0; i < stored.columns.size(); ++i) {
          const int k = static_cast<int>(i);
          switch (stored.columns[i].kind) {
            case rt::ColumnKind::kReal:
              values.emplace_back(row->Real(k));
              break;
            case rt::ColumnKind::kText:
            case rt::ColumnKind::kBlob:
              values.emplace_back(std::string(row->Text(k)));
              break;
            case rt::ColumnKind::kInteger:
              values.emplace_back(row->Int(k));
              break;
          }
        }
        rows.push_back(std::move(values));
      }
    }
    if (ok && !rows.empty() && stored.columns.empty()) {
      // Not one field of the declaration is in the stored table: it is another file, whose
      // records must not be replaced by empty ones.
      st = rt::Status::Error(rt::kRecordMismatch, 0,
                             "ningún campo del archivo guardado corresponde a " + decl.label);
      ok = false;
    }
    ok = ok && c->CreateTable(spec, true, rt::InitialSettings(decl, spec), st);
    if (ok) {
      auto table = c->OpenTable(spec);
      for (const auto& values : rows) {
        if (!table->Insert(MovedRow(spec, source, values), st)) {
          ok = false;
          break;
        }
      }
    }
    if (own) {
      rt::Status ignored;
      ok = ok ? c->Commit(st) : (c->Rollback(ignored), false);
    }
    if (ok)
      rt::DebugOutput("[estructura] " + decl.label + ": " + std::to_string(rows.size()) +
                      " registros llevados a la estructura actual");
  }
  c->UnregisterOpen(spec, c->owner(), handle);
  if (!ok) {
    if (st.ok()) st = rt::Status::Error(rt::kRecordMismatch);
    return Fail(st);
  }
  return true;
}

}  // namespace

namespace {

// Writes the entry when what it should say has changed. Called with the lock held.
void WriteEntry(Opening& o) {
  const std::string now = !o.failed.empty() ? o.failed : o.files.empty() ? "" : o.files.front();
  if (FailedFileLastTime() != now) UpgradeIni().Update(kUpgradeSection, "BadFile", now);
}

// The state, started afresh when the data folder changed (tests, the maintenance window).
Opening& OpeningOfFolder() {
  Opening& o = TheOpening();
  const std::string folder = rt::CurrentStorageConfig().data_folder;
  if (o.folder != folder) {
    o.folder = folder;
    o.files.clear();
    o.failed.clear();
  }
  return o;
}

void StartOpening(const std::string& label) {
  std::lock_guard lock(TheOpening().mutex);
  Opening& o = OpeningOfFolder();
  o.files.push_back(label);
  WriteEntry(o);
}

// A file that failed stays named until it opens well, so that the next start reports it.
void EndOpening(const std::string& label, bool ok) {
  std::lock_guard lock(TheOpening().mutex);
  Opening& o = OpeningOfFolder();
  auto it = std::find(o.files.begin(), o.files.end(), label);
  if (it != o.files.end()) o.files.erase(it);
  if (!ok) o.failed = label;
  if (ok && o.failed == label) o.failed.clear();
  WriteEntry(o);
}

bool OpenAtStructure(rt::DataFile& file, int mode, const Registered& reg) {
  const rt::FileDecl& decl = file.Decl();
  if (file.Open(mode)) return true;
  if (rt::ErrorCode() != rt::kRecordMismatch) return false;
  const std::string recorded = UpgradeIni().Fetch(kVersionsSection, decl.label, "");
  if (!recorded.empty() && std::strtol(recorded.c_str(), nullptr, 10) > reg.version) {
    return Fail(rt::Status::Error(rt::kRecordMismatch, 0,
                                  "la estructura del archivo (versión " + recorded +
                                      ") es más nueva que la de este programa (versión " +
                                      std::to_string(reg.version) + ")"));
  }
  return Upgrade(decl) && file.Open(mode);
}

}  // namespace

bool OpenWithUpgrade(rt::DataFile& file, int mode) {
  const rt::FileDecl& decl = file.Decl();
  Registered reg = Lookup(decl);
  if (!reg.found) return file.Open(mode);
  if (WasChecked(decl)) return OpenAtStructure(file, mode, reg);
  const bool record = Option("BadFile", "0") == "1";
  if (record) StartOpening(decl.label);
  const bool ok = OpenAtStructure(file, mode, reg);
  if (ok) {
    const std::string version = std::to_string(reg.version);
    if (UpgradeIni().Fetch(kVersionsSection, decl.label, "") != version)
      UpgradeIni().Update(kVersionsSection, decl.label, version);
    MarkChecked(decl);
  }
  if (record) {
    // The status of the failure outlives the writing of the entry.
    const int code = rt::ErrorCode();
    rt::Status status{code, rt::FileErrorCode(), rt::FileErrorText()};
    EndOpening(decl.label, ok);
    if (!ok) rt::SetErrorStatus(status);
  }
  return ok;
}

}  // namespace merix::dictionary
