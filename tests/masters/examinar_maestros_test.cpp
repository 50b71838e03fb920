// What every reference-table browse does, one row of a table per browse over a small fixture of
// its own: opened from the menu and in select mode, the locator, find and F3 up to the browse's
// end-of-find text, the export button on an empty list, and deletion refused while another file
// uses the record and allowed when it is free.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/ui/message.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::masters {
namespace {

using Textos = std::vector<std::string>;
using dictionary::ProvinciasRecord;

// Two tables, kExaminar and kBorrado, drive the tests: each row carries a browse procedure, its
// window title and arguments, the data it needs and the results expected. A Fixture value stands
// for a set of records, which Llenar writes to the files before the browse opens, so the texts in
// the tables must match the names stored there. The tests then work through window handles, with 0
// meaning that no window came up, and read back the list, the messages shown and respuesta_.
// Records pile up within a test as its loop goes from row to row, so a record deleted through one
// browse stays deleted for the next.
enum class Fixture {
  kProvincias,
  kLocalidades,
  kCategoriasIVA,
  kTiposDocumento,
  kRubros,
  kClientes,
  kProveedores
};

struct Examinar {
  const char* procedure;
  const char* title;
  std::vector<std::string> args;
  Fixture datos;
  int columna;          // the column the locator and the find compare
  const char* locator;  // typed on the list
  const char* ubicada;  // the row the locator highlights
  // Find rows are counted from 1 and list columns from 0, so the name is column 1 in columna and
  // row 2 here.
  int fila_busqueda;    // the find window's column row
  const char* valor;
  // Must be in list order and hold every match the list shows, because the test expects the
  // end-of-find text on the F3 right after the last one.
  Textos encontradas;  // highlighted by Ctrl+B, then by each F3
  const char* fin;     // the end-of-find text
};

// The expected matches ignore case and accents: "go" leads to "Gómez Beto", and "no" is found both
// in "Monotributo" and in "No Inscripto". A new record whose name contains one of these search
// texts changes the expected hits.
const Examinar kExaminar[] = {
    {"ExaminarProvincia",
     "Examinando el archivo de Provincias",
     {},
     Fixture::kProvincias,
     1,
     "chu",
     "Chubut",
     2,
     "ch",
     {"Chaco", "Chubut"},
     "No hay más ocurrencias"},
    {"ExaminarCategIVA",
     "Examinando el archivo de Cat. de I.V.A.",
     {" "},
     Fixture::kCategoriasIVA,
     1,
     "res",
     "Responsable Exento",
     2,
     "no",
     {"Responsable Monotributo", "Responsable No Inscripto"},
     "No hay más ocurrencias"},
    {"ExaminarClientes",
     "Examinando el archivo de Clientes",
     {},
     Fixture::kClientes,
     1,
     "go",
     "Gómez Beto",
     2,
     "ez",
     {"Gómez Beto", "Núñez Fabián", "Pérez Dario"},
     "No hay mas ocurrencias."},
    {"ExaminarProveedores",
     "Examinando el archivo de Proveedores",
     {" "},
     Fixture::kProveedores,
     1,
     "go",
     "Gómez Hnos",
     2,
     "ez",
     {"Gómez Hnos", "Pérez SA"},
     "No hay mas ocurrencias."},
};

// Customer codes differ between the sets of records (1, 2, 3, 4 and 11 to 16), so sets loaded in
// the same test do not share a key. A new set that adds customers needs codes of its own.
class ExaminarMaestrosTest : public MaestrosTest {
 protected:
  // Each fixture once per test; a browse's fixture brings those of the files it names.
  void Llenar(Fixture d) {
    // insert tells whether the value was new. Thanks to this, kClientes can ask for kProvincias
    // when an earlier row has already loaded it: the second call returns at once and the four
    // provinces are not added twice.
    if (!llenos_.insert(d).second) return;
    switch (d) {
      case Fixture::kProvincias:
        // Only the first pair spells out its type, and the list takes its element type from it.
        for (auto [codigo, nombre] : {std::pair<int, const char*>{1, "Buenos Aires"},
                                      {2, "Chaco"},
                                      {3, "Chubut"},
                                      {12, "Córdoba"}})
          AgregarProvincia(static_cast<std::int16_t>(codigo), nombre);
        // A locality names its province by text, so "2" ties this record to Chaco's numeric code
        // 2. In this set nothing names code 3, which leaves Chubut free to be deleted.
        AgregarLocalidad(3500, "Resistencia", "2");  // Chaco is used
        break;
      case Fixture::kLocalidades: {
        Llenar(Fixture::kProvincias);
        AgregarLocalidad(5000, "Córdoba", "12");
        AgregarLocalidad(2000, "Rosario", "1");
        AgregarLocalidad(9103, "Rawson", "3");
        dictionary::ClientesRecord c;  // Resistencia is used
        c.Cod_Cliente = 1;
        c.Nombre_Cliente = "Ferretería Norte";
        c.COD_POSTAL = 3500;
        Agregar(dictionary::ClientesDecl(), c);
        break;
      }
      case Fixture::kTiposDocumento: {
        for (auto [codigo, desc] :
             {std::pair<int, const char*>{80, "CUIT"}, {86, "CUIL"}, {96, "DNI"}}) {
          dictionary::TiposDocumentoRecord t;
          t.IdTipoDoc = static_cast<std::int16_t>(codigo);
          t.Desc = desc;
          t.FchDesde = "01/01/2000";
          Agregar(dictionary::TiposDocumentoDecl(), t);
        }
        dictionary::ClientesRecord c;  // CUIT is used
        c.Cod_Cliente = 3;
        c.Nombre_Cliente = "Distribuidora Sur";
        c.IDTIPODOC = 80;
        Agregar(dictionary::ClientesDecl(), c);
        break;
      }
      case Fixture::kRubros: {
        const std::pair<int, const char*> rubros[] = {
            {1, "Almacén"}, {2, "Ferretería"}, {3, "Farmacia"}, {4, "Kiosco"}};
        for (auto [codigo, desc] : rubros) {
          dictionary::RubrosComercialesRecord r;
          r.Cod_RubComercial = static_cast<std::uint16_t>(codigo);
          r.Descripcion = desc;
          r.Inactivo = codigo == 4;  // listed only with the box unticked
          Agregar(dictionary::RubrosComercialesDecl(), r);
        }
        dictionary::ClientesRecord c;  // "Ferretería" is used
        c.Cod_Cliente = 4;
        c.Nombre_Cliente = "Bulonera";
        c.COD_RUBCOMERCIAL = 2;
        Agregar(dictionary::ClientesDecl(), c);
        break;
      }
      case Fixture::kCategoriasIVA: {
        // No category is added by hand here, and the browse is empty without this call, so the
        // names that kExaminar expects for it come from PrimerArranque.
        PrimerArranque();
        dictionary::ClientesRecord c;  // "Consumidor Final" is used
        c.Cod_Cliente = 2;
        c.Nombre_Cliente = "Mostrador";
        c.COD_IVA = 1;
        Agregar(dictionary::ClientesDecl(), c);
        break;
      }
      case Fixture::kClientes: {
        // Brings in postcode 3500, Resistencia, which the customers below refer to.
        Llenar(Fixture::kProvincias);
        const std::tuple<int, const char*, int> clientes[] = {
            {11, "Acosta Ana", 0},  {12, "Gómez Beto", 0},   {13, "García Carla", 0},
            {14, "Pérez Dario", 0}, {15, "Núñez Fabián", 0}, {16, "Zapata Elsa", 1}};
        for (auto [codigo, nombre, inactivo] : clientes) {
          dictionary::ClientesRecord c;
          c.Cod_Cliente = static_cast<std::uint16_t>(codigo);
          c.Nombre_Cliente = nombre;
          c.COD_POSTAL = 3500;
          c.Inactivo = static_cast<std::uint8_t>(inactivo);
          Agregar(dictionary::ClientesDecl(), c);
        }
        // The sale is tied to the customer by code alone: 13 must stay García Carla's code in the
        // table above, or the refusal expected in kBorrado would fall on someone else.
        dictionary::VentasRecord v;  // García Carla has bought
        v.Cod_CpteVenta = 1;
        v.Cod_Cliente = 13;
        Agregar(dictionary::VentasDecl(), v);
        break;
      }
      case Fixture::kProveedores: {
        const char* nombres[] = {"Agro Sur", "Bulonera Oeste", "Gas Norte", "Gómez Hnos",
                                 "Pérez SA"};
        // Codes follow the order of the names, from 21 for Agro Sur to 25 for Pérez SA. That makes
        // Gas Norte 23, the code the purchase below uses, so inserting a name before it would move
        // the purchase to another supplier.
        std::uint16_t codigo = 21;
        for (const char* nombre : nombres) {
          dictionary::ProveedoresRecord p;
          p.Cod_Proveedor = codigo++;
          p.Nombre_Proveedor = nombre;
          Agregar(dictionary::ProveedoresDecl(), p);
        }
        dictionary::ComprasRecord c;  // Gas Norte has sold to us
        c.Cod_Compra = 1;
        c.Cod_Proveedor = 23;
        Agregar(dictionary::ComprasDecl(), c);
        break;
      }
    }
  }
  // The sets already written to the files. gtest builds a new object for each test, so this starts
  // empty every time.
  std::set<Fixture> llenos_;
};

// Llenar is not called, which is what leaves the lists empty. The browses are opened in select
// mode because from the menu the select button is hidden, and its state would prove nothing.
TEST_F(ExaminarMaestrosTest, EmptyListsHaveNoExportAndNothingToSelect) {
  for (const Examinar& e : kExaminar) {
    SCOPED_TRACE(e.procedure);
    int w = Abrir(e.procedure, e.title, rt::RequestSelect, e.args);
    ASSERT_NE(w, 0);
    EXPECT_TRUE(ui_.Control(w, "?List").rows.empty());
    EXPECT_FALSE(ui_.Enabled(w, "?EXPEXPORTAR"));
    EXPECT_FALSE(ui_.Enabled(w, "?SELECT"));
    EXPECT_FALSE(ui_.Control(w, "?SELECT").is_default);
    Cerrar(w);
    EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  }
}

TEST_F(ExaminarMaestrosTest, MenuAndSelectModesAnswerTheirCallers) {
  for (const Examinar& e : kExaminar) Llenar(e.datos);
  // One way of opening and leaving a browse, with the answer its caller must get. Closing with the
  // same button gives Completed from the menu (request 0) but Cancelled in select mode, where the
  // caller was waiting for a record.
  struct Modo {
    int request;
    const char* boton;
    int respuesta;
  };
  const Modo modos[] = {{0, "?CLOSE", rt::ResponseCompleted},
                        {rt::RequestSelect, "?CLOSE", rt::ResponseCancelled},
                        {rt::RequestSelect, "?SELECT", rt::ResponseCompleted}};
  for (const Examinar& e : kExaminar)
    for (const Modo& m : modos) {
      SCOPED_TRACE(std::string(e.procedure) + " " + std::to_string(m.request) + m.boton);
      int w = Abrir(e.procedure, e.title, m.request, e.args);
      ASSERT_NE(w, 0);
      EXPECT_EQ(ui_.Control(w, "?SELECT").hidden, m.request != rt::RequestSelect);
      EXPECT_TRUE(ui_.Enabled(w, "?EXPEXPORTAR"));
      if (m.request == rt::RequestSelect) {
        EXPECT_TRUE(ui_.Enabled(w, "?SELECT"));
        EXPECT_TRUE(ui_.Control(w, "?SELECT").is_default);
      }
      ui_.Press(w, m.boton);
      ASSERT_TRUE(ui_.WaitClosed(w));
      // The answer is read only after the window has closed and EsperarFin has returned, so that
      // it belongs to this opening and not to the previous one in the loop.
      EsperarFin();
      EXPECT_EQ(respuesta_, m.respuesta);
    }
}

TEST_F(ExaminarMaestrosTest, LocatorFindAndF3UpToTheEndOfFindText) {
  for (const Examinar& e : kExaminar) {
    SCOPED_TRACE(e.procedure);
    Llenar(e.datos);
    int w = Abrir(e.procedure, e.title, 0, e.args);
    ASSERT_NE(w, 0);
    ui_.Keys(w, e.locator);
    ASSERT_TRUE(ui_.Settle(w));
    // For provinces, "chu" must pass over Chaco, which shares only its first two letters, and stop
    // at Chubut.
    EXPECT_EQ(Resaltada(w, e.columna), e.ubicada);
    EXPECT_EQ(ui_.Value(w, "?Locator"), e.locator);

    // The locator has left the highlight further down. With "chu" it is on Chubut, already past
    // Chaco, the first hit expected, so the find is started from the top row.
    ui_.PickRow(w, "?List", 1);
    ui_.Key(w, rt::key::CtrlB);
    Buscar(e.fila_busqueda, e.valor, "?FIND");
    ASSERT_TRUE(ui_.Settle(w));
    // The find itself gives the first hit and each F3 one more. For "ez" among the customers that
    // is Gómez Beto, then Núñez Fabián and Pérez Dario after one F3 each.
    for (std::size_t i = 0; i < e.encontradas.size(); ++i) {
      if (i > 0) {
        ui_.Key(w, rt::key::F3);
        ASSERT_TRUE(ui_.Settle(w));
      }
      EXPECT_EQ(Resaltada(w, e.columna), e.encontradas[i]);
    }
    ui_.Key(w, rt::key::F3);
    ASSERT_TRUE(ui_.Settle(w));
    // The extra F3 has nothing left to find: the highlight must stay on the last hit while the
    // message appears.
    EXPECT_EQ(Resaltada(w, e.columna), e.encontradas.back());
    auto m = Mostrados();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().caption, "Buscar");
    EXPECT_EQ(m.back().text, e.fin);
    Cerrar(w);
  }
}

// ---- deletion under the relation rules ------------------------------------------------------

struct Borrado {
  const char* procedure;
  const char* title;
  std::vector<std::string> args;
  Fixture datos;
  int columna;
  const char* usada;    // a row another file names
  const char* libre;    // a row nothing names
  // Looked for inside the message text, so the rest of its wording may change without breaking the
  // test.
  const char* archivo;  // the file the refusal names
  bool pregunta;        // the browse asks "Confirmar Borrado" first
};

// Chubut, deleted by the first row, does not come back for the second: kClientes asks for
// kProvincias again, but Llenar has it marked as loaded.
const Borrado kBorrado[] = {
    {"ExaminarProvincia",
     "Examinando el archivo de Provincias",
     {},
     Fixture::kProvincias,
     1,
     "Chaco",
     "Chubut",
     "Localidades",
     true},
    {"ExaminarClientes",
     "Examinando el archivo de Clientes",
     {},
     Fixture::kClientes,
     1,
     "García Carla",
     "Acosta Ana",
     "Ventas",
     true},
    {"ExaminarProveedores",
     "Examinando el archivo de Proveedores",
     {" "},
     Fixture::kProveedores,
     1,
     "Gas Norte",
     "Agro Sur",
     "Compras",
     true},
};

TEST_F(ExaminarMaestrosTest, DeletionIsRefusedWhileUsedAndAllowedWhenFree) {
  for (const Borrado& b : kBorrado) {
    SCOPED_TRACE(b.procedure);
    Llenar(b.datos);
    int w = Abrir(b.procedure, b.title, 0, b.args);
    ASSERT_NE(w, 0);
    for (const char* fila : {b.usada, b.libre}) {
      // Read again for each row, since positions are only good for the list as it stands now. The
      // iterator gives a position from 0 and PickRow counts from 1, hence the + 1 below.
      Textos filas = Columna(w, b.columna);
      auto it = std::find(filas.begin(), filas.end(), fila);
      ASSERT_NE(it, filas.end()) << fila;
      ui_.PickRow(w, "?List", static_cast<int>(it - filas.begin()) + 1);
      // The answers are queued before the button is pressed, because the questions come up while
      // the deletion runs. Yes is for the confirmation, and Ok is there for a message after it,
      // such as the refusal.
      if (b.pregunta) Responder({rt::button::Yes, rt::button::Ok});
      ui_.Press(w, "?DELETE");
      ASSERT_TRUE(ui_.Settle(w));
    }
    Textos filas = Columna(w, b.columna);
    // The message alone is not enough: the used row must still be listed, and the free one must be
    // gone.
    EXPECT_NE(std::find(filas.begin(), filas.end(), b.usada), filas.end());
    EXPECT_EQ(std::find(filas.begin(), filas.end(), b.libre), filas.end());
    // Kept in a variable because the reverse iterators below point into it. The search goes
    // backwards since the refusal need not be the last message: the free row's confirmation comes
    // after it.
    auto m = Mostrados();
    // This row's refusal: the last one shown.
    auto refusal = std::find_if(m.rbegin(), m.rend(), [](const services::Mostrado& x) {
      return x.caption == "Error de Integridad Referencial (Borrado)";
    });
    ASSERT_NE(refusal, m.rend());
    EXPECT_NE(refusal->text.find(b.archivo), std::string::npos) << refusal->text;
    Cerrar(w);
  }
}

}  // namespace
}  // namespace merix::masters
