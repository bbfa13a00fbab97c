#pragma once

// The program in a web page, built to WebAssembly with emscripten. The page
// (web/page.js) makes a fresh instance of the program for each run and
// hands it the command as its one argument; the instance reaches the page
// through the functions the page gives it (Module.page): the screen's
// changes, the keys typed on the page, the clock, and the page's storage
// for the files. Both standard handles are the console.
//
// The waits do not block the page: they sleep through Asyncify, which
// unwinds the program's stack to the browser's event loop and winds it up
// again when a key comes or the time is up.

#include <string>
#include <vector>

#include "platform/browser/files.h"
#include "platform/host.h"

namespace zambrik {

class BrowserHost final : public Host {
 public:
  /// The command line the page gives: argv[0] the program's name, the
  /// command after it; every text UTF-8.
  BrowserHost(int argc, char** argv);
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  std::string CommandTail() const override { return command_tail_; }
  std::size_t EnvironmentCount() const override { return environment_.size(); }
  std::string EnvironmentAt(std::size_t index) const override {
    return environment_[index];
  }
  bool InputIsConsole() const override { return true; }
  bool OutputIsConsole() const override { return true; }
  ScreenGeometry ScreenSize() override;
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  void WriteOutput(std::string_view bytes) override;
  int ReadInputByte() override { return -1; }
  bool ReadKey(PcKey* key) override;
  void WaitBrieflyForKey() override;
  bool WaitForKey() override;
  void WaitForNewKey(MonotonicTime deadline) override;
  void DiscardKeys() override;
  MonotonicTime Now() override { return MonotonicNanoseconds(); }
  FileError BeginOutputFile(std::string_view name, OutputFileId* id) override {
    return files_.Begin(name, id);
  }
  FileError WriteOutputFile(OutputFileId id, std::string_view bytes) override {
    return files_.Write(id, bytes);
  }
  FileError CommitOutputFile(OutputFileId id) override {
    return files_.Commit(id);
  }
  void AbandonOutputFile(OutputFileId id) override { files_.Abandon(id); }

 protected:
  void CarryOutEndProcess(int status) override;

 private:
  std::string command_tail_;
  std::vector<std::string> environment_;
  BrowserFiles files_;
};

}  // namespace zambrik
