#pragma once

// A stand-in for the page (web/page.js) under Node, for the tests of the
// room's page side: the functions of Module.page that the files call, with
// a storage of its own in memory that keeps each stored file by the name
// the program gave, as its bytes and its text for showing.

#include <map>
#include <string>

#include "platform/browser/page_codes.h"

namespace zambrik {

class TestPage {
 public:
  /// An empty page of its own, with storage that stores every file.
  TestPage();
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  /// Makes this page the one the program reaches (Module.page).
  void MakeCurrent();

  /// Stores a file, as if an earlier run had stored it; `name` in UTF-8.
  void Put(const std::string& name, const std::string& bytes);

  /// The files stored, by name in UTF-8: their bytes, and their texts in
  /// UTF-8.
  std::map<std::string, std::string> Files() const;
  std::map<std::string, std::string> Texts() const;

  /// Whether the browser keeps data for the page (hasStorage).
  void SetStorage(bool has_storage);

  /// What the page answers each store from now on; but for kStored, the
  /// store keeps nothing.
  void SetAnswer(PageStore answer);

 private:
  int id_;
};

}  // namespace zambrik
