// The provinces browse and the provinces list report together, as a user meets them: the browse
// narrows its list (a check box, F4, another tab) and starts the real report from its "Listados..."
// menu, the report registered by name. Each PDF written must hold exactly the provinces the browse
// lets through, in the browse's order, with the closing count, and the browse must go on working
// afterwards.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "shell/services/browse.h"
#include "shell/services/report_frame.h"
#include "shell/services/vs_find.h"
#include "tests/shell/services/examinar_fixture.h"
#include "tests/shell/services/listado_provincias.h"

namespace merix::services {
namespace {

namespace dic = dictionary;

constexpr const char* kExaminar = "ExaminarProvinciasConListado";
constexpr const char* kListado = "Listado_Provincias";

// The sample provinces browse with what it lacks for this: a second tab, a check box and the list
// report under its menu, which takes the browse's order as its argument.
const BrowseDecl& BrowseConListado() {
  static const BrowseDecl b = [] {
    BrowseDecl d = BrowseProvincias();
    d.procedure = kExaminar;
    d.orders.push_back({"Por Código", "PRV:PRV01", "", "Código:", "@n2", "PRV:Cod_Provincia"});
    d.filters = {{"?Hasta24", "Solo códigos hasta 24", "Oculta las provincias de prueba",
                  "Filtro_1", "PRV:Cod_Provincia <= 24"}};
    d.list_report = kListado;
    d.list_report_item = "Listado de Provincias";
    d.list_report_takes_order = true;
    return d;
  }();
  return b;
}

struct Provincia {
  int codigo;
  std::string nombre;
};

class ListadoExaminarTest : public ExaminarTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_shell_services";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    ExaminarTest::SetUp();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "sistema.ini").string());
    rt::RegisterProcedure(kExaminar, [this](const rt::ProcedureArgs&) {
      hilo_examinar_ = std::this_thread::get_id();
      BrowseWindow browse(BrowseConListado());
      browse.Run();
      return std::string();
    });
    // The report as a program registers it: the browse's order is its argument.
    rt::RegisterProcedure(kListado, [this](const rt::ProcedureArgs& args) {
      hilo_listado_ = std::this_thread::get_id();
      listado_ = EjecutarListado(ListadoProvincias(), args.empty() ? "" : args[0]);
      return std::string();
    });
    // Names out of the codes' order, and six more provinces that the check box hides.
    for (int i = 1; i <= 30; ++i) {
      std::string nombre =
          i <= 24 ? kNombresProvincias[(i * 7) % 24] : "Provincia " + std::to_string(i);
      AgregarProvincia(static_cast<std::int16_t>(i), nombre.c_str());
      datos_.push_back({i, nombre});
    }
  }
  void TearDown() override {
    rt::UnregisterProcedure(kExaminar);
    rt::UnregisterProcedure(kListado);
    ExaminarTest::TearDown();
  }

  // What the browse should let through, as "NN Name" lines in the key's order.
  std::vector<std::string> Esperado(const std::function<bool(const Provincia&)>& pasa,
                                    bool por_nombre) const {
    std::vector<Provincia> v;
    std::copy_if(datos_.begin(), datos_.end(), std::back_inserter(v), pasa);
    std::stable_sort(v.begin(), v.end(), [&](const Provincia& a, const Provincia& b) {
      return por_nombre ? a.nombre < b.nombre : a.codigo < b.codigo;
    });
    std::vector<std::string> out;
    for (const Provincia& p : v) out.push_back(Linea(p.codigo, p.nombre));
    return out;
  }
  static std::string Linea(int codigo, std::string_view nombre) {
    char cod[8];
    std::snprintf(cod, sizeof cod, "%02d", codigo);
    return std::string(cod) + " " + std::string(nombre);
  }

  // Starts the report from the menu in mode "P" and waits until the browse has it back.
  void Listar(int w) {
    listado_ = -1;
    dic::ModoListado.Set("P");
    std::filesystem::remove(Pdf());
    ui_.Press(w, "?Listado");
    for (int i = 0; i < 3000 && listado_ == -1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(listado_, 1);
    ASSERT_TRUE(ui_.Settle(w));
  }

  std::filesystem::path Pdf() const { return Datos() / "PDF" / "Listado de Provincias.PDF"; }

  // The PDF's detail lines ("NN Name", one blank between words) and the closing count (-1 when
  // it is missing).
  std::vector<std::string> Detalle(int& cuenta) const {
    std::string texto;
    std::string comando = "pdftotext -layout '" + Pdf().string() + "' -";
    if (FILE* f = ::popen(comando.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) texto.append(buf, n);
      ::pclose(f);
    }
    std::vector<std::string> lineas;
    cuenta = -1;
    std::istringstream in(texto);
    for (std::string linea; std::getline(in, linea);) {
      std::istringstream palabras(linea);
      std::string palabra, junta;
      while (palabras >> palabra) junta += (junta.empty() ? "" : " ") + palabra;
      if (junta.rfind("Provincias: ", 0) == 0) {
        cuenta = std::atoi(junta.c_str() + 12);
      } else if (junta.size() > 3 && std::isdigit(static_cast<unsigned char>(junta[0])) &&
                 std::isdigit(static_cast<unsigned char>(junta[1])) && junta[2] == ' ') {
        lineas.push_back(junta);
      }
    }
    return lineas;
  }

  std::vector<Provincia> datos_;
  std::atomic<int> listado_{-1};
  std::thread::id hilo_examinar_, hilo_listado_;
};

TEST_F(ListadoExaminarTest, TheReportPrintsWhatTheBrowseLetsThroughInItsOrder) {
  int w = Abrir(kExaminar, kTituloExaminarProvincias, rt::RequestSelect);
  ASSERT_NE(w, 0);
  auto hasta24 = [](const Provincia& p) { return p.codigo <= 24; };
  auto con_san = [](const Provincia& p) { return p.nombre.find("San") != std::string::npos; };
  struct Paso {
    const char* que;
    std::function<void()> hacer;  // what the user does in the browse before the report
    std::function<bool(const Provincia&)> pasa;
    bool por_nombre;
  };
  const Paso pasos[] = {
      {"the box ticked at open, by name", [] {}, hasta24, true},
      {"narrowed with F4 to \"san\"",
       [&] {
         ui_.Key(w, rt::key::F4);
         Buscar(2, "san", "?FINDNEXT");
       },
       [&](const Provincia& p) { return hasta24(p) && con_san(p); }, true},
      {"the same by code", [&] { ui_.PickTab(w, "?CurrentTab", 2); },
       [&](const Provincia& p) { return hasta24(p) && con_san(p); }, false},
      {"the narrowing removed and the box off",
       [&] {
         ui_.Key(w, rt::key::F4);
         Buscar(0, "", "?CANCEL");
         ASSERT_TRUE(ui_.Settle(w));
         ui_.Press(w, "?Hasta24");
       },
       [](const Provincia&) { return true; }, false},
      {"the box on again, by name",
       [&] {
         ui_.Press(w, "?Hasta24");
         ui_.PickTab(w, "?CurrentTab", 1);
       },
       hasta24, true},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.que);
    p.hacer();
    ASSERT_TRUE(ui_.Settle(w));
    std::vector<std::string> esperado = Esperado(p.pasa, p.por_nombre);
    // The browse shows a page of the same rows, the same before and after the report.
    auto pagina = [&] {
      std::vector<std::string> out;
      std::vector<std::string> cod = Columna(w, 0), nom = Columna(w, 1);
      for (std::size_t i = 0; i < cod.size(); ++i)
        out.push_back(Linea(std::atoi(cod[i].c_str()), nom[i]));
      return out;
    };
    const std::vector<std::string> antes = pagina();
    ASSERT_FALSE(antes.empty());
    EXPECT_NE(std::search(esperado.begin(), esperado.end(), antes.begin(), antes.end()),
              esperado.end());
    Listar(w);
    int cuenta = 0;
    EXPECT_EQ(Detalle(cuenta), esperado);
    EXPECT_EQ(cuenta, static_cast<int>(esperado.size())) << "the count line";
    EXPECT_EQ(dic::ModoListado.Get(), "A");
    EXPECT_EQ(pagina(), antes) << "the browse reloads its own view after the report";
  }
  EXPECT_EQ(hilo_listado_, hilo_examinar_) << "the report runs on the browse's thread";
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled) << "the browse's own answer, not the report's";
}

}  // namespace
}  // namespace merix::services
