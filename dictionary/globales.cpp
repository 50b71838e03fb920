// The program-wide values and the start-up procedure that fills them.
#include "dictionary/globales.h"

#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/debug_tracer.h"
#include "dictionary/entorno.h"
#include "dictionary/table_access.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/registry.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"

namespace merix::dictionary {

// The values from here to TituloSistema are filled by InicializaVariablesGlobales and put back by
// ReiniciaVariablesGlobales.
SharedText<20> NombrePrograma;
std::atomic<long> BackColor{0};
SharedText<kSinLimite> CarpetaPrograma;
SharedText<kSinLimite> CarpetaExportados;
SharedText<kSinLimite> CarpetaDatosLocales;
std::atomic<std::uint8_t> ExportacionPropia{0};
std::atomic<std::uint8_t> ExportacionODS{0};
SharedText<40> VersionSistema;
SharedText<120> TituloSistema;

UsuarioCompartido UsuarioActual;
std::atomic<std::uint32_t> CodLoginActual{0};
TextoDelTitulo<80> NombreEmpresa;

GlobalesGLO GLO;

// Must be set by UbicaArchivoINISistema before InicializaVariablesGlobales runs, which opens its
// settings from this path.
SharedText<kSinLimite> ArchivoINISistema;
// 1 when the INI file was not found; it makes the start-up write the default keys.
std::atomic<std::uint8_t> SinConfiguracionInicial{0};
SharedText<kSinLimite> NombreArchivoLog;
// 0 means there is no main window to notify.
std::atomic<int> VentanaPrincipal{0};

SharedText<3> ModoListado;
std::atomic<long> EstadoFuentes{0};

namespace {

constexpr std::string_view kClaveRegistro = "Software\\Tessavolta\\MERIX";

std::mutex& ListadoMutex() {
  static std::mutex m;
  return m;
}
// Hands out a bare reference, so the caller must hold ListadoMutex for as long as it uses it.
ParametrosListado& ParametrosCompartidos() {
  static ParametrosListado p;
  return p;
}

std::mutex& FuenteMutex() {
  static std::mutex m;
  return m;
}
// Same rule as for the report parameters: hold FuenteMutex while using the reference.
FuenteVentana& FuenteCompartida() {
  static FuenteVentana f;
  return f;
}

// A number read from an INI text, as the runtime's conversion takes it: leading digits, 0 when
// there are none.
long NumeroDeTexto(const std::string& texto) {
  long n = 0;
  std::size_t i = 0;
  while (i < texto.size() && texto[i] == ' ') ++i;
  // Only spaces are skipped before the sign and reading stops at the first non-digit: " -12 dias"
  // gives -12, "abc" gives 0.
  bool negativo = i < texto.size() && texto[i] == '-';
  if (negativo) ++i;
  for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
    n = n * 10 + (texto[i] - '0');
    if (n > 1000000000L) break;
  }
  return negativo ? -n : n;
}

// A byte setting of the system INI. A number outside 0..255 does not fit a byte and would wrap
// ("Login=256" would switch the logins off), so the key keeps its default and the trace names
// the key and the value refused.
std::uint8_t ByteDeIni(const rt::IniFile& ini, std::string_view seccion, std::string_view clave,
                       std::uint8_t por_defecto) {
  // The default goes in as text and is parsed like a stored value. Text without leading digits
  // parses as 0, which is in range, so the result is 0 and not the default.
  const std::string texto = ini.Fetch(seccion, clave, std::to_string(por_defecto));
  const long n = NumeroDeTexto(texto);
  if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
  DepuradorGlobal().TraceLines("InicializaVariablesGlobales -> [" + std::string(seccion) + "] " +
                                   std::string(clave) + "=" + texto +
                                   " no cabe en 0 a 255; se usa " + std::to_string(por_defecto),
                               "", 0);
  return por_defecto;
}

// True when the data file exists (its table is in the data folder's database).
bool ExisteArchivo(const rt::FileDecl& decl) {
  return rt::FileExists(decl);
}

void EscribePrimeraConfiguracion(const rt::IniFile& ini) {
  struct Clave {
    std::string_view seccion, clave, valor;
  };
  // The sections and keys must match those InicializaVariablesGlobales reads afterwards, such as
  // "1Linea" to "5Linea" under "DatosUsuario".
  static constexpr Clave kPorDefecto[] = {
      {"Usuario", "Usuario", "SU EMPRESA"},
      {"DatosUsuario", "1Linea", "Su Dirección"},
      {"DatosUsuario", "2Linea", "Su Localidad"},
      {"DatosUsuario", "3Linea", "Sus Telefonos"},
      {"DatosUsuario", "4Linea", "Su email"},
      {"DatosUsuario", "5Linea", "Su info adicional"},
      {"Setup", "SetupInicial", "1"},
      {"General", "DiasToleranciaCargaFecha", "7"},
  };
  for (const Clave& c : kPorDefecto) {
    // A key that cannot be written is traced and the loop goes on, so one failure does not keep
    // the others from being tried.
    core::Outcome hecho = ini.Update(c.seccion, c.clave, c.valor);
    if (!hecho)
      DepuradorGlobal().TraceLines("InicializaVariablesGlobales -> " + hecho.error, "", 0);
  }
}

}  // namespace

void AvisaCambioDeTitulo() {
  // Loaded once, so the window tested against 0 is the same one the event is posted to.
  int marco = VentanaPrincipal.load();
  if (marco != 0) rt::PostToWindow(marco, rt::WindowEvent(kEventoTituloCambiado));
}

void UsuarioCompartido::Set(Usuario usuario) {
  usuario.nombre = core::FixedString<60>(usuario.nombre).Text();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    usuario_ = std::move(usuario);
  }
  // Called after the lock is released, so notifying the window never holds up a thread that wants
  // the user.
  AvisaCambioDeTitulo();
}

// Gives a pointer to the shared line itself, or null outside 1 to 5. The loops in this file
// dereference it unchecked, so they must stay within that range.
SharedText<60>* GlobalesGLO::LineaDatosUsuario(int numero) {
  switch (numero) {
    case 1:
      return &PRIMERLINEADATOSUSUARIO;
    case 2:
      return &SEGUNDALINEADATOSUSUARIO;
    case 3:
      return &TERCERLINEADATOSUSUARIO;
    case 4:
      return &CUARTALINEADATOSUSUARIO;
    case 5:
      return &QUINTALINEADATOSUSUARIO;
    default:
      return nullptr;
  }
}

ParametrosListado ParametrosListadoActuales() {
  std::lock_guard<std::mutex> lock(ListadoMutex());
  // The returned copy is made before the lock is released, so a caller gets one consistent set of
  // parameters.
  return ParametrosCompartidos();
}

void FijaParametrosListado(const ParametrosListado& parametros) {
  // The new set is prepared without the lock and then moved in whole, so readers see either the
  // old set or the new one. It starts from defaults and is filled field by field: a field added to
  // ParametrosListado must be copied here too, or it is lost on each call.
  ParametrosListado p;
  p.DestinoListado = core::FitText(parametros.DestinoListado, 1);
  p.MailListado = core::Clip(parametros.MailListado);
  p.TituloListado = core::Clip(parametros.TituloListado);
  p.AsuntoListado = core::Clip(parametros.AsuntoListado);
  p.ModoEnvioListado = parametros.ModoEnvioListado;
  p.MensajeListado = core::Clip(parametros.MensajeListado);
  std::lock_guard<std::mutex> lock(ListadoMutex());
  ParametrosCompartidos() = std::move(p);
}

std::string& FiltroListado() {
  // Each thread has its own filter, and the reference lets the caller change it in place. A report
  // run on another thread does not see it unless the text is handed over, and the reference must
  // not outlive its thread.
  thread_local std::string filtro;
  return filtro;
}

std::string& OrdenListado() {
  thread_local std::string orden;
  return orden;
}

FuenteVentana FuenteVentanaPorDefecto() {
  std::lock_guard<std::mutex> lock(FuenteMutex());
  return FuenteCompartida();
}

void FijaFuenteVentanaPorDefecto(const FuenteVentana& fuente) {
  FuenteVentana f = fuente;
  // Only the name is fitted, to 31; the other fields are stored as given.
  f.nombre = core::FitText(f.nombre, 31);
  std::lock_guard<std::mutex> lock(FuenteMutex());
  FuenteCompartida() = std::move(f);
}

void UbicaArchivoINISistema() {
  std::string ruta = core::Clip(rt::DataFolderText()) + "\\plovix.ini";
  ArchivoINISistema.Set(ruta);
  // The flag is only ever raised here; ReiniciaVariablesGlobales is what lowers it again.
  if (!rt::PathExists(ruta)) SinConfiguracionInicial.store(1);
}

std::string ArmaNombreArchivoLog() {
  // Number 27 is %TEMP%, and being positive it yields the folder, not the name.
  std::string carpeta = core::Clip(core::Left(VariableEntorno(27)));
  char numero[8];
  // Pads the user code to at least four digits, so 12 becomes "0012"; snprintf cuts a longer
  // number to the seven characters that fit. The code is that of the current user at the time of
  // the call, so a name built before a login differs from one built after it.
  std::snprintf(numero, sizeof numero, "%04u", static_cast<unsigned>(UsuarioActual.Get().codigo));
  return carpeta + "\\LogKV-" + numero + "-" + std::to_string(core::Today()) + ".txt";
}

// Call UbicaArchivoINISistema first: this relies on the INI path and on the first-run flag it
// sets. Failures along the way are mostly traced and passed over, so start-up continues with
// whatever defaults are in place.
void InicializaVariablesGlobales() {
  ProcedureScope scope("InicializaVariablesGlobales");

  NombrePrograma.Set("MERIX");
  // The colour of mandatory fields always starts from the program's own; the value found in the
  // registry is read and then replaced.
  (void)rt::ReadRegistryText(rt::RegistryHive::kCurrentUser, kClaveRegistro, "BackColor");
  BackColor.store(kBackColorPorDefecto);
  core::Outcome escrito =
      rt::WriteRegistryValue(rt::RegistryHive::kCurrentUser, kClaveRegistro, "BackColor",
                             rt::RegistryValue::Text(std::to_string(kBackColorPorDefecto)));
  if (!escrito)
    DepuradorGlobal().TraceLines("InicializaVariablesGlobales -> " + escrito.error, "", 0);

  std::string carpeta = core::Clip(core::Left(rt::DataFolderText()));
  CarpetaExportados.Set(carpeta + "\\Exportados");
  CarpetaPrograma.Set(carpeta);

  ExportacionPropia.store(1);
  ExportacionODS.store(1);

  // The VAT categories are loaded only when their file does not exist yet. An unregistered
  // procedure is traced and skipped; other exceptions leave this function.
  if (!ExisteArchivo(CategIVADecl())) {
    try {
      rt::CallProcedure("AltaCategoriasIVA");
    } catch (const rt::UnknownProcedure& e) {
      DepuradorGlobal().TraceLines(std::string("InicializaVariablesGlobales -> ") + e.what(), "",
                                   0);
    }
  }

  rt::IniFile ini(ArchivoINISistema.Get());
  // Written before the first Fetch below, so a first run reads "SU EMPRESA" as the company name
  // and not the "xxx" fallback.
  if (SinConfiguracionInicial.load() == 1) EscribePrimeraConfiguracion(ini);

  // Opening the means of payment brings the file into being, or to its current structure.
  TableAccess& medios = Access(MediosFinancierosDecl());
  // Remembered so that Close at the end is called only for an open that succeeded.
  bool medios_abierto = medios.Open();

  VersionSistema.Set("v8.0 (" + core::Clip(core::Left(std::string(kVersionCompilacion))) + ")");
  // The title embeds the version, so VersionSistema has to be set first.
  TituloSistema.Set("KV Libros de IVA - " + VersionSistema.Get());

  GLO.LOGINREQUERIDO.store(ByteDeIni(ini, "Login", "Login", 0));
  if (GLO.LOGINREQUERIDO.load() == 0) {
    // With logins off, the current user becomes code 0 with level 9. The change is made on a copy
    // of the user, so its other fields are kept.
    Usuario sin_login = UsuarioActual.Get();
    sin_login.codigo = 0;
    sin_login.nivel = 9;
    UsuarioActual.Set(std::move(sin_login));
  }

  NombreEmpresa.Set(ini.Fetch("Usuario", "Usuario", "xxx"));
  for (int i = 1; i <= 5; ++i)
    GLO.LineaDatosUsuario(i)->Set(ini.Fetch("DatosUsuario", std::to_string(i) + "Linea", ""));
  GLO.DIASTOLERANCIACARGAFECHA.store(ByteDeIni(ini, "General", "DiasToleranciaCargaFecha", 7));

  CarpetaDatosLocales.Set(rt::PathText(rt::UserDataFolder()));

  if (medios_abierto) medios.Close();
}

// Puts the globals back to empty or zero, the INI path and first-run flag included, so
// UbicaArchivoINISistema must run again before another InicializaVariablesGlobales.
void ReiniciaVariablesGlobales() {
  NombrePrograma.Clear();
  BackColor.store(0);
  CarpetaPrograma.Clear();
  CarpetaExportados.Clear();
  CarpetaDatosLocales.Clear();
  ExportacionPropia.store(0);
  ExportacionODS.store(0);
  VersionSistema.Clear();
  TituloSistema.Clear();
  // VentanaPrincipal is still set at this point, so an existing main window is sent a title
  // change.
  UsuarioActual.Set({});
  CodLoginActual.store(0);
  NombreEmpresa.Clear();
  GLO.LOGINREQUERIDO.store(0);
  for (int i = 1; i <= 5; ++i) GLO.LineaDatosUsuario(i)->Clear();
  GLO.DIASTOLERANCIACARGAFECHA.store(0);
  GLO.KVSETALLBACKCOLOR.store(0);
  GLO.KVSETALLMODTIPOGRAFIA.store(0);
  GLO.KVSETALLTIPOGRAFIANAME.Clear();
  GLO.KVSETALLTIPOGRAFIASIZE.store(0);
  ArchivoINISistema.Clear();
  SinConfiguracionInicial.store(0);
  NombreArchivoLog.Clear();
  VentanaPrincipal.store(0);
  ModoListado.Clear();
  FijaParametrosListado({});
  // The filter and the order are per thread: only the calling thread's are cleared, and other
  // threads keep theirs.
  FiltroListado().clear();
  OrdenListado().clear();
  FijaFuenteVentanaPorDefecto({});
  EstadoFuentes.store(0);
}

}  // namespace merix::dictionary
