#include "platform/browser/page_testing.h"

#include <emscripten.h>

#include <string>

// clang-format off
// The pages, Module.testPages[id]; each file as {bytes, text}. `stored`
// and `no_storage` are the PageStore answers.
EM_JS(int, test_page_new, (int stored, int no_storage), {
  Module.testPages = Module.testPages || [];
  const page = {files: new Map(), storage: true, answer: stored};
  page.hasStorage = () => page.storage;
  page.storeFile = (name, bytes, text) => {
    if (!page.storage) return no_storage;
    if (page.answer !== stored) return page.answer;
    page.files.set(name, {bytes: bytes.slice(), text});
    return stored;
  };
  Module.testPages.push(page);
  return Module.testPages.length - 1;
});
EM_JS(void, test_page_make_current, (int id), {
  Module.page = Module.testPages[id];
});
EM_JS(void, test_page_put, (int id, const char* name, const char* bytes,
                            int size), {
  Module.testPages[id].files.set(
      UTF8ToString(name), {bytes: HEAPU8.slice(bytes, bytes + size), text: ""});
});
EM_JS(void, test_page_set_storage, (int id, int storage), {
  Module.testPages[id].storage = storage !== 0;
});
EM_JS(void, test_page_set_answer, (int id, int answer), {
  Module.testPages[id].answer = answer;
});
EM_JS(int, test_page_count, (int id), {
  return Module.testPages[id].files.size;
});
// Part 0 of the `index`th file is its name in UTF-8, 1 its bytes, 2 its
// text in UTF-8: its size, and with `out` not null, the part copied there.
EM_JS(int, test_page_part, (int id, int index, int part, char* out), {
  const [name, file] = [...Module.testPages[id].files.entries()][index];
  const bytes = part === 1 ? file.bytes :
      new TextEncoder().encode(part === 0 ? name : file.text);
  if (out) HEAPU8.set(bytes, out);
  return bytes.length;
});
// clang-format on

namespace zambrik {
namespace {

std::string PartOf(int id, int index, int part) {
  std::string bytes(
      static_cast<std::size_t>(test_page_part(id, index, part, nullptr)), '\0');
  test_page_part(id, index, part, bytes.data());
  return bytes;
}

std::map<std::string, std::string> Parts(int id, int part) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < test_page_count(id); ++i) {
    files[PartOf(id, i, 0)] = PartOf(id, i, part);
  }
  return files;
}

}  // namespace

TestPage::TestPage()
    : id_(test_page_new(static_cast<int>(PageStore::kStored),
                        static_cast<int>(PageStore::kNoStorage))) {}

void TestPage::MakeCurrent() { test_page_make_current(id_); }

void TestPage::Put(const std::string& name, const std::string& bytes) {
  test_page_put(id_, name.c_str(), bytes.data(),
                static_cast<int>(bytes.size()));
}

std::map<std::string, std::string> TestPage::Files() const {
  return Parts(id_, 1);
}

std::map<std::string, std::string> TestPage::Texts() const {
  return Parts(id_, 2);
}

void TestPage::SetStorage(bool has_storage) {
  test_page_set_storage(id_, has_storage ? 1 : 0);
}

void TestPage::SetAnswer(PageStore answer) {
  test_page_set_answer(id_, static_cast<int>(answer));
}

}  // namespace zambrik
