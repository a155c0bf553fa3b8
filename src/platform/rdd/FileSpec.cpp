/*
 * Converts a file name with ToPosixName, cuts it at the last slash and the last dot, and lets the
 * runtime read the parts. The constructors and the runtime's Init method share one Init, which
 * overwrites all the parts, so an object can be reused for another name. Resolved passes the
 * joined parts to ResolveFileName.
 */
#include "platform/rdd/FileSpec.h"

#include <unistd.h>

#include "platform/rdd/FileNames.h"

namespace rdd {

namespace {

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> FileSpec& { return static_cast<FileSpec&>(o); };
  c.Access("FullPath", [self](rt::Object& o) { return rt::Value(self(o).FullPath()); })
      .Access("Drive", [self](rt::Object& o) { return rt::Value(self(o).Drive()); })
      .Access("Path", [self](rt::Object& o) { return rt::Value(self(o).Path()); })
      .Access("FileName", [self](rt::Object& o) { return rt::Value(self(o).FileName()); })
      .Access("Extension", [self](rt::Object& o) { return rt::Value(self(o).Extension()); })
      .Method("Init", [self](rt::Object& o, rt::Args a) {
        self(o).Init(a.empty() ? std::string_view() : std::string_view(a[0].AsString()));
        return rt::Value(o.shared_from_this());
      });
}

}  // namespace

RT_DEFINE_CLASS(FileSpec, rt::Object, "FileSpec", Describe)

FileSpec::FileSpec(std::string_view fileName, bool anchorInCurrentFolder) {
  Init(fileName, anchorInCurrentFolder);
}

FileSpec::FileSpec(rt::Args args) {
  if (!args.empty()) Init(args[0].AsString());
}

void FileSpec::Init(std::string_view fileName, bool anchorInCurrentFolder) {
  std::string posix = ToPosixName(fileName);
  drive_.clear();
  size_t slash = posix.rfind('/');
  path_ = slash == std::string::npos ? std::string() : posix.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? posix : posix.substr(slash + 1);
  size_t dot = last.rfind('.');
  // A dot in first place belongs to the name: "A.B.INI" gives "A.B" and ".INI", but ".INI" alone
  // is a name without extension.
  if (dot != std::string::npos && dot > 0) {
    name_ = last.substr(0, dot);
    extension_ = last.substr(dot);
  } else {
    name_ = last;
    extension_.clear();
  }
  if (anchorInCurrentFolder && path_.empty()) {
    char buf[4096];
    // When getcwd fails the folder stays "" and the name remains relative.
    if (::getcwd(buf, sizeof buf)) {
      path_ = buf;
      // The root folder "/" already ends in a slash and must not get a second one.
      if (path_.empty() || path_.back() != '/') path_ += '/';
    }
  }
}

std::string FileSpec::Resolved() const {
  return ResolveFileName(FullPath());
}

}  // namespace rdd
