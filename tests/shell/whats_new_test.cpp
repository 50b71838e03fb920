#include "shell/whats_new.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "shell/procedimientos_shell.h"
#include "tests/shell/marco_fixture.h"

namespace merix::shell {
namespace {

std::string Blancos(std::size_t n) {
  return std::string(n, ' ');
}

// "palabra" repeated, blank-separated, to `largo` characters after `inicio`.
std::string Linea(const std::string& inicio, std::size_t largo) {
  std::string s = inicio;
  while (s.size() < largo) s += s.size() % 10 == 9 ? ' ' : 'x';
  return s.substr(0, largo);
}

TEST(ArmarFilasHistorial, ClassifiesAndWrapsLines) {
  std::string mas = Linea("+ ", 100);  // blanks at positions 10, 20, ... 100
  std::string tres = Linea("* ", 170);
  std::string titulo = "!" + Linea("Versión 8.0 ", 299);
  std::vector<FilaHistorial> filas =
      ArmarFilasHistorial({titulo, "   ! corregido", mas, tres, "continúa en verde", "", "= igual",
                           "- menos", "% por ciento",
                           Linea("-", 85) + "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
                                            "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"});
  ASSERT_GE(filas.size(), 12u);
  // The title is one bold row, never wrapped, cut at 255 characters.
  EXPECT_EQ(filas[0].estilo, 1);
  EXPECT_EQ(filas[0].texto, titulo.substr(0, 256));  // 255 characters, "ó" is one of them
  EXPECT_EQ(filas[1], (FilaHistorial{"   ! corregido", 2}));
  // The 100-character line breaks at the last blank before position 81.
  EXPECT_EQ(filas[2], (FilaHistorial{mas.substr(0, 79), 3}));
  EXPECT_EQ(filas[3], (FilaHistorial{Blancos(7) + mas.substr(80, 19), 3}));
  // Three rows: the middle one indented by 4, the last by 7.
  EXPECT_EQ(filas[4], (FilaHistorial{tres.substr(0, 79), 4}));
  EXPECT_EQ(filas[5], (FilaHistorial{Blancos(4) + tres.substr(80, 79), 4}));
  EXPECT_EQ(filas[6], (FilaHistorial{Blancos(7) + tres.substr(160, 9), 4}));
  EXPECT_EQ(filas[7], (FilaHistorial{"continúa en verde", 4}));
  EXPECT_EQ(filas[8], (FilaHistorial{"", 4}));
  EXPECT_EQ(filas[9], (FilaHistorial{"= igual", 4}));
  EXPECT_EQ(filas[10], (FilaHistorial{"- menos", 5}));
  EXPECT_EQ(filas[11], (FilaHistorial{"% por ciento", 6}));
  // A word longer than the line is cut where the line ends.
  ASSERT_EQ(filas.size(), 15u);
  EXPECT_EQ(filas[12].texto, Linea("-", 79));
  EXPECT_EQ(filas[13].texto.size(), 4u + 80u);
  EXPECT_EQ(filas[14].texto.substr(0, 8), Blancos(7) + "y");
}

TEST(ArmarFilasHistorial, StylesBeforeTheFirstMarkAreZeroAndEqualsSetsNoStyle) {
  std::vector<FilaHistorial> filas = ArmarFilasHistorial({"texto suelto", "= " + Linea("", 90)});
  ASSERT_EQ(filas.size(), 3u);
  EXPECT_EQ(filas[0].estilo, 0);
  EXPECT_EQ(filas[1].estilo, 0);
  EXPECT_EQ(filas[2].texto.substr(0, 10), Blancos(9) + "x");  // indent 6, plus 3
}

using WhatsNewTest = MarcoTest;

TEST_F(WhatsNewTest, ShowsTheRowsInTheirColoursOrSaysWhyItCannot) {
  std::filesystem::path archivo = rt::DataFolder() / "Historial.txt";
  std::filesystem::remove(archivo);
  std::jthread sin([] { WhatsNew(); });
  int aviso = ui_.WaitWindow("");
  ASSERT_NE(aviso, 0);
  ASSERT_TRUE(ui_.Settle(aviso));
  EXPECT_NE(ui_.Text(aviso, "?TEXT").find("Historial.txt"), std::string::npos);
  ui_.Press(aviso, "?BUTTON1");
  sin.join();
  EXPECT_EQ(ui_.WaitWindow("Historial de Modificaciones", std::chrono::milliseconds(50)), 0);

  {
    std::ofstream f(archivo, std::ios::binary);
    f << "!Versión 8.0\r\n+ Nuevo: exportación\r\n  continúa\r\n* Corregido\xA0\r\n";
  }
  rt::RegisterProcedure("WhatsNew", [](const rt::ProcedureArgs&) {
    WhatsNew();
    return std::string();
  });
  rt::StartProcedure("WhatsNew");
  int w = ui_.WaitWindow("Historial de Modificaciones");
  ASSERT_NE(w, 0);
  rt::ControlState lista = ui_.Control(w, "?Lista");
  ASSERT_EQ(lista.rows.size(), 4u);
  EXPECT_EQ(lista.rows[0][0].text, "!Versión 8.0");
  EXPECT_EQ(lista.rows[1][0].colors.fg, 16711680);
  EXPECT_EQ(lista.rows[2][0].colors.fg, 16711680);
  EXPECT_EQ(lista.rows[3][0].text, "* Corregido\u00A0");  // a Windows-1252 line
  EXPECT_EQ(lista.rows[3][0].colors.fg, 32768);
  EXPECT_EQ(lista.font.name, "Arial Monospaced 02");
  ui_.CloseBox(w);
  EXPECT_TRUE(ui_.WaitClosed(w));

  // A data folder without a history of its own shows the one installed beside the program. That
  // file is one for every test process, so this part runs here, after the part that needs none.
  std::filesystem::remove(archivo);
  std::filesystem::path junto =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Historial.txt";
  std::ofstream(junto, std::ios::binary) << "!Historial del programa\n* Corregido\n";
  rt::StartProcedure("WhatsNew");
  int programa = ui_.WaitWindow("Historial de Modificaciones");
  std::filesystem::remove(junto);
  ASSERT_NE(programa, 0);
  lista = ui_.Control(programa, "?Lista");
  ASSERT_EQ(lista.rows.size(), 2u);
  EXPECT_EQ(lista.rows[0][0].text, "!Historial del programa");
  ui_.CloseBox(programa);
  EXPECT_TRUE(ui_.WaitClosed(programa));
}

}  // namespace
}  // namespace merix::shell
