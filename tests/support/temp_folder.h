#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder as a native path ("/tmp/zel-test-XXXXXX").
  const std::string& Native() const { return native_; }
  // The folder as the system names it ("\tmp\zel-test-XXXXXX").
  std::string System() const;
  // Native path of a file in the folder.
  std::string File(const std::string& name) const { return native_ + "/" + name; }

  // Writes or reads a file in the folder, bytes as they are.
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string native_;
};

}  // namespace testing_support
