// A folder of a test's own: made fresh under the temporary folder (TMPDIR, else /tmp) with a
// name no other run can have, and removed with everything in it when the test is done with it,
// however it ends. Tests write nowhere else, so that runs of the suite side by side cannot meet.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder {
  std::filesystem::path Dir;
  ScratchFolder() {
    std::string Name = (std::filesystem::temp_directory_path() / "wirepose-test-XXXXXX").string();
    if (mkdtemp(Name.data()) == nullptr)
      throw std::filesystem::filesystem_error("cannot make a scratch folder", Name,
                                              std::error_code(errno, std::generic_category()));
    Dir = Name;
  }
  ~ScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
  std::string Path() const { return Dir.string(); }
};
