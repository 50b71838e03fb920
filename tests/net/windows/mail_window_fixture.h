// What the mail-window tests share: their own folders, a clock the test moves, the headless back
// end, the messages the windows showed (answered as the test says), and an SMTP server on
// loopback with what it saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/globales.h"
#include "mail_send_support.h"
#include "net/windows/ventanas_correo.h"
#include "peers.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/netio/netio.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/support/left_threads.h"
#include "tests/support/temporary_folders.h"

namespace merix::net::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives mail-window tests a server to send to and a fixture to drive the windows. Servidor starts
// a peer that leaves a transcript and .eml files in a folder, and its queries read that folder
// afresh on each call. VentanaCorreoTest registers the windows, runs them on a manual clock and
// records their messages through a hook. Windows run on threads of their own, so the recorded
// messages and the prepared answer are shared under one mutex.
enum class Modo { kPlano, kStartTls, kTls };

// A file that does not exist yet gives an empty list, so the transcript can be polled before
// anything is written.
inline std::vector<std::string> Lineas(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An aiosmtpd server in `modo` ("usuario"/"secreto" log in), writing into `carpeta`.
class Servidor {
 public:
  // The certificate and key follow the folder as positional arguments, in that order, and only for
  // the TLS modes; with kPlano, otro_nombre has no effect.
  Servidor(const fs::path& carpeta, Modo modo, bool otro_nombre = false) : carpeta_(carpeta) {
    fs::create_directories(carpeta_);
    const Certificates& c = Certificates::Get();
    std::vector<std::string> args{"smtp",
                                  modo == Modo::kPlano      ? "plain"
                                  : modo == Modo::kStartTls ? "starttls"
                                                            : "tls",
                                  carpeta_.string()};
    if (modo != Modo::kPlano) {
      args.push_back(otro_nombre ? c.other_cert : c.localhost_cert);
      args.push_back(otro_nombre ? c.other_key : c.localhost_key);
    }
    peer_ = std::make_unique<Peer>(args);
  }
  std::uint16_t Puerto() const { return peer_->Port(); }
  std::vector<std::string> Transcripcion() const { return Lineas(carpeta_ / "transcript.txt"); }
  bool Vio(const std::string& prefijo) const {
    for (const std::string& l : Transcripcion())
      if (l.rfind(prefijo, 0) == 0) return true;
    return false;
  }
  // Waits in real time and leaves the test's clock alone, so window timers do not advance here;
  // Espera is the one that moves them.
  bool EsperaLinea(const std::string& prefijo) const {
    const auto fin = std::chrono::steady_clock::now() + kSetUpLimit;
    while (std::chrono::steady_clock::now() < fin) {
      if (Vio(prefijo)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::vector<fs::path> Mensajes() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(carpeta_))
      if (e.path().extension() == ".eml") files.push_back(e.path());
    // Directory iteration has no defined order, so sorting by path makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  fs::path carpeta_;
  std::unique_ptr<Peer> peer_;
};

class VentanaCorreoTest : public ::testing::Test {
 protected:
  // The date is month first: 5 March 2026 at 09:07:30.
  VentanaCorreoTest() : reloj_(core::Date(3, 5, 2026), core::TimeValue(9, 7, 30)), ui_(&reloj_) {}

  void SetUp() override {
    RegistrarVentanasCorreo();
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.text);
      // A message with no buttons given, or with "1", gets Ok; any other gets the answer last set
      // by Responde, which starts as No.
      return a.buttons && *a.buttons != "1" ? respuesta_pregunta_ : rt::button::Ok;
    });
    dictionary::TituloSistema.Set("MERIX - v8.0");
    dictionary::NombreEmpresa.Set("Pérez SA");
    dictionary::UsuarioActual.Set({1, "ana", 9});
  }

  // The window threads must end first, since they may still call the hook, which uses this
  // fixture's members. Only then are the procedures and the hook removed.
  void TearDown() override {
    // "El email aún está enviándose." lets a window a failed test left close.
    merix::testing::EndProcedureThreads(30s, [this] { Responde(rt::button::Yes); });
    rt::UnregisterProcedure("EnvioEmailKVFull");
    rt::UnregisterProcedure("KVSoporte");
    rt::SetMessageHook(nullptr);
    netio::NetCloseCallBackWindow();
  }

  fs::path Datos() const { return carpetas_.Data(); }

  // Returns a copy made under the lock, so callers can go through it while windows add more.
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }
  bool Mostro(const std::string& parte) {
    for (const std::string& m : Mensajes())
      if (m.find(parte) != std::string::npos) return true;
    return false;
  }
  void Responde(unsigned boton) {
    std::lock_guard lock(mutex_);
    respuesta_pregunta_ = boton;
  }

  // Waits until `condicion` holds, moving the clock so the window's timer ticks.
  template <class F>
  bool Espera(F condicion, std::chrono::seconds limite = kSetUpLimit) {
    // The limit counts real time, while the window's clock gains 150 ms per 20 ms pause, up to 7.5
    // times faster.
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
      if (condicion()) return true;
      ui_.AdvanceClock(150ms);
      std::this_thread::sleep_for(20ms);
    }
    // One last check catches a condition that came true during the final pause.
    return condicion();
  }

  merix::testing::TemporaryFolders carpetas_;
  // Must stay declared before ui_, which receives its address on construction and is destroyed
  // first.
  core::ManualTimeSource reloj_;
  rt::HeadlessDriver ui_;
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
  unsigned respuesta_pregunta_ = rt::button::No;
};

}  // namespace merix::net::testing
