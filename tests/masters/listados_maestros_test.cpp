// The customer and supplier lists started from their browses' "Listados..." menu, as a user meets
// them: for each filter the browse builds (the active-only box, the carrier mode, F4 on each
// column, a query) the PDF holds exactly the rows the browse lists, each with its own locality,
// and the customers' count equals the lines printed. Also the mail of the PDF to the accountant,
// and an empty list that produces nothing.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "shell/services/record_query.h"
#include "shell/services/report_frame.h"
#include "tests/masters/maestros_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/shown_windows.h"

namespace merix::masters {
namespace {

namespace dic = dictionary;
using Textos = std::vector<std::string>;

// The arrays kClientes and kProveedores are both the records written to the files and the source
// of the lines expected in the PDF. SetUp stores them and registers the list procedures in
// wrappers that leave their answer in listado_. A test opens a browse, narrows it, and calls
// Listar, which sets ModoListado, presses the menu button and waits for that answer. Detalle then
// extracts the printed lines from the PDF, and Lineas builds the expected ones from the names the
// browse should show. The lists run on a different thread from the test, so listado_ is atomic and
// correos_ is guarded by mutex_.
constexpr const char* kExaminarClientes = "Examinando el archivo de Clientes";
constexpr const char* kExaminarProveedores = "Examinando el archivo de Proveedores";

// One customer or supplier; transportista is stored only for suppliers. Customer codes
// deliberately disagree with the order of names (Gómez Beto is 12 and García Carla 13), so a list
// printed by code would not match the expected lines.
struct Fila {
  int codigo;
  const char* nombre;
  const char* domicilio;
  std::uint32_t postal;
  const char* telefono;
  int inactivo;
  int transportista;
};

// Customer 14's postcode names no locality.
const Fila kClientes[] = {{11, "Acosta Ana", "Mitre 100", 3500, "4421", 0, 0},
                          {12, "Gómez Beto", "San Martín 5", 5000, "4422", 0, 0},
                          {13, "García Carla", "Mitre 200", 3500, "3511", 0, 0},
                          {14, "Pérez Dario", "Belgrano 9", 9999, "4423", 0, 0},
                          {15, "Núñez Fabián", "Rivadavia 1", 3500, "3512", 0, 0},
                          {16, "Zapata Elsa", "Mitre 300", 5000, "4424", 1, 0}};
// Both carriers are here in two states, Agro Sur active and Transportes Mar inactive, so the
// carrier mode and the active-only box can be told apart.
const Fila kProveedores[] = {{1, "Agro Sur", "Ruta 11", 3500, "4431", 0, 1},
                             {2, "Bulonera Oeste", "Mitre 50", 5000, "4432", 0, 0},
                             {3, "Distribuidora Este", "Mitre 60", 3500, "4433", 1, 0},
                             {4, "Gas Norte", "Roca 7", 5000, "4434", 0, 0},
                             {5, "Transportes Mar", "Ruta 16", 3500, "4435", 1, 1}};

class ListadosMaestrosTest : public MaestrosTest {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they must be
    // static and not locals of this function. There can be only one application object in a
    // process, hence the check, and it is left alive for later suites.
    static int argc = 1;
    static char name[] = "test_masters";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    MaestrosTest::SetUp();
    // Pdf looks for the finished lists in this folder.
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "sistema.ini").string());
    // The reports as the program registers them, their answers kept.
    rt::RegisterProcedure("Listado_Clientes", [this](const rt::ProcedureArgs& args) {
      Listado_Clientes(args.empty() ? std::string() : args[0]);
      // Copied as soon as the list returns. This is also what ends the wait in Listar, so it must
      // come after the call.
      listado_ = dic::RespuestaGlobal();
      return std::string();
    });
    rt::RegisterProcedure("Listado_Proveedores", [this](const rt::ProcedureArgs&) {
      Listado_Proveedores();
      listado_ = dic::RespuestaGlobal();
      return std::string();
    });
    // Stands in for the mail procedure: it records the arguments and sends nothing.
    rt::RegisterProcedure(services::kProcedimientoMail, [this](const rt::ProcedureArgs& a) {
      std::lock_guard lock(mutex_);
      correos_.push_back(a);
      return std::string();
    });
    AgregarLocalidad(3500, "Resistencia", "2");
    AgregarLocalidad(5000, "Córdoba", "12");
    for (const Fila& f : kClientes) {
      dic::ClientesRecord c;
      c.Cod_Cliente = static_cast<std::uint16_t>(f.codigo);
      c.Nombre_Cliente = f.nombre;
      c.Domicilio_Cliente = f.domicilio;
      c.COD_POSTAL = f.postal;
      c.Telefono1_Cliente = f.telefono;
      // The CUIT is stored as a floating-point number. Eleven digits are well within what a double
      // holds exactly, so Linea can rebuild the same value as an integer.
      c.CUIT_CLIENTE = 20000000000.0 + f.codigo;
      c.Inactivo = static_cast<std::uint8_t>(f.inactivo);
      Agregar(dic::ClientesDecl(), c);
    }
    for (const Fila& f : kProveedores) {
      dic::ProveedoresRecord p;
      p.Cod_Proveedor = static_cast<std::uint16_t>(f.codigo);
      p.Nombre_Proveedor = f.nombre;
      p.Domicilio_Proveedor = f.domicilio;
      p.COD_POSTAL = f.postal;
      p.Telefono1_Proveedor = f.telefono;
      p.Inactivo = static_cast<std::uint8_t>(f.inactivo);
      p.Transportista = static_cast<std::uint8_t>(f.transportista);
      Agregar(dic::ProveedoresDecl(), p);
    }
  }
  void TearDown() override {
    // The registered procedures use this object through their captured this, so whatever is still
    // running has to finish before the test is taken down.
    EsperarFin();
    rt::UnregisterProcedure(services::kProcedimientoMail);
    MaestrosTest::TearDown();
  }

  // Starts the list from the browse's menu in `modo` and waits until the browse has it back.
  void Listar(int w, const char* modo = "P") {
    // -1 means "not answered yet". It is set before the button is pressed, or the answer of the
    // previous list would end the wait at once.
    listado_ = -1;
    dic::ModoListado.Set(modo);
    ui_.Press(w, "?Listado");
    // Waits at most 3000 times 10 ms, about 30 seconds, before the check below reports that the
    // list never came back.
    for (int i = 0; i < 3000 && listado_ == -1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A fatal check in a helper leaves only the helper, not the test that called it, so the tests
    // look at listado_ again themselves.
    ASSERT_NE(listado_, -1);
    ASSERT_TRUE(ui_.Settle(w));
  }
  static std::filesystem::path Pdf(const char* titulo) {
    return std::filesystem::path(rt::DataFolderText()) / "PDF" / (std::string(titulo) + ".PDF");
  }
  // The PDF's lines whose first words name one of `filas`, one blank between words; the number
  // after "Cantidad de Registros:" (-1 when there is none).
  static Textos Detalle(const char* titulo, const Fila* filas, std::size_t n, int& cuenta) {
    Textos lineas;
    cuenta = -1;
    // Lines are kept in printed order, and a row printed twice appears twice, so comparing the
    // result with Lineas also checks order and repetition.
    for (const std::string& junta : testing::PdfLines(Pdf(titulo))) {
      const std::string kCantidad = "Cantidad de Registros: ";
      // rfind with position 0 only tests whether the line starts with the text. "Cantidad de
      // Registros: 5" gives 5.
      if (junta.rfind(kCantidad, 0) == 0) cuenta = std::atoi(junta.c_str() + kCantidad.size());
      for (std::size_t i = 0; i < n; ++i)
        if (junta.rfind(std::string(filas[i].nombre) + " ", 0) == 0) lineas.push_back(junta);
    }
    return lineas;
  }
  // The detail line of a row as the list prints it, its locality by its postcode.
  static std::string Linea(const Fila& f, bool cuit) {
    std::string l = std::string(f.nombre) + " " + f.domicilio;
    // Postcode 9999 gets nothing, so Pérez Dario's address is followed directly by his telephone.
    // A locality carried over from the row printed before would make this comparison fail.
    if (f.postal == 3500) l += " Resistencia";
    if (f.postal == 5000) l += " Córdoba";
    l += std::string(" ") + f.telefono;
    if (cuit) {
      long n = 20000000000L + f.codigo;  // as stored
      char texto[20];
      // Splits the eleven digits into two, eight and one. For customer 11, 20000000011 gives 20,
      // then 2000000001 % 100000000 = 1 padded to eight digits, then 1: "20-00000001-1".
      std::snprintf(texto, sizeof texto, " %02ld-%08ld-%ld", n / 1000000000, n / 10 % 100000000,
                    n % 10);
      l += texto;
    }
    return l;
  }
  static Textos Lineas(const Fila* filas, std::size_t n, const Textos& nombres, bool cuit) {
    Textos out;
    // The outer loop runs over the names, so the result follows the order of the browse and not
    // that of the array.
    for (const std::string& nombre : nombres)
      for (std::size_t i = 0; i < n; ++i)
        if (nombre == filas[i].nombre) out.push_back(Linea(filas[i], cuit));
    return out;
  }
  void F4(int w, int fila, const char* valor) {
    ui_.Key(w, rt::key::F4);
    // A value is applied with ?FINDNEXT, while an empty one leaves through ?CANCEL, which is how
    // the tests remove the filter. If the browse does not settle, the last message shown is added
    // to the failure.
    Buscar(fila, valor, valor[0] ? "?FINDNEXT" : "?CANCEL");
    ASSERT_TRUE(ui_.Settle(w)) << (Mostrados().empty() ? "" : Mostrados().back().text);
  }
  void Consulta(int w, const char* operador, const char* valor) {
    ui_.Press(w, "?QUERY");
    int q = Ventana(services::kTituloConsulta);
    ASSERT_NE(q, 0);
    // An empty operator means "remove the query": the window is cleared and then accepted with the
    // same ?QOK as a new condition.
    if (*operador) {
      ui_.Choose(q, "?Operador2", operador);
      ui_.Type(q, "?Valor2", valor);
    } else {
      ui_.Press(q, "?QCLEAR");
    }
    ui_.Press(q, "?QOK");
    ASSERT_TRUE(ui_.WaitClosed(q));
    ASSERT_TRUE(ui_.Settle(w));
  }
  std::vector<rt::ProcedureArgs> Correos() {
    // Returns a copy made under the lock, so the caller can examine it freely while the mail
    // procedure may still be adding to the original.
    std::lock_guard lock(mutex_);
    return correos_;
  }

  std::atomic<int> listado_{-1};
  std::mutex mutex_;
  std::vector<rt::ProcedureArgs> correos_;
};

// One change to the browse and the names that must remain, in list order. nombres is checked
// twice, against the browse and against the PDF.
struct Paso {
  const char* que;
  std::function<void()> hacer;
  Textos nombres;  // what the browse and the list then show
};

TEST_F(ListadosMaestrosTest, TheCustomerListPrintsWhatTheBrowseLists) {
  int w = Abrir("ExaminarClientes", kExaminarClientes);
  ASSERT_NE(w, 0);
  auto nada = [] {};
  // The steps share one window and run in this order. Each F4 is expected to replace the one
  // before, as the name step lists three customers after the code step had left one. Zapata Elsa
  // also matches "mitre" and "442", but she is inactive and must stay out until the last step
  // turns the box off.
  const Paso pasos[] = {
      {"active only",
       nada,
       {"Acosta Ana", "García Carla", "Gómez Beto", "Núñez Fabián", "Pérez Dario"}},
      {"F4 on the code", [&] { F4(w, 1, "13"); }, {"García Carla"}},
      {"F4 on the name", [&] { F4(w, 2, "ez"); }, {"Gómez Beto", "Núñez Fabián", "Pérez Dario"}},
      {"F4 on the address", [&] { F4(w, 3, "mitre"); }, {"Acosta Ana", "García Carla"}},
      {"F4 on the locality",
       [&] { F4(w, 4, "resis"); },
       {"Acosta Ana", "García Carla", "Núñez Fabián"}},
      {"F4 on the telephone",
       [&] { F4(w, 5, "442"); },
       {"Acosta Ana", "Gómez Beto", "Pérez Dario"}},
      {"F4 removed, a query on the name",
       [&] {
         F4(w, 0, "");
         Consulta(w, "Comienza con", "g");
       },
       {"García Carla", "Gómez Beto"}},
      {"no query, the box off",
       [&] {
         Consulta(w, "", "");
         ui_.Press(w, "?SoloActivos");
       },
       {"Acosta Ana", "García Carla", "Gómez Beto", "Núñez Fabián", "Pérez Dario", "Zapata Elsa"}},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.que);
    p.hacer();
    ASSERT_TRUE(ui_.Settle(w));
    // Checked before printing, so a wrong filter is told apart from a list that prints something
    // other than what the browse shows.
    EXPECT_EQ(Columna(w, 1), p.nombres);
    Listar(w);
    EXPECT_EQ(listado_, rt::ResponseCompleted);
    int cuenta = 0;
    Textos lineas = Detalle("Listado de Clientes", kClientes, std::size(kClientes), cuenta);
    EXPECT_EQ(lineas, Lineas(kClientes, std::size(kClientes), p.nombres, true));
    // The printed count is compared with the lines really found, and those have just been compared
    // with the expected names.
    EXPECT_EQ(cuenta, static_cast<int>(lineas.size()));
    EXPECT_EQ(dic::ModoListado.Get(), "A");
  }
  // No message may have come up in any step. The text after << is evaluated only when the check
  // fails, so index 0 is not read from an empty list.
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;
  Cerrar(w);
}

TEST_F(ListadosMaestrosTest, TheSupplierListPrintsWhatTheBrowseListsByName) {
  struct Caso {
    const char* modo;
    Paso paso;
  };
  auto nada = [] {};
  // Declared before the table because its lambdas capture it by reference. It is still 0 when they
  // are created, and each of them sees the window opened in its own turn.
  int w = 0;
  // Each case opens a new browse, with modo as its argument. Modes "T" and " " separate carriers
  // from the plain list: with the box off, "T" must leave only suppliers 1 and 5.
  const Caso casos[] = {
      {" ", {"active only", nada, {"Agro Sur", "Bulonera Oeste", "Gas Norte"}}},
      {"T",
       {"carriers, the box off",
        [&] { ui_.Press(w, "?SoloActivos"); },
        {"Agro Sur", "Transportes Mar"}}},
      {" ", {"F4 on the locality", [&] { F4(w, 4, "córd"); }, {"Bulonera Oeste", "Gas Norte"}}},
      {"P", {"a query on the name", [&] { Consulta(w, "Comienza con", "b"); }, {"Bulonera Oeste"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.paso.que);
    w = Abrir("ExaminarProveedores", kExaminarProveedores, 0, {c.modo});
    ASSERT_NE(w, 0);
    c.paso.hacer();
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Columna(w, 1), c.paso.nombres);
    Listar(w);
    EXPECT_EQ(listado_, rt::ResponseCompleted);
    int cuenta = 0;
    EXPECT_EQ(Detalle("Listado de Proveedores", kProveedores, std::size(kProveedores), cuenta),
              Lineas(kProveedores, std::size(kProveedores), c.paso.nombres, false));
    // This list prints no total, so Detalle must leave its initial -1.
    EXPECT_EQ(cuenta, -1) << "no count";
    Cerrar(w);
  }
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;
}

TEST_F(ListadosMaestrosTest, ModeMMailsThePdfToTheAccountant) {
  // Written before the list starts, as the address the mail must carry is taken from this setting.
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  int w = Abrir("ExaminarProveedores", kExaminarProveedores, 0, {" "});
  Listar(w, "M");
  EXPECT_EQ(listado_, rt::ResponseCompleted);
  Cerrar(w);
  auto correos = Correos();
  ASSERT_EQ(correos.size(), 1u);
  // Protects the indexes below, which reach position 3: the address is at 0, the subject at 2 and
  // the path of the PDF at 3.
  ASSERT_GE(correos[0].size(), 4u);
  EXPECT_EQ(correos[0][0], "contador@estudio.com.ar");
  EXPECT_EQ(correos[0][2], "Listado de Proveedores");
  EXPECT_EQ(correos[0][3], Pdf("Listado de Proveedores").string());
  EXPECT_TRUE(std::filesystem::exists(Pdf("Listado de Proveedores")));
}

// Each list's progress window words its cancel button as its own design does, and the supplier
// list shows its wait window, under the wait cursor, while its PDF is written.
TEST_F(ListadosMaestrosTest, TheProgressAndWaitWindowsOfEachList) {
  struct Caso {
    const char *browse, *title, *cancel;
    bool espera;
  };
  const Caso casos[] = {{"ExaminarClientes", kExaminarClientes, "Cancel", false},
                        {"ExaminarProveedores", kExaminarProveedores, "Cancelar", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.browse);
    int w = Abrir(c.browse, c.title, 0, {" "});
    ASSERT_NE(w, 0);
    Listar(w);
    EXPECT_EQ(listado_, rt::ResponseCompleted);
    // The list has already finished, but its windows can still be examined through their handles.
    // Each search starts after a known window, which keeps the second case from picking up windows
    // of the first.
    int progreso = testing::WindowAfter(ui_, w, "Generating Report");
    ASSERT_NE(progreso, 0);
    EXPECT_EQ(ui_.Text(progreso, "?PROGRESS:CANCEL"), c.cancel);
    int espera = testing::WindowAfter(ui_, progreso, services::kTituloEsperaPdf);
    if (c.espera) {
      ASSERT_NE(espera, 0) << "no wait window was shown";
      EXPECT_FALSE(ui_.IsOpen(espera));
      EXPECT_GE(ui_.BusyFlushes(espera), 1);
      EXPECT_EQ(ui_.Text(espera, "?Aguarde"), "Aguarde un momento mientras");
      EXPECT_EQ(ui_.Text(espera, "?GeneraPdf"), "se genera el archivo PDF...");
      EXPECT_EQ(ui_.Control(espera, "?Icono").icon, "pdf32.ico");
    } else {
      // For customers the expected result is 0, meaning that no wait window came up after the
      // progress window.
      EXPECT_EQ(espera, 0);
    }
    Cerrar(w);
  }
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;
}

TEST_F(ListadosMaestrosTest, AnEmptyListProducesNothing) {
  for (const char* listado : {"Listado_Clientes", "Listado_Proveedores"}) {
    SCOPED_TRACE(listado);
    listado_ = -1;
    dic::ModoListado.Set("P");
    rt::RegisterProcedure("ListarVacio", [listado](const rt::ProcedureArgs&) {
      // The filter is set inside the procedure that calls the list, so both belong to the same
      // run. No record has code 999: customers go from 11 to 16 and suppliers from 1 to 5.
      dic::FiltroListado() = std::string(listado) == "Listado_Clientes" ? "CLI:Cod_Cliente = 999"
                                                                        : "PRO:Cod_Proveedor = 999";
      // The same sort order is passed to both lists; the wrapper for suppliers does not use its
      // arguments.
      rt::CallProcedure(listado, {"+CLI:Nombre_Cliente"});
      return std::string();
    });
    rt::StartProcedure("ListarVacio");
    EsperarFin();
    rt::UnregisterProcedure("ListarVacio");
    EXPECT_EQ(listado_, rt::ResponseCancelled);
    // The mode must be left as it was set, unlike after a completed customer list, where it is
    // expected to be "A".
    EXPECT_EQ(dic::ModoListado.Get(), "P");
  }
  EXPECT_FALSE(std::filesystem::exists(Pdf("Listado de Clientes")));
  EXPECT_FALSE(std::filesystem::exists(Pdf("Listado de Proveedores")));
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;
}

}  // namespace
}  // namespace merix::masters
