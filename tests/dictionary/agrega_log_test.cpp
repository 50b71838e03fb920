// The audit log: its line format and cut, appends from several threads, and failures that reach
// the tracer instead of the user.
#include "dictionary/agrega_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/threads/context.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::dictionary {
namespace {

// Splits on line feeds and drops them. A final line feed adds no empty line, so "a\nb\n" gives "a"
// and "b", while a last line without one still counts and an empty line in the middle is kept.
std::vector<std::string> Lineas(const std::string& contenido) {
  std::vector<std::string> lineas;
  std::size_t desde = 0;
  while (desde < contenido.size()) {
    std::size_t fin = contenido.find('\n', desde);
    if (fin == std::string::npos) fin = contenido.size();
    lineas.push_back(contenido.substr(desde, fin - desde));
    desde = fin + 1;
  }
  return lineas;
}

class AuditLog : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    UsuarioActual.Set({7, "", 5});
    // The name is built from the current user and date, so the user must be set first; the fixed
    // clock is already in force because it is a member of the fixture.
    NombreArchivoLog.Set(ArmaNombreArchivoLog());
  }
  std::filesystem::path Archivo() const { return rt::UserTempFolder() / "LogKV-0007-82090.txt"; }
  // Declared before usar_, which refers to it: members are built in this order and destroyed in
  // reverse, so the clock outlives its use.
  core::ManualTimeSource reloj_{core::Date(9, 29, 2025), core::TimeValue(14, 5, 9)};
  core::ScopedTimeSource usar_{reloj_};
};

TEST_F(AuditLog, EachCallAppendsOneDatedLineClippedAndCut) {
  struct Caso {
    std::string texto, linea;
  };
  const std::string largo(2000, 'x');
  const Caso casos[] = {
      {"FORMULARIOCLIENTES - Insertar - Cod. 12 - Ingreso",
       "29/09/2025 14:05:09 - FORMULARIOCLIENTES - Insertar - Cod. 12 - Ingreso"},
      {"   con blancos   ", "29/09/2025 14:05:09 - con blancos"},
      {"Año, señal: ñandú", "29/09/2025 14:05:09 - Año, señal: ñandú"},
      {largo, "29/09/2025 14:05:09 - " + largo.substr(0, 1024 - 22)},
  };
  // The clock stands still, so each line gets the same prefix of 10 + 1 + 8 + 3 = 22 characters.
  // The long text therefore keeps 1024 - 22 = 1002 of its 2000 letters, and the line feed is not
  // part of the 1024.
  for (const Caso& c : casos) AgregaLog(c.texto);

  const std::vector<std::string> lineas = Lineas(Lee(Archivo()));
  ASSERT_EQ(lineas.size(), std::size(casos));
  for (std::size_t i = 0; i < lineas.size(); ++i) EXPECT_EQ(lineas[i], casos[i].linea);
  EXPECT_EQ(lineas.back().size(), 1024u);
}

TEST_F(AuditLog, LinesOfManyThreadsNeverMix) {
  constexpr int kHilos = 6, kLineas = 150;
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([h] {
      for (int i = 0; i < kLineas; ++i)
        AgregaLog("hilo " + std::to_string(h) + " linea " + std::to_string(i) + " " +
                  std::string(300, static_cast<char>('a' + h)));
    });
  for (auto& t : hilos) t.join();

  const std::vector<std::string> lineas = Lineas(Lee(Archivo()));
  ASSERT_EQ(lineas.size(), static_cast<std::size_t>(kHilos * kLineas));
  // Each thread fills its lines with one letter, thread 2 with 'c'. The group takes the first
  // letter and \2{299} the other 299 of the 300, so a line torn or mixed with another fails the
  // full match, and the check below ties the letter to the thread number.
  const std::regex forma(R"(29/09/2025 14:05:09 - hilo (\d) linea \d+ ([a-f])\2{299})");
  for (const std::string& l : lineas) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, forma)) << l.substr(0, 80);
    EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
  }
}

TEST_F(AuditLog, AFailureGoesToTheTracerAndNeverToTheUser) {
  int mensajes = 0;
  rt::SetMessageHook([&](const rt::MessageArgs&) {
    ++mensajes;
    return rt::button::Ok;
  });
  ErroresGlobales().SetMessageHook([&](const rt::MessageArgs&) {
    ++mensajes;
    return rt::button::Ok;
  });
  // A file where the audit folder should be; and an empty temp folder, which must not put the
  // file in the root folder.
  std::ofstream(Carpeta() / "no-es-carpeta") << "x";
  const std::string nombres[] = {rt::PathText(Carpeta() / "no-es-carpeta") + "\\LogKV-0007.txt",
                                 "\\LogKV-0007-82090.txt", ""};
  for (const std::string& nombre : nombres) {
    SCOPED_TRACE(nombre);
    // A new capture for each name, so the trace left by one failure cannot pass for that of the
    // next.
    rt::DebugCapture captura;
    NombreArchivoLog.Set(nombre);
    AgregaLog("no llega");
    bool rastro = false;
    for (const std::string& l : captura.Lines())
      rastro = rastro || l.find("AgregaLog -> no se pudo escribir") != std::string::npos;
    EXPECT_TRUE(rastro);
  }
  EXPECT_FALSE(std::filesystem::exists("/LogKV-0007-82090.txt"));
  EXPECT_EQ(mensajes, 0);
  // Both hooks hold a reference to the local mensajes and must be removed before it goes out of
  // scope.
  rt::SetMessageHook(nullptr);
  ErroresGlobales().SetMessageHook(nullptr);
}

}  // namespace
}  // namespace merix::dictionary
