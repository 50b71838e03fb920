/*
 * Sets up the data for the purchase tests and drives the purchase form and browse as a calling
 * procedure would. SetUp picks the storage, then adds VAT categories, payment means and suppliers.
 * Formulario and Examinar start a procedure thread that makes the call, and return the window for
 * the test to work on. Both register their caller under one name, so one call has to end, through
 * Cerrar or EsperarFin, before the next starts. What the threads leave for the test is in
 * `respuesta_` and, under `mutex_`, `argumentos_`.
 */
#include "tests/vouchers/compras_fixture.h"

#include <gtest/gtest.h>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/failures.h"
#include "runtime/threads/procedures.h"
#include "tests/support/left_threads.h"
#include "tests/support/list_texts.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/procedimientos_comprobantes.h"

namespace merix::vouchers {

using dictionary::ComprasRecord;

namespace {

void Proveedor(std::uint16_t codigo, const char* nombre, std::int16_t iva, std::uint16_t medio,
               std::uint8_t omite = 0) {
  dictionary::ProveedoresRecord p;
  p.Cod_Proveedor = codigo;
  p.Nombre_Proveedor = nombre;
  p.COD_IVA = iva;
  p.COD_MEDIO = medio;
  p.OMITECONTROLDUPLICADOS = omite;
  p.Telefono1_Proveedor = "4400-1234";
  testing::AddRecord(dictionary::ProveedoresDecl(), p);
}

void Categoria(std::int16_t codigo, const char* nombre, std::uint8_t discrimina) {
  dictionary::CategIVARecord c;
  c.Cod_Iva = codigo;
  c.Descripcion = nombre;
  c.DiscriminaIVA = discrimina;
  testing::AddRecord(dictionary::CategIVADecl(), c);
}

void Medio(std::uint16_t codigo, const char* nombre, const char* cotizacion) {
  dictionary::MediosFinancierosRecord m;
  m.Cod_Medio = codigo;
  m.Descripcion = nombre;
  m.Cotizacion = *core::Decimal::Parse(cotizacion);
  testing::AddRecord(dictionary::MediosFinancierosDecl(), m);
}

}  // namespace

// A derived fixture that wants a server fills `servidor_` before calling this. The storage is then
// configured again from the INI just written, which must happen before the first record is added,
// or the data would go to the earlier storage.
void ComprasTest::SetUp() {
  FormularioTest::SetUp();
  if (!servidor_.empty()) {
    merix::testing::WriteFile(Datos() / "PRUEBA.INI", "[Datos]\nServidor=" + servidor_ + "\n");
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  }
  RegistrarProcedimientosComprobantes();
  // A failure caught on a procedure thread makes the running test fail instead of passing
  // unnoticed.
  rt::SetFailureHook([](const rt::Failure& f) { ADD_FAILURE() << f.Text(); });
  dictionary::GLO.DIASTOLERANCIACARGAFECHA = 5;
  Categoria(1, "Responsable Inscripto", 1);
  Categoria(5, "Consumidor Final", 0);
  Medio(1, "Pesos", "1.00");
  Medio(2, "Dolares", "900.00");
  Medio(3, "Sin Cotizacion", "0");
  // The suppliers differ in what the form depends on: VAT category 1 or 5, a rate of 1, 900 or 0,
  // and for supplier 3 the duplicate check omitted.
  Proveedor(1, "Agro Sur", 1, 1);
  Proveedor(2, "Bulonera Oeste", 1, 2);
  Proveedor(3, "Gas Norte", 5, 1, 1);
  Proveedor(4, "Importadora Este", 5, 3);
  // Takes the place of the supplier browse without a window: it notes its arguments, then answers
  // cancelled when `elegir_proveedor_` is 0, or else fetches that supplier and answers completed.
  rt::RegisterProcedure("ExaminarProveedores", [this](const rt::ProcedureArgs& args) {
    {
      std::lock_guard lock(mutex_);
      argumentos_.push_back(args);
    }
    int codigo = elegir_proveedor_;
    if (codigo == 0) {
      dictionary::RespuestaGlobal() = rt::ResponseCancelled;
      return std::string();
    }
    dictionary::TableAccess& pro = dictionary::Access(dictionary::ProveedoresDecl());
    EXPECT_TRUE(pro.Open());
    pro.Buffer<dictionary::ProveedoresRecord>().Cod_Proveedor = static_cast<std::uint16_t>(codigo);
    EXPECT_TRUE(pro.FetchByKey(0));
    pro.Close();
    dictionary::RespuestaGlobal() = rt::ResponseCompleted;
    return std::string();
  });
}

// The threads end first, because the registered procedures use this fixture's members through
// `this`.
void ComprasTest::TearDown() {
  merix::testing::EndProcedureThreads();
  rt::UnregisterProcedure("ExaminarProveedores");
  rt::UnregisterProcedure("LlamadorCompras");
  rt::SetFailureHook(nullptr);
  FormularioTest::TearDown();
}

// Returns the form's window, or 0 if none opened, as when the guard refuses. `respuesta_` stays at
// -1 until the form returns, so read it only after EsperarFin. `codigo` is not used for an insert.
int ComprasTest::Formulario(int request, std::uint32_t codigo) {
  respuesta_ = -1;
  // `request` and `codigo` are captured by value, since the thread can outlive this call.
  rt::RegisterProcedure("LlamadorCompras", [this, request, codigo](const rt::ProcedureArgs&) {
    dictionary::TableAccess& cmp = dictionary::Access(dictionary::ComprasDecl());
    EXPECT_TRUE(cmp.Open());
    if (request == rt::RequestInsert) {
      EXPECT_TRUE(cmp.PrepareInsert());
    } else {
      cmp.Buffer<ComprasRecord>().Cod_Compra = codigo;
      EXPECT_TRUE(cmp.FetchByKey(0));
    }
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    rt::CallProcedure("FormularioCompras", {});
    respuesta_ = dictionary::RespuestaGlobal();
    cmp.Close();
    return std::string();
  });
  rt::StartProcedure("LlamadorCompras");
  return Ventana(kTituloFormularioCompras);
}

int ComprasTest::Examinar() {
  rt::RegisterProcedure("LlamadorCompras", [](const rt::ProcedureArgs&) {
    dictionary::SolicitudGlobal() = 0;
    rt::CallProcedure("ExaminarCompras", {});
    return std::string();
  });
  rt::StartProcedure("LlamadorCompras");
  return Ventana(kTituloExaminarCompras);
}

// Waits for the calling thread as well as the window, so the next call can start. A failed ASSERT
// here leaves only this function; the test itself goes on.
void ComprasTest::Cerrar(int w) {
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
}

void ComprasTest::AgregarCompra(const ComprasRecord& c) {
  testing::AddRecord(dictionary::ComprasDecl(), c);
}

// Builds a record without storing it. The code comes from a counter that lasts for the whole
// program run (101, 102, ...), so a test that needs a known code must set its own.
ComprasRecord ComprasTest::Compra(std::uint32_t proveedor, const char* letra, std::uint32_t pv,
                                  std::uint32_t numero) {
  static std::uint32_t siguiente = 0;
  ComprasRecord c;
  c.Cod_Compra = ++siguiente + 100;
  c.Cod_Proveedor = static_cast<std::uint16_t>(proveedor);
  c.Fecha = c.Fecha_Pago = c.Fecha_Contabilizacion = core::Today();
  c.TipoComprobante = "FC";
  c.LetraComprobante = letra;
  // Point of sale and number share one value: 1 and 7 give 100000007. `numero` must stay below
  // 100000000 or it would run into the point of sale.
  c.NroComprobante = static_cast<double>(pv) * 100000000.0 + numero;
  c.Cotizacion = core::Decimal(1);
  return c;
}

std::vector<ComprasRecord> ComprasTest::Compras() {
  return testing::AllRecords<ComprasRecord>(dictionary::ComprasDecl());
}

// `column` counts from 0.
std::vector<std::string> ComprasTest::Columna(int w, int column) {
  return testing::ColumnTexts(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

// Returns a copy made under the lock, so the test can read it while a procedure thread adds more.
std::vector<std::vector<std::string>> ComprasTest::ArgumentosProveedores() {
  std::lock_guard lock(mutex_);
  return argumentos_;
}

}  // namespace merix::vouchers
