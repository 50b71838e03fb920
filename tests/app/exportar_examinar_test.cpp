// Every browse of the program that exports: with one record in its file, the first row the list
// shows and the first row of its text export hold the same texts, column by column. The export
// names its columns by row-field numbers (values, colours, icons and tips of each column, then
// the hidden fields), which the saved column lists keep; a list format whose fields stand
// elsewhere exports colours or a neighbour's value instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/arranque.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/date.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/threads/failures.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/runtime/export/readers.h"
#include "tests/shell/services/exportacion_directa.h"
#include "tests/support/left_threads.h"
#include "tests/support/table_records.h"

namespace merix::app {
namespace {

namespace fs = std::filesystem;
using namespace dictionary;

// Money and rates are parsed from text, so "987.65" stays an exact decimal; a double literal could
// not hold that value exactly.
core::Decimal D(const char* texto) {
  return core::Decimal::Parse(texto).value();
}

// The records of the files that other browses join to, each the one record its own browse lists.
void Provincia() {
  ProvinciasRecord p;
  p.Cod_Provincia = 3;
  p.Provincia = "Chaco";
  testing::AddRecord(ProvinciasDecl(), p);
}
// Code 3500 is the value that the client, the supplier and the contact carry in COD_POSTAL. The
// province is named here by the text "3", while Provincia() stores its code as the number 3.
void Localidad() {
  LocalidadesRecord l;
  l.Cod_Postal = 3500;
  l.NombreLocalidad = "Resistencia";
  l.COD_PROVINCIA = "3";
  testing::AddRecord(LocalidadesDecl(), l);
}
// The sale in Casos() names this client by code 1, so changing the code here breaks that link.
void Cliente() {
  ClientesRecord c;
  c.Cod_Cliente = 1;
  c.Nombre_Cliente = "Gómez Beto";
  c.Domicilio_Cliente = "Mitre 10";
  c.COD_POSTAL = 3500;
  c.Telefono1_Cliente = "4412345";
  testing::AddRecord(ClientesDecl(), c);
}
// The purchase in Casos() points here with Cod_Proveedor 2. The Ñ, the accents and the dots of the
// name also have to come through the export unchanged.
void Proveedor() {
  ProveedoresRecord p;
  p.Cod_Proveedor = 2;
  p.Nombre_Proveedor = "Ñandú S.R.L.";
  p.Domicilio_Proveedor = "Belgrano 5";
  p.COD_POSTAL = 3500;
  p.Telefono1_Proveedor = "4423456";
  testing::AddRecord(ProveedoresDecl(), p);
}
// Code 7, the name and level 9 are repeated in SetUp, which makes this the current user; the
// agenda entry names the same code in COD_USUARIO. Keep the three in step.
void Usuario() {
  UsuariosRecord u;
  u.Cod_Usuario = 7;
  u.Nombre_Usuario = "Ana Operadora";
  u.Login_Usuario = "ana";
  u.NIVELACCESO = 9;
  testing::AddRecord(UsuariosDecl(), u);
}
void RubroAgenda() {
  RubrosAgendaRecord r;
  r.Cod_RubroAgenda = 2;
  r.Descripcion = "Proveedores";
  testing::AddRecord(RubrosAgendaDecl(), r);
}

// The procedure name serves twice: it is the browse that gets called, and the stem by which its
// exported file is found afterwards. An empty datos means that the record was already added by one
// of the shared functions.
struct Caso {
  const char* procedure;
  const char* title;
  std::function<void()> datos;  // the one record of a file that no other browse joins to
};

// The cases share one data folder and run in this order, each adding its record just before its
// browse opens. A second record in a listed file could change which row comes first.
const std::vector<Caso>& Casos() {
  static const std::vector<Caso> casos = {
      {"ExaminarProvincia", "Examinando el archivo de Provincias", {}},
      {"ExaminarLocalidades", "Examinando el archivo de Localidades", {}},
      {"ExaminarCategIVA", "Examinando el archivo de Cat. de I.V.A.",
       [] {
         CategIVARecord r;
         r.Cod_Iva = 2;
         r.Descripcion = "Responsable Inscripto";
         r.Alicuota1 = D("21");
         r.DiscriminaIVA = 1;
         r.LETRACOMPROBANTE = "A";
         testing::AddRecord(CategIVADecl(), r);
       }},
      {"ExaminarTiposDocumento", "Examinar Tipos de Documentos (AFIP)",
       [] {
         TiposDocumentoRecord r;
         r.IdTipoDoc = 80;
         r.Desc = "CUIT";
         r.FchDesde = "20100101";
         testing::AddRecord(TiposDocumentoDecl(), r);
       }},
      {"ExaminarRubrosComerciales", "Examinar el Archivo de Rubros Comerciales",
       [] {
         RubrosComercialesRecord r;
         r.Cod_RubComercial = 4;
         r.Descripcion = "Almacén";
         testing::AddRecord(RubrosComercialesDecl(), r);
       }},
      {"ExaminarClientes", "Examinando el archivo de Clientes", {}},
      {"ExaminarProveedores", "Examinando el archivo de Proveedores", {}},
      {"ExaminarCompras", "Examinando el archivo de Compras",
       [] {
         ComprasRecord c;
         // The three dates differ (5 March, 31 March and 5 April 2025), so a date column exported
         // from its neighbour's field shows up as a mismatch.
         c.Cod_Compra = 9;
         c.Cod_Proveedor = 2;
         c.Fecha = core::Date(3, 5, 2025);
         c.Fecha_Contabilizacion = core::Date(3, 31, 2025);
         c.Fecha_Pago = core::Date(4, 5, 2025);
         c.TipoComprobante = "FC";
         c.LetraComprobante = "B";
         c.NroComprobante = 200001234;
         c.Monto = D("987.65");
         c.Descripcion = "Resmas";
         testing::AddRecord(ComprasDecl(), c);
       }},
      {"ExaminarVentas", "Examinando el archivo de Ventas",
       [] {
         // A negative amount with cents and a description with accents and ñ make the comparison
         // cover the sign, the decimals and text beyond ASCII.
         VentasRecord v;
         v.Cod_CpteVenta = 1;
         v.Fecha = core::Date(3, 5, 2025);
         v.TipoComprobante = "NC";
         v.LetraComprobante = "A";
         v.NroComprobante = 300004567;
         v.Cod_Cliente = 1;
         v.MontoTotal = D("-1234.56");
         v.Descripcion = "Nota de crédito ñ";
         v.ComprobanteCerrado = 1;
         testing::AddRecord(VentasDecl(), v);
       }},
      {"ExaminarAgenda", "Examinando el archivo de Agenda",
       [] {
         AgendaRecordatoriaRecord a;
         a.CODIGOINTERNO = 1;
         a.Asunto = "Llamar al contador";
         a.Prioridad = 3;
         a.Fecha = core::Date(3, 5, 2025);
         a.Hora = core::TimeValue(10, 30);
         a.Alarma = 1;
         a.COD_USUARIO = 7;
         testing::AddRecord(AgendaRecordatoriaDecl(), a);
       }},
      {"ExaminarRubrosAgenda", "Examinar los Rubros para la Agenda", {}},
      {"ExaminarTemas", "Examinando el archivo de Notas",
       [] {
         TemasRecord t;
         t.NROINTERNOTEMA = 1;
         t.Fecha = core::Date(3, 5, 2025);
         t.Hora = core::TimeValue(9, 15);
         t.Asunto = "Reunión";
         t.Notas = "Temario";
         testing::AddRecord(TemasDecl(), t);
       }},
      {"ExaminarAgendaDirecciones", "Examinar la Agenda de Contactos",
       [] {
         AgendaRecord a;
         a.COD_AGENDA = 1;
         a.Nombre = "Ana";
         a.Domicilio = "Mitre 3";
         a.COD_POSTAL = 3500;
         a.Telefono1 = "4400";
         a.NombreContacto = "Luis";
         a.EMAIL = "ana@example.com";
         a.COD_RUBROAGENDA = 2;
         testing::AddRecord(AgendaDecl(), a);
       }},
      {"ExaminarUsuarios", "Examinando el archivo de Usuarios", {}},
  };
  return casos;
}

// A JSON list of texts, as the readers print a row.
std::string Json(const std::vector<std::string>& textos) {
  // The result is compared as plain text, so the ", " between items matters as much as the values:
  // a and b give ["a", "b"], and no texts give []. Quotes and backslashes get a backslash; other
  // bytes, those of accented letters included, are copied as they are.
  std::string out = "[";
  for (const std::string& t : textos) {
    if (out.size() > 1) out += ", ";
    out += '"';
    for (char c : t) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

// A line counts once its newline is found: "a\nb\n" gives a and b, while "a\nb" gives a alone, as
// text after the last newline is dropped.
std::vector<std::string> Lineas(const std::string& texto) {
  std::vector<std::string> out;
  std::size_t desde = 0;
  for (std::size_t fin; (fin = texto.find('\n', desde)) != std::string::npos; desde = fin + 1)
    out.push_back(texto.substr(desde, fin - desde));
  return out;
}

class ExportarExaminarTest : public testing::CarpetaTemporal {
 protected:
  // The base class goes first, since the export folder set below lies under Datos(). The two hooks
  // turn a failure or a message raised in a procedure into a test failure, and the message hook
  // answers Ok by itself.
  void SetUp() override {
    CarpetaTemporal::SetUp();
    PreparaProceso();
    rt::SetFailureHook([](const rt::Failure& f) { ADD_FAILURE() << f.Text(); });
    rt::SetMessageHook([](const rt::MessageArgs& args) {
      ADD_FAILURE() << "mensaje inesperado: " << args.text;
      return static_cast<unsigned>(rt::button::Ok);
    });
    // The test goes from the export button straight to closing the browse and answers no question
    // about format in between, so text output is fixed here. TearDown registers the usual export
    // again.
    services::RegistrarExportacionDirecta({services::Salida::kTexto});
    UsuarioActual.Set({7, "Ana Operadora", 9});
    CarpetaExportados.Set((Datos() / "Exportados").string());
  }
  // A failed ASSERT leaves the test with its browse still open, so the procedure threads are ended
  // first, while the hooks, the registered procedures and the folder are still there. The base
  // class comes last for the same reason.
  void TearDown() override {
    merix::testing::EndProcedureThreads();
    rt::UnregisterProcedure("AbrirExaminar");
    services::RegistrarExportacion();
    rt::SetMessageHook(nullptr);
    rt::SetFailureHook(nullptr);
    CarpetaTemporal::TearDown();
  }

  // As a member, the driver is built before SetUp and destroyed after TearDown, so it is still
  // there while leftover threads are being ended.
  rt::HeadlessDriver ui_;
};

// Each round opens one browse on a thread of its own, reads the first row from the list, exports,
// closes the browse, and then compares that row with the file read back. An ASSERT that fails ends
// the whole test, so later browses are not tried; a mismatch in the final EXPECT lets the loop go
// on.
TEST_F(ExportarExaminarTest, TheFirstRowOfEveryBrowseIsTheFirstLineOfItsTextExport) {
  for (auto agregar : {Provincia, Localidad, Cliente, Proveedor, Usuario, RubroAgenda}) agregar();
  for (const Caso& c : Casos()) {
    SCOPED_TRACE(c.procedure);
    if (c.datos) c.datos();
    const std::string procedure = c.procedure;
    // The same name is registered again in each round with another browse to call. The name is
    // captured by value because the body runs on the procedure's thread, and the request is set
    // there too, just before the call.
    rt::RegisterProcedure("AbrirExaminar", [procedure](const rt::ProcedureArgs&) {
      SolicitudGlobal() = 0;
      rt::CallProcedure(procedure);
      return std::string();
    });
    rt::StartProcedure("AbrirExaminar");
    int w = ui_.WaitWindow(c.title);
    ASSERT_NE(w, 0);
    ASSERT_TRUE(ui_.Settle(w));
    rt::ControlState lista = ui_.Control(w, "?List");
    ASSERT_FALSE(lista.rows.empty());
    std::vector<std::string> fila;
    // Blanks around a cell's text are trimmed, so padding in the list does not count as a
    // difference from the export.
    for (const rt::ListCell& celda : lista.rows[0]) fila.emplace_back(core::TrimBlanks(celda.text));
    ui_.Press(w, "?EXPEXPORTAR");
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?CLOSE");
    ASSERT_TRUE(ui_.WaitClosed(w));
    // The file is looked for after the procedure's thread has ended, so nothing the browse still
    // does on closing can overlap with the reading.
    ASSERT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(60)));

    fs::path archivo;
    // Exports of earlier rounds stay in the folder, so the file is picked by name. Digits at the
    // end of the stem are ignored: ExaminarVentas12.txt would match ExaminarVentas. The rest must
    // be equal, which keeps ExaminarAgenda apart from ExaminarAgendaDirecciones.
    for (const fs::directory_entry& e : fs::directory_iterator(Datos() / "Exportados"))
      if (e.path().extension() == ".txt" &&
          core::ClipBlanks(e.path().stem().string(), "0123456789") == procedure)
        archivo = e.path();
    ASSERT_FALSE(archivo.empty());
    rt::exports::testing::ProgramRun leido = rt::exports::testing::ReadBack("txt", archivo);
    ASSERT_EQ(leido.status, 0) << leido.err;
    std::vector<std::string> lineas = Lineas(leido.out);
    // The record is expected at index 1, so two lines must exist before it is read; a shorter
    // output stops here and is printed.
    ASSERT_GE(lineas.size(), 2u) << leido.out;
    EXPECT_EQ(lineas[1], Json(fila));
  }
}

}  // namespace
}  // namespace merix::app
