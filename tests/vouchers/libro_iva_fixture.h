// The VAT books' tests' fixture: a data folder with the system INI, the records the books read
// written directly, a book started on a thread of its own as the menu starts it, its run window
// driven headless (month, year, first page, "Definitivo", "Comenzar"), and the PDF read back with
// pdftotext and pdfinfo.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/left_threads.h"
#include "tests/support/report_hold.h"
#include "tests/support/table_records.h"
#include "vouchers/libro_iva.h"

namespace merix::vouchers {

namespace dic = dictionary;

using testing::Retencion;

inline core::Decimal D(const char* texto) {
  return *core::Decimal::Parse(texto);
}

// `n` closed invoices FC A of 121.00 to customer 1 (category 1) in March 2025, numbered from 1,
// and with `y_una_de_abril` one more in April.
inline void FacturasDeMarzo(int n, bool y_una_de_abril) {
  std::vector<dic::VentasRecord> r;
  for (int i = 1; i <= n + (y_una_de_abril ? 1 : 0); ++i) {
    dic::VentasRecord v;
    v.Cod_CpteVenta = static_cast<std::uint32_t>(i);
    v.Fecha = core::Date(i <= n ? 3 : 4, i % 28 + 1, 2025);
    v.TipoComprobante = "FC";
    v.LetraComprobante = "A";
    v.NroComprobante = 100000000.0 + i;
    v.Cod_Cliente = 1;
    v.Cod_Iva = 1;
    v.MontoSubtotalGravado_1 = D("100.00");
    v.Alicuota_Gravado_1 = D("21.00");
    v.MontoIVAInscripto = D("21.00");
    v.MontoTotal = D("121.00");
    v.ComprobanteCerrado = 1;
    r.push_back(v);
  }
  testing::AddRecords(dic::VentasDecl(), r);
}

class LibroIVATest : public testing::CarpetaTemporal {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_vouchers";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    CarpetaTemporal::SetUp();
    dic::InstallThreadSetup();
    std::filesystem::create_directories(Datos() / "PDF");
    dic::ArchivoINISistema.Set((Datos() / "plovix.ini").string());
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.caption.value_or("") + ": " + a.text);
      return 1u;
    });
    // As the menu starts them, with the test's hold on the run when it set one.
    rt::RegisterProcedure("LibroIVAVentas", [this](const rt::ProcedureArgs&) {
      services::ReportDecl d = DeclLibroIVAVentas();
      d.hold = hold_;
      EjecutaLibroIVAVentas(d);
      respuesta_ = dic::RespuestaGlobal();
      return std::string();
    });
    rt::RegisterProcedure("LibroIVACompras", [this](const rt::ProcedureArgs&) {
      services::ReportDecl d = DeclLibroIVACompras();
      d.hold = hold_;
      EjecutaLibroIVACompras(d);
      respuesta_ = dic::RespuestaGlobal();
      return std::string();
    });
  }
  void TearDown() override {
    merix::testing::EndProcedureThreads();
    rt::SetMessageHook(nullptr);
    rt::UnregisterProcedure("LibroIVAVentas");
    rt::UnregisterProcedure("LibroIVACompras");
    CarpetaTemporal::TearDown();
  }

  // Starts `libro` in output mode `modo` and waits for its run window.
  int Abrir(const char* libro, const char* modo = "P") {
    dic::ModoListado.Set(modo);
    respuesta_ = -1;
    rt::StartProcedure(libro);
    int w = ui_.WaitWindow("Generating Report");
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  // Types the period (and the first page when given), presses "Comenzar", waits for the end.
  int Correr(const char* libro, int mes, int ano, int primera = 0, bool definitivo = false,
             const char* modo = "P") {
    int w = Abrir(libro, modo);
    if (w == 0) return -1;
    ui_.Type(w, "?MES", std::to_string(mes));
    ui_.Type(w, "?ANO", std::to_string(ano));
    if (primera) ui_.Type(w, "?NUMEROINICIAL", std::to_string(primera));
    if (definitivo) ui_.Press(w, "?DEFINITIVO");
    ui_.Press(w, "?PAUSE");
    return Esperar();
  }
  int Esperar() {
    EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(60)));
    return respuesta_;
  }

  std::filesystem::path Pdf(const char* titulo) const {
    return Datos() / "PDF" / (std::string(titulo) + ".PDF");
  }
  static std::string Ejecutar(const std::string& comando) {
    std::string out;
    if (FILE* f = ::popen(comando.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
      ::pclose(f);
    }
    return out;
  }
  // The PDF's text, each line's words joined by one blank.
  std::vector<std::string> Lineas(const char* titulo) const {
    std::istringstream in(Ejecutar("pdftotext -layout '" + Pdf(titulo).string() + "' -"));
    std::vector<std::string> lineas;
    for (std::string l; std::getline(in, l);) {
      std::istringstream ws(l);
      std::string palabra, junta;
      while (ws >> palabra) junta += (junta.empty() ? "" : " ") + palabra;
      if (!junta.empty()) lineas.push_back(junta);
    }
    return lineas;
  }
  int Paginas(const char* titulo) const {
    std::string info = Ejecutar("pdfinfo '" + Pdf(titulo).string() + "'");
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }
  // Whether the PDF's first page is wider than high ("Page size: 842 x 595 pts").
  bool Apaisado(const char* titulo) const {
    std::string info = Ejecutar("pdfinfo '" + Pdf(titulo).string() + "'");
    double ancho = 0, alto = 0;
    auto at = info.find("Page size:");
    if (at == std::string::npos ||
        std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &ancho, &alto) != 2)
      return false;
    return ancho > alto;
  }
  // The first line that contains `texto`; "" when none.
  static std::string Con(const std::vector<std::string>& lineas, const std::string& texto) {
    for (const std::string& l : lineas)
      if (l.find(texto) != std::string::npos) return l;
    return "";
  }
  // The line after the first that contains `texto` (a voucher's second row); "" when none.
  static std::string Siguiente(const std::vector<std::string>& lineas, const std::string& texto) {
    for (std::size_t i = 0; i + 1 < lineas.size(); ++i)
      if (lineas[i].find(texto) != std::string::npos) return lineas[i + 1];
    return "";
  }
  // The first line that starts with `texto`; "" when none.
  static std::string Inicia(const std::vector<std::string>& lineas, const std::string& texto) {
    for (const std::string& l : lineas)
      if (l.rfind(texto, 0) == 0) return l;
    return "";
  }
  // The last `n` words of `linea`, joined by one blank.
  static std::string Ultimas(const std::string& linea, std::size_t n) {
    std::vector<std::string> w;
    std::istringstream in(linea);
    for (std::string p; in >> p;) w.push_back(p);
    std::string r;
    for (std::size_t i = w.size() > n ? w.size() - n : 0; i < w.size(); ++i)
      r += (r.empty() ? "" : " ") + w[i];
    return r;
  }
  // The highest page number the PDF prints ("Pag.: 37"); 0 without a PDF.
  int UltimaPagina(const char* titulo) const {
    int ultima = 0;
    for (const std::string& l : Lineas(titulo))
      for (std::size_t at = 0; (at = l.find("Pag.: ", at)) != std::string::npos; at += 6)
        ultima = std::max(ultima, std::atoi(l.c_str() + at + 6));
    return ultima;
  }
  // The book `libro` of `mes`/2025 run and read back: each voucher of `numeros` (printed
  // "0001-0000000n") has its line; after the lines comes nothing when `totales` is empty, otherwise
  // the period's totals, whose amounts end in `totales`, and the summaries headed `resumenes`.
  // Answers the PDF's lines.
  std::vector<std::string> CierreDelMes(const char* libro, const char* titulo, int mes,
                                        const std::vector<int>& numeros, const std::string& totales,
                                        std::initializer_list<const char*> resumenes) {
    EXPECT_EQ(Correr(libro, mes, 2025), 1) << ::testing::PrintToString(Mensajes());
    std::vector<std::string> l = Lineas(titulo);
    for (int nro : numeros) {
      std::string n = std::to_string(nro);
      EXPECT_NE(Con(l, "0001-" + std::string(8 - n.size(), '0') + n), "") << nro;
    }
    if (totales.empty()) {
      EXPECT_EQ(Con(l, "Totales"), "");
      EXPECT_EQ(Con(l, "Resumen"), "");
      return l;
    }
    const std::size_t palabras =
        static_cast<std::size_t>(std::count(totales.begin(), totales.end(), ' ') + 1);
    EXPECT_EQ(Ultimas(Con(l, "Totales para el Período:"), palabras), totales);
    for (const char* r : resumenes) EXPECT_NE(Con(l, r), "") << r;
    return l;
  }
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }
  std::string Pagina(const char* clave) {
    return rt::IniFile(dic::ArchivoINISistema.Get()).Fetch("LibrosIva", clave, "");
  }

  // Reference data: categories, localities and provinces.
  void Categoria(int cod, const char* nombre, int inscripto, int discrimina, int articulos = 0,
                 const char* tasa = "0") {
    dic::CategIVARecord c;
    c.Cod_Iva = static_cast<std::int16_t>(cod);
    c.Descripcion = nombre;
    c.RESPONSABLEINSCRIPTO = static_cast<std::uint8_t>(inscripto);
    c.DiscriminaIVA = static_cast<std::uint8_t>(discrimina);
    c.SoloArticulos = static_cast<std::uint8_t>(articulos);
    c.Alicuota1 = D(tasa);
    testing::AddRecord(dic::CategIVADecl(), c);
  }
  void Lugar(std::uint32_t postal, const char* localidad, int provincia, const char* nombre) {
    dic::LocalidadesRecord l;
    l.Cod_Postal = postal;
    l.NombreLocalidad = localidad;
    l.COD_PROVINCIA = std::to_string(provincia);
    testing::AddRecord(dic::LocalidadesDecl(), l);
    dic::ProvinciasRecord p;
    p.Cod_Provincia = static_cast<std::int16_t>(provincia);
    p.Provincia = nombre;
    testing::AddRecord(dic::ProvinciasDecl(), p);
  }

  rt::HeadlessDriver ui_;
  std::function<bool(std::int64_t)> hold_;
  std::atomic<int> respuesta_{-1};
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
};

}  // namespace merix::vouchers
