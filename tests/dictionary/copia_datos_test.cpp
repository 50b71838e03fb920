// A data set of sales and purchase vouchers, with the customers and suppliers they name and the
// sealed settings file, moved from the data folder to the database server and back into a fresh
// folder: every file comes back equal record by record, every column of every record at its own
// position (the gaps of deleted records included), and so does the copy on the server, whose
// storage check finds it sound. A small set runs everywhere; the large one (100,000 vouchers)
// carries the label "progress", which the sanitizer runs leave out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/error_reporter.h"
#include "runtime/data/copy_data.h"
#include "runtime/data/file.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/data/verify.h"
#include "tests/support/pg_server.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::dictionary {
namespace {

using merix::testing::NewPgDatabase;
using merix::testing::PgServer;
using merix::testing::TemporaryFolders;

constexpr int kClientes = 400;
constexpr int kProveedores = 150;
constexpr int kPorTransaccion = 20000;
// Every this many vouchers one is deleted, so that the positions have gaps.
constexpr std::uint32_t kHueco = 997;

// A small deterministic sequence of numbers for the records' contents.
class Serie {
 public:
  std::uint32_t Next() {
    x_ = x_ * 1103515245u + 12345u;
    return x_ >> 8;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t x_ = 20240601;
};

const char* const kNombres[] = {"Pérez", "ÑANDÚ S.A.", "Álamo y Cía", "ana",   "Zeta",
                                "Oso",   "Muñoz",      "Güemes",      "ñandu", "Ébano"};
const char* const kTipos[] = {"FA", "FB", "NC", "ND", "RE"};
const char* const kLetras[] = {"A", "B", "C", "M"};

// Runs `body` inside transactions of kPorTransaccion calls, `n` calls in all.
template <class Body>
void EnTransacciones(int n, Body body) {
  for (int desde = 0; desde < n; desde += kPorTransaccion) {
    rt::Transaction t;
    ASSERT_TRUE(t.Started()) << rt::ErrorCode();
    for (int i = desde; i < n && i < desde + kPorTransaccion; ++i) {
      body(i);
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(t.Commit()) << rt::ErrorCode();
  }
}

void LlenaMaestros(Serie& serie) {
  rt::File<ClientesRecord> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open()) << rt::ErrorCode();
  EnTransacciones(kClientes, [&](int i) {
    cli.Clear();
    cli.rec.Cod_Cliente = static_cast<std::uint16_t>(i + 1);
    cli.rec.Nombre_Cliente = std::string(kNombres[serie.Below(10)]) + " " + std::to_string(i);
    cli.rec.Domicilio_Cliente = "Calle " + std::to_string(serie.Below(5000));
    cli.rec.COD_POSTAL = serie.Below(9000) + 1000;
    ASSERT_TRUE(cli.Add()) << rt::ErrorCode();
  });
  cli.Close();
  rt::File<ProveedoresRecord> prv(ProveedoresDecl());
  ASSERT_TRUE(prv.Open()) << rt::ErrorCode();
  EnTransacciones(kProveedores, [&](int i) {
    prv.Clear();
    prv.rec.Cod_Proveedor = static_cast<std::uint16_t>(i + 1);
    prv.rec.Nombre_Proveedor =
        std::string(kNombres[serie.Below(10)]) + " prov. " + std::to_string(i);
    prv.rec.CUIT_PROVEEDOR = 20000000000.0 + serie.Below(9999999);
    ASSERT_TRUE(prv.Add()) << rt::ErrorCode();
  });
  prv.Close();
}

// Sales take three vouchers of five, purchases the rest.
void LlenaComprobantes(int comprobantes, Serie& serie) {
  const int ventas = comprobantes * 3 / 5;
  rt::File<VentasRecord> ven(VentasDecl());
  ASSERT_TRUE(ven.Open()) << rt::ErrorCode();
  EnTransacciones(ventas, [&](int i) {
    ven.Clear();
    auto& r = ven.rec;
    r.Cod_CpteVenta = static_cast<std::uint32_t>(i + 1);
    r.Fecha = 80000 + static_cast<std::int32_t>(serie.Below(3000));
    r.Hora = static_cast<std::int32_t>(serie.Below(8640000)) + 1;
    r.Cod_Cliente = static_cast<std::uint16_t>(serie.Below(kClientes) + 1);
    r.Descripcion =
        "Venta a " + std::string(kNombres[serie.Below(10)]) + " nº " + std::to_string(i);
    r.TipoComprobante = kTipos[serie.Below(5)];
    r.LetraComprobante = kLetras[serie.Below(4)];
    r.NroComprobante = 100000000.0 + i;
    r.MontoGravado_1 = core::Decimal::FromUnits(static_cast<std::int64_t>(serie.Below(9999999)), 2);
    r.Alicuota_Gravado_1 = core::Decimal::FromUnits(2100, 2);
    r.MontoTotal = core::Decimal::FromUnits(static_cast<std::int64_t>(serie.Below(9999999)), 2);
    r.Inactivo = static_cast<std::uint8_t>(serie.Below(2));
    r.Cod_Iva = static_cast<std::int16_t>(serie.Below(6) + 1);
    if (i % 7 == 0)
      r.Notas = "Entregar en depósito\r\nllamar antes: «urgente» " + std::to_string(i);
    ASSERT_TRUE(ven.Add()) << rt::ErrorCode();
  });
  rt::File<ComprasRecord> cmp(ComprasDecl());
  ASSERT_TRUE(cmp.Open()) << rt::ErrorCode();
  EnTransacciones(comprobantes - ventas, [&](int i) {
    cmp.Clear();
    auto& r = cmp.rec;
    r.Cod_Compra = static_cast<std::uint32_t>(i + 1);
    r.Cod_Proveedor = static_cast<std::uint16_t>(serie.Below(kProveedores) + 1);
    r.Fecha = 80000 + static_cast<std::int32_t>(serie.Below(3000));
    r.Fecha_Contabilizacion = r.Fecha + 3;
    r.Descripcion = "Compra " + std::to_string(i) + " a " + kNombres[serie.Below(10)];
    r.TipoComprobante = kTipos[serie.Below(5)];
    r.LetraComprobante = kLetras[serie.Below(4)];
    r.NroComprobante = 200000000.0 + i;
    r.Cotizacion = core::Decimal::FromUnits(100, 2);
    r.MontoGravado21 = core::Decimal::FromUnits(static_cast<std::int64_t>(serie.Below(9999999)), 2);
    r.DescRec_1 = core::Decimal::FromUnits(static_cast<std::int64_t>(serie.Below(9999)), 3);
    r.Monto = core::Decimal::FromUnits(static_cast<std::int64_t>(serie.Below(9999999)), 2);
    if (i % 11 == 0) r.Notas = "Remito pendiente " + std::to_string(i);
    ASSERT_TRUE(cmp.Add()) << rt::ErrorCode();
  });
  // Gaps in the positions: the copy keeps every other record where it was.
  rt::Transaction t;
  ASSERT_TRUE(t.Started());
  for (std::uint32_t k = kHueco; k <= static_cast<std::uint32_t>(ventas); k += kHueco) {
    ven.rec.Cod_CpteVenta = k;
    ASSERT_TRUE(ven.Get(0)) << k;
    ASSERT_TRUE(ven.Delete()) << k;
  }
  for (std::uint32_t k = kHueco; k <= static_cast<std::uint32_t>(comprobantes - ventas);
       k += kHueco) {
    cmp.rec.Cod_Compra = k;
    ASSERT_TRUE(cmp.Get(0)) << k;
    ASSERT_TRUE(cmp.Delete()) << k;
  }
  ASSERT_TRUE(t.Commit());
  ven.Close();
  cmp.Close();
}

std::vector<rt::TableSpec> Tablas() {
  return {rt::StoreSpecOf(ClientesDecl()), rt::StoreSpecOf(ProveedoresDecl()),
          rt::StoreSpecOf(VentasDecl()), rt::StoreSpecOf(ComprasDecl()),
          rt::StoreSpecOf(ConfiguracionDecl())};
}

// Why two rows differ ("" when they are equal): their positions, or the first column that does,
// compared as stored (texts and blobs byte for byte, reals bit for bit).
std::string Diferencia(const rt::TableSpec& spec, const rt::StoredRow& a, const rt::StoredRow& b) {
  if (a.Position() != b.Position())
    return "posición " + std::to_string(a.Position()) + " / " + std::to_string(b.Position());
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const int c = static_cast<int>(i);
    bool igual = true;
    switch (spec.columns[i].kind) {
      case rt::ColumnKind::kInteger:
        igual = a.Int(c) == b.Int(c);
        break;
      case rt::ColumnKind::kReal: {
        const double x = a.Real(c), y = b.Real(c);
        igual = std::memcmp(&x, &y, sizeof x) == 0;
        break;
      }
      case rt::ColumnKind::kText:
        igual = a.Text(c) == b.Text(c);
        break;
      case rt::ColumnKind::kBlob:
        igual = a.Bytes(c) == b.Bytes(c);
        break;
    }
    if (!igual)
      return "registro " + std::to_string(a.Position()) + ", columna " + spec.columns[i].name;
  }
  return "";
}

// Compares every table of `tablas` in two storages record by record, in position order.
void ComparaRegistroARegistro(const rt::StorageConfig& uno, const rt::StorageConfig& otro,
                              const std::vector<rt::TableSpec>& tablas,
                              std::int64_t comprobantes_esperados) {
  rt::Status status;
  auto a = rt::OpenStorage(uno, status);
  ASSERT_TRUE(a) << status.file_text;
  auto b = rt::OpenStorage(otro, status);
  ASSERT_TRUE(b) << status.file_text;
  std::int64_t comprobantes = 0;
  for (const auto& spec : tablas) {
    ASSERT_TRUE(a->TableExists(spec, status)) << spec.name;
    ASSERT_TRUE(b->TableExists(spec, status)) << spec.name;
    EXPECT_EQ(a->TableSettings(spec, status), b->TableSettings(spec, status)) << spec.name;
    auto sa = a->OpenTable(spec);
    auto sb = b->OpenTable(spec);
    ASSERT_TRUE(sa && sb) << spec.name;
    auto ca = sa->Scan(-1, false, rt::Bound{}, status);
    ASSERT_TRUE(ca) << spec.name << ": " << status.file_text;
    auto cb = sb->Scan(-1, false, rt::Bound{}, status);
    ASSERT_TRUE(cb) << spec.name << ": " << status.file_text;
    std::int64_t filas = 0;
    for (;;) {
      const rt::StoredRow* x = ca->Step(status);
      ASSERT_TRUE(status.ok()) << spec.name << ": " << status.file_text;
      const rt::StoredRow* y = cb->Step(status);
      ASSERT_TRUE(status.ok()) << spec.name << ": " << status.file_text;
      ASSERT_EQ(x == nullptr, y == nullptr) << spec.name << " tras " << filas << " registros";
      if (!x) break;
      ++filas;
      const std::string diferencia = Diferencia(spec, *x, *y);
      ASSERT_EQ(diferencia, "") << spec.name;
    }
    EXPECT_GT(filas, 0) << spec.name;
    if (spec.name == rt::StoreSpecOf(VentasDecl()).name ||
        spec.name == rt::StoreSpecOf(ComprasDecl()).name)
      comprobantes += filas;
  }
  EXPECT_EQ(comprobantes, comprobantes_esperados);
}

class CopiaDeComprobantes : public ::testing::TestWithParam<int> {};

TEST_P(CopiaDeComprobantes, VanAlServidorYVuelvenIgualesRegistroARegistro) {
  if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
  const int comprobantes = GetParam();
  TemporaryFolders local;
  Serie serie;
  LlenaMaestros(serie);
  if (HasFatalFailure()) return;
  LlenaComprobantes(comprobantes, serie);
  if (HasFatalFailure()) return;
  // A sealed file's record, readable only with its salt and check carried along.
  merix::testing::WithOpenFile(ConfiguracionDecl(), [](TableAccess& t) {
    t.File().Clear();
    ASSERT_TRUE(t.File().Add());
  });
  rt::CloseThreadConnection();
  const int ventas = comprobantes * 3 / 5;
  const std::int64_t esperados = comprobantes - ventas / static_cast<int>(kHueco) -
                                 (comprobantes - ventas) / static_cast<int>(kHueco);

  const rt::StorageConfig origen{local.DataText(), local.Work().string(), 5000, ""};
  const rt::StorageConfig servidor{local.DataText(), local.Work().string(), 5000, NewPgDatabase()};
  TemporaryFolders vuelta_carpetas;
  const rt::StorageConfig vuelta{vuelta_carpetas.DataText(), vuelta_carpetas.Work().string(), 5000,
                                 ""};
  std::vector<std::string> lineas;
  for (const auto& [desde, hacia] : {std::pair{origen, servidor}, std::pair{servidor, vuelta}}) {
    const core::Outcome copia = rt::CopyDataSet(
        desde, hacia, Tablas(), [&](const std::string& linea) { lineas.push_back(linea); });
    ASSERT_TRUE(copia) << copia.error;
  }
  EXPECT_EQ(lineas.size(), 2 * Tablas().size());
  ComparaRegistroARegistro(origen, vuelta, Tablas(), esperados);
  ComparaRegistroARegistro(origen, servidor, Tablas(), esperados);
  // The sort keys the copy computed on the server are those the check computes.
  int estado = -1;
  const auto verificacion = rt::VerificationLines(rt::VerifyStorage(servidor), false, estado);
  ASSERT_FALSE(verificacion.empty());
  EXPECT_EQ(verificacion.front(), "servidor: correcto");
  EXPECT_EQ(estado, 0);
  rt::CloseThreadConnection();
}

// A record written by another program with a NUL in a text, which the server cannot keep.
class ConNulo final : public rt::RowSource {
 public:
  explicit ConNulo(const rt::TableSpec& spec) : spec_(spec) {}
  void Write(rt::RowOut& out) const override {
    for (std::size_t i = 0; i < spec_.columns.size(); ++i) {
      const int c = static_cast<int>(i);
      const std::string& name = spec_.columns[i].name;
      switch (spec_.columns[i].kind) {
        case rt::ColumnKind::kInteger:
          out.Int(c, name == "Cod_Proveedor" ? kProveedores + 1 : 0);
          break;
        case rt::ColumnKind::kReal:
          out.Real(c, 0);
          break;
        case rt::ColumnKind::kText:
          out.Text(c, name == "Nombre_Proveedor" ? std::string_view("Nulo\0 S.A.", 11) : "");
          break;
        case rt::ColumnKind::kBlob:
          out.Bytes(c, "");
          break;
      }
    }
  }

 private:
  const rt::TableSpec& spec_;
};

// The copy stops at the record, says why, and leaves the server as it was: the files copied
// before it are not there either, and the copy can be run again once the record is mended.
TEST(CopiaDeComprobantesRechazada, UnTextoQueElServidorNoGuardaNoDejaNadaEnElDestino) {
  if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
  TemporaryFolders local;
  Serie serie;
  LlenaMaestros(serie);
  if (HasFatalFailure()) return;
  rt::CloseThreadConnection();
  const rt::StorageConfig origen{local.DataText(), local.Work().string(), 5000, ""};
  const rt::StorageConfig servidor{local.DataText(), local.Work().string(), 5000, NewPgDatabase()};
  const rt::TableSpec proveedores = rt::StoreSpecOf(ProveedoresDecl());
  const std::vector<rt::TableSpec> tablas{rt::StoreSpecOf(ClientesDecl()), proveedores};
  rt::Status status;
  std::int64_t nulo = 0;
  {
    auto c = rt::OpenStorage(origen, status);
    ASSERT_TRUE(c) << status.file_text;
    ASSERT_TRUE(c->Begin(5000, status)) << status.file_text;
    nulo = c->OpenTable(proveedores)->Insert(ConNulo(proveedores), status);
    ASSERT_GT(nulo, 0) << status.code << " " << status.file_text;
    ASSERT_TRUE(c->Commit(status)) << status.file_text;
  }
  auto nada = [](const std::string&) {};
  const core::Outcome copia = rt::CopyDataSet(origen, servidor, tablas, nada);
  ASSERT_FALSE(copia);
  EXPECT_NE(copia.error.find("Nombre_Proveedor"), std::string::npos) << copia.error;
  EXPECT_NE(copia.error.find("carácter nulo"), std::string::npos) << copia.error;
  {
    auto c = rt::OpenStorage(servidor, status);
    ASSERT_TRUE(c) << status.file_text;
    for (const auto& spec : tablas) {
      EXPECT_FALSE(c->TableExists(spec, status)) << spec.name;
      EXPECT_TRUE(status.ok()) << status.file_text;
    }
  }
  {
    auto c = rt::OpenStorage(origen, status);
    ASSERT_TRUE(c) << status.file_text;
    ASSERT_TRUE(c->OpenTable(proveedores)->Delete(nulo, std::nullopt, rt::ThreadOwner(), 0, status))
        << status.file_text;
  }
  const core::Outcome otra = rt::CopyDataSet(origen, servidor, tablas, nada);
  EXPECT_TRUE(otra) << otra.error;
  rt::CloseThreadConnection();
}

// A customer stored before single-line texts refused control characters: the lists still read it
// and the copy carries it to the server and back as it is, although a change of it through the
// dictionary is refused until the name is on one line.
TEST(CopiaDeRegistrosViejos, UnNombreConSaltoDeLineaSeLeeYSeCopiaComoEsta) {
  if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
  TemporaryFolders local;
  const std::string nombre = "Pérez\r\nAna";
  ClientesRecord viejo;
  viejo.Cod_Cliente = 1;
  viejo.Nombre_Cliente = nombre;
  merix::testing::AddRecord(ClientesDecl(), viejo);
  auto leidos = merix::testing::AllRecords<ClientesRecord>(ClientesDecl());
  ASSERT_EQ(leidos.size(), 1u);
  EXPECT_EQ(leidos[0].Nombre_Cliente.Text(), nombre);
  int rechazos = 0;
  merix::testing::WithOpenFile(ClientesDecl(), [&](TableAccess& t) {
    ErroresGlobales().SetMessageHook([&](const rt::MessageArgs& args) {
      rechazos += args.caption.value_or("") == "Error en Valor";
      return rt::button::Ok;
    });
    t.Buffer<ClientesRecord>().Cod_Cliente = 1;
    ASSERT_TRUE(t.FetchByKey(0));
    EXPECT_FALSE(t.ValidateRecord());
    ErroresGlobales().SetMessageHook(nullptr);
  });
  EXPECT_EQ(rechazos, 1);

  const rt::StorageConfig origen{local.DataText(), local.Work().string(), 5000, ""};
  const rt::StorageConfig servidor{local.DataText(), local.Work().string(), 5000, NewPgDatabase()};
  TemporaryFolders vuelta_carpetas;
  const rt::StorageConfig vuelta{vuelta_carpetas.DataText(), vuelta_carpetas.Work().string(), 5000,
                                 ""};
  const std::vector<rt::TableSpec> tablas{rt::StoreSpecOf(ClientesDecl())};
  auto nada = [](const std::string&) {};
  for (const auto& [desde, hacia] : {std::pair{origen, servidor}, std::pair{servidor, vuelta}}) {
    const core::Outcome copia = rt::CopyDataSet(desde, hacia, tablas, nada);
    ASSERT_TRUE(copia) << copia.error;
  }
  ComparaRegistroARegistro(origen, servidor, tablas, 0);
  ComparaRegistroARegistro(origen, vuelta, tablas, 0);
  rt::CloseThreadConnection();
}

INSTANTIATE_TEST_SUITE_P(Tamanos, CopiaDeComprobantes, ::testing::Values(2000, 100000),
                         [](const ::testing::TestParamInfo<int>& nombre) {
                           return "Comprobantes" + std::to_string(nombre.param);
                         });

}  // namespace
}  // namespace merix::dictionary
