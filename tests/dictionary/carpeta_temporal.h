// A fresh data folder with its own per-user folders, for tests of the program's start: the data
// folder, the storage, $XDG_DATA_HOME and $XDG_CONFIG_HOME point into it, and the globals start
// as at process start. Everything is put back and removed at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "dictionary/globales.h"
#include "runtime/data/storage.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"

namespace merix::testing {

class CarpetaTemporal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "merix-arranque-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    carpeta_ = pattern;
    Guarda("XDG_DATA_HOME", datos_);
    Guarda("XDG_CONFIG_HOME", config_);
    setenv("XDG_DATA_HOME", (carpeta_ / "datos-usuario").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (carpeta_ / "config-usuario").c_str(), 1);
    std::filesystem::create_directories(carpeta_ / "datos");
    rt::SetDataFolder(carpeta_ / "datos");
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    rt::ResetProgramEnd();
  }

  void TearDown() override {
    rt::CloseThreadConnection();
    rt::ResetProgramEnd();
    dictionary::ReiniciaVariablesGlobales();
    Restaura("XDG_DATA_HOME", datos_);
    Restaura("XDG_CONFIG_HOME", config_);
    std::error_code ignored;
    std::filesystem::remove_all(carpeta_, ignored);
  }

  std::filesystem::path Datos() const { return carpeta_ / "datos"; }
  std::filesystem::path Carpeta() const { return carpeta_; }

  static std::string Lee(const std::filesystem::path& archivo) {
    std::ifstream in(archivo, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static void Guarda(const char* nombre, std::optional<std::string>& valor) {
    const char* v = getenv(nombre);
    if (v) valor = v;
  }
  static void Restaura(const char* nombre, const std::optional<std::string>& valor) {
    if (valor)
      setenv(nombre, valor->c_str(), 1);
    else
      unsetenv(nombre);
  }

  std::filesystem::path carpeta_;
  std::optional<std::string> datos_, config_;
};

}  // namespace merix::testing
