// The commercial categories and where they depart from the patterns: titles by request, the
// question on cancelling, Ctrl+H, Esc and the close box, the shared toolbar's insert and next
// record, the required description, and both windows resizable from their design up.
#include <gtest/gtest.h>

#include <algorithm>

#include "masters/maestros.h"
#include "runtime/ui/message.h"
#include "shell/services/toolbar_state.h"
#include "tests/masters/maestros_fixture.h"

namespace merix::masters {
namespace {

using dictionary::RubrosComercialesRecord;
using Textos = std::vector<std::string>;
namespace barra = services::barra;

// Drives the browse and its form from the user's side. Each test opens the browse, and those that
// need the form press a browse button and find the form by the title its request gives it, so the
// titles below serve as lookup keys as well as expected texts. Settle and WaitClosed stand between
// an action and the check of its result, because windows answer on their own threads. Tests that
// check the stored records read them after the browse is closed.
constexpr const char* kExaminar = "Examinar el Archivo de Rubros Comerciales";
constexpr const char* kAgregando = "Agregando Registro";
constexpr const char* kModificando = "Modificando Registro";

class RubrosTest : public MaestrosTest {
 protected:
  // Tests index the result directly, so they rely on the records coming back in code order.
  std::vector<RubrosComercialesRecord> Rubros() {
    return Todos<RubrosComercialesRecord>(dictionary::RubrosComercialesDecl());
  }
  // Fills only the code and the description; the other fields keep the record's defaults. Called
  // before the browse opens, so the row is there from its first load.
  void Rubro(std::uint16_t codigo, const char* desc) {
    RubrosComercialesRecord r;
    r.Cod_RubComercial = codigo;
    r.Descripcion = desc;
    Agregar(dictionary::RubrosComercialesDecl(), r);
  }
  // The toolbar's buttons are not controls of the window, so a press is posted to it as an
  // Accepted event carrying the button number. Callers then have to wait for the window to act on
  // it.
  void Barra(int w, int boton) { rt::PostToWindow(w, rt::FieldEvent(rt::ev::Accepted, boton, w)); }
  // Looks through every message shown since the test began, so a single false at the end covers
  // all the steps before it. The text is compared whole, with its missing space after "Ud.".
  bool Pregunto() {
    for (const auto& m : Mostrados())
      if (m.text == "¿Desea Ud.cancelar?") return true;
    return false;
  }
};

TEST_F(RubrosTest, TheFormIsTitledByRequestAndKeepsItsCloseBox) {
  // ?CHANGE needs a row to open; ?INSERT would do without one.
  Rubro(1, "Almacén");
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  const std::pair<const char*, const char*> casos[] = {{"?INSERT", kAgregando},
                                                       {"?CHANGE", kModificando}};
  for (auto [boton, titulo] : casos) {
    SCOPED_TRACE(boton);
    ASSERT_TRUE(ui_.Settle(w));  // the form before it has just closed
    ui_.Press(w, boton);
    int f = Ventana(titulo);
    ASSERT_NE(f, 0);
    EXPECT_TRUE(ui_.Window(f).close_enabled);
    EXPECT_TRUE(ui_.Window(f).resizable);
    // Esc is not taken to "&OK": left to the window, it closes it as the close box does,
    // without a question while nothing changed.
    ui_.Key(f, rt::key::Esc);
    // Asserted rather than expected: a form still open would disturb the next pass and the closing
    // of the browse.
    ASSERT_TRUE(ui_.WaitClosed(f));
  }
  Cerrar(w);
  EXPECT_FALSE(Pregunto());
  // Still the seeded record alone: the insert form left with Esc added nothing.
  EXPECT_EQ(Rubros().size(), 1u);
}

// The same typed text goes through both answers: No leaves the form open with it, Yes closes the
// form and drops it.
TEST_F(RubrosTest, CancellingAChangeAsksAndNoKeepsTheTypedText) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  ui_.Type(f, "?RCM:Descripcion", "Ferretería");
  // The answer is set before the press, since the question comes up while the press is being
  // handled.
  Responder({rt::button::No});
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(Pregunto());
  EXPECT_TRUE(ui_.IsOpen(f));
  EXPECT_EQ(ui_.Value(f, "?RCM:Descripcion"), "Ferretería");
  Responder({rt::button::Yes});
  ui_.CloseBox(f);  // the close box asks the same
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  EXPECT_TRUE(Rubros().empty());
}

// Three blanks count as an empty description. The refused form stays open and usable, so the same
// window is then corrected and accepted.
TEST_F(RubrosTest, AnEmptyDescriptionIsNotStored) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  ui_.Type(f, "?RCM:Descripcion", "   ");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_TRUE(ui_.IsOpen(f));
  // The refusal puts the focus back on the field to be filled.
  EXPECT_EQ(ui_.FocusName(f), "?RCM:Descripcion");
  ui_.Type(f, "?RCM:Descripcion", "Kiosco");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  // One record, not two: the refused OK wrote nothing.
  ASSERT_EQ(Rubros().size(), 1u);
  EXPECT_EQ(Rubros()[0].Descripcion, "Kiosco");
}

// Takes two forms in a row: the first accepts "Librería", the second, a new window, recalls it.
TEST_F(RubrosTest, CtrlHRecallsTheDescriptionLastAccepted) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  ui_.Type(f, "?RCM:Descripcion", "Librería");
  ui_.Press(f, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  ui_.Press(w, "?INSERT");
  f = Ventana(kAgregando);
  // Emptied first, so the text found after the key can only come from the recall.
  ui_.Type(f, "?RCM:Descripcion", "");
  ui_.Key(f, rt::key::Ctrl + 'H');
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Value(f, "?RCM:Descripcion"), "Librería");
  ui_.Key(f, rt::key::CtrlQuote);  // the other forms' key does nothing here
  // The recalled text may count as a change, so an answer is ready in case cancelling asks.
  Responder({rt::button::Yes});
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
  EXPECT_EQ(Rubros().size(), 1u);
}

// Three forms follow one another from a single ?INSERT: the first saves "Almacén", the second
// "Bazar", and the third is cancelled untouched.
TEST_F(RubrosTest, ToolbarInsertAndNextRecordSaveAndOpenTheFormAgain) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  ui_.Type(f, "?RCM:Descripcion", "Almacén");
  Barra(f, barra::Insertar);
  ASSERT_TRUE(ui_.WaitClosed(f));
  // Looked up again under the same title, because the earlier handle belongs to the form that has
  // closed.
  f = Ventana(kAgregando);
  ui_.Type(f, "?RCM:Descripcion", "Bazar");
  Barra(f, barra::Siguiente);
  ASSERT_TRUE(ui_.WaitClosed(f));
  f = Ventana(kAgregando);
  ui_.Press(f, "?CANCEL");  // nothing typed: no question
  ASSERT_TRUE(ui_.WaitClosed(f));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Columna(w, 1), (Textos{"Almacén", "Bazar"}));
  Cerrar(w);
  auto rubros = Rubros();
  // Two records for three forms, numbered 1 and 2 although no code was typed.
  ASSERT_EQ(rubros.size(), 2u);
  EXPECT_EQ(rubros[0].Cod_RubComercial, 1);
  EXPECT_EQ(rubros[1].Cod_RubComercial, 2);
}

// While the form is open the shared toolbar offers the buttons of its request, and every button
// again once it closes.
TEST_F(RubrosTest, TheToolbarOffersTheButtonsOfTheFormsRequestWhileItIsOpen) {
  using services::BotonHabilitado;
  Rubro(1, "Almacén");
  // The list names the buttons that must be enabled; any other in the range must be disabled.
  struct Caso {
    const char* boton;
    const char* titulo;
    std::vector<int> habilitados;
  };
  // Inserting leaves three buttons on and changing leaves nine: moving through the records and
  // locating are offered only with an existing record.
  const Caso casos[] = {
      {"?INSERT", kAgregando, {barra::Insertar, barra::Siguiente, barra::ValorAnterior}},
      {"?CHANGE",
       kModificando,
       {barra::Insertar, barra::Primera, barra::Ultima, barra::PaginaSiguiente,
        barra::PaginaAnterior, barra::Siguiente, barra::Anterior, barra::Localizar,
        barra::ValorAnterior}}};
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, c.boton);
    int f = Ventana(c.titulo);
    ASSERT_NE(f, 0);
    ASSERT_TRUE(ui_.Settle(f));
    // Walks the button numbers as one unbroken range from Insertar to Ayuda, so a button added
    // outside it would go unchecked. The count is 1 for a listed button and 0 for the rest, which
    // gives the expected state.
    for (int b = barra::Insertar; b <= barra::Ayuda; ++b)
      EXPECT_EQ(BotonHabilitado(b), std::ranges::count(c.habilitados, b) == 1) << b;
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    ASSERT_TRUE(ui_.Settle(w));  // the form's thread has gone back to the browse
    for (int b = barra::Insertar; b <= barra::Ayuda; ++b) EXPECT_TRUE(BotonHabilitado(b)) << b;
  }
  Cerrar(w);
}

// The tips the two windows word their own way, over the patterns'; the status-bar messages and
// the close button's "&Cerrar" stay as every browse and form has them.
TEST_F(RubrosTest, TheBrowseAndTheFormCarryTheirOwnTips) {
  struct Caso {
    const char *control, *text, *tip, *message;
  };
  // The double blank is part of the expected text, which is compared exactly; the list uses it as
  // both tip and message.
  const char* lista = "Examinando el archivo de  RubrosComerciales";
  const Caso examinar[] = {
      {"?List", "", lista, lista},
      {"?SELECT", "&Seleccionar", "Seleccionar el Registro",
       "Selecciona el ítem actualmente resaltado"},
      {"?INSERT", "&Agregar", "Agregar un Registro",
       "Agrega un registro a la base de datos a traves del acceso al formulario correspondiente."},
      {"?CHANGE", "&Modificar", "Modificar un Registro",
       "Accede a la ventana de Modificación con el registro actualmente resaltado"},
      {"?DELETE", "&Borrar", "Borrar un Registro",
       "Accede a la ventana de Eliminación con el registro actualmente resaltado"},
      {"?CLOSE", "&Cerrar", "Cierra la ventana", "Cierra la ventana"},
  };
  const Caso formulario[] = {
      {"?OK", "&OK", "Aceptar los datos y cerrar la ventana",
       "Graba todas las modificaciones y cierra la ventana"},
      {"?CANCEL", "&Cancelar", "Cancelar la operación", "Cancela las acciones y cierra la ventana"},
  };
  // Takes the table by reference to its array type, so the loop knows its length: six rows for the
  // browse, two for the form.
  auto revisa = [&](int w, const auto& casos) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.control);
      rt::ControlState control = ui_.Control(w, c.control);
      EXPECT_EQ(control.text, c.text);
      EXPECT_EQ(control.tip, c.tip);
      EXPECT_EQ(control.message, c.message);
    }
  };
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  revisa(w, examinar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  ASSERT_NE(f, 0);
  revisa(f, formulario);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
}

TEST_F(RubrosTest, TheBrowseIsNeverSmallerThanItsDesign) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  rt::WindowState disenio = ui_.Window(w);
  EXPECT_TRUE(disenio.resizable);
  // The minimum equals the size at opening, which is what makes the smaller request below come
  // back to the design.
  EXPECT_EQ(disenio.min_width, disenio.width);
  EXPECT_EQ(disenio.min_height, disenio.height);
  // Width at the design size, the base for both checks on the list.
  int lista = ui_.Control(w, "?List").width;
  ui_.Resize(w, disenio.width / 2, disenio.height / 2);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Window(w).width, disenio.width);
  EXPECT_EQ(ui_.Window(w).height, disenio.height);
  EXPECT_EQ(ui_.Control(w, "?List").width, lista);
  // The window must take the exact new width, while the list is only required to be wider than
  // before.
  ui_.Resize(w, disenio.width + 100, disenio.height + 40);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Window(w).width, disenio.width + 100);
  EXPECT_GT(ui_.Control(w, "?List").width, lista);
  Cerrar(w);
}

TEST_F(RubrosTest, TheFormStretchesItsNotesAndMovesItsButtons) {
  int w = Abrir("ExaminarRubrosComerciales", kExaminar);
  ui_.Press(w, "?INSERT");
  int f = Ventana(kAgregando);
  rt::WindowState disenio = ui_.Window(f);
  // Positions at the design size, against which the later ones are measured.
  rt::ControlState notas = ui_.Control(f, "?RCM:Notas"), ok = ui_.Control(f, "?OK");
  ui_.Resize(f, disenio.width - 30, disenio.height - 30);
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Window(f).width, disenio.width);
  EXPECT_EQ(ui_.Control(f, "?OK").x, ok.x);
  // The refused shrink left the form at its design size, so it grows by exactly 60 by 20. The
  // notes take all of that in width and height, and the OK button keeps its size of step by moving
  // 60 right and 20 down.
  ui_.Resize(f, disenio.width + 60, disenio.height + 20);
  ASSERT_TRUE(ui_.Settle(f));
  EXPECT_EQ(ui_.Control(f, "?RCM:Notas").width, notas.width + 60);
  EXPECT_EQ(ui_.Control(f, "?RCM:Notas").height, notas.height + 20);
  EXPECT_EQ(ui_.Control(f, "?OK").x, ok.x + 60);
  EXPECT_EQ(ui_.Control(f, "?OK").y, ok.y + 20);
  ui_.Press(f, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(f));
  Cerrar(w);
}

}  // namespace
}  // namespace merix::masters
