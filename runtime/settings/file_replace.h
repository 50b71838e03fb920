// Whole-file reads and locked read-modify-replace of small settings files. A change is written
// to a new file beside the old one, flushed to disk and renamed over it, so a reader sees the old
// content or the new one and a crash leaves one of them whole. Writers in every thread and
// process take the same exclusive lock on the file, so none loses another's change.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/settings/paths.h"

namespace merix::rt {

// The bytes of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Locks `path` (creating it empty when missing), reads it, and when `edit` gives a different
// content, replaces the file with it. The file keeps its permission bits.
Outcome ReplaceFileLocked(const std::filesystem::path& path,
                          const std::function<std::string(const std::string&)>& edit);

}  // namespace merix::rt
