// The program-wide values that every thread shares: the current user, the company data, the
// program's folders and title, the system INI path, the audit-log file name, the report output
// mode and parameters, the default window font; and `InicializaVariablesGlobales`, which fills
// them at start-up (writing the first-run defaults into "plovix.ini").
//
// Every value here may be written by one thread while others read it, so numbers are atomics and
// texts are guarded by a lock of their own; a text keeps at most the characters its size allows:
//
//   NombreEmpresa.Set("ACME SA");
//   NombreEmpresa.Get();                 // "ACME SA"
//   UsuarioActual.Get().nivel;           // 5 until the start-up or a login sets it
//
// The frame's title shows the current user and the company; a change of either is posted to the
// frame (kEventoTituloCambiado), so the title follows at once.
//
// A report works on its own copy of the output parameters (ParametrosListadoActuales), and the
// filter and order a browse hands to its list report belong to the browse's thread.
//
// Not here: the per-thread request and response values (runtime/threads), the settings file
// ".\MERIX.INI" (its own object).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/core/text.h"
#include "runtime/threads/events.h"

namespace merix::dictionary {

// A text of at most N characters that several threads read and write; N = kSinLimite keeps any
// length (paths, which must never be cut).
inline constexpr std::size_t kSinLimite = 0;

template <std::size_t N>
class SharedText {
 public:
  SharedText() = default;
  SharedText(const SharedText&) = delete;
  SharedText& operator=(const SharedText&) = delete;

  static constexpr std::size_t Size() { return N; }
  // The value without trailing blanks.
  std::string Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  // Stores the value without trailing blanks, fitted to N characters.
  void Set(std::string_view value) {
    std::string fitted;
    if constexpr (N == kSinLimite)
      fitted = core::Clip(value);
    else
      fitted = core::FixedString<N>(value).Text();
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(fitted);
  }
  void Clear() { Set({}); }

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

// ---- program, folders, title ----------------------------------------------------------------

extern SharedText<20> NombrePrograma;             // "MERIX"
extern std::atomic<long> BackColor;               // colour of mandatory fields, 0x00BBGGRR
extern SharedText<kSinLimite> CarpetaPrograma;    // the data folder
extern SharedText<kSinLimite> CarpetaExportados;  // the data folder + "\Exportados"
extern SharedText<kSinLimite>
    CarpetaDatosLocales;  // the user's local application-data folder, or ""
extern std::atomic<std::uint8_t> ExportacionPropia;  // 1: browses export through our window
extern std::atomic<std::uint8_t> ExportacionODS;     // 1: spreadsheet kind of browse exports
extern SharedText<40> VersionSistema;                // "v8.0 (2025.09.29.6)"
extern SharedText<120> TituloSistema;                // "KV Libros de IVA - v8.0 (2025.09.29.6)"

// ---- current user and company -----------------------------------------------------------------

// Posted to the frame's window when the user or the company changes.
inline constexpr int kEventoTituloCambiado = rt::ev::User + 0x4000;

// Tells the frame that its title must be built again (nothing while the frame is not open).
void AvisaCambioDeTitulo();

struct Usuario {
  std::uint16_t codigo = 0;  // 0 before any login
  std::string nombre;        // at most 60 characters
  std::uint8_t nivel = 5;    // starts at 5; 9 is the administrator
};

// The current user, read and written whole: a reader never sees the code of one user with the
// name or level of another.
class UsuarioCompartido {
 public:
  UsuarioCompartido() = default;
  UsuarioCompartido(const UsuarioCompartido&) = delete;
  UsuarioCompartido& operator=(const UsuarioCompartido&) = delete;

  Usuario Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return usuario_;
  }
  // Stores the user (the name fitted to 60 characters) and tells the frame.
  void Set(Usuario usuario);

 private:
  mutable std::mutex mutex_;
  Usuario usuario_;
};

// The company's name, which the frame's title shows: every change tells the frame.
template <std::size_t N>
class TextoDelTitulo {
 public:
  static constexpr std::size_t Size() { return N; }
  std::string Get() const { return texto_.Get(); }
  void Set(std::string_view value) {
    texto_.Set(value);
    AvisaCambioDeTitulo();
  }
  void Clear() { Set({}); }

 private:
  SharedText<N> texto_;
};

extern UsuarioCompartido UsuarioActual;
extern std::atomic<std::uint32_t> CodLoginActual;  // the login record this run added last
// The owner company's name, key "Usuario" of section "Usuario" of the system INI (the voucher
// and export procedures know it as GLO:USUARIOSISTEMA).
extern TextoDelTitulo<80> NombreEmpresa;

// The values kept under the GLO prefix.
struct GlobalesGLO {
  std::atomic<std::uint8_t> LOGINREQUERIDO{0};  // 1: users must log in
  SharedText<60> PRIMERLINEADATOSUSUARIO;
  SharedText<60> SEGUNDALINEADATOSUSUARIO;
  SharedText<60> TERCERLINEADATOSUSUARIO;
  SharedText<60> CUARTALINEADATOSUSUARIO;
  SharedText<60> QUINTALINEADATOSUSUARIO;
  std::atomic<std::uint8_t> DIASTOLERANCIACARGAFECHA{0};  // days of tolerance for voucher dates
  // Appearance settings (registry values "BackColor", "ModTipografia", "TipografiaName",
  // "TipografiaSize").
  std::atomic<long> KVSETALLBACKCOLOR{0};
  std::atomic<std::uint8_t> KVSETALLMODTIPOGRAFIA{0};
  SharedText<32> KVSETALLTIPOGRAFIANAME;
  std::atomic<std::uint8_t> KVSETALLTIPOGRAFIASIZE{0};

  // The five company data lines by number (1 to 5); null for any other number.
  SharedText<60>* LineaDatosUsuario(int numero);
};
extern GlobalesGLO GLO;

// ---- system INI, audit log, frame ------------------------------------------------------------

extern SharedText<kSinLimite> ArchivoINISistema;           // <data folder>\plovix.ini
extern std::atomic<std::uint8_t> SinConfiguracionInicial;  // 1: no system INI at start
extern SharedText<kSinLimite> NombreArchivoLog;            // the audit-log file (AgregaLog)
extern std::atomic<int> VentanaPrincipal;                  // the frame window's id, 0 before

// ---- reports ----------------------------------------------------------------------------------

// The output mode chosen on the frame: "A" automatic, "N" normal, "P" PDF, "M" e-mail.
extern SharedText<3> ModoListado;

// The output parameters of a report run. They live in memory only, so the texts are kept whole:
// a long address list or message is never cut.
struct ParametrosListado {
  std::string DestinoListado;         // "N" normal, "M" mail, "P" PDF file
  std::string MailListado;            // the mail address
  std::string TituloListado;          // the report's title, also its PDF file's name
  std::string AsuntoListado;          // the mail subject
  std::uint8_t ModoEnvioListado = 0;  // 1: show the mail for editing before it is sent
  std::string MensajeListado;         // the mail text
};
// A copy of the shared output parameters, for one report run to work on.
ParametrosListado ParametrosListadoActuales();
// Stores the parameters as the shared ones: the destination as its one letter, the texts whole
// without trailing blanks.
void FijaParametrosListado(const ParametrosListado& parametros);

// The filter and order a browse hands to the list report it calls on its own thread; each thread
// has its own, so two browses starting their reports at once never swap filters. Kept whole: a
// filter cut short would select other records.
std::string& FiltroListado();
std::string& OrdenListado();

// ---- default window font ----------------------------------------------------------------------

struct FuenteVentana {
  std::string nombre;  // up to 31 characters
  long tamano = -1;
  long color = -1;
  long estilo = -1;
  long juego_caracteres = -1;
  std::string seccion;  // settings section of ".\MERIX.INI"
};
// The font every window starts from (set by the main procedure: "Roboto Medium", 9, "WinFont").
FuenteVentana FuenteVentanaPorDefecto();
void FijaFuenteVentanaPorDefecto(const FuenteVentana& fuente);
extern std::atomic<long> EstadoFuentes;  // font-state flags; 3 once the main procedure set them

// ---- start-up ---------------------------------------------------------------------------------

// The build the title shows.
inline constexpr std::string_view kVersionCompilacion = "2025.09.29.6";
inline constexpr long kBackColorPorDefecto = 16443110;

// The frame's first steps, for whoever runs them: ArchivoINISistema (the data folder followed by
// "\plovix.ini") and SinConfiguracionInicial (1 when that file is missing).
void UbicaArchivoINISistema();
// The audit-log file name for the current user and today:
// <per-user temp>\LogKV-0007-82090.txt for user 7 on 29/09/2025.
std::string ArmaNombreArchivoLog();

// Fills the globals from the system INI, writing the first-run defaults when
// SinConfiguracionInicial is 1, and has the default VAT categories created when the VAT-category
// file is missing. Runs once, in the frame's initialisation.
void InicializaVariablesGlobales();

// Puts every global back to its starting value (process start; tests).
void ReiniciaVariablesGlobales();

}  // namespace merix::dictionary
