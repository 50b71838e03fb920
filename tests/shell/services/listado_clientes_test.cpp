// The report frame over a customers list of the tests' own: each customer with the names of its
// locality and of that locality's province read by two joins, filtered on the province's name;
// hooks that end the run as failed (by Fail or by a decimal that does not fit); a closing hook
// printing totals on the last page; a run that prints no line; and PDF names that stay in the
// PDF folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/stored_decimal.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/report_frame.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/table_records.h"

namespace merix::services {
namespace {

namespace dic = dictionary;
namespace rep = rt::report;

// The three records form a chain: a customer holds its locality's code and the locality holds its
// province's, so the province can be found only once the locality has been read.
struct ProvinciaPrueba {
  std::int16_t Codigo = 0;
  core::FixedString<20> Nombre;
};
struct LocalidadPrueba {
  std::uint16_t Codigo = 0;
  core::FixedString<20> Nombre;
  std::int16_t Cod_Provincia = 0;
};
struct ClientePrueba {
  std::uint32_t Codigo = 0;
  core::FixedString<20> Nombre;
  std::uint16_t Cod_Localidad = 0;
  core::StoredDecimal<7, 2> Saldo;
};

const rt::FileDeclOf<ProvinciaPrueba>& ProvinciasPrueba() {
  static const auto decl = rt::RecordDecl<ProvinciaPrueba>("ProvinciasPrueba", "PRP", "ProvPrue")
                               .Field("PRP:Codigo", &ProvinciaPrueba::Codigo)
                               .Field("PRP:Nombre", &ProvinciaPrueba::Nombre)
                               .Key("PRP:PRP01", "Codigo", {"PRP:Codigo"}, rt::kPrimary)
                               .Build();
  return decl;
}
const rt::FileDeclOf<LocalidadPrueba>& LocalidadesPrueba() {
  static const auto decl = rt::RecordDecl<LocalidadPrueba>("LocalidadesPrueba", "LOP", "LocPrue")
                               .Field("LOP:Codigo", &LocalidadPrueba::Codigo)
                               .Field("LOP:Nombre", &LocalidadPrueba::Nombre)
                               .Field("LOP:Cod_Provincia", &LocalidadPrueba::Cod_Provincia)
                               .Key("LOP:LOP01", "Codigo", {"LOP:Codigo"}, rt::kPrimary)
                               .Build();
  return decl;
}
const rt::FileDeclOf<ClientePrueba>& ClientesPrueba() {
  static const auto decl = rt::RecordDecl<ClientePrueba>("ClientesPrueba", "CLP", "CliPrue")
                               .Field("CLP:Codigo", &ClientePrueba::Codigo)
                               .Field("CLP:Nombre", &ClientePrueba::Nombre)
                               .Field("CLP:Cod_Localidad", &ClientePrueba::Cod_Localidad)
                               .Decimal("CLP:Saldo", &ClientePrueba::Saldo)
                               .Key("CLP:CLP01", "Codigo", {"CLP:Codigo"}, rt::kPrimary)
                               .Build();
  return decl;
}

// One line per customer: code, name, locality, province and balance; the customers counted at
// the end; band 1 for what a hook prints.
ReportDecl ListadoClientes() {
  ReportDecl r;
  r.procedure = "Listado_Clientes";
  r.title = "Listado de Clientes";
  r.file = &ClientesPrueba();
  // The order matters: the second join looks up LOP:Cod_Provincia, which the first join has just
  // read. Joined(0) and Joined(1) in the layout follow this same order.
  r.joins = {{&LocalidadesPrueba(), "LOP:LOP01", {"CLP:Cod_Localidad"}},
             {&ProvinciasPrueba(), "PRP:PRP01", {"LOP:Cod_Provincia"}}};
  // Built for each run because the fields keep references into that run's buffers. Each lambda
  // reads its buffer when the band is printed, so one reference serves every record in turn.
  r.layout = [](ReportRun& run) {
    auto& cli = run.Primary().Buffer<ClientePrueba>();
    auto& loc = run.Joined(0).Buffer<LocalidadPrueba>();
    auto& prv = run.Joined(1).Buffer<ProvinciaPrueba>();
    rep::Layout l;
    l.header = {
        300,
        {rep::Label({0, 0, 4000, 200}, "Listado de Clientes"),
         rep::Label({5000, 0, 500, 200}, "Pag.:"), rep::PageNumber({5500, 0, 400, 200}, "@n-7")}};
    // The marks around the joined names make an empty one visible in the PDF text: a customer
    // without a locality on file prints "<> []". Band 1 is empty here and is printed only when a
    // hook calls Detail(1).
    l.details = {
        {300,
         {rep::Field(
              {0, 0, 600, 200}, [&cli] { return cli.Codigo; }, "@n04"),
          rep::Field(
              {700, 0, 2000, 200}, [&cli] { return cli.Nombre.Text(); }, "@s20"),
          rep::Field(
              {2800, 0, 1800, 200}, [&loc] { return "<" + loc.Nombre.Text() + ">"; }, "@s22"),
          rep::Field(
              {4700, 0, 1600, 200}, [&prv] { return "[" + prv.Nombre.Text() + "]"; }, "@s22"),
          rep::Field(
              {6400, 0, 1200, 200}, [&cli] { return cli.Saldo.Value(); }, "@n12.2")}},
        {300, {}}};
    // The count follows the filter: with only Salta asked for, it prints 2 although five customers
    // are on file.
    l.closing = {300,
                 {rep::Label({0, 0, 2000, 200}, "Clientes:"),
                  rep::Count({2000, 0, 800, 200}, "@n5", rep::Align::kLeft)}};
    return l;
  };
  return r;
}

class ListadoClientesTest : public testing::CarpetaTemporal {
 protected:
  static void SetUpTestSuite() {
    // Qt keeps using argc and argv for as long as the application object lives, so they are
    // static.
    static int argc = 1;
    static char name[] = "test_shell_services";
    static char* argv[] = {name, nullptr};
    // A program may hold only one application object, so one that another suite has made is
    // reused. It is left alive for the suites that follow.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    CarpetaTemporal::SetUp();
    dic::InstallThreadSetup();
    // Made before any report runs, as a test may first put an older PDF there.
    std::filesystem::create_directories(Datos() / "PDF");
    // Keeps the settings inside the test's own data folder, so a mail address written by one test
    // does not reach the next.
    dic::ArchivoINISistema.Set((Datos() / "plovix.ini").string());
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.text);
      return 1u;
    });
    rt::RegisterProcedure(kProcedimientoMail, [this](const rt::ProcedureArgs& a) {
      std::lock_guard lock(mutex_);
      correos_.push_back(a);
      return std::string();
    });
  }
  void TearDown() override {
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(20)));
    rt::SetMessageHook(nullptr);
    rt::UnregisterProcedure("ListadoClientesPrueba");
    rt::UnregisterProcedure(kProcedimientoMail);
    CarpetaTemporal::TearDown();
  }

  // Salta (localities 1 and 2) and Mendoza (3); customer 5 has a locality that is not on file.
  void Datos4() {
    testing::WithOpenFile(ProvinciasPrueba(), [](dic::TableAccess& t) {
      for (auto [codigo, nombre] : {std::pair{1, "Salta"}, {2, "Mendoza"}}) {
        t.Buffer<ProvinciaPrueba>().Codigo = static_cast<std::int16_t>(codigo);
        t.Buffer<ProvinciaPrueba>().Nombre = nombre;
        EXPECT_TRUE(t.File().Add());
      }
    });
    testing::WithOpenFile(LocalidadesPrueba(), [](dic::TableAccess& t) {
      for (auto [codigo, nombre, provincia] :
           {std::tuple{1, "Cafayate", 1}, {2, "Cachi", 1}, {3, "Tupungato", 2}}) {
        auto& r = t.Buffer<LocalidadPrueba>();
        r.Codigo = static_cast<std::uint16_t>(codigo);
        r.Nombre = nombre;
        r.Cod_Provincia = static_cast<std::int16_t>(provincia);
        EXPECT_TRUE(t.File().Add());
      }
    });
    // Through their localities Ana and Carla belong to Salta, and Beto and Dario to Mendoza.
    Clientes({{1, "Ana", 1}, {2, "Beto", 3}, {3, "Carla", 2}, {4, "Dario", 3}, {5, "Elsa", 9}});
  }
  struct Cliente {
    int codigo;
    const char* nombre;
    int localidad;
    // Must be valid decimal text, since Clientes uses the parsed result directly.
    const char* saldo = "1.00";
  };
  // Adds to what is already on file, so the codes must be new: CLP:Codigo is the primary key.
  void Clientes(std::vector<Cliente> clientes) {
    testing::WithOpenFile(ClientesPrueba(), [&](dic::TableAccess& t) {
      for (const Cliente& c : clientes) {
        auto& r = t.Buffer<ClientePrueba>();
        r.Codigo = static_cast<std::uint32_t>(c.codigo);
        r.Nombre = c.nombre;
        r.Cod_Localidad = static_cast<std::uint16_t>(c.localidad);
        r.Saldo = *core::Decimal::Parse(c.saldo);
        EXPECT_TRUE(t.File().Add());
      }
    });
  }

  // Runs the report on a procedure thread of its own with `filtro`, in mode `modo`, and waits
  // for its answer.
  int Ejecutar(ReportDecl decl, const char* modo, std::string filtro = {}) {
    dic::ModoListado.Set(modo);
    // A local that the thread writes by reference: the wait below must see the thread end before
    // this function returns. It stays -1 if the report never answers.
    std::atomic<int> respuesta{-1};
    // Registered again on each call, so that the procedure carries this call's filter and its own
    // copy of the declaration.
    rt::RegisterProcedure("ListadoClientesPrueba",
                          [&respuesta, filtro, decl](const rt::ProcedureArgs&) {
                            // Set inside the procedure, so that it is in place on the thread that
                            // runs the report.
                            dic::FiltroListado() = filtro;
                            respuesta = EjecutarListado(decl, "+CLP:Codigo");
                            return std::string();
                          });
    rt::StartProcedure("ListadoClientesPrueba");
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(20)));
    return respuesta;
  }

  // The name comes from the title in ListadoClientes; a test that changes the title must look for
  // another file.
  std::filesystem::path Pdf() const { return Datos() / "PDF" / "Listado de Clientes.PDF"; }
  // The PDF's text (pages `desde` to `hasta`, 0 for all), one blank between words.
  std::string Texto(int desde = 0, int hasta = 0) const {
    // Needs the pdftotext program. Without it the text comes back empty, and the checks for
    // printed lines fail. The final "-" sends the text to standard output, where popen reads it.
    std::string comando = "pdftotext -layout ";
    if (desde > 0) comando += "-f " + std::to_string(desde) + " -l " + std::to_string(hasta) + " ";
    comando += "'" + Pdf().string() + "' -";
    std::string out;
    if (FILE* f = ::popen(comando.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
      ::pclose(f);
    }
    // Takes one blank out of the first pair until no pair is left, so three blanks need two
    // passes. Expected texts can then be written without regard to column widths; line breaks
    // stay.
    for (std::size_t at; (at = out.find("  ")) != std::string::npos;) out.erase(at, 1);
    return out;
  }
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }
  std::size_t Correos() {
    std::lock_guard lock(mutex_);
    return correos_.size();
  }

  rt::HeadlessDriver ui_;
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
  std::vector<rt::ProcedureArgs> correos_;
};

TEST_F(ListadoClientesTest, JoinedFilesArePrintedAndFilteredOn) {
  Datos4();
  struct Caso {
    const char* filtro;
    std::vector<std::string> estan, faltan;
  };
  // Elsa follows Dario, so "<> []" on her line also proves that a failed join clears the names
  // read for the customer before. In the last case Beto shares the locality Tupungato, but his
  // code 2 is not above 2, which leaves Dario alone.
  for (const Caso& c : {
           Caso{"",
                {"0001 Ana <Cafayate> [Salta] 1.00", "0002 Beto <Tupungato> [Mendoza]",
                 "0003 Carla <Cachi> [Salta]", "0005 Elsa <> [] 1.00", "Clientes: 5"},
                {}},
           Caso{"PRP:Nombre = 'Salta'",
                {"0001 Ana <Cafayate> [Salta]", "0003 Carla <Cachi> [Salta]", "Clientes: 2"},
                {"Beto", "Dario", "Elsa"}},
           Caso{"LOP:Nombre = 'Tupungato' AND CLP:Codigo > 2",
                {"0004 Dario <Tupungato> [Mendoza]", "Clientes: 1"},
                {"Ana", "Beto", "Carla", "Elsa"}},
       }) {
    SCOPED_TRACE(c.filtro);
    EXPECT_EQ(Ejecutar(ListadoClientes(), "P", c.filtro), rt::ResponseCompleted);
    std::string texto = Texto();
    for (const std::string& e : c.estan) EXPECT_NE(texto.find(e), std::string::npos) << e << texto;
    for (const std::string& f : c.faltan) EXPECT_EQ(texto.find(f), std::string::npos) << f;
  }
  // A customer whose locality is missing is no error: the run shows no message.
  EXPECT_TRUE(Mensajes().empty());
}

// Each run to be mailed, over last month's PDF of the same name.
TEST_F(ListadoClientesTest, AFailingHookDeliversNothingAndSaysWhy) {
  Datos4();
  // With an address to mail to, the failure alone can explain why no mail goes out.
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  constexpr const char* kFalla = "No se pudo leer el padrón de la provincia.";
  auto falla = [](ReportRun& run) { run.Fail(kFalla); };
  // Once each_record is set the hook prints the line itself, so a hook that does other work must
  // still call Detail.
  auto linea = [](ReportRun& run) { run.Engine().Detail(); };
  struct Caso {
    const char* nombre;
    std::function<void(ReportDecl&)> gancho;
    const char* mensaje;
  };
  for (const Caso& c : {
           Caso{"before the first record", [&](ReportDecl& d) { d.start = falla; }, kFalla},
           Caso{"at the third record",
                [&](ReportDecl& d) {
                  d.each_record = [](ReportRun& run) {
                    run.Engine().Detail();
                    // Fails after three lines are printed, so a report already under way has to be
                    // dropped too.
                    if (run.Primary().Buffer<ClientePrueba>().Codigo == 3) run.Fail(kFalla);
                  };
                },
                kFalla},
           Caso{"in the closing hook",
                [&](ReportDecl& d) {
                  d.each_record = linea;
                  d.before_finish = falla;
                },
                kFalla},
           Caso{"after the last page",
                [&](ReportDecl& d) {
                  // The latest point of failure: all the pages are made, yet nothing may be
                  // delivered.
                  d.after_last_page = [](ReportRun& run, int) { run.Fail(kFalla); };
                },
                kFalla},
           // The balances, 400 times each, kept in a total of five digits: the third is too
           // much for it.
           Caso{"a total that overflows",
                [&](ReportDecl& d) {
                  // Shared, because Ejecutar copies the declaration and its hooks; every copy must
                  // add to the same total.
                  auto total = std::make_shared<core::Decimal>();
                  d.each_record = [total](ReportRun& run) {
                    run.Engine().Detail();
                    *total += run.Primary().Buffer<ClientePrueba>().Saldo.Value() * 400;
                    // This conversion is what fails. The total goes 400.00, 800.00, 1200.00, and
                    // five digits with two decimals reach only 999.99, so the third customer ends
                    // the run.
                    core::StoredDecimal<3, 2> guardado = *total;
                    (void)guardado;
                  };
                },
                "no cabe"},
           Caso{"a division by zero before the parameters",
                [&](ReportDecl& d) {
                  // Thrown before any record is read, which shows that an error in prepare is also
                  // turned into a message and a cancelled answer.
                  d.prepare = [] { (void)(core::Decimal(1) / core::Decimal(0)); };
                },
                "División por cero"},
       }) {
    SCOPED_TRACE(c.nombre);
    // Stands for an earlier report of the same name. It must come through unchanged, so a run may
    // not replace the file before it has succeeded.
    testing::WriteFile(Pdf(), "el del mes pasado");
    {
      // The list belongs to the fixture and lasts through all the cases; without this the count of
      // one message would fail from the second case on.
      std::lock_guard lock(mutex_);
      mensajes_.clear();
    }
    ReportDecl d = ListadoClientes();
    c.gancho(d);
    EXPECT_EQ(Ejecutar(d, "M"), rt::ResponseCancelled);
    auto m = Mensajes();
    // One failure gives one message. The check stops the test here if there is none, as the next
    // line reads the first.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find(c.mensaje), std::string::npos) << m[0];
    EXPECT_EQ(Correos(), 0u);
    EXPECT_EQ(testing::ReadFile(Pdf()), "el del mes pasado");
    // The failed run must leave the chosen mode as it found it.
    EXPECT_EQ(dic::ModoListado.Get(), "M");
  }
}

// 90 customers over three pages; the closing hook prints the balances' total after the last
// customer, before the closing band, on the last page only.
TEST_F(ListadoClientesTest, TheClosingHookPrintsTotalsOnTheLastPage) {
  std::vector<Cliente> clientes;
  std::vector<std::string> nombres;
  // All the names are made before any pointer to them is taken: a vector that grew afterwards
  // could move its strings and leave the pointers dangling.
  for (int i = 1; i <= 90; ++i) nombres.push_back("Cliente " + std::to_string(i));
  // Locality 0 is not on file, which does not matter here. The balances add up to 90 x 2.50 =
  // 225.00.
  for (int i = 1; i <= 90; ++i) clientes.push_back({i, nombres[i - 1].c_str(), 0, "2.50"});
  Clientes(clientes);
  ReportDecl d = ListadoClientes();
  // Shared by the hook that adds to it and the field that prints it, in every copy of the
  // declaration.
  auto total = std::make_shared<core::Decimal>();
  // Keeps the earlier layout by value under the name base; calling d.layout from inside would call
  // this same function again.
  d.layout = [base = d.layout, total](ReportRun& run) {
    rep::Layout l = base(run);
    // The field reads the total when the band is printed, not when the layout is built, so the
    // band must come after the last customer.
    l.details[1] = {300,
                    {rep::Label({0, 0, 2500, 200}, "Total de saldos:"),
                     rep::Field(
                         {2500, 0, 1500, 200}, [total] { return *total; }, "@n12.2")}};
    l.closing = {300, {rep::Label({0, 0, 2000, 200}, "Fin del listado")}};
    return l;
  };
  d.each_record = [total](ReportRun& run) {
    run.Engine().Detail();
    *total += run.Primary().Buffer<ClientePrueba>().Saldo.Value();
  };
  d.before_finish = [](ReportRun& run) { run.Engine().Detail(1); };
  std::atomic<int> ultima{0};
  // The reference to a local is sound because Ejecutar waits for the thread to end.
  d.after_last_page = [&ultima](ReportRun&, int pagina) { ultima = pagina; };
  ASSERT_EQ(Ejecutar(d, "P"), rt::ResponseCompleted);
  // With a single page there would be no earlier pages to read, and the range from 1 to ultima - 1
  // would be empty.
  ASSERT_GE(ultima, 2);
  std::string antes = Texto(1, ultima - 1), fin = Texto(ultima, ultima);
  EXPECT_EQ(antes.find("Total de saldos"), std::string::npos);
  // The positions in the last page's text give the order of printing: customer 90 first, then the
  // total, then the closing band.
  auto at = fin.find("Total de saldos: 225.00");
  ASSERT_NE(at, std::string::npos) << fin;
  EXPECT_LT(fin.find("0090 Cliente 90"), at);
  EXPECT_GT(fin.find("Fin del listado"), at);
}

// Customers on file, none with a balance over 1000: the report prints no line.
TEST_F(ListadoClientesTest, ARunThatPrintsNoLineDeliversNothing) {
  Datos4();
  // As in the failing runs, an address is set so that a missing mail means something.
  rt::IniFile(dic::ArchivoINISistema.Get())
      .Update("General", "MailContador", "contador@estudio.com.ar");
  ReportDecl d = ListadoClientes();
  d.each_record = [](ReportRun& run) {
    // Every balance in Datos4 is 1.00, so the records are read but no line is printed.
    if (run.Primary().Buffer<ClientePrueba>().Saldo.Value() > 1000) run.Engine().Detail();
  };
  bool cerrada = false;
  // Would print band 1 if it could: a closing hook on its own must not turn an empty run into a
  // report.
  d.before_finish = [](ReportRun& run) { run.Engine().Detail(1); };
  d.after_last_page = [&cerrada](ReportRun&, int) { cerrada = true; };
  for (const char* modo : {"M", "N"}) {
    SCOPED_TRACE(modo);
    // An empty run answers as cancelled, like a failed one, but shows no message.
    EXPECT_EQ(Ejecutar(d, modo), rt::ResponseCancelled);
    EXPECT_EQ(Correos(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    EXPECT_EQ(dic::ModoListado.Get(), modo);
    EXPECT_FALSE(cerrada) << "no page: nothing to close";
  }
  EXPECT_TRUE(Mensajes().empty());
}

TEST_F(ListadoClientesTest, PdfNamesStayInThePdfFolder) {
  const std::string carpeta = rt::DataFolderText() + "/PDF/";
  struct Caso {
    const char* titulo;
    const char* nombre;
  };
  // Each slash or backslash becomes a dash and so does each pair of dots, so "../../../x" gives
  // six dashes and an x. Commas are dropped, blanks at the ends are trimmed, and a single dot, as
  // in 1.5, stays.
  for (Caso c : {
           Caso{"IVA Ventas 03/2025", "IVA Ventas 03-2025.PDF"},
           Caso{"../../../x", "------x.PDF"},
           Caso{" /etc/passwd ", "-etc-passwd.PDF"},
           Caso{"Compras 03\\2025", "Compras 03-2025.PDF"},
           Caso{"Notas..", "Notas-.PDF"},
           Caso{"Libro de IVA, Ventas 1.5", "Libro de IVA Ventas 1.5.PDF"},
       }) {
    SCOPED_TRACE(c.titulo);
    std::string nombre = NombrePDF(c.titulo);
    EXPECT_EQ(nombre, carpeta + c.nombre);
    // Compares the folders as paths, so a name that still held a separator would be caught here as
    // well.
    EXPECT_EQ(std::filesystem::path(nombre).parent_path(),
              std::filesystem::path(carpeta + "x").parent_path());
  }
  // A run with such a title writes its file there.
  Datos4();
  ReportDecl d = ListadoClientes();
  d.title = "../Clientes 03/2025";
  EXPECT_EQ(Ejecutar(d, "P"), rt::ResponseCompleted);
  // The pair of dots and the slash after it give the two leading dashes, and the slash in the date
  // gives the third.
  EXPECT_TRUE(std::filesystem::exists(Datos() / "PDF" / "--Clientes 03-2025.PDF"));
}

}  // namespace
}  // namespace merix::services
