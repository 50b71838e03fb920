// The system settings window: the keys "OK" writes (and those of other windows it keeps), Cancel
// putting back file and globals, the login box by level, a tolerance the byte cannot hold, and a
// file that cannot be written.
#include "shell/parametros_sistema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "dictionary/globales.h"
#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "tests/shell/usuarios/usuarios_fixture.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

// The Cancel test compares the file with this text byte for byte, and the other tests start from
// its values, such as a tolerance of 10. It has no key for the login or backup boxes, so both
// start off.
constexpr const char* kInicial =
    "[Usuario]\nUsuario=ACME SA\n[DatosUsuario]\n1Linea=Calle 1\n2Linea=Rosario\n"
    "[General]\nDiasToleranciaCargaFecha=10\n[LibrosIva]\nVentas=12\nCompras=7\n"
    "[ExportaciónCITI]\nMes=3\nAno=2025\n";

class ParametrosTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    dic::UbicaArchivoINISistema();
    // The unnamed stream closes at the end of the statement, so the text is on disk before a test
    // opens the window. The base SetUp must come first, since the file goes into the folder it
    // prepares.
    std::ofstream(Ini()) << kInicial;
    // Level 9 enables the login box, which two of the tests press; the test of the levels sets its
    // own user over this one.
    dic::UsuarioActual.Set({1, "Ana", 9});
  }

  std::filesystem::path Ini() const { return Datos() / "plovix.ini"; }

  // Opens the window on a procedure thread and waits until it has settled. The checks here don't
  // stop the test, so a window that never appears gives 0 and the caller goes on. Each test must
  // close the window and then call `Esperar`, because the thread lasts as long as the window.
  int Abrir() {
    Correr([] { VentanaParametrosSistema(); });
    int w = ui_.WaitWindow(kTituloParametros);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  // Settling after each entry lets the window take the value in before the next step, so globals
  // can be read right after the call.
  void Escribir(int w, const char* control, const char* texto) {
    ui_.Type(w, control, texto);
    ui_.Settle(w);
  }

  // Every (section, key) of the file, names in lower case, with its value.
  std::map<std::pair<std::string, std::string>, std::string> Claves() const {
    // Parses the file by hand instead of through the program's own settings code, so the test sees
    // what is really on disk. A key repeated in a section keeps its last value, so the map's size
    // counts distinct keys, not lines.
    std::map<std::pair<std::string, std::string>, std::string> out;
    std::ifstream in(Ini());
    std::string linea, seccion;
    while (std::getline(in, linea)) {
      // A line ending in CR LF would otherwise leave the CR on the value and fail the comparisons.
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      if (linea.starts_with("[")) {
        // In "[General]" the bracket is at 8, so 7 characters are taken from position 1:
        // "General".
        seccion = core::Lower(linea.substr(1, linea.find(']') - 1));
        continue;
      }
      // The first "=" splits the line, so a value may contain more of them. Lines without one are
      // skipped.
      auto igual = linea.find('=');
      if (igual != std::string::npos)
        out[{seccion, core::Lower(linea.substr(0, igual))}] = linea.substr(igual + 1);
    }
    return out;
  }
};

TEST_F(ParametrosTest, OkWritesThePartsKeysAndKeepsTheOthers) {
  int w = Abrir();
  EXPECT_EQ(ui_.Value(w, "?NombreEmpresa"), "ACME SA");
  EXPECT_EQ(core::TrimBlanks(ui_.Value(w, "?GLO:DIASTOLERANCIACARGAFECHA")), "10");
  ui_.Press(w, "?GLO:LOGINREQUERIDO");
  ui_.Press(w, "?LOC:RESPALDO");
  Escribir(w, "?NombreEmpresa", "Tessa SRL");
  Escribir(w, "?GLO:TERCERLINEADATOSUSUARIO", "4444-5555");
  Escribir(w, "?LOC:RAZONSOCIAL", "Tessa Sociedad de Responsabilidad Limitada");
  Escribir(w, "?LOC:CUIT", "30-12345678-9");
  // 255 is the largest value a byte holds, so this is the upper edge that must still be accepted.
  Escribir(w, "?GLO:DIASTOLERANCIACARGAFECHA", "255");
  Escribir(w, "?LOC:MAILCONTADOR", "estudio@example.com");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();

  std::map<std::pair<std::string, std::string>, std::string> esperadas = {
      {{"login", "login"}, "1"},
      {{"usuario", "usuario"}, "Tessa SRL"},
      {{"datosusuario", "1linea"}, "Calle 1"},
      {{"datosusuario", "2linea"}, "Rosario"},
      {{"datosusuario", "3linea"}, "4444-5555"},
      {{"datosusuario", "4linea"}, ""},
      {{"datosusuario", "5linea"}, ""},
      {{"librosiva", "razonsocial"}, "Tessa Sociedad de Responsabilidad Limitada"},
      {{"librosiva", "cuit"}, "30-12345678-9"},
      {{"respaldo", "habilitado"}, "1"},
      {{"general", "diastoleranciacargafecha"}, "255"},
      {{"general", "mailcontador"}, "estudio@example.com"},
      // Written by other windows; kept.
      {{"librosiva", "ventas"}, "12"},
      {{"librosiva", "compras"}, "7"},
      {{"ExportaciónCITI", "mes"}, "3"},
      {{"ExportaciónCITI", "ano"}, "2025"},
  };
  std::map<std::pair<std::string, std::string>, std::string> claves = Claves();
  for (auto& [k, v] : esperadas) {
    // Lowered with the same function as in `Claves`, so the accented section name matches however
    // that function treats the accent.
    std::string seccion = core::Lower(k.first);
    auto it = claves.find({seccion, k.second});
    ASSERT_NE(it, claves.end()) << k.first << "/" << k.second;
    EXPECT_EQ(it->second, v) << k.first << "/" << k.second;
  }
  // The loop found all 16 expected keys, so equal sizes prove that no other key was written.
  EXPECT_EQ(claves.size(), esperadas.size());
  // "LibrosIva" and "LibrosIVA" are one section.
  std::string texto = Lee(Ini());
  // Equal first and last positions mean the header occurs once; the map alone would merge two such
  // sections and hide the split.
  EXPECT_EQ(core::Lower(texto).find("[librosiva]"), core::Lower(texto).rfind("[librosiva]"));

  EXPECT_EQ(dic::NombreEmpresa.Get(), "Tessa SRL");
  EXPECT_EQ(dic::GLO.LOGINREQUERIDO.load(), 1);
  EXPECT_EQ(dic::GLO.DIASTOLERANCIACARGAFECHA.load(), 255);
  EXPECT_EQ(dic::GLO.TERCERLINEADATOSUSUARIO.Get(), "4444-5555");
}

TEST_F(ParametrosTest, AcceptedValuesAreInEffectAtOnceAndCancelPutsBackFileAndGlobals) {
  int w = Abrir();
  Escribir(w, "?NombreEmpresa", "Otra SA");
  Escribir(w, "?GLO:PRIMERLINEADATOSUSUARIO", "Calle 2");
  Escribir(w, "?GLO:DIASTOLERANCIACARGAFECHA", "30");
  ui_.Press(w, "?GLO:LOGINREQUERIDO");
  // `Press` doesn't settle as `Escribir` does, so without this the global could be read before the
  // box has changed it.
  ui_.Settle(w);
  // Bound to the process-wide values: the rest of the program sees them already.
  EXPECT_EQ(dic::NombreEmpresa.Get(), "Otra SA");
  EXPECT_EQ(dic::GLO.DIASTOLERANCIACARGAFECHA.load(), 30);
  EXPECT_EQ(dic::GLO.LOGINREQUERIDO.load(), 1);
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  // Comparing the raw text also catches a changed order or line ending, which `Claves` would not
  // show.
  EXPECT_EQ(Lee(Ini()), kInicial);
  EXPECT_EQ(dic::NombreEmpresa.Get(), "ACME SA");
  EXPECT_EQ(dic::GLO.PRIMERLINEADATOSUSUARIO.Get(), "Calle 1");
  EXPECT_EQ(dic::GLO.DIASTOLERANCIACARGAFECHA.load(), 10);
  EXPECT_EQ(dic::GLO.LOGINREQUERIDO.load(), 0);
}

TEST_F(ParametrosTest, OnlyLevelNineSwitchesLoginsOnOrOff) {
  for (std::uint8_t nivel : {0, 5, 8, 9}) {
    // Without the cast the byte would be traced as a character instead of a number.
    SCOPED_TRACE(int(nivel));
    dic::UsuarioActual.Set({2, "Beto", nivel});
    int w = Abrir();
    EXPECT_EQ(ui_.Enabled(w, "?GLO:LOGINREQUERIDO"), nivel == 9);
    EXPECT_TRUE(ui_.Enabled(w, "?NombreEmpresa"));
    // Cancel leaves the file as it was, so each level starts from the same settings.
    ui_.Press(w, "?Cancelar");
    ASSERT_TRUE(ui_.WaitClosed(w));
    Esperar();
  }
}

TEST_F(ParametrosTest, AToleranceAboveTwoHundredFiftyFiveIsRefusedNotWrapped) {
  int w = Abrir();
  ui_.Type(w, "?GLO:DIASTOLERANCIACARGAFECHA", "300");
  ui_.Settle(w);
  ASSERT_FALSE(Mensajes().empty());
  EXPECT_EQ(Mensajes().back().caption, "Dato no válido");
  // Wrapped into a byte, 300 would become 44; the 10 from the file shows that nothing was stored.
  EXPECT_EQ(dic::GLO.DIASTOLERANCIACARGAFECHA.load(), 10);
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
}

TEST_F(ParametrosTest, AFileThatCannotBeWrittenIsSaidAndTheWindowStaysOpen) {
  // A plain file stands where the path needs a folder, so the write fails whatever rights the test
  // runs with. The path must be set before `Abrir`, replacing the one from SetUp.
  std::ofstream(Datos() / "noescarpeta") << "x";
  dic::ArchivoINISistema.Set(rt::DataFolderText() + "\\noescarpeta\\plovix.ini");
  int w = Abrir();
  ui_.Press(w, "?OK");
  ui_.Settle(w);
  EXPECT_TRUE(ui_.IsOpen(w));
  ASSERT_FALSE(Mensajes().empty());
  EXPECT_NE(Mensajes().back().text.find("noescarpeta\\plovix.ini"), std::string::npos)
      << Mensajes().back().text;
  // The failed "OK" left the window open, so it must be cancelled for its thread to end before
  // `Esperar` gives up.
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
}

}  // namespace
}  // namespace merix::shell
