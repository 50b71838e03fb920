// Every window of the program under the Qt back end on a 1366x768 screen, at the program's font,
// inside the frame at its default size: each one holds what it shows (every visible control
// inside the window's area, none under its status bar), shows every text whole (no caption,
// column heading or cell cut by its control or column), fits on the screen, and a child window
// fits the frame's client area. The forms are opened from their browses' insert button.
#include <unistd.h>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "masters/maestros.h"
#include "net/windows/ventanas_correo.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/window_mirror.h"
#include "shell/config_aspecto.h"
#include "shell/lanzador.h"
#include "shell/mantenimiento.h"
#include "shell/parametros_sistema.h"
#include "shell/procedimientos_shell.h"
#include "shell/respaldo.h"
#include "shell/services/ventana_mensaje.h"
#include "shell/services/ventana_parametros_listado.h"
#include "shell/usuarios.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/anchos_qt.h"
#include "tests/shell/qt/marco_qt.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/exportacion_afip.h"
#include "vouchers/procedimientos_comprobantes.h"
#include "vouchers/ventas.h"

namespace merix::rt::qt {
namespace {

// The offscreen screen of this test program is 1366x768, the smallest screen the program is
// used on; it is set before the application starts. With MERIX_PANTALLA=real the platform given
// stays (an X server of that size, to look at the windows as a window manager shows them).
const bool kPantalla = [] {
  if (const char* real = std::getenv("MERIX_PANTALLA"); real && std::string(real) == "real")
    return true;
  std::filesystem::path config = std::filesystem::temp_directory_path() /
                                 ("pantalla_1366_" + std::to_string(::getpid()) + ".json");
  std::ofstream(config) << R"({"screens": [{"name": "P", "x": 0, "y": 0, "width": 1366,)"
                        << R"( "height": 768, "logicalDpi": 96, "dpr": 1}]})";
  std::string platform = "offscreen:configfile=" + config.string();
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  return true;
}();

// The largest amount the lists' pictures show whole ("@n$-17.2": "$9.999.999.999,99").
const core::Decimal kMontoMayor = *core::Decimal::Parse("9999999999.99");

// A row or two in the files whose lists and forms show them, each as long as the program lets it
// be, so that the lists' columns and the forms' texts are judged on what they show: a customer
// with a long name and address, its tax number and the longest VAT category, a supplier, and a
// sale and a purchase of the largest amounts their pictures show.
void Datos() {
  std::thread([] {
    dictionary::ProvinciasRecord p;
    p.Cod_Provincia = 23;
    p.Provincia = "Tierra del Fuego";
    merix::testing::AddRecord(dictionary::ProvinciasDecl(), p);
    dictionary::CategIVARecord iva;
    iva.Cod_Iva = 3;
    iva.Descripcion = "Responsable Inscripto - Agente";  // all 30 characters
    iva.LETRACOMPROBANTE = "A";
    iva.DiscriminaIVA = 1;
    merix::testing::AddRecord(dictionary::CategIVADecl(), iva);
    dictionary::LocalidadesRecord loc;
    loc.Cod_Postal = 9410;
    loc.NombreLocalidad = "Ushuaia - Parque Nacional Tierra del Fuego";
    loc.COD_PROVINCIA = "23";
    merix::testing::AddRecord(dictionary::LocalidadesDecl(), loc);
    dictionary::ClientesRecord c;
    c.Cod_Cliente = 1;
    c.Nombre_Cliente = "Distribuidora Mayorista del Sur Gómez SRL";
    c.Domicilio_Cliente = "Avenida Presidente Hipólito Yrigoyen 4588";
    c.COD_POSTAL = 9410;
    c.COD_IVA = 3;
    c.CUIT_CLIENTE = 30712345678;
    c.Telefono1_Cliente = "(0362) 442-1234";
    merix::testing::AddRecord(dictionary::ClientesDecl(), c);
    dictionary::ProveedoresRecord pro;
    pro.Cod_Proveedor = 1;
    pro.Nombre_Proveedor = "Compañía Industrial y Comercial de Insumos del Noroeste SA";
    pro.COD_IVA = 3;
    pro.Telefono1_Proveedor = "(0381) 421-5566";
    merix::testing::AddRecord(dictionary::ProveedoresDecl(), pro);
    dictionary::VentasRecord v;
    v.Cod_CpteVenta = 1;
    v.Fecha = core::Date(12, 13, 2026);
    v.Cod_Cliente = 1;
    v.TipoComprobante = "NC";
    v.LetraComprobante = "A";
    v.NroComprobante = 999999999999.0;
    v.MontoTotal = kMontoMayor;
    merix::testing::AddRecord(dictionary::VentasDecl(), v);
    dictionary::NotasRecord nota;
    nota.CODIGOINTERNO = 1;
    nota.DESCRIPCION = "Pedido de precios de insumos para el cierre de diciembre";
    merix::testing::AddRecord(dictionary::NotasDecl(), nota);
    dictionary::AgendaRecordatoriaRecord tarea;
    tarea.CODIGOINTERNO = 1;
    tarea.Asunto = "Reunión con el contador por el cierre de diciembre";
    tarea.Fecha = core::Date(12, 13, 2026);
    tarea.Hora = core::TimeValue(23, 59);
    tarea.Prioridad = 3;
    tarea.Alarma = 1;
    merix::testing::AddRecord(dictionary::AgendaRecordatoriaDecl(), tarea);
    dictionary::ComprasRecord cmp;
    cmp.Cod_Compra = 1;
    cmp.Cod_Proveedor = 1;
    cmp.Fecha = cmp.Fecha_Contabilizacion = cmp.Fecha_Pago = core::Date(12, 13, 2026);
    cmp.TipoComprobante = "FC";
    cmp.LetraComprobante = "A";
    cmp.NroComprobante = 999999999999.0;
    cmp.Monto = cmp.MontoMedioCobro = kMontoMayor;
    merix::testing::AddRecord(dictionary::ComprasDecl(), cmp);
    EndThreadContext();
    CloseThreadConnection();
  }).join();
}

// One user, so that the login window stays open (with none it closes itself at once).
void UnUsuario() {
  std::thread([] {
    dictionary::TableAccess& t = dictionary::Access(dictionary::UsuariosDecl());
    ASSERT_TRUE(t.Open());
    auto& u = t.Buffer<dictionary::UsuariosRecord>();
    u = {};
    u.Cod_Usuario = 1;
    u.Nombre_Usuario = "Administrador";
    u.Login_Usuario = "ADMIN";
    u.NIVELACCESO = 9;
    ASSERT_TRUE(t.File().Add());
    t.Close();
    EndThreadContext();
    CloseThreadConnection();
  }).join();
}

// The size each top-level window had when it was first shown: a window that grows after it
// shows is left by the window manager where it was placed at the smaller size, and some window
// managers keep painting only what that size covered.
class PrimeraVista : public QObject {
 public:
  std::map<const QWidget*, QSize> vistas;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (e->type() == QEvent::Show && w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)))
      vistas.emplace(w, w->size());
    return false;
  }
};

struct Caso {
  const char* procedure;  // by name, or `abrir` run on a thread of its own
  std::vector<std::string> args;
  const char* title;
  const char* insert_form;  // the form the browse's insert button opens; nullptr: none
  std::function<void()> abrir = {};
  // The window asks before it closes (a run window): answered with Yes, its first button.
  bool pregunta_al_cerrar = false;
  // The browse's button that opens the form: a new record, or the one the list opens on.
  const char* boton_formulario = "?INSERT";
};

class VentanasEnteras : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    qApp->installEventFilter(&primera_vista_);
    carpetas_.emplace();
    ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    dictionary::InstallThreadSetup();
    // The program's own font, as the main procedure sets it.
    dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    dictionary::EstadoFuentes.store(3);
    shell::RegistrarProcedimientosShell();
    masters::RegistrarProcedimientosMaestros();
    vouchers::RegistrarProcedimientosComprobantes();
    agenda::RegistrarProcedimientosAgenda();
    net::RegistrarVentanasCorreo();
    UnUsuario();
    std::ofstream(DataFolder() / "Historial.txt") << "!Versión 8.0\n+ Nuevo\n";
    CorreoConfigurado();
  }

  // The mail windows as a configured installation opens them: without the settings each one
  // first says what is missing, in a message that waits over it.
  static void CorreoConfigurado() {
    using Claves = std::vector<std::pair<const char*, const char*>>;
    auto ajusta = [](const char* archivo, const char* seccion, const Claves& claves) {
      IniFile ini(archivo);
      ini.OwnerOnly();
      for (auto [clave, valor] : claves) EXPECT_TRUE(ini.Update(seccion, clave, valor)) << clave;
    };
    ajusta(net::kArchivoKVMail, net::kSeccionKVMail,
           {{"Server", "smtp.estudio.com.ar"},
            {"Port", "587"},
            {"From", "administracion@acme.com.ar"},
            {"Organization", "ACME SA"}});
    ajusta(net::kArchivoSoporte, net::kSeccionSoporte,
           {{"Server", "smtp.soporte.com.ar"},
            {"Port", "587"},
            {"ToField", "soporte@soporte.com.ar"},
            {"ReplyTo", "administracion@acme.com.ar"}});
  }
  void TearDown() override {
    QtTest::TearDown();
    qApp->removeEventFilter(&primera_vista_);
    ResetProgramEnd();
    EXPECT_TRUE(WaitForProcedureThreads(std::chrono::seconds(30)));
    dictionary::ReiniciaVariablesGlobales();
    carpetas_.reset();
  }

  void Revisa(int w, const std::string& nombre) {
    SCOPED_TRACE(nombre);
    QWidget* top = Server().WindowWidget(w);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(Until([&] { return top->isVisible(); }));
    // A list of a file the data above fills is checked with its rows, which its thread reads
    // after the window shows.
    static const std::set<std::string> con_filas = {
        "ExaminarProvincia",   "ExaminarLocalidades", "ExaminarCategIVA", "ExaminarClientes",
        "ExaminarProveedores", "ExaminarUsuarios",    "ExaminarAgenda",   "Notas",
        "ExaminarCompras",     "ExaminarVentas"};
    if (con_filas.count(nombre)) {
      EXPECT_TRUE(Until([&] {
        for (QTreeWidget* t : top->findChildren<QTreeWidget*>())
          if (t->isVisibleTo(top) && t->topLevelItemCount() > 0) return true;
        return false;
      })) << "la lista no muestra los registros";
    }
    Still(top);
    EXPECT_EQ(FueraDeVista(w), "");
    EXPECT_EQ(FueraDelMarco(w), "");
    EXPECT_EQ(Cortados(Server().Mirror(w)->Body()), std::vector<std::string>{});
    if (Server().Mirror(w)->State().resizable) {  // the user can make it larger
      EXPECT_GT(top->maximumWidth(), top->width());
      EXPECT_GT(top->maximumHeight(), top->height());
    }
    auto vista = primera_vista_.vistas.find(top);
    ASSERT_NE(vista, primera_vista_.vistas.end());
    auto texto = [](QSize t) {
      return std::to_string(t.width()) + "x" + std::to_string(t.height());
    };
    EXPECT_EQ(texto(vista->second), texto(top->size())) << "mostrada a un tamaño, luego a otro";
    Capture(w, nombre);
  }

  // What of a child window the frame's client area cannot show; "" for a window of its own.
  std::string FueraDelMarco(int w) {
    auto* sub = qobject_cast<QMdiSubWindow*>(Server().WindowWidget(w));
    if (!sub || !sub->mdiArea()) return "";
    QRect area = sub->mdiArea()->viewport()->rect();
    QRect ventana = sub->geometry();
    if (area.contains(ventana)) return "";
    return std::to_string(ventana.x()) + "," + std::to_string(ventana.y()) + " " +
           std::to_string(ventana.width()) + "x" + std::to_string(ventana.height()) +
           " fuera del marco " + std::to_string(area.width()) + "x" + std::to_string(area.height());
  }

  // Starts the frame at its default size (not a first run, no place stored) and waits until it
  // shows; its number.
  int Marco() {
    EXPECT_TRUE(IniFile(".\\plovix.ini").Update("Usuario", "Usuario", "ACME SA"));
    return OpenFrame(Server());
  }

  void Cierra(int w) {
    primera_vista_.vistas.erase(Server().WindowWidget(w));
    if (WindowMirror* mirror = Server().Mirror(w)) mirror->PostWindow(ev::CloseWindow);
    ASSERT_TRUE(WaitClosed(w));
  }

  std::optional<testing::TemporaryFolders> carpetas_;
  PrimeraVista primera_vista_;
};

TEST_F(VentanasEnteras, EveryWindowHoldsWhatItShowsOnA1366By768Screen) {
  ASSERT_TRUE(kPantalla);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
  Datos();
  int marco = Marco();
  ASSERT_NE(marco, 0);
  Revisa(marco, "Principal");
  // The VAT books' run windows and the sales forms open on what the program keeps.
  auto libro = [](const char* procedure) {
    return [procedure] {
      dictionary::ModoListado.Set("P");
      CallProcedure(procedure);
    };
  };
  const Caso casos[] = {
      {"VentanaConfigAspecto", {}, shell::kTituloAspecto, nullptr},
      {"VentanaParametrosSistema", {}, shell::kTituloParametros, nullptr},
      {"ExaminarUsuarios",
       {},
       shell::kTituloExaminarUsuarios,
       shell::kTituloFormularioUsuario,
       [] {
         dictionary::Usuario administrador = dictionary::UsuarioActual.Get();
         administrador.nivel = 9;  // the form adds users for the administrator only
         dictionary::UsuarioActual.Set(administrador);
         CallProcedure("ExaminarUsuarios");
       }},
      {"WhatsNew", {}, "Historial de Modificaciones", nullptr},
      {"ExaminarProvincia",
       {},
       "Examinando el archivo de Provincias",
       "Actualizando un registro de Provincias"},
      {"ExaminarLocalidades",
       {},
       "Examinando el archivo de Localidades",
       "Actualizando un registro de Localidades"},
      {"ExaminarCategIVA",
       {" "},
       "Examinando el archivo de Cat. de I.V.A.",
       "Actualizando un registro de Categoría de IVA"},
      {"ExaminarRubrosComerciales",
       {},
       "Examinar el Archivo de Rubros Comerciales",
       "Agregando Registro"},
      {"ExaminarTiposDocumento", {}, "Examinar Tipos de Documentos (AFIP)", nullptr},
      {"VentanaParametrosListado",
       {},
       services::kTituloParametrosListado,
       nullptr,
       [] {
         dictionary::ModoListado.Set("X");  // a mode the window asks about
         dictionary::ParametrosListado p;
         services::VentanaParametrosListado(p);
       }},
      {"VentanaMensaje",
       {},
       "Guardar Registro",
       nullptr,
       [] {
         services::InstalarVentanaMensaje();
         Message("¿ Desea guardar los cambios?|Los datos ingresados se perderán.",
                 "Guardar Registro", kIconQuestion, button::Yes | button::No | button::Cancel);
       }},
      {"ExaminarClientes",
       {},
       "Examinando el archivo de Clientes",
       "Actualizando un registro de Clientes"},
      {"ExaminarProveedores",
       {" "},
       "Examinando el archivo de Proveedores",
       "Actualizando un registro de Proveedores"},
      // The sale of the long customer: its form shows the customer's data.
      {"ExaminarVentas",
       {},
       "Examinando el archivo de Ventas",
       "Actualizando un registro de Comprobante de Ventas",
       {},
       false,
       "?CHANGE"},
      {"CargarCpteAnulado", {}, vouchers::kTituloCpteAnulado, nullptr},
      {"ExaminarCompras",
       {},
       "Examinando el archivo de Compras",
       "Actualizando un registro de Compras"},
      // Every report runs in the report frame's one progress window, which these two show; the
      // list reports (customers, suppliers, notes, topics) ask their output in
      // VentanaParametrosListado, which is checked above.
      {"LibroIVAVentas", {}, "Generating Report", nullptr, libro("LibroIVAVentas"), true},
      {"LibroIVACompras", {}, "Generating Report", nullptr, libro("LibroIVACompras"), true},
      {"ProcesoExportacionAFIPComprasVentas", {}, vouchers::kTituloExportacionAfip, nullptr},
      {"ExaminarAgenda",
       {},
       "Examinando el archivo de Agenda",
       "Actualizando un registro de Agenda"},
      {"ExaminarRubrosAgenda",
       {},
       "Examinar los Rubros para la Agenda",
       "Actualizando un Rubro para la Agenda"},
      {"ExaminarAgendaDirecciones",
       {},
       "Examinar la Agenda de Contactos",
       "Actualizando un registro de la Agenda"},
      {"Notas", {}, "Examinando el archivo de Textos", "Actualizando un registro de Textos"},
      {"ExaminarTemas", {}, "Examinando el archivo de Notas", "Actualizando una Nota (Temas)"},
      // The reminder as the frame's timer opens it, a dialog of its own.
      {"FormularioAgendaAlarma", {"1"}, "Actualizando un registro de Agenda", nullptr},
      {"Respaldo", {}, shell::kTituloRespaldo, nullptr},
      {"RuntimeFileManager", {}, shell::kTituloMantenimiento, nullptr},
      // December: the longest month's name.
      {"Calendario", {std::to_string(core::Date(12, 13, 2026))}, "Calendario", nullptr},
      {services::kProcedimientoNoDisponible,
       {"ExaminarClientes"},
       shell::kTituloNoDisponible,
       nullptr},
      {"EnvioEmailKVFull",
       {"contador@estudio.com.ar", "", "Libro de IVA Ventas", "", "Se adjunta el libro.", "1"},
       net::kTituloEnvioEmail,
       nullptr},
      {"KVSoporte", {}, net::kTituloSoporte, nullptr},
      // Last: closing the login without logging in ends the program.
      {"VentanaPresentacionLogin", {}, "", nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.procedure);
    std::atomic<bool> fin{false};
    if (caso.abrir)
      RunOnThread(caso.abrir, fin);
    else
      StartProcedure(caso.procedure, caso.args);
    int w = WaitWindow(caso.title);
    ASSERT_NE(w, 0);
    Revisa(w, caso.procedure);
    if (caso.insert_form) {
      auto* agregar = Widget<QAbstractButton>(w, caso.boton_formulario);
      ASSERT_NE(agregar, nullptr);
      ASSERT_TRUE(Until([&] { return agregar->isEnabled() && agregar->isVisible(); }));
      Activate(w);
      QTest::mouseClick(agregar, Qt::LeftButton);
      int f = WaitWindow(caso.insert_form);
      ASSERT_NE(f, 0);
      Revisa(f, std::string(caso.procedure) + "_formulario");
      // A form whose record its opening recomputed asks whether to keep it: not kept.
      SetMessageHook([](const MessageArgs&) { return static_cast<unsigned>(button::No); });
      Cierra(f);
      SetMessageHook(nullptr);
    }
    if (caso.pregunta_al_cerrar)
      SetMessageHook([](const MessageArgs& m) {
        bool lista = m.buttons && m.buttons->find('|') != std::string::npos;
        return lista ? 1u : static_cast<unsigned>(button::Yes);
      });
    Cierra(w);
    SetMessageHook(nullptr);
    if (caso.abrir) {
      ASSERT_TRUE(Until([&] { return fin.load(); }));
    }
  }
  // The login's close ended the program, and with it the frame.
  EXPECT_TRUE(WaitClosed(marco));
  EXPECT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
}

// The frame opens whole on the screen, its status bar in sight: at its design size and the
// default place the first time, and, from a place stored past an edge, brought back onto it.
TEST_F(VentanasEnteras, TheFrameOpensWholeOnTheScreen) {
  ASSERT_TRUE(IniFile(".\\plovix.ini").Update("Usuario", "Usuario", "ACME SA"));  // not a first run
  struct Lugar {
    const char* caso;
    const char *xpos, *ypos, *width, *height;  // dialog units; nullptr: none stored
  };
  const Lugar lugares[] = {
      {"primera vez", nullptr, nullptr, nullptr, nullptr},
      {"más allá del borde derecho", "700", "20", "500", "300"},
      {"más allá del borde inferior", "20", "300", "500", "300"},
      {"fuera de toda pantalla", "-3000", "-400", "500", "300"},
  };
  for (const Lugar& l : lugares) {
    SCOPED_TRACE(l.caso);
    IniFile ini(".\\PRUEBA.INI");
    for (auto [clave, valor] : {std::pair{"xpos", l.xpos}, std::pair{"ypos", l.ypos},
                                std::pair{"width", l.width}, std::pair{"height", l.height}})
      ASSERT_TRUE(ini.Update("Principal", clave, valor ? valor : ""));
    int marco = OpenFrame(Server());
    ASSERT_NE(marco, 0);
    QWidget* top = Server().WindowWidget(marco);
    ASSERT_TRUE(top != nullptr && top->isVisible());
    QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's own area and its title bar (the frame's thin border aside).
    QRect dentro = top->geometry();
    EXPECT_TRUE(pantalla.contains(dentro))
        << dentro.x() << "," << dentro.y() << " " << dentro.width() << "x" << dentro.height();
    EXPECT_GE(top->frameGeometry().top(), pantalla.top());
    auto* estado = top->findChild<QStatusBar*>();
    ASSERT_NE(estado, nullptr);
    EXPECT_TRUE(pantalla.contains(QRect(estado->mapToGlobal(QPoint()), estado->size())));
    auto vista = primera_vista_.vistas.find(top);
    ASSERT_NE(vista, primera_vista_.vistas.end());
    EXPECT_EQ(vista->second, top->size());
    if (!l.xpos) {
      EXPECT_EQ(top->size(), QSize(1050, 720));  // 600 by 360 units at its font
    }
    Cierra(marco);
    ASSERT_TRUE(Until([] { return RunningProcedureThreads().empty(); }));
  }
}

}  // namespace
}  // namespace merix::rt::qt
