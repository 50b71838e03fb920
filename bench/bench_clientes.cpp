// The customers browse against raw SQLite over the same customers, as many as the customer code
// can number (65,535), the browse driven on its own procedure thread through the headless back
// end as a user drives it. Each action of ours counts from the event posted to the window until
// its thread has handled it and shown the result (Settle); the reference does the same work by
// the plain statements over a connection of its own, opened before the rounds, on a thread of
// its own that the timing thread hands each action to and waits for (HiloCrudo):
//   clientes_recarga         unticking "Solo Clientes Activos": the list reloads its first page
//                            of every customer, each with its locality, and the counter counts
//                            them. The reference reads that page with a keyset query joined to
//                            the localities, formats its cells with the same pictures and counts
//                            with "SELECT count(*)" over the table (no condition once unticked,
//                            as ours). Ticking the box again, outside both times, counts the
//                            active customers on both sides: the scan of the whole table leaves
//                            each connection's cache without the pages the next count reads.
//   clientes_localizar_tecla a name typed on the list a key at a time, each key waiting for its
//                            row on the list before the next: each moves the list to the first
//                            customer at or after the text typed so far. The reference runs one
//                            keyset query from each prefix and formats that page. After each key
//                            (outside both times) the row ours highlights must be the first of the
//                            reference's page.
//   clientes_localizar       the same name typed ahead, all ten keys in one go: the browse seeks
//                            only for the last key, as a person typing faster than the list
//                            follows sees nothing between them. It has no reference doing that
//                            work; the program prints its time beside a key at a time's.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/clientes_bench.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/core/picture.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"

namespace {

using namespace merix;
using namespace merix::bench;

constexpr int kCantidad = 65535;  // every code of CLI:Cod_Cliente
constexpr int kLote = 5000;
// Times each action runs in a round, on each side: one unticking or one typed name takes about a
// millisecond, as short as the wake-up of the procedure thread, which a busy machine stretches
// by as much; the sum of twenty takes a few tens.
constexpr int kVeces = 20;
// Sets of Rounds() rounds the program runs: a round takes only a tenth of a second.
constexpr int kSets = 5;
constexpr const char* kTitulo = "Examinando el archivo de Clientes";
constexpr const char* kTecleado = "ortiz 9999";
const char* const kNombres[] = {"Pérez",  "Núñez",  "Álvarez", "gómez",
                                "Ibáñez", "Zapata", "Ñandú",   "ortiz"};
const char* const kPicturas[] = {"@n6", "@s40", "@s40", "@s50", "@s20", "@n1"};

std::string g_folder;

void Llenar() {
  rt::File<dictionary::LocalidadesRecord> loc(dictionary::LocalidadesDecl());
  rt::File<dictionary::ClientesRecord> cli(dictionary::ClientesDecl());
  if (!loc.Open() || !cli.Open()) std::abort();
  for (int i = 0; i < 10; ++i) {
    loc.rec.Cod_Postal = static_cast<std::uint32_t>(3500 + i);
    loc.rec.NombreLocalidad = "Localidad " + std::to_string(i);
    if (!loc.Add()) std::abort();
  }
  for (int i = 0; i < kCantidad; i += kLote) {
    if (!rt::Logout(5, {&cli})) std::abort();
    for (int j = i; j < i + kLote && j < kCantidad; ++j) {
      dictionary::ClientesRecord& c = cli.rec;
      c = {};
      c.Cod_Cliente = static_cast<std::uint16_t>(j + 1);
      c.Nombre_Cliente = std::string(kNombres[j % 8]) + " " + std::to_string(j);
      c.Domicilio_Cliente = "Calle " + std::to_string(j % 977);
      c.COD_POSTAL = static_cast<std::uint32_t>(3500 + j % 11);  // one in 11 without locality
      c.Telefono1_Cliente = std::to_string(4000000 + j);
      c.Inactivo = j % 5 == 0 ? 1 : 0;
      if (!cli.Add()) std::abort();
    }
    if (!rt::Commit()) std::abort();
  }
}

// ---- raw SQLite -------------------------------------------------------------------------------

// One page from the keyset query `q` (its first parameter bound by the caller), formatted.
int PaginaCruda(sqlite3_stmt* q, std::vector<std::string>& celdas) {
  celdas.clear();
  int filas = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    ++filas;
    for (int c = 0; c < 6; ++c) {
      if (c == 0 || c == 5) {
        celdas.push_back(core::FormatPicture(sqlite3_column_int64(q, c + 1), kPicturas[c]));
      } else {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(q, c + 1));
        celdas.push_back(core::FormatPicture(std::string_view(t ? t : ""), kPicturas[c]));
      }
    }
  }
  sqlite3_reset(q);
  return filas;
}

struct Crudo {
  sqlite3* db = nullptr;
  sqlite3_stmt *desde = nullptr, *todos = nullptr, *activos = nullptr;
  explicit Crudo(int filas) {
    db = OpenRawConnection(g_folder);
    const std::string clientes = dictionary::ClientesDecl().TableName(),
                      localidades = dictionary::LocalidadesDecl().TableName();
    std::string cols =
        "SELECT c.rowid, c.\"Cod_Cliente\", c.\"Nombre_Cliente\", c.\"Domicilio_Cliente\", "
        "l.\"NombreLocalidad\", c.\"Telefono1_Cliente\", c.\"Inactivo\" FROM \"" +
        clientes + "\" c LEFT JOIN \"" + localidades +
        "\" l ON l.\"Cod_Postal\" = c.\"COD_POSTAL\" ";
    sqlite3_prepare_v2(db,
                       (cols +
                        "WHERE c.\"Nombre_Cliente\" >= ?1 ORDER BY c.\"Nombre_Cliente\", "
                        "c.rowid LIMIT " +
                        std::to_string(filas))
                           .c_str(),
                       -1, &desde, nullptr);
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + clientes + "\"").c_str(), -1, &todos,
                       nullptr);
    sqlite3_prepare_v2(db,
                       ("SELECT count(*) FROM \"" + clientes + "\" WHERE \"Inactivo\" = 0").c_str(),
                       -1, &activos, nullptr);
    if (!desde || !todos || !activos) std::abort();
  }
  ~Crudo() {
    sqlite3_finalize(desde);
    sqlite3_finalize(todos);
    sqlite3_finalize(activos);
    sqlite3_close(db);
  }
  int Pagina(const std::string& texto, std::vector<std::string>& celdas) {
    sqlite3_bind_text(desde, 1, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
    return PaginaCruda(desde, celdas);
  }
  static std::int64_t Contar(sqlite3_stmt* q) {
    std::int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
    sqlite3_reset(q);
    return n;
  }
  std::int64_t Contar() { return Contar(todos); }
  // Ticking the box again counts the active customers: a scan of the whole table, which leaves
  // the connection's cache holding its last pages, on this side as on ours.
  std::int64_t ContarActivos() { return Contar(activos); }
};

// The thread the reference's actions run on. Ours hands each action to the browse's procedure
// thread and waits for its window to show the result: two wake-ups, whose time is the
// scheduler's, not the program's. On a quiet processor that is some microseconds; on one shared
// with other work, up to a time slice of that work each, and an action takes half a millisecond:
// with the reference on the timing thread itself, the same build gave 1.25 quiet and 2.54 with a
// busy loop on every processor (clientes_recarga), 1.81 and 2.76 (clientes_localizar_tecla).
// Handing the reference's actions to a thread of its own the same way, both sides pay both
// wake-ups.
class HiloCrudo {
 public:
  HiloCrudo() : hilo_([this] { Servir(); }) {}
  ~HiloCrudo() {
    {
      std::lock_guard<std::mutex> l(m_);
      fin_ = true;
    }
    cv_.notify_all();
    hilo_.join();
  }
  HiloCrudo(const HiloCrudo&) = delete;
  HiloCrudo& operator=(const HiloCrudo&) = delete;

  // Runs `trabajo` on the thread and returns when it has ended.
  void Run(const std::function<void()>& trabajo) {
    std::unique_lock<std::mutex> l(m_);
    trabajo_ = &trabajo;
    hecho_ = false;
    cv_.notify_all();
    cv_.wait(l, [this] { return hecho_; });
  }

 private:
  void Servir() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return fin_ || trabajo_ != nullptr; });
      if (fin_) return;
      const std::function<void()>* trabajo = trabajo_;
      trabajo_ = nullptr;
      l.unlock();
      (*trabajo)();
      l.lock();
      hecho_ = true;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  const std::function<void()>* trabajo_ = nullptr;
  bool hecho_ = false;
  bool fin_ = false;
  std::thread hilo_;  // last: it starts once the members above are made
};

// The reference's unticking: the first page and the counter.
void RecargaCruda(Crudo& crudo, int filas, std::vector<std::string>& celdas) {
  int leidas = crudo.Pagina("", celdas);
  std::int64_t contadas = crudo.Contar();
  if (leidas != filas || contadas != kCantidad) {
    std::fprintf(stderr, "bench_clientes: %d filas de %d, %lld contadas\n", leidas, filas,
                 static_cast<long long>(contadas));
    std::abort();
  }
}

// The prefixes of the typed name, one per key.
std::vector<std::string> Prefijos() {
  std::vector<std::string> prefijos;
  const std::u32string tecleado = core::ToU32(kTecleado);
  for (std::size_t i = 1; i <= tecleado.size(); ++i)
    prefijos.push_back(core::ToUtf8(tecleado.substr(0, i)));
  return prefijos;
}

// ---- ours -------------------------------------------------------------------------------------

std::string Cantidad(rt::HeadlessDriver& ui, int w) {
  return std::string(core::TrimBlanks(ui.Text(w, "?Cantidad")));
}

[[noreturn]] void Falla(int paso) {
  std::fprintf(stderr, "bench_clientes: falla en el paso %d\n", paso);
  std::abort();
}

// The name the list highlights.
std::string Resaltada(rt::HeadlessDriver& ui, int w) {
  const rt::ControlState list = ui.Control(w, "?List");
  if (list.selected < 1 || list.selected > static_cast<int>(list.rows.size())) return {};
  return std::string(
      core::TrimBlanks(list.rows[static_cast<std::size_t>(list.selected) - 1][1].text));
}

// Ends the locator's text, as moving on the list does.
void TerminarLocalizador(rt::HeadlessDriver& ui, int w, int paso) {
  ui.Send(w, "?List", rt::ev::ScrollTop);
  if (!ui.Settle(w, std::chrono::seconds(60))) Falla(paso);
}

// The rows of the page the browse shows.
int Nuestro(rt::HeadlessDriver& ui) {
  rt::RegisterProcedure("AbrirClientes", [](const rt::ProcedureArgs&) {
    dictionary::SolicitudGlobal() = 0;
    rt::CallProcedure("ExaminarClientes");
    return std::string();
  });
  rt::StartProcedure("AbrirClientes");
  int w = ui.WaitWindow(kTitulo, std::chrono::seconds(60));
  if (w == 0 || !ui.Settle(w, std::chrono::seconds(60))) Falla(1);
  int filas = static_cast<int>(ui.Control(w, "?List").rows.size());
  const std::string todos(core::TrimBlanks(core::FormatPicture(kCantidad, "@n13")));
  const std::vector<std::string> prefijos = Prefijos();
  std::vector<std::string> teclas;  // the characters of the name, one a key
  for (char32_t c : core::ToU32(kTecleado)) teclas.push_back(core::ToUtf8(std::u32string(1, c)));
  Crudo crudo(filas);
  HiloCrudo hilo;  // made after KeepToOneProcessor: on the program's one processor
  std::vector<std::string> celdas;
  for (int turn = 0; turn < kWarmupRounds + kSets * Rounds(); ++turn) {
    MoveKeptProgramToQuietest();  // the browse's thread with it
    // Each action of ours is followed at once by the reference's, or the other way round, so
    // that a busy moment of the machine falls on both sides of the round alike. The side that
    // goes first changes each time: the second reads the pages of the database that the first
    // has just brought into the processor's caches, and came out a sixth faster (on either side).
    double recarga = 0, recarga_cruda = 0, de_corrido = 0, tecla = 0, tecla_cruda = 0;
    for (int vez = 0; vez < kVeces; ++vez) {
      const bool nuestro_primero = vez % 2 == 0;
      if (!ui.Control(w, "?SoloActivos").checked) Falla(2);
      auto cruda = [&] {
        const auto inicio = std::chrono::steady_clock::now();
        hilo.Run([&] { RecargaCruda(crudo, filas, celdas); });
        recarga_cruda += SecondsSince(inicio);
      };
      if (!nuestro_primero) cruda();
      auto inicio = std::chrono::steady_clock::now();
      ui.Press(w, "?SoloActivos");
      if (!ui.Settle(w, std::chrono::seconds(60))) Falla(3);
      recarga += SecondsSince(inicio);
      if (Cantidad(ui, w) != todos) Falla(4);
      if (nuestro_primero) cruda();

      ui.PickRow(w, "?List", 1);  // the keys go to the list
      if (!ui.Settle(w, std::chrono::seconds(60))) Falla(0);
      inicio = std::chrono::steady_clock::now();
      ui.Keys(w, kTecleado);
      if (!ui.Settle(w, std::chrono::seconds(60))) Falla(5);
      de_corrido += SecondsSince(inicio);
      if (ui.Value(w, "?Locator") != kTecleado) Falla(6);
      TerminarLocalizador(ui, w, 7);

      for (std::size_t k = 0; k < teclas.size(); ++k) {
        auto pagina = [&] {
          const auto desde = std::chrono::steady_clock::now();
          int leidas = 0;
          hilo.Run([&] { leidas = crudo.Pagina(prefijos[k], celdas); });
          tecla_cruda += SecondsSince(desde);
          if (leidas == 0) Falla(9);
        };
        if (!nuestro_primero) pagina();
        inicio = std::chrono::steady_clock::now();
        ui.Keys(w, teclas[k]);
        if (!ui.Settle(w, std::chrono::seconds(60))) Falla(8);
        tecla += SecondsSince(inicio);
        if (nuestro_primero) pagina();
        if (Resaltada(ui, w) != core::TrimBlanks(celdas[1])) {
          std::fprintf(stderr, "bench_clientes: \"%s\" resalta \"%s\", no \"%s\"\n",
                       prefijos[k].c_str(), Resaltada(ui, w).c_str(), celdas[1].c_str());
          Falla(10);
        }
      }
      if (ui.Value(w, "?Locator") != kTecleado) Falla(11);
      TerminarLocalizador(ui, w, 12);

      ui.Press(w, "?SoloActivos");  // ticked again for the next time, on both sides
      if (!ui.Settle(w, std::chrono::seconds(60))) Falla(13);
      if (crudo.ContarActivos() != kCantidad - (kCantidad + 4) / 5) Falla(16);
    }
    Record(KeptAs("clientes_recarga/ours", turn), recarga);
    Record(KeptAs("clientes_recarga/raw", turn), recarga_cruda);
    Record(KeptAs("clientes_localizar/ours", turn), de_corrido);
    Record(KeptAs("clientes_localizar_tecla/ours", turn), tecla);
    Record(KeptAs("clientes_localizar_tecla/raw", turn), tecla_cruda);
  }
  ui.Press(w, "?CLOSE");
  if (!ui.WaitClosed(w, std::chrono::seconds(60))) Falla(14);
  if (!rt::WaitForProcedureThreads(std::chrono::seconds(60))) Falla(15);
  return filas;
}

// Milliseconds a name takes: the median of the rounds of `medida`, each of kVeces names.
double MsPorNombre(const std::string& medida) {
  return Median(GatheredTimes(medida)) * 1000.0 / kVeces;
}

}  // namespace

int main() {
  // Each action waits for the browse's procedure thread: on two processors the typing came out
  // 0.8 to 1.6 from one run to the next, on one within a hundredth. Each round moves the program
  // whole to the quietest processor (Nuestro).
  KeepToOneProcessor();
  g_folder = MakeTempFolder();
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  dictionary::InstallThreadSetup();
  masters::RegistrarProcedimientosMaestros();
  rt::SetMessageHook([](const rt::MessageArgs& a) {
    std::fprintf(stderr, "%s: %s\n", a.caption.value_or("").c_str(), a.text.c_str());
    return 1u;
  });
  Llenar();
  rt::CloseThreadConnection();
  int filas = 0;
  {
    rt::HeadlessDriver ui;
    filas = Nuestro(ui);
  }
  if (filas <= 0) return 1;
  std::printf("%d customers, pages of %d rows, %d rounds of %d times after %d warm-up\n", kCantidad,
              filas, kSets * Rounds(), kVeces, kWarmupRounds);
  std::filesystem::remove_all(g_folder);
  PrintRatios({"clientes_recarga", "clientes_localizar_tecla"});
  // Typing ahead is the program's own way and no reference does it: its time, against the same
  // name a key at a time.
  if (LastPass())
    std::printf(
        "clientes_localizar: %s typed ahead %.2f ms, a key at a time %.2f ms (reference %.2f ms)\n",
        kTecleado, MsPorNombre("clientes_localizar/ours"),
        MsPorNombre("clientes_localizar_tecla/ours"), MsPorNombre("clientes_localizar_tecla/raw"));
  return 0;
}
