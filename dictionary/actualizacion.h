// Structure upgrades of the data files. Each indexed file is registered with the number of its
// current structure and the former names of renamed fields; opening a file whose stored layout is
// older brings it to the current one silently, keeping every value under its field's current
// name (fields that are new start empty). The file being opened for the first time in a run is
// recorded in ".\upgrade.ini" until its open succeeds, so that a run that died while opening a
// file is reported at the next start.
//
//   RegisterDataFilesForUpgrade();  // start-up, once, before any file is opened
//   FailedFileLastTime();           // "Clientes" when a run died while opening that file; the
//                                   // main procedure then runs the maintenance window
//
// TableAccess opens every file through OpenWithUpgrade. A file whose recorded structure is newer
// than the program's is not opened: converting it would drop the fields this program lacks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/declaration.h"
#include "runtime/data/file.h"

namespace merix::dictionary {

// The registration of one file: its field prefix, its declaration and its structure version.
struct FileStructure {
  std::string_view prefix;
  const rt::FileDecl* decl = nullptr;
  int version = 0;
};
// The dictionary's files, in the order they are registered.
const std::vector<FileStructure>& FileStructures();

// A field's current name and the name it had before ("CLI:NotasFacturacion", "NotasFacturacion").
struct AlternateName {
  std::string current;
  std::string former;
};
// The dictionary's former names, in the order they are registered.
std::vector<AlternateName> AlternateNames();

// The registration, process-wide. Options the program sets: "silentupgrading", "inifilename"
// (".\upgrade.ini"), "BadFile" (1: record the file being opened), "SPCreate".
void SetUpgradeOption(std::string_view name, std::string_view value);
void RegisterFileStructure(std::string_view prefix, const rt::FileDecl& decl, int version);
// A former name of a field; the field is found by its current name, in whichever file has it.
void AddAlternateFieldName(std::string_view current, std::string_view former);
// Sets the options and registers every file of FileStructures() with AlternateNames(); once per
// process, later calls do nothing.
void RegisterDataFilesForUpgrade();

// The section of ".\upgrade.ini" that holds this program's entries.
inline constexpr std::string_view kUpgradeSection = "MERIX";

// The label of the file whose open did not finish on an earlier run ("Clientes"); "" when none.
std::string FailedFileLastTime();
void ClearFailedFile();

// Brings a registered file's stored table to its registered structure by copying its records
// into a new table (renamed fields keep their values), whatever its recorded version, and records
// that version. Nobody may have the file open. False, with the error status set, when it could not
// be done; the table is then as it was. An unregistered or missing file is refused (2 or 47).
bool FreshenFile(const rt::FileDecl& decl);

// True when ".\upgrade.ini" records, for a file that exists, a structure older than the one
// registered: the maintenance window then opens every file (which upgrades it) and closes.
bool FullUpgradePending();

// Opens a registered file at its registered structure, upgrading an older one first; an
// unregistered file is opened as it is. The calling thread's error status says why it failed.
bool OpenWithUpgrade(rt::DataFile& file, int mode);

}  // namespace merix::dictionary
