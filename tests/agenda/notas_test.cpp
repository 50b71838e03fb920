// The notes browse and form: the text of the highlighted note edited in place under the list
// (written only when changed, never over another station's change, never lost at the close),
// the clipboard, the query on the text, the unique description and the delete without a form.
#include <gtest/gtest.h>

#include <thread>

#include "agenda/agenda.h"
#include "agenda/notas_temas.h"
#include "dictionary/por_hilo.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/services/record_query.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::agenda {
namespace {

using dictionary::NotasRecord;
using Textos = std::vector<std::string>;

constexpr const char* kExaminar = "Examinando el archivo de Textos";
constexpr const char* kFormulario = "Actualizando un registro de Textos";

class NotasTest : public masters::MaestrosTest {
 protected:
  void SetUp() override {
    MaestrosTest::SetUp();
    RegistrarProcedimientosAgenda();
    Nota(1, "Compras", "comprar papel");
    Nota(2, "Bancos", "llamar al banco");
    Nota(3, "Clientes", "visitar a Gómez");
  }
  void Nota(std::uint16_t codigo, const char* descripcion, const char* texto) {
    NotasRecord n;
    n.CODIGOINTERNO = codigo;
    n.DESCRIPCION = descripcion;
    n.Nota = texto;
    Agregar(dictionary::NotasDecl(), n);
  }
  std::string TextoDe(const char* descripcion) {
    for (const NotasRecord& n : Todos<NotasRecord>(dictionary::NotasDecl()))
      if (n.DESCRIPCION.Text() == descripcion) return n.Nota;
    return "(ninguna)";
  }
  // Writes a note's text as another station would, while the browse shows it.
  void OtraEstacion(const char* descripcion, const char* texto) {
    std::thread([&] {
      auto& rel = dictionary::Relations(dictionary::NotasDecl());
      ASSERT_TRUE(rel.OpenAll());
      auto& n = rel.Access().Buffer<NotasRecord>();
      n.DESCRIPCION = descripcion;
      ASSERT_TRUE(rel.Access().FetchByKey("TEX:TEX02"));
      n.Nota = texto;
      ASSERT_TRUE(rel.Update());
      rel.CloseAll();
    }).join();
  }
};

TEST_F(NotasTest, ListsByDescriptionAndShowsTheHighlightedText) {
  int w = Abrir("Notas", kExaminar);
  EXPECT_EQ(Columna(w, 0), (Textos{"Bancos", "Clientes", "Compras"}));
  EXPECT_EQ(ui_.Value(w, "?TEX:NOTA"), "llamar al banco");
  ui_.PickRow(w, "?List", 3);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?TEX:NOTA"), "comprar papel");
  EXPECT_EQ(ui_.LastPopup(), "");
  ui_.RightClickRow(w, "?List", 1);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.LastPopup().find("Exportar"), std::string::npos) << ui_.LastPopup();
  Cerrar(w);
}

TEST_F(NotasTest, TypedTextIsStoredAndShownAfterMovingAwayAndBack) {
  int w = Abrir("Notas", kExaminar);
  ui_.Type(w, "?TEX:NOTA", "llamar al banco el lunes");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(TextoDe("Bancos"), "llamar al banco el lunes");
  ui_.PickRow(w, "?List", 2);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?TEX:NOTA"), "visitar a Gómez");
  ui_.PickRow(w, "?List", 1);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?TEX:NOTA"), "llamar al banco el lunes");
  EXPECT_EQ(TextoDe("Compras"), "comprar papel");
  EXPECT_TRUE(Auditoria().empty());
  Cerrar(w);
}

TEST_F(NotasTest, TheClipboardGetsTheTextAloneAndTheTypedTextIsStoredFirst) {
  int w = Abrir("Notas", kExaminar);
  ui_.SetClipboard("");
  ui_.Press(w, "?BUTTON7");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(rt::ClipboardText(), "llamar al banco");
  ui_.Type(w, "?TEX:NOTA", "otro texto");
  ui_.Press(w, "?BUTTON7");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(rt::ClipboardText(), "otro texto");
  EXPECT_EQ(TextoDe("Bancos"), "otro texto");
  Cerrar(w);
}

// Text left in the box with no event of its own is written by each way the browse closes.
TEST_F(NotasTest, TextLeftInTheBoxIsStoredWhenTheBrowseCloses) {
  enum class Cierre { kEsc, kCajaCierre, kFinDelPrograma };
  for (Cierre cierre : {Cierre::kEsc, Cierre::kCajaCierre, Cierre::kFinDelPrograma}) {
    SCOPED_TRACE(static_cast<int>(cierre));
    int w = Abrir("Notas", kExaminar);
    std::string texto = "cerrado " + std::to_string(static_cast<int>(cierre));
    ui_.Press(w, "?TEX:NOTA");
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Keys(w, texto);  // no event of the box's own before the close
    switch (cierre) {
      case Cierre::kEsc:
        ui_.Key(w, rt::key::Esc);
        break;
      case Cierre::kCajaCierre:
        ui_.CloseBox(w);
        break;
      case Cierre::kFinDelPrograma:
        ASSERT_TRUE(rt::CloseOtherThreadsWindows(5000));
        break;
    }
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    EXPECT_EQ(TextoDe("Bancos"), texto);
  }
}

// The program's end reaches a notes form whose text box holds typed text with no event of its
// own: the form's question sees the change, and "yes" stores it.
TEST_F(NotasTest, TheProgramsEndAsksTheFormToSaveTheTypedText) {
  int w = Abrir("Notas", kExaminar);
  ui_.Press(w, "?CHANGE");
  int f = Ventana(kFormulario);
  ASSERT_NE(f, 0);
  ui_.Press(f, "?TEX:NOTA");
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Keys(f, "escrito en el formulario");
  Responder({rt::button::Yes});
  ASSERT_TRUE(rt::CloseOtherThreadsWindows(5000));
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  std::vector<services::Mostrado> m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back().caption, "Guardar Registro");
  EXPECT_EQ(TextoDe("Bancos"), "escrito en el formulario");
}

TEST_F(NotasTest, ANoteChangedElsewhereIsNotOverwrittenAndTheTypedTextIsOfferedAgain) {
  int w = Abrir("Notas", kExaminar);
  OtraEstacion("Bancos", "cambiada en otra estación");
  Responder({rt::button::Ok});
  ui_.Type(w, "?TEX:NOTA", "lo que escribí");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(TextoDe("Bancos"), "cambiada en otra estación");
  std::vector<services::Mostrado> m = Mostrados();
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back().text.find("modific"), std::string::npos) << m.back().text;
  EXPECT_EQ(ui_.Value(w, "?TEX:NOTA"), "lo que escribí");
  // Offered again: the next event writes it over the record the user has now been told of.
  ui_.Press(w, "?BUTTON7");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(TextoDe("Bancos"), "lo que escribí");
  Cerrar(w);
}

TEST_F(NotasTest, AQueryOnTheTextSelectsTheMatchingNotes) {
  int w = Abrir("Notas", kExaminar);
  ui_.Press(w, "?QUERY");
  int q = Ventana(services::kTituloConsulta);
  ASSERT_NE(q, 0);
  ui_.Choose(q, "?Operador2", "Contiene");
  ui_.Type(q, "?Valor2", "banco");
  ui_.Press(q, "?QOK");
  ASSERT_TRUE(ui_.WaitClosed(q));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 0), (Textos{"Bancos"}));
  Cerrar(w);
}

TEST_F(NotasTest, ADescriptionAnotherNoteHasIsRefusedInAnyLetterCase) {
  for (const char* descripcion : {"Bancos", "BANCOS"}) {
    SCOPED_TRACE(descripcion);
    int w = Abrir("Notas", kExaminar);
    ui_.Press(w, "?INSERT");
    int f = Ventana(kFormulario);
    ASSERT_NE(f, 0);
    ui_.Type(f, "?TEX:DESCRIPCION", descripcion);
    Responder({rt::button::Ok, rt::button::No});  // the duplicate, then "save the changes?"
    ui_.Press(f, "?OK");
    ASSERT_TRUE(ui_.Settle(f));
    EXPECT_TRUE(ui_.IsOpen(f));
    std::vector<services::Mostrado> m = Mostrados();
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m.back().text.find("Descripcion"), std::string::npos) << m.back().text;
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    Cerrar(w);
    EXPECT_EQ(Todos<NotasRecord>(dictionary::NotasDecl()).size(), 3u);
  }
}

TEST_F(NotasTest, DeletingOpensNoFormAndWritesNoAuditLine) {
  int w = Abrir("Notas", kExaminar);
  Responder({rt::button::Yes});
  ui_.Press(w, "?DELETE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 0), (Textos{"Clientes", "Compras"}));
  EXPECT_TRUE(Auditoria().empty());
  Cerrar(w);
}

}  // namespace
}  // namespace merix::agenda
