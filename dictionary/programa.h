// The life of the process: the process-wide objects that exist before any procedure runs, and
// the main procedure that prepares them, sets the locale, registers the data files for structure
// upgrades, runs the data-file maintenance window when a file failed to open on an earlier run,
// runs the frame "Principal" until it closes, and closes down in order.
//
//   ObjetosProceso objetos;                                 // tracer, translator, errors, INI
//   return ProgramaPrincipal(OpcionesPrograma{argumentos});  // on thread 1; 0 after the frame
//
// The frame, the maintenance window and the other subsystems' procedures are called by name
// through the procedure registry (runtime/threads/procedures.h), which app/ fills.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/outcome.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"

namespace merix::dictionary {

// Who the program is, for the runtime: "MERIX", its folder "merix" under the per-user folders,
// the program INI ".\MERIX.INI", the databases "MERIX.db" and "MERIX-trabajo.db", the icon
// "Sistema.ico" and the pictures its windows name (dictionary/iconos.h). app/ hands it to the
// runtime at start-up.
rt::ProgramIdentity IdentidadPrograma();

// ---- process-wide objects ---------------------------------------------------------------------

// Replaces the texts of a window's controls from a translation table (the program ships none, so
// every text stands as it is until entries are added).
class TextTranslator {
 public:
  void Init();
  void Kill();
  void AddTranslation(std::string_view from, std::string_view to);
  // The translation of `text`, or `text` itself.
  std::string Translate(std::string_view text) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> table_;
};

// The program settings file, the program INI of the identity (window positions, "WinFont"), one
// key at a time: program code reaches that file only through GestorINI().
class SettingsFile {
 public:
  void Init(std::string_view name);
  void Kill();
  bool IsOpen() const;
  std::string Name() const;
  // `default_value` when the file is closed or the key missing.
  std::string Fetch(std::string_view section, std::string_view key,
                    std::string_view default_value = "") const;
  // Refused (with the Spanish reason) when the file is closed or cannot be written.
  core::Outcome Update(std::string_view section, std::string_view key, std::string_view value);

 private:
  mutable std::mutex mutex_;
  std::optional<rt::IniFile> file_;
  std::string name_;
};

TextTranslator& TraductorGlobal();
SettingsFile& GestorINI();

// Creates the process-wide objects in order (the debug tracer with its initialisation, the
// translator, the error service, the settings file) after clearing the globals, and ends them in
// the reverse order. One per process, alive around the main procedure.
class ObjetosProceso {
 public:
  ObjetosProceso();
  ~ObjetosProceso();
  ObjetosProceso(const ObjetosProceso&) = delete;
  ObjetosProceso& operator=(const ObjetosProceso&) = delete;
};

// ---- the main procedure -----------------------------------------------------------------------

// What the main procedure needs from outside the dictionary. Every hook may be left empty.
struct OpcionesPrograma {
  std::vector<std::string> argumentos;  // the command line, without the program's name
  // Builds the first thread's access and relations objects for every data file.
  std::function<void()> construye_diccionario;
  // Registers every data file with its structure version for upgrades on open.
  std::function<void()> registra_actualizaciones;
  // The data file that failed to open on an earlier run ("BadFile"), "" when none.
  std::function<std::string()> archivo_fallido;
};

// The main procedure, on the program's first thread. Returns 0 when the frame has closed, or 1
// when the program refused to start (the data folder is on a network file system: the user is
// told why).
int ProgramaPrincipal(const OpcionesPrograma& opciones);

// The message-box button texts during start-up and from the frame on.
inline constexpr std::string_view kBotonesInicio =
    "Continuar,&Si,&No,&Abortar,&Reintentar,&Ignorar,Cancelar,&Ayuda";
inline constexpr std::string_view kBotonesPrograma =
    "Aceptar,&Si,&No,&Abortar,&Reintentar,&Ignorar,Cancelar,&Ayuda";

// True when the command line asks for the networking log ("/netkitlog", "/netkitlogerrors",
// "/neterrors", "/netall") and does not forbid it ("/netnolog"). Switches compare case-free.
bool BannerRedActivo(const std::vector<std::string>& argumentos);
// The networking debug trace (one line each) and the close of its hidden window.
void NetDebugTrace(std::string_view linea);
void NetCloseCallBackWindow();

}  // namespace merix::dictionary
