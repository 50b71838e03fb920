/*
 * Gives the record-file tests their table declarations and two ways into the data. AddCliente goes
 * through the file layer and reports an error code, while RawSql opens its own SQLite connection
 * beside it and throws. The declarations are function-local statics handed out by reference, so a
 * File may be built on one at any point of the run.
 */
#include "tests/runtime/data/fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace merix::rt::testing {

std::string StationFolder(const DataFolder& folder, const std::string& name) {
  if (folder.server().empty()) return folder.path();
  // On a server, each name gets a folder of its own. Asking again for the same name gives the same
  // folder, since create_directories accepts one that exists.
  const std::filesystem::path station = folder.Root() / ("estacion-" + name);
  std::filesystem::create_directories(station / "trabajo");
  return station.string();
}

const FileDecl& ClientesDecl() {
  static const FileDecl decl =
      RecordDecl<Cliente>("Clientes", "CLI", "Clientes")
          .Field("CLI:Codigo", &Cliente::Codigo)
          .Field("CLI:Nombre", &Cliente::Nombre)
          .Field("CLI:Letra", &Cliente::Letra)
          .Decimal("CLI:Saldo", &Cliente::Saldo, 7, 2)
          .Date("CLI:Fecha", &Cliente::Fecha)
          .Field("CLI:Cuit", &Cliente::Cuit)
          .Memo("CLI:Notas", &Cliente::Notas, 1000)
          .Key("CLI:CLI01", "Codigo", {"CLI:Codigo"}, kPrimary, AutoNumber::kLast)
          .Key("CLI:CLI02", "Nombre", {"CLI:Nombre"}, kUnique)
          .Key("CLI:CLI03", "Ranking", {"-CLI:Saldo"}, kDuplicates)
          .Key("CLI:CLI04", "Letra y fecha", {"CLI:Letra", "CLI:Fecha"}, kDuplicates)
          .Build();
  return decl;
}

const FileDecl& NotasDecl() {
  static const FileDecl d = RecordDecl<Nota>("Notas", "TEX", "NOTAS")
                                .Field("TEX:Codigo", &Nota::Codigo)
                                .Field("TEX:Texto", &Nota::Texto)
                                .Key("TEX:TEX01", "Codigo", {"TEX:Codigo"}, kPrimary)
                                .Build();
  return d;
}

const FileDecl& TemporalDecl() {
  static const FileDecl d = RecordDecl<Temporal>("TemporalListados", "TMP", "C:\\Temporal.dat")
                                .Field("TMP:Codigo", &Temporal::Codigo)
                                .Key("TMP:TMP01", "Codigo", {"TMP:Codigo"}, kPrimary)
                                .Build();
  return d;
}

const FileDecl& SealedClientesDecl(const std::string& owner) {
  static std::mutex mutex;
  // Adding to a std::map never moves its other elements, so references returned for earlier owners
  // stay valid after the lock is released.
  static std::map<std::string, FileDecl> decls;
  std::lock_guard lock(mutex);
  auto it = decls.find(owner);
  if (it == decls.end()) {
    // Copies the customer declaration, so fields and keys stay the same and only the label, disk
    // name and owner differ.
    FileDecl d = ClientesDecl();
    d.label = "Sellado";
    d.disk_name = "config.dat";
    d.owner = owner;
    it = decls.emplace(owner, std::move(d)).first;
  }
  return it->second;
}

int AddCliente(File<Cliente>& f, std::uint32_t codigo, const std::string& nombre,
               std::int64_t saldo, const std::string& letra, std::int32_t fecha) {
  f.Clear();
  f.rec.Codigo = codigo;
  f.rec.Nombre = nombre;
  // Taken in hundredths: 12345 stands for 123.45.
  f.rec.Saldo = saldo;
  f.rec.Letra = letra;
  f.rec.Fecha = fecha;
  return f.Add() ? 0 : ErrorCode();
}

void RawSql(const std::string& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  // Waits up to five seconds for another connection's lock instead of failing at once.
  sqlite3_busy_timeout(handle, 5000);
  char* message = nullptr;
  int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
  // The text is copied before sqlite3_free releases it, and the throw comes last so that the
  // handle is closed on failure too.
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(handle);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + text);
}

}  // namespace merix::rt::testing
