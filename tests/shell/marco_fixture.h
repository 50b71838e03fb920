// What the frame's tests share: a headless back end with a manual clock, the shared globals at
// their start values, stand-ins for every procedure the frame starts (they note the thread they
// ran on and their arguments), and the frame itself started on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"

namespace merix::shell {

struct Llamada {
  std::string nombre;
  int hilo = 0;
  rt::ProcedureArgs args;
};

class Llamadas {
 public:
  void Anotar(Llamada l);
  // Waits until `nombre` has been called `veces` times; the last such call.
  std::optional<Llamada> Esperar(const std::string& nombre, int veces = 1,
                                 std::chrono::milliseconds limite = std::chrono::seconds(5));
  int Veces(const std::string& nombre) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Llamada> llamadas_;
};

class MarcoTest : public ::testing::Test {
 protected:
  MarcoTest();
  void SetUp() override;
  void TearDown() override;

  // Starts the frame and waits until it has opened and settled; its window number.
  int AbrirMarco();
  // Closes the frame with its close box and waits for its thread.
  void CerrarMarco();
  // Moves the clock by one timer period and lets the frame handle the event.
  void UnTimer();
  // Writes the system INI of a run that is not the first.
  void ConfiguracionExistente(bool login = false);
  std::filesystem::path Archivo(const std::string& nombre) const;

  static const std::vector<std::string>& Procedimientos();

  core::ManualTimeSource reloj_;
  rt::HeadlessDriver ui_;
  Llamadas llamadas_;
  int marco_ = 0;
  int hilo_marco_ = 0;
};

}  // namespace merix::shell
