// The process-wide objects and the main procedure.
#include "dictionary/programa.h"

#include <array>

#include "dictionary/debug_tracer.h"
#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "dictionary/iconos.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/text.h"
#include "runtime/data/storage.h"
#include "runtime/netio/netio.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"

namespace merix::dictionary {

rt::ProgramIdentity IdentidadPrograma() {
  // The values are positional: name, folder, program INI, the two databases, icon and pictures.
  // Each call builds the picture table again.
  return {"MERIX",       "merix",         ".\\MERIX.INI", "MERIX.db", "MERIX-trabajo.db",
          "Sistema.ico", IconosPrograma()};
}

// ---- TextTranslator ---------------------------------------------------------------------------

void TextTranslator::Init() {}

void TextTranslator::Kill() {
  std::lock_guard<std::mutex> lock(mutex_);
  table_.clear();
}

void TextTranslator::AddTranslation(std::string_view from, std::string_view to) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_[std::string(from)] = std::string(to);
}

// The lookup is exact, so case, blanks and any "&" in the caption must match the text given to
// AddTranslation. The result is a copy, which stays valid if another thread changes the table.
std::string TextTranslator::Translate(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = table_.find(std::string(text));
  return it == table_.end() ? std::string(text) : it->second;
}

// ---- SettingsFile -----------------------------------------------------------------------------

void SettingsFile::Init(std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second Init replaces the file that was open. Kill leaves name_ as it is, so Name() still
  // answers after closing; IsOpen() is the test for a usable file.
  file_.emplace(name);
  name_ = std::string(name);
}

void SettingsFile::Kill() {
  std::lock_guard<std::mutex> lock(mutex_);
  file_.reset();
}

bool SettingsFile::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_.has_value();
}

std::string SettingsFile::Name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

std::string SettingsFile::Fetch(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A closed file is no error for a reader, who gets the default without its trailing blanks.
  // Update fails instead, since a value that was not stored must be reported.
  if (!file_) return core::Clip(default_value);
  return file_->Fetch(section, key, default_value);
}

core::Outcome SettingsFile::Update(std::string_view section, std::string_view key,
                                   std::string_view value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_)
    return core::Outcome::Fail("El archivo de configuración del programa no está abierto.");
  return file_->Update(section, key, value);
}

TextTranslator& TraductorGlobal() {
  // Created on first use and never deleted, so the object stays valid even while static objects
  // are being destroyed at exit. Kill empties it but does not free it; GestorINI follows the same
  // pattern.
  static TextTranslator* traductor = new TextTranslator();
  return *traductor;
}

SettingsFile& GestorINI() {
  static SettingsFile* gestor = new SettingsFile();
  return *gestor;
}

// ---- process start and end --------------------------------------------------------------------

ObjetosProceso::ObjetosProceso() {
  ReiniciaVariablesGlobales();
  DepuradorGlobal().Init();
  (void)TraductorGlobal();
  (void)ErroresGlobales();
  (void)GestorINI();
}

// After a normal run ProgramaPrincipal has already ended the settings file and the translator.
// Ending them twice is harmless, because resetting an empty optional or clearing an empty map does
// nothing, and this pass still covers a run that left by an exception.
ObjetosProceso::~ObjetosProceso() {
  GestorINI().Kill();
  ErroresGlobales().SetMessageHook(nullptr);
  TraductorGlobal().Kill();
  DepuradorGlobal().Kill();
}

// ---- networking trace -------------------------------------------------------------------------

namespace {

constexpr std::string_view kPlantilla = "[Netkit Template] NetKit Template version 11.05";
#if defined(__clang__)
// Clang is tested first because it also defines __VERSION__. Both macros are string literals, so
// they join the text at compile time.
constexpr std::string_view kCompilador =
    "[Netkit Template] MERIX compiled as C++20 by Clang " __clang_version__;
#else
constexpr std::string_view kCompilador =
    "[Netkit Template] MERIX compiled as C++20 by GCC " __VERSION__;
#endif

// Splits the list at its commas into exactly eight captions: missing ones stay empty and any
// beyond the eighth are dropped. With "Continuar,&Si,..." the first comma is at 9, so characters 0
// to 8 give "Continuar" and the search resumes at 10. After the last comma find returns npos, and
// substr cuts the oversized length to the end of the text.
std::array<std::string, 8> TextosBotones(std::string_view lista) {
  std::array<std::string, 8> textos;
  std::size_t i = 0;
  std::size_t desde = 0;
  while (i < textos.size()) {
    std::size_t coma = lista.find(',', desde);
    textos[i++] = std::string(lista.substr(desde, coma - desde));
    if (coma == std::string_view::npos) break;
    desde = coma + 1;
  }
  return textos;
}

void Rastro(std::string_view texto) {
  DepuradorGlobal().TraceLines(texto, "", 0);
}

}  // namespace

bool BannerRedActivo(const std::vector<std::string>& argumentos) {
  const netio::LogSwitches s = netio::ReadLogSwitches(argumentos);
  // The "none" switch wins over the others, whatever their order on the command line.
  return !s.none && (s.everything || s.errors_only);
}

void NetDebugTrace(std::string_view linea) {
  // The netio:: qualifier is needed: without it the function would call itself.
  netio::NetDebugTrace(linea);
}

void NetCloseCallBackWindow() {
  netio::NetCloseCallBackWindow();
}

// ---- the main procedure -----------------------------------------------------------------------

int ProgramaPrincipal(const OpcionesPrograma& opciones) {
  ProcedureScope scope("Main");
  TraductorGlobal().Init();
  // Opened before the hooks and windows run, because until then Fetch returns only defaults and
  // Update is refused.
  GestorINI().Init(rt::Identity().ini);
  if (opciones.construye_diccionario) opciones.construye_diccionario();

  DepuradorGlobal().ChangeSettings(&AjustesDeInicio);

  // Decided once, so the closing lines are traced exactly when the opening ones were.
  const bool banner = BannerRedActivo(opciones.argumentos);
  if (banner) {
    NetDebugTrace(kPlantilla);
    NetDebugTrace(kCompilador);
    NetDebugTrace("[Netkit Template] NetKit Object version 11.05");
    NetDebugTrace("[Netkit Template] Window classes of Qt 6");
  }

  // The locale's collation, case pairs, month names and file-error texts are the runtime's own
  // (runtime/core/locale.h); what is set here are the captions of the runtime's message box.
  rt::SetMessageButtonTexts(TextosBotones(kBotonesInicio));

  int resultado = 0;
  // An empty text means the storage was accepted. Otherwise the text is the reason shown to the
  // user, the frame is skipped, and control still reaches the close-down below with result 1.
  const std::string rechazo = rt::ConfigureStorage(rt::DefaultStorageConfig());
  if (!rechazo.empty()) {
    rt::Message(rechazo, rt::Identity().name, rt::kIconHand);
    resultado = 1;
  } else {
    if (opciones.registra_actualizaciones) opciones.registra_actualizaciones();
    const std::string fallido = opciones.archivo_fallido ? opciones.archivo_fallido() : "";
    // An unset hook and a name made only of blanks both count as no failed file.
    if (!core::Clip(fallido).empty()) {
      try {
        rt::CallProcedure("RuntimeFileManager");
      } catch (const rt::UnknownProcedure& e) {
        // A maintenance window missing from the registry is only traced and the start goes on; for
        // the frame below, the same exception also sets the result to 1.
        Rastro(std::string("Main -> ") + e.what());
      }
    }

    FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    EstadoFuentes.store(3);
    // From here the first caption is "Aceptar" instead of "Continuar"; the other seven are
    // unchanged.
    rt::SetMessageButtonTexts(TextosBotones(kBotonesPrograma));

    try {
      rt::CallProcedure("Principal");
    } catch (const rt::UnknownProcedure& e) {
      Rastro(std::string("Main -> ") + e.what());
      resultado = 1;
    }
  }

  NetCloseCallBackWindow();
  if (banner) {
    NetDebugTrace(kPlantilla);
    NetDebugTrace(kCompilador);
    NetDebugTrace("[Netkit Template] Closing Down NetKit (Object) version 11.05");
  }
  GestorINI().Kill();
  TraductorGlobal().Kill();
  return resultado;
}

}  // namespace merix::dictionary
