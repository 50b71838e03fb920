#include "tests/vouchers/ventas_fixture.h"

#include <gtest/gtest.h>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/failures.h"
#include "runtime/threads/procedures.h"
#include "tests/support/left_threads.h"
#include "tests/support/list_texts.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/importes_ventas.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {

namespace {

core::Decimal DecimalVenta(const char* texto) {
  return core::Decimal::Parse(texto).value();
}

// Rates come as text so that 10.5 is parsed as a decimal and never passes through a double.
// `articulos` stays 0 for a customer's category and is 1 for those that carry an article rate.
void Categoria(std::int16_t codigo, const char* descripcion, const char* alicuota1,
               const char* alicuota2, std::uint8_t discrimina, const char* letra,
               std::uint8_t articulos = 0) {
  dictionary::CategIVARecord r;
  r.Cod_Iva = codigo;
  r.Descripcion = descripcion;
  r.Alicuota1 = DecimalVenta(alicuota1);
  r.ALICUOTA2 = DecimalVenta(alicuota2);
  r.DiscriminaIVA = discrimina;
  r.LETRACOMPROBANTE = letra;
  r.SoloArticulos = articulos;
  merix::testing::AddRecord(dictionary::CategIVADecl(), r);
}

// The price list is derived from the code, 10 + codigo, so customer 2 gets list 12 and a test can
// tell whose list a voucher took. No CUIT is filled in, which the lookup test relies on.
void Cliente(std::uint16_t codigo, const char* nombre, std::int16_t iva, std::uint8_t moroso = 0) {
  dictionary::ClientesRecord c;
  c.Cod_Cliente = codigo;
  c.Nombre_Cliente = nombre;
  c.Domicilio_Cliente = "Mitre 10";
  c.COD_IVA = iva;
  c.MOROSO = moroso;
  c.COD_LISTA = static_cast<std::uint16_t>(10 + codigo);
  merix::testing::AddRecord(dictionary::ClientesDecl(), c);
}

}  // namespace

void VentasTest::SetUp() {
  FormularioTest::SetUp();
  if (!servidor_.empty()) {
    // The settings file has to exist before the storage is configured, and both before the first
    // record is added, or the records would not go to the server's data set.
    merix::testing::WriteFile(Datos() / "PRUEBA.INI", "[Datos]\nServidor=" + servidor_ + "\n");
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  }
  RegistrarProcedimientosComprobantes();
  // A failure no procedure caught fails the test with its text.
  rt::SetFailureHook([](const rt::Failure& f) { ADD_FAILURE() << f.Text(); });
  Categoria(1, "Consumidor Final", "21", "0", 0, "B");
  Categoria(2, "Responsable Inscripto", "21", "0", 1, "A");
  Categoria(3, "Responsable No Inscripto", "21", "10.5", 1, "A");
  Categoria(5, "Sin letra", "21", "0", 1, "");
  Categoria(6, "21%", "21", "0", 0, "", 1);
  Categoria(7, "10.5%", "10.5", "0", 0, "", 1);
  Categoria(8, "27%", "27", "0", 0, "", 1);
  Cliente(kInscripto, "Gómez Beto", 2);
  Cliente(kConsumidor, "Pérez Dario", 1);
  Cliente(kMoroso, "Moroso Mario", 2, 1);
  Cliente(kSinLetra, "Sin Letra", 5);
  dictionary::UsuariosRecord u;
  u.Cod_Usuario = 7;
  u.Nombre_Usuario = "Ana Operadora";
  merix::testing::AddRecord(dictionary::UsuariosDecl(), u);
  dictionary::UsuarioActual.Set({7, "Ana Operadora", 5});
  for (int n = 1; n <= 4; ++n) FijaAlicuotaArticulo(n, {});
  rt::RegisterProcedure("ExaminarClientes", [this](const rt::ProcedureArgs&) {
    ++llamadas_clientes_;
    // EXPECT is used in here because a failing ASSERT returns void, which a lambda returning
    // std::string can't do.
    EXPECT_EQ(dictionary::SolicitudGlobal(), rt::RequestSelect);
    int codigo = elegir_cliente_;
    if (codigo == 0) {
      dictionary::RespuestaGlobal() = rt::ResponseCancelled;
      return std::string();
    }
    dictionary::TableAccess& cli = dictionary::Access(dictionary::ClientesDecl());
    EXPECT_TRUE(cli.Open());
    cli.Buffer<dictionary::ClientesRecord>().Cod_Cliente = static_cast<std::uint16_t>(codigo);
    EXPECT_TRUE(cli.FetchByKey("CLI:CLI01"));
    cli.Close();
    dictionary::RespuestaGlobal() = rt::ResponseCompleted;
    return std::string();
  });
}

void VentasTest::TearDown() {
  merix::testing::EndProcedureThreads();
  rt::UnregisterProcedure("ExaminarClientes");
  rt::UnregisterProcedure("LlamadorVentas");
  rt::SetFailureHook(nullptr);
  FormularioTest::TearDown();
}

int VentasTest::AbrirFormulario(int request, std::uint32_t codigo) {
  // -1 marks that no response has come yet; the caller overwrites it after the form returns.
  respuesta_ = -1;
  rt::RegisterProcedure("LlamadorVentas", [this, request, codigo](const rt::ProcedureArgs&) {
    dictionary::TableAccess& ven = dictionary::Access(dictionary::VentasDecl());
    EXPECT_TRUE(ven.Open());
    if (request == rt::RequestInsert) {
      EXPECT_TRUE(ven.PrepareInsert());
    } else {
      ven.Buffer<dictionary::VentasRecord>().Cod_CpteVenta = codigo;
      EXPECT_TRUE(ven.FetchByKey("VEN:VEN01"));
    }
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    rt::CallProcedure("FormularioVentas");
    respuesta_ = dictionary::RespuestaGlobal();
    ven.Close();
    return std::string();
  });
  rt::StartProcedure("LlamadorVentas");
  return Ventana(kTituloFormularioVentas);
}

int VentasTest::Examinar() {
  rt::RegisterProcedure("LlamadorVentas", [](const rt::ProcedureArgs&) {
    dictionary::SolicitudGlobal() = 0;
    rt::CallProcedure("ExaminarVentas");
    return std::string();
  });
  rt::StartProcedure("LlamadorVentas");
  return Ventana(kTituloExaminarVentas);
}

void VentasTest::Cerrar(int w) {
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
}

std::vector<std::string> VentasTest::Columna(int w, int column) {
  return merix::testing::ColumnTexts(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

std::uint32_t VentasTest::AgregarVenta(dictionary::VentasRecord v) {
  // The code comes from the row count: 100 in an empty table, 101 beside one voucher. A record the
  // form is holding for an insert counts as a row too.
  if (v.Cod_CpteVenta == 0) v.Cod_CpteVenta = static_cast<std::uint32_t>(Ventas().size() + 100);
  merix::testing::AddRecord(dictionary::VentasDecl(), v);
  return v.Cod_CpteVenta;
}

std::vector<dictionary::VentasRecord> VentasTest::Ventas() {
  return merix::testing::AllRecords<dictionary::VentasRecord>(dictionary::VentasDecl());
}

}  // namespace merix::vouchers
