// Texts a stored field cannot keep: a character outside Windows-1252 typed in a form is refused at
// its field, with a message that names the character and the field. OK then stops on that field
// with what was typed, writes nothing and leaves no "Aceptado" in the audit log; once corrected,
// the record is written. Characters of Windows-1252 pass as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/table_access.h"
#include "runtime/ui/binding.h"
#include "tests/shell/services/formulario_fixture.h"

namespace merix::services {
namespace {

constexpr const char* kIngreso = "FORMULARIOCONTACTOPRUEBA - Insertar - Cod. 1 - Ingreso";
constexpr const char* kAceptado = "FORMULARIOCONTACTOPRUEBA - Aceptado - Cod. 1 - Salida";

class TextoNoGuardableTest : public FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    AgregarProvincia(1, "Chaco");
  }
  int NuevoContacto() {
    Llamar(
        [] {
          dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
          ASSERT_TRUE(t.Open());
          ASSERT_TRUE(t.PrepareInsert());
        },
        rt::RequestInsert, FormContacto());
    return Ventana(kTituloContacto);
  }
};

TEST_F(TextoNoGuardableTest, ACharacterOutsideWindows1252IsRefusedAtItsFieldAndOkStopsThere) {
  struct Caso {
    const char* campo;  // the control
    std::string texto;
    const char* mensaje;  // nullptr: accepted
  };
  const Caso casos[] = {
      {"?CON:Notas", "listo \u2713",
       "El carácter «\u2713» (U+2713) no se puede guardar en el campo Notas."},
      {"?CON:Notas", "ok \U0001F600 gracias",
       "El carácter «\U0001F600» (U+1F600) no se puede guardar en el campo Notas."},
      {"?CON:Notas", "\u4E2D\u6587",
       "El carácter «\u4E2D» (U+4E2D) no se puede guardar en el campo Notas."},
      {"?CON:Nombre", "Ana \u2713",
       "El carácter «\u2713» (U+2713) no se puede guardar en el campo Nombre."},
      {"?CON:Notas", "Muñoz pagó 100 € por la pingüinera", nullptr},
      {"?CON:Nombre", "Ñandú Güemes €", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::size_t antes = Mostrados().size();  // the fixture keeps them across the cases
    int w = NuevoContacto();
    const bool nombre = std::string(c.campo) == "?CON:Nombre";
    if (!nombre) ui_.Type(w, "?CON:Nombre", "Ana");
    ui_.Type(w, c.campo, c.texto);
    ui_.Press(w, "?OK");
    if (c.mensaje) {
      ASSERT_TRUE(ui_.Settle(w));
      // Said when typed and again at OK, which stops on the field with the text as it was typed.
      const std::vector<Mostrado> mostrados = Mostrados();
      ASSERT_EQ(mostrados.size(), antes + 2);
      for (std::size_t i = antes; i < mostrados.size(); ++i)
        EXPECT_EQ(mostrados[i].text, c.mensaje);
      EXPECT_TRUE(ui_.IsOpen(w));
      EXPECT_EQ(ui_.FocusName(w), c.campo);
      EXPECT_EQ(ui_.Value(w, c.campo), c.texto);
      EXPECT_EQ(Auditoria(), (std::vector<std::string>{kIngreso}));
      ASSERT_EQ(Contactos().size(), 1u);  // the record primed for the number, and no more
      EXPECT_EQ(Contactos()[0].Notas, "");
      EXPECT_EQ(Contactos()[0].Nombre, "");
      // Corrected, it is written.
      ui_.Type(w, c.campo, "listo");
      ui_.Press(w, "?OK");
    }
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    ASSERT_EQ(Contactos().size(), 1u);
    const ContactoRecord guardado = Contactos()[0];
    const std::string esperado = c.mensaje ? "listo" : c.texto;
    EXPECT_EQ(nombre ? guardado.Nombre.Text() : guardado.Notas, esperado);
    EXPECT_EQ(Auditoria(), (std::vector<std::string>{kIngreso, kAceptado}));
    TearDown();  // a fresh data folder and audit log for the next case
    SetUp();
  }
}

// What the record file refuses below the form (a text the record got by another way than its
// entry: here the form's value for a new record) is a failed OK as well: the form stays open with
// its text, nothing is written and no "Aceptado" reaches the audit log.
TEST_F(TextoNoGuardableTest, ARecordTheFileRefusesKeepsTheFormOpen) {
  static const FormDecl form = [] {
    FormDecl d = FormContacto();
    d.new_values = {{"CON:Notas", std::string("listo \u2713")}};
    return d;
  }();
  Llamar(
      [] {
        dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
        ASSERT_TRUE(t.Open());
        ASSERT_TRUE(t.PrepareInsert());
      },
      rt::RequestInsert, form);
  int w = Ventana(kTituloContacto);
  ui_.Type(w, "?CON:Nombre", "Ana");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  const std::vector<Mostrado> mostrados = Mostrados();
  ASSERT_EQ(mostrados.size(), 1u);
  EXPECT_NE(mostrados[0].text.find("U+2713"), std::string::npos) << mostrados[0].text;
  EXPECT_EQ(ui_.Value(w, "?CON:Notas"), "listo \u2713");
  EXPECT_EQ(Contactos().at(0).Nombre, "");
  EXPECT_EQ(Auditoria(), (std::vector<std::string>{kIngreso}));
  ui_.Type(w, "?CON:Notas", "listo");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(Contactos().at(0).Notas, "listo");
  EXPECT_EQ(Auditoria(), (std::vector<std::string>{kIngreso, kAceptado}));
}

TEST(TextRefusal, NamesTheFirstCharacterOrTheLength) {
  struct Caso {
    std::string texto;
    std::size_t largo;
    const char* campo;
    std::string motivo;
  };
  const Caso casos[] = {
      {"abc  ", 3, "Nombre", ""},  // trailing blanks are implied
      {"€ñü", 3, "Nombre", ""},
      {"abcd", 3, "Nombre", "El texto no cabe en el campo Nombre: admite 3 caracteres."},
      {"ab", 1, "", "El texto no cabe en este campo: admite 1 carácter."},
      {"a\u2713b\u2714", 10, "",
       "El carácter «\u2713» (U+2713) no se puede guardar en este campo."},
      {"\u2713\u2713\u2713\u2713", 2, "Notas",
       "El carácter «\u2713» (U+2713) no se puede guardar en el campo Notas."},
      {"a\xff", 10, "Notas", "El carácter (U+FFFD) no se puede guardar en el campo Notas."},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(rt::binding_detail::TextRefusal(c.texto, c.largo, c.campo), c.motivo) << c.texto;
}

}  // namespace
}  // namespace merix::services
