// The document types, edited in the list itself: insert, change and delete in place, a used code
// refused with the list as it was, Esc dropping an edit, the browse opened to view only, and the
// validity texts shown as dates when they read as dates.
#include <gtest/gtest.h>

#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/browse_in_place.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::masters {
namespace {

using dictionary::TiposDocumentoRecord;
using services::BrowseInPlaceEdit;
using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinar Tipos de Documentos (AFIP)";

std::string Celda(std::string_view field) {
  return BrowseInPlaceEdit::EntryName(field);
}

class TiposDocumentoTest : public MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    for (auto [codigo, desc] :
         {std::pair<int, const char*>{80, "CUIT"}, {86, "CUIL"}, {96, "DNI"}}) {
      TiposDocumentoRecord t;
      t.IdTipoDoc = static_cast<std::int16_t>(codigo);
      t.Desc = desc;
      Agregar(dictionary::TiposDocumentoDecl(), t);
    }
  }
  std::vector<TiposDocumentoRecord> Tipos() {
    return Todos<TiposDocumentoRecord>(dictionary::TiposDocumentoDecl());
  }
  // Types the four cells of the open row; the last one leaves the row.
  void Fila(int w, const char* codigo, const char* desc, const char* desde, const char* hasta) {
    if (codigo) ui_.Type(w, Celda("TDO:IdTipoDoc"), codigo);
    ui_.Type(w, Celda("TDO:Desc"), desc);
    ui_.Type(w, Celda("TDO:FchDesde"), desde);
    ui_.Type(w, Celda("TDO:FchHasta"), hasta);
    ASSERT_TRUE(ui_.Settle(w));
  }
};

// Caption, tooltip and status-bar message of each control whose texts the browse words its own way
// (the close button without an access key); the others stay as every browse has them.
TEST_F(TiposDocumentoTest, TheButtonsAndTheListCarryTheirOwnTexts) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  struct Caso {
    const char *control, *text, *tip, *message;
  };
  const Caso casos[] = {
      {"?List", "", "Browsing Records", "Browsing Records"},
      {"?QUERY", "&Consulta", "Ejecuta una consulta sobre la vista",
       "Ejecuta una consulta sobre la vista"},
      {"?INSERT", "&Agregar", "Agregar un Registro", "Agregar un Registro"},
      {"?CHANGE", "&Modificar", "Modificar el Registro resaltado",
       "Modificar el Registro resaltado"},
      {"?DELETE", "&Borrar", "Borrar el Registro resaltado", "Borrar el Registro resaltado"},
      {"?SELECT", "&Seleccionar", "Seleccionar el Registro resaltado",
       "Seleccionar el Registro resaltado"},
      {"?CLOSE", "Cerrar", "Cierra la ventana.", "Cierra la ventana"},
      {"?EXPEXPORTAR", "E&xportar", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.control);
    rt::ControlState control = ui_.Control(w, c.control);
    EXPECT_EQ(control.text, c.text);
    EXPECT_EQ(control.tip, c.tip);
    EXPECT_EQ(control.message, c.message);
  }
  Cerrar(w);
}

TEST_F(TiposDocumentoTest, InsertChangeAndDeleteInTheListItself) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  for (const char* c : {"TDO:IdTipoDoc", "TDO:Desc", "TDO:FchDesde", "TDO:FchHasta"})
    EXPECT_TRUE(ui_.Control(w, Celda(c)).hidden) << c;

  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Control(w, Celda("TDO:Desc")).hidden);
  EXPECT_EQ(ui_.FocusName(w), Celda("TDO:IdTipoDoc"));
  Fila(w, "89", "LE", "1/2/2003", "29/2/2024");
  EXPECT_TRUE(ui_.Control(w, Celda("TDO:Desc")).hidden);
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "CUIL", "LE", "DNI"}));
  EXPECT_EQ(Resaltada(w, 1), "LE");
  EXPECT_EQ(Resaltada(w, 2), "01/02/2003");
  EXPECT_EQ(Resaltada(w, 3), "29/02/2024");

  ui_.PickRow(w, "?List", 4);  // DNI
  ui_.Press(w, "?CHANGE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, Celda("TDO:Desc")), "DNI");
  Fila(w, nullptr, "Documento Nacional", "", "");

  ui_.PickRow(w, "?List", 2);  // CUIL
  ui_.Press(w, "?DELETE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "LE", "Documento Nacional"}));
  Cerrar(w);
  EXPECT_TRUE(Mostrados().empty()) << Mostrados()[0].text;  // no question before the delete

  auto tipos = Tipos();
  ASSERT_EQ(tipos.size(), 3u);
  EXPECT_EQ(tipos[1].IdTipoDoc, 89);
  EXPECT_EQ(tipos[1].FchDesde, "1/2/2003");  // kept as typed
  EXPECT_EQ(tipos[1].FchHasta, "29/2/2024");
  EXPECT_EQ(tipos[2].Desc, "Documento Nacional");
}

// A new type opens on a blank line of its own at the highlighted row's place, its entries over
// that line: no record is hidden under them, and Esc gives back the list as it was.
TEST_F(TiposDocumentoTest, ANewRowOpensOnABlankLineAndHidesNoRecord) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  ui_.PickRow(w, "?List", 2);  // CUIL
  ui_.Press(w, "?CHANGE");
  ASSERT_TRUE(ui_.Settle(w));
  const int linea2 = ui_.Control(w, Celda("TDO:Desc")).y;
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));

  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "", "CUIL", "DNI"}));
  EXPECT_EQ(ui_.Control(w, "?List").selected, 2);
  EXPECT_EQ(ui_.Control(w, Celda("TDO:Desc")).y, linea2);
  // Laid anew with the window, the list keeps the blank line under the entries.
  ui_.Resize(w, ui_.Window(w).width + 40, ui_.Window(w).height + 40);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "", "CUIL", "DNI"}));
  EXPECT_EQ(ui_.Control(w, "?List").selected, 2);
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "CUIL", "DNI"}));
  EXPECT_EQ(Resaltada(w, 1), "CUIL");

  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  Fila(w, "89", "LE", "", "");
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "CUIL", "LE", "DNI"}));
  EXPECT_EQ(Resaltada(w, 1), "LE");
  Cerrar(w);
}

// On a full page the new line keeps the highlighted row in sight: the last row leaves the page,
// or the first when the highlighted row was the last line.
TEST_F(TiposDocumentoTest, OnAFullPageTheNewLineKeepsTheHighlightedRowInSight) {
  for (int codigo = 1; codigo <= 40; ++codigo) {
    TiposDocumentoRecord t;
    t.IdTipoDoc = static_cast<std::int16_t>(codigo);
    t.Desc = "Tipo " + std::to_string(100 + codigo);
    Agregar(dictionary::TiposDocumentoDecl(), t);
  }
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  const Textos pagina = Columna(w, 1);
  const int filas = static_cast<int>(pagina.size());
  ASSERT_GT(filas, 3);
  for (int resaltada : {1, filas}) {
    SCOPED_TRACE(resaltada);
    ui_.PickRow(w, "?List", resaltada);
    ui_.Press(w, "?INSERT");
    ASSERT_TRUE(ui_.Settle(w));
    Textos esperada = pagina;
    esperada.insert(esperada.begin() + (resaltada - 1), "");
    if (resaltada == filas)
      esperada.erase(esperada.begin());
    else
      esperada.pop_back();
    EXPECT_EQ(Columna(w, 1), esperada);
    int blanca = ui_.Control(w, "?List").selected;
    EXPECT_EQ(esperada[static_cast<std::size_t>(blanca) - 1], "");
    EXPECT_EQ(esperada[static_cast<std::size_t>(blanca)], pagina[resaltada - 1]);
    ui_.Key(w, rt::key::Esc);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Resaltada(w, 1), pagina[resaltada - 1]);
    if (resaltada == 1) {
      EXPECT_EQ(Columna(w, 1), pagina);
    }
  }
  Cerrar(w);
}

TEST_F(TiposDocumentoTest, AUsedCodeIsRefusedAndTheRowStaysOpenUntilEsc) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  ui_.Press(w, "?INSERT");
  ASSERT_TRUE(ui_.Settle(w));
  Fila(w, "86", "Otro", "", "");
  auto m = Mostrados();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].text.find("clave duplicada"), std::string::npos) << m[0].text;
  EXPECT_FALSE(ui_.Control(w, Celda("TDO:Desc")).hidden);  // what was typed stays
  EXPECT_EQ(ui_.Value(w, Celda("TDO:Desc")), "Otro");
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.Control(w, Celda("TDO:Desc")).hidden);
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "CUIL", "DNI"}));
  Cerrar(w);
  auto tipos = Tipos();
  ASSERT_EQ(tipos.size(), 3u);
  EXPECT_EQ(tipos[1].Desc, "CUIL");
}

TEST_F(TiposDocumentoTest, EscDropsAChangeAndLeavesTheFileAsItWas) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  ui_.PickRow(w, "?List", 1);
  ui_.Press(w, "?CHANGE");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, Celda("TDO:Desc"), "Cambiado");
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"CUIT", "CUIL", "DNI"}));
  Cerrar(w);
  EXPECT_EQ(Tipos()[0].Desc, "CUIT");
}

TEST_F(TiposDocumentoTest, ViewedOnlyTheButtonsEditNothing) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar, rt::RequestView);
  ui_.PickRow(w, "?List", 1);
  for (const char* b : {"?INSERT", "?CHANGE", "?DELETE"}) {
    ui_.Press(w, b);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.Control(w, Celda("TDO:Desc")).hidden) << b;
  }
  Cerrar(w);
  EXPECT_EQ(Tipos().size(), 3u);
}

// A validity is a date that exists, or nothing: anything else is refused at its cell, which keeps
// what was typed, and the row is not written until it is corrected.
TEST_F(TiposDocumentoTest, AValidityThatIsNoDateIsRefusedAtItsCell) {
  struct Caso {
    const char* celda;
    const char* texto;
    bool valida;
  };
  const Caso casos[] = {
      {"TDO:FchDesde", "31/02/2025", false},
      {"TDO:FchHasta", "29/02/2023", false},
      {"TDO:FchDesde", "sin fecha", false},
      {"TDO:FchHasta", "13/13/2025", false},
      {"TDO:FchDesde", "29/02/2024", true},
      {"TDO:FchHasta", "01/01/2025", true},
      {"TDO:FchDesde", "", true},
      {"TDO:FchHasta", "   ", true},
  };
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.celda) + " " + c.texto);
    const std::size_t antes = Mostrados().size();
    ui_.PickRow(w, "?List", 1);  // CUIT
    ui_.Press(w, "?CHANGE");
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Type(w, Celda(c.celda), c.texto);
    ASSERT_TRUE(ui_.Settle(w));
    if (!c.valida) {
      ASSERT_EQ(Mostrados().size(), antes + 1);
      EXPECT_EQ(Mostrados().back().text,
                "La vigencia «" + std::string(c.texto) +
                    "» no es una fecha válida: escríbala como dd/mm/aaaa.");
      EXPECT_EQ(ui_.FocusName(w), Celda(c.celda));
      EXPECT_EQ(ui_.Value(w, Celda(c.celda)), c.texto);
      // Leaving the row does not write it: the refusal is said again, the cell keeps the text.
      ui_.Press(w, "?INSERT");
      ASSERT_TRUE(ui_.Settle(w));
      EXPECT_FALSE(ui_.Control(w, Celda("TDO:Desc")).hidden);
      EXPECT_EQ(ui_.FocusName(w), Celda(c.celda));
      EXPECT_EQ(ui_.Value(w, Celda(c.celda)), c.texto);
      EXPECT_EQ(Mostrados().size(), antes + 2);
      ui_.Key(w, rt::key::Esc);
      ASSERT_TRUE(ui_.Settle(w));
      EXPECT_EQ(Tipos()[0].FchDesde, "");
      EXPECT_EQ(Tipos()[0].FchHasta, "");
      continue;
    }
    if (std::string(c.celda) == "TDO:FchDesde") ui_.Type(w, Celda("TDO:FchHasta"), "");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(Mostrados().size(), antes);
    EXPECT_TRUE(ui_.Control(w, Celda("TDO:Desc")).hidden);  // written
    const TiposDocumentoRecord cuit = Tipos()[0];
    EXPECT_EQ(std::string(c.celda) == "TDO:FchDesde" ? cuit.FchDesde : cuit.FchHasta,
              core::TrimBlanks(c.texto));
  }
  Cerrar(w);
}

// A refused cell dropped with Esc leaves nothing behind: the next row opened shows its own value.
TEST_F(TiposDocumentoTest, ARefusedCellDroppedShowsTheNextRowsValue) {
  int w = Abrir("ExaminarTiposDocumento", kExaminar);
  ui_.PickRow(w, "?List", 1);
  ui_.Press(w, "?CHANGE");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Type(w, Celda("TDO:FchDesde"), "31/02/2025");
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));
  ui_.PickRow(w, "?List", 2);
  ui_.Press(w, "?CHANGE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, Celda("TDO:FchDesde")), "");
  EXPECT_EQ(ui_.Value(w, Celda("TDO:Desc")), "CUIL");
  ui_.Key(w, rt::key::Esc);
  ASSERT_TRUE(ui_.Settle(w));
  Cerrar(w);
}

TEST(VigenciaComoSeMuestra, ADateReadsThroughTheShortDatePictureAnythingElseStands) {
  const std::pair<const char*, const char*> casos[] = {{"01/02/2003", "01/02/2003"},
                                                       {"1/2/2003", "01/02/2003"},
                                                       {"sin fecha", "sin fecha"},
                                                       {"31/02/2003", "31/02/2003"},
                                                       {"", ""}};
  for (auto [texto, mostrado] : casos) EXPECT_EQ(VigenciaComoSeMuestra(texto), mostrado) << texto;
}

}  // namespace
}  // namespace merix::masters
