// The registration of the files' structures, the record of the file being opened in
// ".\upgrade.ini", and the upgrade of a stored table to its file's current declaration.
#include "dictionary/actualizacion.h"

#include <algorithm>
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
#include "runtime/data/errors.h"
#include "runtime/data/rebuild.h"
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
rt::FormerColumns FormerColumns(const rt::FileDecl& decl) {
  rt::FormerColumns out(decl.fields.size());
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

// Brings the stored table of `decl` to its declared layout, each field taking the values of the
// stored column of its name or of a former name.
bool Upgrade(const rt::FileDecl& decl) {
  std::int64_t moved = 0;
  if (!rt::RebuildTable(decl, FormerColumns(decl), moved)) return false;
  rt::DebugOutput("[estructura] " + decl.label + ": " + std::to_string(moved) +
                  " registros llevados a la estructura actual");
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

bool FreshenFile(const rt::FileDecl& decl) {
  Registered reg = Lookup(decl);
  if (!reg.found)
    return Fail(rt::Status::Error(rt::kRecordMismatch, 0,
                                  decl.label + " no tiene una estructura registrada"));
  if (!rt::FileExists(decl)) return Fail(rt::Status::Error(rt::kFileNotFound));
  if (!Upgrade(decl)) return false;
  const std::string version = std::to_string(reg.version);
  if (UpgradeIni().Fetch(kVersionsSection, decl.label, "") != version)
    UpgradeIni().Update(kVersionsSection, decl.label, version);
  MarkChecked(decl);
  return true;
}

bool FullUpgradePending() {
  for (const FileStructure& f : FileStructures()) {
    const Registered reg = Lookup(*f.decl);
    if (!reg.found) continue;
    const std::string recorded = UpgradeIni().Fetch(kVersionsSection, f.decl->label, "");
    if (recorded.empty() || std::strtol(recorded.c_str(), nullptr, 10) >= reg.version) continue;
    if (rt::FileExists(*f.decl)) return true;
  }
  return false;
}

}  // namespace merix::dictionary
