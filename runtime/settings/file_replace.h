// Whole-file reads and locked read-modify-replace of small settings files. A change is written
// to a new file beside the old one, flushed to disk and renamed over it, so a reader sees the old
// content or the new one and a crash leaves one of them whole. Writers in every thread and
// process take the same exclusive lock on the file, so none loses another's change.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/outcome.h"
#include "runtime/settings/paths.h"

namespace merix::rt {

// The permission bits of a new file in `folder`: read and write for its owner, and for the group
// what the folder grants its group (0660 masked by the folder's group bits), nothing for others,
// whatever the umask. A per-user folder (0700) gives 0600; a shared data folder (2770) 0660.
unsigned NewFileMode(const std::filesystem::path& folder);
// The permission bits of a new folder in `folder`: everything for its owner, and for the group
// what `folder` grants its group (with its set-group-id bit), nothing for others, whatever the
// umask. A data folder 0755 gives 0750; a shared one 2770 gives 2770.
unsigned NewFolderMode(const std::filesystem::path& folder);
// Creates the file `path` if it is missing, empty and with NewFileMode of its folder; true when
// it exists afterwards. `error` gets errno when it could not be made; ELOOP when `path` is a
// symbolic link to nothing, which is never followed to make the file where it points.
bool CreateWithFolderMode(const std::filesystem::path& path, int* error = nullptr);
// Gives a file just created by other code the mode NewFileMode of its folder.
void ApplyFolderMode(const std::filesystem::path& path);

// The bytes of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file at `path` (a regular file or none; a link is the caller's to follow) by
// `bytes`: they go to a new file in the same folder, which is flushed to disk and renamed over
// the old one, so the old file stays whole until the new one is complete. The new file gets the
// permission bits `mode`, or without it those of a new file in its folder (NewFileMode).
// The reason of a failed system call (`errno`), in Spanish where the user can act on it.
std::string SystemErrorText(int error);

struct ReplaceResult {
  enum class Step { kNone, kCreate, kWrite, kRename };
  Step failed = Step::kNone;  // kCreate: no file could be made in the folder
  int error = 0;              // errno of the failing call
  explicit operator bool() const { return failed == Step::kNone; }
};
ReplaceResult ReplaceFileContent(const std::filesystem::path& path, std::string_view bytes,
                                 std::optional<unsigned> mode);

// Who may read a settings file. kOwnerOnly is for the files that keep a password: created 0600
// whatever its folder grants, a file found with wider bits narrowed to 0600 before anything is
// written to it, and a file another user owns refused.
enum class FileAccess { kFolder, kOwnerOnly };

// Locks `path` (creating it empty, with NewFileMode, when missing), reads it, and when `edit` gives
// a different content, replaces the file with it. The file keeps its permission bits, narrowed
// to 0600 under kOwnerOnly.
core::Outcome ReplaceFileLocked(const std::filesystem::path& path,
                                const std::function<std::string(const std::string&)>& edit,
                                FileAccess access = FileAccess::kFolder);

// Makes an existing file its owner's alone: 0600 when its bits were wider. Refused, in Spanish,
// when another user owns it. A missing file is left missing and is no failure.
core::Outcome RestrictToOwner(const std::filesystem::path& path);

}  // namespace merix::rt
