// The tables of a data set as the copy compares them, read from any storage: a data folder's
// database, a server, or an archive unpacked into a folder.
//
//   std::map<std::string, rt::TableDigest> d = DataSetDigests(config,
//   dictionary::TablasDelConjunto()); d["Provin"].records   // 9
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/data/copy_data.h"

namespace merix::testing {

// Every table of `tables` that the storage `config` names holds, by name, with its digest.
inline std::map<std::string, rt::TableDigest> DataSetDigests(
    const rt::StorageConfig& config, const std::vector<rt::TableSpec>& tables) {
  std::map<std::string, rt::TableDigest> out;
  rt::Status status;
  auto c = rt::OpenStorage(config, status);
  EXPECT_TRUE(c) << status.file_text;
  if (!c) return out;
  for (const auto& spec : tables) {
    if (!c->TableExists(spec, status)) continue;
    auto d = rt::DigestTable(*c, spec, status);
    EXPECT_TRUE(d) << spec.name << ": " << status.file_text;
    if (d) out[spec.name] = *d;
  }
  return out;
}

}  // namespace merix::testing
