// The server setting of a data folder, read from its program INI and checked against what the
// program promises of a shared data set: no password in a file that every workstation reads, a
// verified server when the connection leaves the machine, and a session that ends soon after its
// workstation is unplugged. libpq parses the string; the result is written back from its parsed
// options, never pasted from the user's text.
#include "runtime/data/pg_settings.h"

#include <libpq-fe.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/settings/file_replace.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"

namespace merix::rt {
namespace {

// What a connection string gets unless it says otherwise: an idle connection is probed after 30 s
// and given up after three unanswered probes 10 s apart, and a connect attempt waits at most 10 s.
constexpr std::pair<const char*, const char*> kAddedOptions[] = {
    {"keepalives", "1"},       {"keepalives_idle", "30"}, {"keepalives_interval", "10"},
    {"keepalives_count", "3"}, {"connect_timeout", "10"},
};

// The INI's name as the user sees it in the data folder: ".\MERIX.INI" gives "MERIX.INI".
std::string IniName() {
  std::string name = Identity().ini;
  if (name.rfind(".\\", 0) == 0 || name.rfind("./", 0) == 0) name.erase(0, 2);
  return name;
}

// The path of the program INI in `data_folder`, or the reason there is none. Any other form of
// the INI's name than ".\name" resolves as IniFile resolves it.
ResolvedPath IniPath(const std::string& data_folder) {
  const std::string ini = Identity().ini;
  if (ini.rfind(".\\", 0) == 0 || ini.rfind("./", 0) == 0)
    return JoinPath(data_folder, std::string_view(ini).substr(2));
  return IniFile(ini).Path();
}

using Options = std::vector<std::pair<std::string, std::string>>;

// The options given in `conninfo`, in libpq's order; `error` set when it does not parse.
Options Parse(const std::string& conninfo, std::string& error) {
  char* message = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> parsed(
      PQconninfoParse(conninfo.c_str(), &message), &PQconninfoFree);
  if (!parsed) {
    error = message ? message : "no hay memoria para leerla";
    PQfreemem(message);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return {};
  }
  Options options;
  for (const PQconninfoOption* o = parsed.get(); o->keyword; ++o)
    if (o->val) options.emplace_back(o->keyword, o->val);
  return options;
}

const std::string* Find(const Options& options, std::string_view key) {
  for (const auto& [k, v] : options)
    if (k == key) return &v;
  return nullptr;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma - start));
    if (comma == list.npos) return items;
    start = comma + 1;
  }
}

// The first host that the connection reaches over TCP, or "" when every host is a socket folder
// of this machine. An empty entry is libpq's default socket; "@name" is an abstract socket;
// a "hostaddr" is always reached over TCP.
std::string FirstTcpHost(const Options& options) {
  if (const std::string* addresses = Find(options, "hostaddr"))
    for (const std::string& address : SplitList(*addresses))
      if (!address.empty()) return address;
  if (const std::string* hosts = Find(options, "host"))
    for (const std::string& host : SplitList(*hosts))
      if (!host.empty() && host[0] != '/' && host[0] != '@') return host;
  return {};
}

// A value as libpq reads it back: in single quotes, with "\" before a quote or a backslash.
std::string Quoted(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

CheckedServer Refuse(std::string error) {
  return CheckedServer{{}, std::move(error)};
}

}  // namespace

std::optional<std::string> ServerSetting(const std::string& data_folder, std::string* error) {
  ResolvedPath path = IniPath(data_folder);
  if (!path) {
    if (error) *error = path.error;
    return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path.path, ec)) return std::nullopt;
  std::optional<std::string> content = ReadWholeFile(path.path);
  if (!content) {
    if (error)
      *error = "No se puede leer \"" + PathText(path.path) +
               "\", que dice si los datos están en un servidor.";
    return std::nullopt;
  }
  std::string server = FetchFromIniText(*content, "Datos", "Servidor", "");
  if (server.find_first_not_of(" \t") == server.npos) return std::nullopt;
  return server;
}

CheckedServer CheckServerSetting(const std::string& conninfo) {
  const std::string ini = IniName();
  if (conninfo.find_first_not_of(" \t") == conninfo.npos)
    return Refuse("No se indicó el servidor de datos.");
  std::string error;
  Options options = Parse(conninfo, error);
  if (!error.empty())
    return Refuse("La conexión al servidor de datos que " + ini +
                  " indica (sección Datos, clave Servidor) no es válida: " + error);
  if (const std::string* password = Find(options, "password"); password && !password->empty())
    return Refuse("La contraseña del servidor de datos no puede figurar en " + ini +
                  "; va en ~/.pgpass, con permisos sólo para su dueño (0600).");
  if (std::string host = FirstTcpHost(options); !host.empty()) {
    const std::string* mode = Find(options, "sslmode");
    const std::string* root = Find(options, "sslrootcert");
    if (!mode || *mode != "verify-full" || !root || root->empty())
      return Refuse("El servidor de datos \"" + host + "\" se alcanza por la red: la conexión de " +
                    ini +
                    " debe pedir sslmode=verify-full y nombrar en sslrootcert el certificado de "
                    "la autoridad que firmó el del servidor.");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*root, ec))
      return Refuse("No existe el certificado de autoridad \"" + *root + "\" que la conexión de " +
                    ini + " nombra en sslrootcert.");
  }
  for (const auto& [key, value] : kAddedOptions)
    if (!Find(options, key)) options.emplace_back(key, value);
  std::string out;
  for (const auto& [key, value] : options) {
    if (!out.empty()) out += ' ';
    out += key + "=" + Quoted(value);
  }
  return CheckedServer{out, {}};
}

bool FolderMustBeLocal(const StorageConfig& config, const std::string& folder) {
  const std::string& work = config.work_folder.empty() ? config.data_folder : config.work_folder;
  if (folder == work) return true;
  return folder != config.data_folder || config.server.empty();
}

}  // namespace merix::rt
