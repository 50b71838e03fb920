#include "shell/principal.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/clock.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "shell/lanzador.h"
#include "shell/resetear_posicion_ventanas.h"
#include "shell/services/focus_highlighter.h"
#include "shell/services/font_scaler.h"
#include "shell/services/report_frame.h"
#include "shell/services/toolbar_state.h"
#include "shell/services/ventana_mensaje.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;
using rt::ControlType;

// What a menu item or a frame button does.
enum class Accion {
  Ninguna,        // a standard action of the window system, or nothing here
  Hilo,           // starts the procedure on a new thread
  EnLugar,        // runs the procedure on the frame's thread and waits for it
  Configuracion,  // starts the system settings, then refreshes the title
  Salir,          // closes the frame
  Resetear,       // the window-position reset, in place
  Mosaico,        // tiles the child windows
  Cascada,        // cascades the child windows
  Iconos,         // lines up the minimised child windows
  ModoListado,    // cycles the report output mode
  Impresora,      // the window system's printer set-up
  Cortar,         // cut, copy and paste in the active window's focused control
  Copiar,
  Pegar,
};

struct Opcion {
  const char* nombre;  // control name
  const char* texto;   // "-" for a separator
  const char* estado;  // status-bar text
  Accion accion = Accion::Ninguna;
  const char* procedimiento = nullptr;
  const char* argumento = nullptr;  // the one-character argument some browses take
};

struct Menu {
  const char* nombre;
  const char* texto;
  const char* estado;
  std::vector<Opcion> opciones;
};

const std::vector<Menu>& Menus() {
  static const std::vector<Menu> menus = {
      {"?MenuGeneral",
       "&General",
       "",
       {{"?Impresora", "Configuración de Im&presora...", "Configuración de Impresora",
         Accion::Impresora},
        {"?ConfiguracionSistema", "&Configuración del Sistema", "", Accion::Configuracion,
         "VentanaParametrosSistema"},
        {"?ConfiguracionAspecto", "Configuración de Aspecto", "", Accion::Hilo,
         "VentanaConfigAspecto"},
        {"?SepGeneral1", "-", ""},
        {"?Respaldo", "Respaldo de Datos", "", Accion::Hilo, "Respaldo"},
        {"?SepGeneral2", "-", ""},
        {"?Archivos", "Administrador de Archivos", "", Accion::Hilo, "RuntimeFileManager"},
        {"?SepGeneral3", "-", ""},
        {"?Salir", "&Salir", "Salir del Sistema", Accion::Salir}}},
      {"?MenuEdicion",
       "&Edición",
       "",
       {{"?Cortar", "Cor&tar", "Mueve el item seleccionado al Portapapeles", Accion::Cortar},
        {"?Copiar", "&Copiar", "Copia el item seleccionado al Portapapeles", Accion::Copiar},
        {"?Pegar", "&Pegar", "Pega el contenido del Portapapeles", Accion::Pegar}}},
      {"?MenuSoporte",
       "&Soporte",
       "Bases de datos de soporte del Sistema",
       {{"?RubrosComerciales", "Rubros Comerciales", "", Accion::Hilo, "ExaminarRubrosComerciales"},
        {"?CategoriasIVA", "Categorias de I.V.A.", "Examinar la base de Categorias de IVA",
         Accion::Hilo, "ExaminarCategIVA", " "},
        {"?Localidades", "Localidades", "Examinar la base de Localidades", Accion::Hilo,
         "ExaminarLocalidades"},
        {"?Provincias", "Provincias", "Examinar la base de Provincias", Accion::Hilo,
         "ExaminarProvincia"},
        {"?Usuarios", "&Usuarios", "", Accion::Hilo, "ExaminarUsuarios"},
        {"?TiposDocumento", "Tipos de Documento (AFIP)", "", Accion::Hilo,
         "ExaminarTiposDocumento"}}},
      {"?MenuVentas",
       "Ventas",
       "",
       {{"?Clientes", "Clientes", "", Accion::Hilo, "ExaminarClientes"},
        {"?Ventas", "Ventas (Facturación)", "", Accion::Hilo, "ExaminarVentas"},
        {"?SepVentas", "-", ""},
        {"?LibroVentas", "Libro de IVA Ventas", "", Accion::Hilo, "LibroIVAVentas"}}},
      {"?MenuCompras",
       "Compras",
       "",
       {{"?Proveedores", "Proveedores", "Examinar la base de Proveedores", Accion::Hilo,
         "ExaminarProveedores", " "},
        {"?Compras", "Compras", "Examinar la base de Compras", Accion::Hilo, "ExaminarCompras"},
        {"?SepCompras", "-", ""},
        {"?LibroCompras", "Libro de IVA Compras", "", Accion::Hilo, "LibroIVACompras"}}},
      {"?MenuAFIP",
       "AFIP",
       "",
       {{"?ExportacionSIAP", "Exportación a SIAP Compras y Ventas", "", Accion::Hilo,
         "ProcesoExportacionAFIPComprasVentas"}}},
      {"?MenuExtras",
       "Extras",
       "",
       {{"?Temas", "Temas", "", Accion::Hilo, "ExaminarTemas"},
        {"?Notas", "Notas", "", Accion::Hilo, "Notas"},
        {"?Recordatorio", "Recordatorio", "", Accion::Hilo, "ExaminarAgenda"},
        {"?Agenda", "Agenda", "", Accion::Hilo, "ExaminarAgendaDirecciones"}}},
      {"?MenuVentanas",
       "&Ventanas",
       "Crear y Acomodar las ventanas",
       {{"?Mosaico", "&Mosaico", "Hace visibles todas las ventanas abiertas", Accion::Mosaico},
        {"?Cascada", "&Cascada", "Apila todas las ventanas abiertas", Accion::Cascada},
        {"?AcomodarIconos", "&Acomodar íconos", "Alinea todos los iconos visibles", Accion::Iconos},
        {"?SepVentanas", "-", ""},
        {"?ResetearPosicion", "Resetear Posición de las Ventanas", "", Accion::Resetear},
        {"?Login", "Login", "Permite el cambio de usuario", Accion::Hilo, "Relogin"}}},
  };
  return menus;
}

// The shared toolbar, in display order: number, icon, tip.
struct BotonCompartido {
  int numero;
  const char* icono;
  const char* ayuda;
};
constexpr BotonCompartido kBarraCompartida[] = {
    {barra::Primera, "WIZFIRST.ICO", "Ir a la primer página"},
    {barra::PaginaAnterior, "WIZPGUP.ICO", "Ir a la página anterior"},
    {barra::Anterior, "wizup.ico", "Ir al registro anterior"},
    {barra::Localizar, "WIZFIND.ICO", "Localizar registro"},
    {barra::Siguiente, "WIZDOWN.ICO", "Ir al siguiente registro"},
    {barra::PaginaSiguiente, "WIZPGDN.ICO", "Ir a la siguiente página"},
    {barra::Ultima, "WIZLAST.ICO", "Ir a la última página"},
    {barra::Elegir, "WIZMARK.ICO", "Elegir este registro"},
    {barra::Insertar, "WIZINS.ICO", "Agregar un nuevo registro"},
    {barra::Cambiar, "WIZEDIT.ICO", "Editar este registro"},
    {barra::Borrar, "WIZDEL.ICO", "Borrar este registro"},
    {barra::ValorAnterior, "WIZDITTO.ICO", "Valor anterior"},
    {barra::Ayuda, "WIZHELP.ICO", "Obtener ayuda"},
};

// The frame's own buttons; the tip is also the status-bar text.
struct BotonPropio {
  int numero;
  const char* icono;
  const char* ayuda;
  Accion accion;
  const char* procedimiento;
  const char* argumento;
};
constexpr int kBotonModoListado = 3024;
constexpr BotonPropio kBarraPropia[] = {
    {3014, "users2.ico", "Clientes", Accion::Hilo, "ExaminarClientes", nullptr},
    {3015, "cashier.ico", "Ventas", Accion::Hilo, "ExaminarVentas", nullptr},
    {3016, "Armor Truck.ico", "Proveedores", Accion::Hilo, "ExaminarProveedores", " "},
    {3017, "box_preferences.ico", "Compras", Accion::Hilo, "ExaminarCompras", nullptr},
    {3018, "address_book2.ico", "Agenda de Direcciones", Accion::Hilo, "ExaminarAgendaDirecciones",
     nullptr},
    {3019, "note_new.ico", "Temas", Accion::Hilo, "ExaminarTemas", nullptr},
    {3020, "note_edit.ico", "Notas", Accion::Hilo, "Notas", nullptr},
    {3021, "alarmclock.ico", "Recordatorio", Accion::Hilo, "ExaminarAgenda", nullptr},
    {3022, "key1.ico", "Reingreso de Usuario", Accion::EnLugar, "Relogin", nullptr},
    {3023, "kvsup.ico", "Email a Tessavolta", Accion::Hilo, "KVSoporte", nullptr},
    {kBotonModoListado, "wizprn.ico", "", Accion::ModoListado, nullptr, nullptr},
};

// Ten minutes alone end the program.
constexpr auto kLimiteSinUso = std::chrono::minutes(10);
constexpr int kPeriodoTimer = 3000;  // hundredths of a second
// A reminder scan that kept the frame's thread this long waited on the user (an alarm window):
// a scan that raises nothing reads a few records and returns at once.
constexpr auto kEsperaDelEscaneo = std::chrono::seconds(1);
constexpr rt::Color kRojo = 255;

std::string Recortado(std::string_view s) {
  return core::Clip(core::Left(s));
}

// A period as the runtime's "@T4" shows a time: hh:mm:ss.
std::string HorasMinutosSegundos(std::chrono::steady_clock::duration d) {
  long s = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return texto;
}

long NumeroDeTexto(std::string_view texto) {
  std::string t = Recortado(texto);
  long n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return ec == std::errc() && end == t.data() + t.size() ? n : 0;
}

class Marco : public rt::ProcedureWindow {
 public:
  Marco()
      : rt::ProcedureWindow(rt::WindowKind::MdiFrame, "Sistema de Gestión Integral", "Principal"),
        ventana_(GetWindow()),
        escala_(ventana_),
        resaltado_(ventana_) {
    Disenar();
  }

  int Init() override;
  int Kill() override;
  int HandleEvent(const rt::Event& e) override;
  int OnAccepted(int control) override;
  int OnOpenWindow() override;
  int OnCloseWindow() override;
  int OnTimer() override;

 private:
  void Disenar();
  void ActualizaTitulo();
  void ControlRespaldo();
  void Realizar(Accion accion, const char* procedimiento, const char* argumento);
  void CambiarModoListado();
  void MostrarModoListado();
  bool Escanear();
  rt::StatusZone& ZonaTiempo() { return ventana_.State().status[1]; }

  rt::Window& ventana_;
  services::FontScaler escala_;
  services::FocusHighlighter resaltado_;
  std::map<int, const Opcion*> opciones_;      // menu item -> what it does
  std::map<int, int> compartidos_;             // shared toolbar button -> its number
  std::map<int, const BotonPropio*> propios_;  // frame button -> what it does
  int menu_general_ = 0;
  int historial_ = 0;
  int modo_listado_ = 0;
  std::optional<core::SteadyTime> inicio_sin_uso_;
  // The end of a scan that waited on the user: the timer event that came due meanwhile is
  // stale, and the next scan is a whole period after it.
  std::optional<core::SteadyTime> fin_de_espera_;
};

void Marco::Disenar() {
  rt::WindowState& s = ventana_.State();
  s.icon = "sistema.ico";
  s.wallpaper = "FondoKV.jpg";
  s.width = 600;
  s.height = 360;
  s.resizable = true;
  s.status = {{300, ""}, {-1, ""}};  // messages; the idle time (and the scan's notice)
  int barra_menu = ventana_.Add(ControlType::Menubar, "?Menu");
  for (const Menu& m : Menus()) {
    int menu = ventana_.Add(ControlType::Menu, m.nombre, m.texto, barra_menu);
    ventana_.Control(menu).message = m.estado;
    if (std::string_view(m.nombre) == "?MenuGeneral") menu_general_ = menu;
    for (const Opcion& o : m.opciones) {
      int item = ventana_.Add(ControlType::Item, o.nombre, o.texto, menu);
      ventana_.Control(item).message = o.estado;
      opciones_[item] = &o;
    }
  }
  int barra = ventana_.Add(ControlType::Toolbar, "?Barra");
  ventana_.Control(barra).height = 20;
  int x = 2;
  auto boton = [&](const std::string& nombre, const char* icono, const char* ayuda, int ancho) {
    int id = ventana_.Add(ControlType::Button, nombre, "", barra);
    rt::ControlState& c = ventana_.Control(id);
    c.icon = icono;
    c.tip = ayuda;
    c.message = ayuda;
    c.x = x;
    c.y = 2;
    c.width = ancho;
    c.height = 14;
    x += ancho + 1;
    return id;
  };
  for (const BotonCompartido& b : kBarraCompartida)
    compartidos_[boton("?Boton" + std::to_string(b.numero), b.icono, b.ayuda, 16)] = b.numero;
  x += 6;
  for (const BotonPropio& b : kBarraPropia) {
    bool modo = b.numero == kBotonModoListado;
    int id = boton(modo ? "?TIPOLISTADO" : "?Boton" + std::to_string(b.numero), b.icono, b.ayuda,
                   modo ? 56 : 16);
    propios_[id] = &b;
    if (modo) modo_listado_ = id;
  }
  ventana_.SetTimer(kPeriodoTimer);
}

int Marco::Init() {
  services::InstalarVentanaMensaje();
  dic::UbicaArchivoINISistema();
  dic::NombreArchivoLog.Set(dic::ArmaNombreArchivoLog());
  dic::InicializaVariablesGlobales();
  SetRequest(0);
  SetResponse(0);
  dic::ModoListado.Set("A");
  ventana_.Control(modo_listado_).text = "Automatico";
  Open();
  // The change history joins the "&General" menu at run time.
  ventana_.Add(ControlType::Item, "?SepHistorial", "-", menu_general_);
  historial_ =
      ventana_.Add(ControlType::Item, "?Historial", "&Historial de Modificaciones", menu_general_);
  ventana_.Alert(rt::key::Enter);
  services::AplicarFuenteDelPrograma(escala_);
  ActualizaTitulo();
  ArmAlerts();
  services::ConfigurarResaltado(resaltado_);
  return rt::kLevelBenign;
}

int Marco::Kill() {
  rt::ProcedureWindow::Kill();
  escala_.UnscaleWindow();
  dic::VentanaPrincipal.store(0);
  return rt::kLevelBenign;
}

void Marco::ActualizaTitulo() {
  ventana_.State().title = TituloPrincipal();
}

int Marco::HandleEvent(const rt::Event& e) {
  // A login or the settings, on whatever thread, post the change of user or company.
  if (e.code == dic::kEventoTituloCambiado) {
    ActualizaTitulo();
    return rt::kLevelNotify;
  }
  // An update form that offers the shared toolbar by its request opened or closed.
  if (e.code == services::kEventoBarraCompartida) {
    for (auto [id, numero] : compartidos_)
      ventana_.Control(id).enabled = services::BotonHabilitado(numero);
    return rt::kLevelNotify;
  }
  // A report put the output mode back to automatic.
  if (e.code == services::kEventoModoListado) {
    MostrarModoListado();
    return rt::kLevelNotify;
  }
  if (e.code == rt::ev::Accepted && e.control == historial_ && historial_ != 0)
    IniciarProcedimiento("WhatsNew");
  resaltado_.TakeFocusEvent(e);
  if (e.code == rt::ev::AlertKey && e.keycode == rt::key::Enter) {
    ventana_.PressKey(rt::key::Tab);  // Enter acts as Tab
    return rt::kLevelNotify;
  }
  return rt::ProcedureWindow::HandleEvent(e);
}

int Marco::OnAccepted(int control) {
  if (auto it = compartidos_.find(control); it != compartidos_.end()) {
    int hilo = rt::ActiveWindowThread();
    if (hilo != 0 && hilo != rt::ThreadNumber()) {
      rt::PostToThread(hilo, rt::FieldEvent(rt::ev::Accepted, it->second));
      return rt::kLevelNotify;
    }
  } else if (auto op = opciones_.find(control); op != opciones_.end()) {
    Realizar(op->second->accion, op->second->procedimiento, op->second->argumento);
  }
  int rv = rt::ProcedureWindow::OnAccepted(control);
  if (auto b = propios_.find(control); b != propios_.end())
    Realizar(b->second->accion, b->second->procedimiento, b->second->argumento);
  return rv;
}

void Marco::Realizar(Accion accion, const char* procedimiento, const char* argumento) {
  rt::ProcedureArgs args;
  if (argumento) args.emplace_back(argumento);
  switch (accion) {
    case Accion::Ninguna:
      return;
    case Accion::Hilo:
      IniciarProcedimiento(procedimiento, args);
      return;
    case Accion::EnLugar:
      EjecutarProcedimiento(procedimiento, args);
      ActualizaTitulo();
      return;
    case Accion::Configuracion:
      IniciarProcedimiento(procedimiento, args);
      ActualizaTitulo();
      return;
    case Accion::Salir:
      Post(rt::ev::CloseWindow);
      return;
    case Accion::Resetear:
      ResetearPosicionVentanas();
      return;
    case Accion::Mosaico:
      rt::ArrangeChildWindows(ventana_.Id(), rt::Arrangement::Tile);
      return;
    case Accion::Cascada:
      rt::ArrangeChildWindows(ventana_.Id(), rt::Arrangement::Cascade);
      return;
    case Accion::Iconos:
      rt::ArrangeChildWindows(ventana_.Id(), rt::Arrangement::Icons);
      return;
    case Accion::ModoListado:
      CambiarModoListado();
      return;
    case Accion::Impresora:
      rt::SetUpPrinter(ventana_.Id());
      return;
    case Accion::Cortar:
      rt::EditFocusedControl(rt::EditAction::Cut);
      return;
    case Accion::Copiar:
      rt::EditFocusedControl(rt::EditAction::Copy);
      return;
    case Accion::Pegar:
      rt::EditFocusedControl(rt::EditAction::Paste);
      return;
  }
}

// The output modes in the order the button cycles them, each with the text it shows.
struct ModoDeListado {
  const char* modo;
  const char* texto;
};
constexpr ModoDeListado kModosListado[] = {
    {"A", "Automático"}, {"N", "Normal"}, {"P", "PDF"}, {"M", "eMail"}};

void Marco::CambiarModoListado() {
  std::string actual = dic::ModoListado.Get().substr(0, 1);
  constexpr std::size_t kModos = std::size(kModosListado);
  for (std::size_t i = 0; i < kModos; ++i) {
    if (actual != kModosListado[i].modo) continue;
    const ModoDeListado& siguiente = kModosListado[(i + 1) % kModos];
    dic::ModoListado.Set(siguiente.modo);
    ventana_.Control(modo_listado_).text = siguiente.texto;
    return;
  }
}

void Marco::MostrarModoListado() {
  std::string actual = dic::ModoListado.Get().substr(0, 1);
  for (const ModoDeListado& m : kModosListado)
    if (actual == m.modo) ventana_.Control(modo_listado_).text = m.texto;
}

int Marco::OnOpenWindow() {
  rt::MakeFolder("PDF");  // already there, or impossible: nothing to say
  dic::VentanaPrincipal.store(ventana_.Id());
  ControlRespaldo();
  if (dic::GLO.LOGINREQUERIDO.load() == 1) EjecutarProcedimiento("VentanaPresentacionLogin");
  ActualizaTitulo();
  if (dic::SinConfiguracionInicial.load() == 1) {
    rt::Beep(rt::Sound::Exclamation);
    rt::Message(
        "No se ha detectado una Configuración Inicial.|Se programan los parámetros por defecto "
        "para el |Sistema, pero se sugiere que se revise tal configuración.",
        "Configuración Inicial del Software", rt::kIconExclamation, rt::button::Ok);
    IniciarProcedimiento("VentanaParametrosSistema");
  }
  return rt::kLevelBenign;
}

// The backup obligation: a backup of two or more days ago, or none, while the system INI asks
// for backups, is required before the program goes on.
void Marco::ControlRespaldo() {
  rt::IniFile respaldo(Recortado(rt::DataFolderText()) + "\\respaldo.ini");
  long dia = NumeroDeTexto(respaldo.Fetch("Respaldo", "Dia", ""));
  if (dia != 0 && core::Today() - dia < 2) return;
  rt::IniFile sistema(dic::ArchivoINISistema.Get());
  if (NumeroDeTexto(sistema.Fetch("Respaldo", "Habilitado", "0")) != 1) return;
  rt::Beep(rt::Sound::Exclamation);
  rt::Message(
      "Para desbloquear el acceso al sistema se debe hacer |    un Backup de la base de datos "
      "del mismo",
      "Debe realizarse un respaldo", rt::kIconExclamation, rt::button::Ok);
  EjecutarProcedimiento("Respaldo");
}

// Closing the frame closes every other window first; one that stays keeps the frame open.
int Marco::OnCloseWindow() {
  return rt::CloseOtherThreadsWindows() ? rt::kLevelBenign : rt::kLevelNotify;
}

int Marco::OnTimer() {
  if (fin_de_espera_) {
    bool vencido =
        core::SteadyNow() - *fin_de_espera_ < std::chrono::milliseconds(kPeriodoTimer * 5);
    fin_de_espera_.reset();
    if (vencido) return rt::kLevelBenign;
  }
  if (rt::AnyWindowOtherThanFrame()) {
    ZonaTiempo().text.clear();
    inicio_sin_uso_.reset();
    return rt::kLevelBenign;
  }
  // Time the user spent in an alarm window is not idle time: the measure starts again, and so
  // does the timer's period.
  if (Escanear()) {
    inicio_sin_uso_.reset();
    fin_de_espera_ = core::SteadyNow();
    ventana_.SetTimer(kPeriodoTimer);
  }
  // Measured on the steady clock: midnight and a changed system date do not count.
  core::SteadyTime ahora = core::SteadyNow();
  if (!inicio_sin_uso_) inicio_sin_uso_ = ahora;
  auto sin_uso = ahora - *inicio_sin_uso_;
  ZonaTiempo().text = kTextoTiempoSinUso + HorasMinutosSegundos(sin_uso);
  if (sin_uso > kLimiteSinUso) ventana_.Close();  // ends the program, without a message
  return rt::kLevelBenign;
}

// The reminder scan, when it is part of the program, on this thread: the idle-time zone shows
// the scan's notice in bold red while it runs (flushed now: the scan may raise no window that
// would show it) and what it showed before once it returns. True when the scan kept the thread
// long enough to have waited on the user.
bool Marco::Escanear() {
  if (!rt::HasProcedure("ProcesoAgenda")) return false;
  const rt::StatusZone antes = ZonaTiempo();
  rt::StatusZone& zona = ZonaTiempo();
  zona.text = kTextoProcesando;
  zona.weight = rt::kFontBold;
  zona.color = kRojo;
  ventana_.Flush();
  core::SteadyTime inicio = core::SteadyNow();
  EjecutarProcedimiento("ProcesoAgenda");
  bool espero = core::SteadyNow() - inicio >= kEsperaDelEscaneo;
  ZonaTiempo() = antes;
  return espero;
}

}  // namespace

std::string TituloPrincipal() {
  dic::Usuario usuario = dic::UsuarioActual.Get();
  return Recortado(dic::TituloSistema.Get()) + " - " + Recortado(dic::NombreEmpresa.Get()) +
         " - USUARIO: " + Recortado(usuario.nombre) + " <" + std::to_string(usuario.nivel) + ">";
}

void Principal() {
  dic::ProcedureScope scope("Principal");
  Marco marco;
  marco.Run();
}

}  // namespace merix::shell
