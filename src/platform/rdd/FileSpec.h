// The runtime's file-name class: splits a file name into drive, folder, name and extension.
//
// Names may be Windows names ('\' or '/', an optional drive letter). Linux has no drives:
// Drive() is always "" and a drive letter in the name is dropped. Path() is the folder with '/'
// separators and a trailing '/', or "" when the name has none.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/Object.h"

namespace rdd {

class FileSpec : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  FileSpec() = default;
  // Init(cFileName). anchorInCurrentFolder: when the name has no folder, the current folder is
  // put in front (the rule of the settings-file class, so a bare name is not looked up
  // elsewhere).
  explicit FileSpec(std::string_view fileName, bool anchorInCurrentFolder = false);
  // The runtime's constructor: {cFileName}.
  explicit FileSpec(rt::Args args);

  // Splits fileName anew (same rule as the constructor).
  void Init(std::string_view fileName, bool anchorInCurrentFolder = false);

  // Path + FileName + Extension.
  std::string FullPath() const { return path_ + name_ + extension_; }
  const std::string& Drive() const { return drive_; }
  const std::string& Path() const { return path_; }
  // The name without folder and extension.
  const std::string& FileName() const { return name_; }
  // The extension with its dot (".INI"), or "".
  const std::string& Extension() const { return extension_; }
  // The existing file this names, found case-insensitively (FullPath when none exists).
  std::string Resolved() const;

 private:
  std::string drive_;
  std::string path_;
  std::string name_;
  std::string extension_;
};

}  // namespace rdd
