/*
 * Answers Windows variable names from a fixed table that pairs each name with a function. The
 * value is worked out at each request, from the folders of paths.h, the host and account names,
 * the process environment, uname or /proc/cpuinfo, and the table itself keeps none. An empty
 * result becomes nullopt on the way, so a caller sees it just as it sees an unknown name.
 */
#include "runtime/settings/environment.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "runtime/core/text.h"
#include "runtime/settings/account.h"
#include "runtime/settings/paths.h"

namespace merix::rt {

namespace {

std::optional<std::string> NonEmpty(std::string value) {
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> Folder(const std::filesystem::path& folder) {
  return NonEmpty(PathText(folder));
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // NonEmpty takes a std::string, so the value is copied at once and does not depend on getenv's
  // storage afterwards.
  return value ? NonEmpty(value) : std::nullopt;
}

std::optional<std::string> Uname(bool machine) {
  utsname names;
  if (uname(&names) != 0) return std::nullopt;
  return NonEmpty(machine ? names.machine : names.sysname);
}

std::optional<std::string> Processors() {
  cpu_set_t set;
  // Counts the processors in the affinity mask: a process pinned to 2 of 8 gets "2". The count of
  // online processors serves only when this call fails.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::to_string(CPU_COUNT(&set));
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? std::optional<std::string>(std::to_string(online)) : std::nullopt;
}

// A field of the first processor in /proc/cpuinfo ("model name", "cpu family", ...).
std::optional<std::string> CpuField(std::string_view field) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) break;  // the first processor's block ends
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The names are padded before the colon, so the blanks are cut and the whole name is compared;
    // "model" therefore does not match the "model name" line.
    std::string_view name = std::string_view(line).substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name != field) continue;
    std::size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::nullopt : NonEmpty(line.substr(start));
  }
  return std::nullopt;
}

// Model and stepping as four hexadecimal digits, as Windows writes the revision.
std::optional<std::string> CpuRevision() {
  auto model = CpuField("model"), stepping = CpuField("stepping");
  if (!model || !stepping) return std::nullopt;
  char text[16];
  // Model 10 and stepping 1 give "0a01"; the masks hold each number to two digits.
  std::snprintf(text, sizeof text, "%02x%02x", std::atoi(model->c_str()) & 0xFF,
                std::atoi(stepping->c_str()) & 0xFF);
  return text;
}

struct Mapping {
  std::string_view name;
  std::function<std::optional<std::string>()> value;
};

// Built on the first call and shared afterwards. A new row needs the array size raised in both
// places.
const std::array<Mapping, 16>& Mappings() {
  static const std::array<Mapping, 16> mappings{{
      {"TEMP", [] { return Folder(UserTempFolder()); }},
      {"TMP", [] { return Folder(UserTempFolder()); }},
      {"LOCALAPPDATA", [] { return Folder(UserDataFolder()); }},
      {"APPDATA", [] { return Folder(ConfigFolder()); }},
      {"USERPROFILE", [] { return Folder(HomeFolder()); }},
      {"HOMEPATH", [] { return Folder(HomeFolder()); }},
      {"COMPUTERNAME", [] { return NonEmpty(ComputerName()); }},
      {"USERDOMAIN", [] { return NonEmpty(ComputerName()); }},
      {"USERNAME", [] { return NonEmpty(UserName()); }},
      {"PATH", [] { return Variable("PATH"); }},
      {"NUMBER_OF_PROCESSORS", Processors},
      {"OS", [] { return Uname(false); }},
      {"PROCESSOR_ARCHITECTURE", [] { return Uname(true); }},
      {"PROCESSOR_IDENTIFIER", [] { return CpuField("model name"); }},
      {"PROCESSOR_LEVEL", [] { return CpuField("cpu family"); }},
      {"PROCESSOR_REVISION", CpuRevision},
  }};
  return mappings;
}

}  // namespace

std::optional<std::string> WindowsVariable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const Mapping& mapping : Mappings())
    if (core::SameCaseFree(mapping.name, name)) return mapping.value();
  return std::nullopt;
}

std::string ComputerName() {
  // The last byte is never offered to gethostname, so the name ends in a zero even if it is cut
  // short.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  std::string name(host);
  // "pc1.red.local" gives "pc1"; without a dot, find returns npos and the whole name stays.
  return name.substr(0, name.find('.'));
}

std::string UserName() {
  // The account of the effective user comes first, so changing USER does not change the answer
  // while the database has a name. USER, then LOGNAME, serve only when it has none.
  if (std::optional<Account> account = LookUpAccount(geteuid()); account && !account->name.empty())
    return std::move(account->name);
  for (const char* variable : {"USER", "LOGNAME"})
    if (auto value = Variable(variable)) return *value;
  return {};
}

}  // namespace merix::rt
