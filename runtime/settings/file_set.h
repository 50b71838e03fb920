// Files that belong together replaced together: a run that writes several files of one folder
// (a month's four tax files) leaves either the old set or the new one, never some of each, even
// when it is killed between two of its renames. The files are not replaced by a crash-proof
// single rename each, which would mix the set, but in three steps:
//   1. every new content goes to a temporary beside its file, flushed to disk;
//   2. a note of the set ("." + set name + ".juego", beside the files) says which temporary
//      becomes which file; once it is in place the set counts as replaced;
//   3. the temporaries are renamed over their files and the note is removed.
// A run killed before the note leaves only temporaries, which the next sweep removes (the old set
// stays whole); one killed after it leaves the note, and CompleteFileSets renames what is left,
// so the whole new set is in place. Readers of the folder complete its sets first.
//
//   auto r = rt::ReplaceFileSet(folder, "ACME-03-2024", {{"a.txt", "..."}, {"b.txt", "..."}});
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace merix::rt {

struct FileSetPart {
  std::string name;  // the file's name in the folder, without any folder
  std::string_view bytes;
};

// The outcome of each part, in the order given: "" replaced, else the Spanish reason. Nothing is
// replaced unless every temporary was written and the note stored; a rename that fails after the
// note leaves the note for CompleteFileSets.
struct FileSetResult {
  std::vector<std::string> errors;
  bool replaced = false;  // the new set is in place
};

// The steps a run reports to `reached`, for the tests that kill a writer between them.
enum class FileSetStep { kTemporariesWritten, kNoteStored, kRenamed, kNoteRemoved };

// Replaces the files of `parts` in `folder` together, as the file's header says. Each new file
// gets the mode of a new file in the folder (NewFileMode). Completes the folder's sets left by
// killed runs and sweeps their temporaries first. `reached`, when given, hears each step (kRenamed
// once per file, with the part's index).
FileSetResult ReplaceFileSet(const std::filesystem::path& folder, std::string_view set_name,
                             const std::vector<FileSetPart>& parts,
                             const std::function<void(FileSetStep, int)>& reached = {});

// Completes every set of `folder` whose note a killed run left: the temporaries it names that are
// still there are renamed over their files, then the note goes. How many sets were completed; a
// missing folder has none.
int CompleteFileSets(const std::filesystem::path& folder);

}  // namespace merix::rt
