// How the time to open a browse grows with the files behind it: each browse is started as the
// menu starts it, on its own procedure thread through the headless back end, and timed from the
// start to its window settled on the first page; the reference is the same browse over small
// files, in the same run, the data sets taking turns.
//   browse_open_ventas_growth   ExaminarVentas over 65,535 customers and 20 sales, and over
//                               65,535 customers and 100,000 sales, against 20 customers and 20
//                               sales: the worse of the two ratios.
//   browse_open_clientes_growth ExaminarClientes over 65,535 customers against 20, until its
//                               first page and its counter ("Cantidad de Registros") show.
// A browse shows one page: what it reads before that should not grow with the files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/clientes_bench.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/data/storage.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace {

using namespace merix;
using namespace merix::bench;
namespace dic = dictionary;

constexpr int kLote = 5000;

// An opening keeps four threads at work: the procedure's, the window system's, the count's beside
// them, and the main thread's, which waits for the window. The openings of a round run on the
// four quietest processors at its start (MoveProgramToQuietest): on those the system drew, the
// count of 65,535 customers took 6 ms of a processor's time on some and 11 ms on others, and the
// figure followed how many openings drew a slow one.
constexpr std::size_t kProcesadores = 4;
constexpr auto kEspera = std::chrono::seconds(120);

struct Conjunto {
  const char* nombre;
  int clientes;
  int ventas;
  std::string carpeta;
};

[[noreturn]] void Falla(const char* paso) {
  std::fprintf(stderr, "bench_browse_open: falla en %s\n", paso);
  std::abort();
}

void Usar(const Conjunto& c) {
  rt::SetDataFolder(c.carpeta);
  if (!rt::ConfigureStorage({c.carpeta, c.carpeta, 5000}).empty()) Falla("carpeta");
}

void Llenar(const Conjunto& conjunto) {
  Usar(conjunto);
  {
    rt::File<dic::LocalidadesRecord> loc(dic::LocalidadesDecl());
    rt::File<dic::ClientesRecord> cli(dic::ClientesDecl());
    rt::File<dic::VentasRecord> ven(dic::VentasDecl());
    if (!loc.Open() || !cli.Open() || !ven.Open()) Falla("abrir");
    for (int i = 0; i < 10; ++i) {
      loc.rec = {};
      loc.rec.Cod_Postal = static_cast<std::uint32_t>(3500 + i);
      loc.rec.NombreLocalidad = "Localidad " + std::to_string(i);
      if (!loc.Add()) Falla("localidades");
    }
    for (int i = 0; i < conjunto.clientes; i += kLote) {
      if (!rt::Logout(5, {&cli})) Falla("logout");
      for (int j = i; j < i + kLote && j < conjunto.clientes; ++j) {
        dic::ClientesRecord& c = cli.rec;
        c = {};
        c.Cod_Cliente = static_cast<std::uint16_t>(j + 1);
        c.Nombre_Cliente = "Cliente " + std::to_string(j);
        c.Domicilio_Cliente = "Calle " + std::to_string(j % 977);
        c.COD_POSTAL = static_cast<std::uint32_t>(3500 + j % 10);
        c.COD_IVA = static_cast<std::int16_t>(1 + j % 5);
        if (!cli.Add()) Falla("clientes");
      }
      if (!rt::Commit()) Falla("commit");
    }
    for (int i = 0; i < conjunto.ventas; i += kLote) {
      if (!rt::Logout(5, {&ven})) Falla("logout");
      for (int j = i; j < i + kLote && j < conjunto.ventas; ++j) {
        dic::VentasRecord& v = ven.rec;
        v = {};
        v.Cod_CpteVenta = static_cast<std::uint32_t>(j + 1);
        v.Fecha = core::Date(3, 1 + j % 28, 2025);
        v.TipoComprobante = "FC";
        v.LetraComprobante = "B";
        v.Cod_Cliente = static_cast<std::uint16_t>(j % conjunto.clientes + 1);
        v.NroComprobante = 100000000.0 + j;
        v.MontoTotal = core::Decimal::FromUnits(10000 + (j * 7919LL) % 1000000, 2);
        if (!ven.Add()) Falla("ventas");
      }
      if (!rt::Commit()) Falla("commit");
    }
  }
  rt::CloseThreadConnection();
}

struct Examen {
  const char* procedimiento;
  const char* titulo;
  bool contador;  // the counter must show too
};

constexpr Examen kExamenVentas{"ExaminarVentas", "Examinando el archivo de Ventas", false};
constexpr Examen kExamenClientes{"ExaminarClientes", "Examinando el archivo de Clientes", true};

// Opens the browse over `conjunto`, records the time to its first page under `medida`, and
// closes it again.
void Abrir(rt::HeadlessDriver& ui, const Examen& e, const Conjunto& conjunto,
           const std::string& medida) {
  Usar(conjunto);
  // The frame's thread keeps a connection of its own for as long as the program runs (the login
  // and the agenda's scan read through it); the main thread keeps one here too, so that an opening
  // finds the database as it finds it in the program: open, its log there, not made anew for each
  // opening.
  rt::Status estado;
  if (rt::ThreadConnection(estado) == nullptr) Falla("la conexión");
  const std::string procedimiento = e.procedimiento;
  rt::RegisterProcedure("AbrirExamen", [procedimiento](const rt::ProcedureArgs&) {
    dic::SolicitudGlobal() = 0;
    rt::CallProcedure(procedimiento);
    return std::string();
  });
  const auto inicio = std::chrono::steady_clock::now();
  rt::StartProcedure("AbrirExamen");
  const int w = ui.WaitWindow(e.titulo, kEspera);
  if (w == 0 || !ui.Settle(w, kEspera)) Falla("abrir el examen");
  Keep(medida, inicio);
  if (ui.Control(w, "?List").rows.empty()) Falla("la primera página");
  if (e.contador && core::TrimBlanks(ui.Text(w, "?Cantidad")).empty()) Falla("el contador");
  ui.Press(w, "?CLOSE");
  if (!ui.WaitClosed(w, kEspera)) Falla("cerrar");
  if (!rt::WaitForProcedureThreads(kEspera)) Falla("terminar");
  rt::UnregisterProcedure("AbrirExamen");
}

// The median time of `medida` over every pass, in milliseconds.
double MedianaMs(const std::string& medida) {
  return 1000 * Median(GatheredTimes(medida));
}

}  // namespace

int main() {
  (void)Processors();  // every processor the program may use, before an opening keeps it to some
  const std::string raiz = MakeTempFolder();
  std::vector<Conjunto> conjuntos = {
      {"chico", 20, 20, ""}, {"clientes", 65535, 20, ""}, {"ambos", 65535, 100000, ""}};
  for (Conjunto& c : conjuntos) {
    c.carpeta = raiz + "/" + c.nombre;
    std::filesystem::create_directories(c.carpeta);
  }
  dic::InstallThreadSetup();
  masters::RegistrarProcedimientosMaestros();
  vouchers::RegistrarProcedimientosComprobantes();
  rt::SetMessageHook([](const rt::MessageArgs& a) {
    std::fprintf(stderr, "%s: %s\n", a.caption.value_or("").c_str(), a.text.c_str());
    return 1u;
  });
  for (const Conjunto& c : conjuntos) Llenar(c);
  {
    rt::HeadlessDriver ui;
    // A first opening of each, not timed: what is read once per process (the program's tables,
    // the window's settings) is no part of the growth.
    for (const Conjunto& c : conjuntos) Abrir(ui, kExamenVentas, c, "preparar");
    Abrir(ui, kExamenClientes, conjuntos[0], "preparar");
    // An opening takes some 10 ms and the growth a few of it, while single openings took from
    // 8 to 47 ms: five times the rounds.
    // The small set, which the others are measured against, opens first in one round and last in
    // the next: the later openings find in the caches what the earlier ones read.
    for (int round = 0; round < 5 * Rounds(); ++round) {
      const bool adelante = round % 2 == 0;
      MoveProgramToQuietest(Processors(), kProcesadores);
      for (std::size_t i = 0; i < conjuntos.size(); ++i) {
        const Conjunto& c = conjuntos[adelante ? i : conjuntos.size() - 1 - i];
        Abrir(ui, kExamenVentas, c, std::string("ventas/") + c.nombre);
      }
      MoveProgramToQuietest(Processors(), kProcesadores);
      for (std::size_t i = 0; i < 2; ++i) {
        const Conjunto& c = conjuntos[adelante ? i : 1 - i];
        Abrir(ui, kExamenClientes, c, std::string("clientes/") + c.nombre);
      }
    }
  }
  rt::CloseThreadConnection();
  std::filesystem::remove_all(raiz);
  const double clientes = MedianRatio("ventas/clientes", "ventas/chico");
  const double ambos = MedianRatio("ventas/ambos", "ventas/chico");
  std::printf("browse_open_ventas 65535 customers, 20 sales: %.3f\n", clientes);
  std::printf("browse_open_ventas 65535 customers, 100000 sales: %.3f\n", ambos);
  std::printf(
      "browse_open_clientes median opening: 20 customers %.1f ms, 65535 customers %.1f ms\n",
      MedianaMs("clientes/chico"), MedianaMs("clientes/clientes"));
  PrintRatio("browse_open_ventas_growth", std::max(clientes, ambos));
  PrintRatio("browse_open_clientes_growth", MedianRatio("clientes/clientes", "clientes/chico"));
  return 0;
}
