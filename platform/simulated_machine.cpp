#include "platform/simulated_machine.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zambrik {
namespace {

std::string MakeScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/zambrik-machine-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  return pattern;
}

void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      if (::unlink(child.c_str()) != 0) RemoveTree(child);
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

SimulatedMachine::SimulatedMachine()
    : directory_(MakeScratchDirectory()), files_(directory_) {}

SimulatedMachine::~SimulatedMachine() {
  files_.AbandonAll();
  RemoveTree(directory_);
}

std::string SimulatedMachine::ReadFile(const std::string& name) const {
  std::ifstream in(directory_ + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

bool SimulatedMachine::FileExists(const std::string& name) const {
  return ::access((directory_ + "/" + name).c_str(), F_OK) == 0;
}

void SimulatedMachine::WriteFile(const std::string& name,
                                 const std::string& content) const {
  std::ofstream out(directory_ + "/" + name, std::ios::binary);
  out << content;
}

std::vector<std::string> SimulatedMachine::ListDirectory() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SimulatedMachine::AwaitKeyPress() {
  ++key_prompts;
  // Keys typed ahead are discarded; the next one to arrive ends the prompt.
  while (next_key_ < keys.size() && keys[next_key_].tick <= ticks) ++next_key_;
  if (next_key_ < keys.size()) {
    ticks = keys[next_key_].tick;
    ++next_key_;
  }
}

int SimulatedMachine::ReadInputByte() {
  if (input_position_ >= input.size()) return -1;
  return static_cast<unsigned char>(input[input_position_++]);
}

void SimulatedMachine::WaitTicks(std::int64_t asked) {
  const std::int64_t start = ticks;
  // Keys already there when the wait begins do not end it.
  while (next_key_ < keys.size() && keys[next_key_].tick <= start) ++next_key_;
  const bool limited = asked > 0;
  if (next_key_ < keys.size() &&
      (!limited || keys[next_key_].tick < start + asked)) {
    ticks = keys[next_key_].tick;  // the key stays for whoever reads next
  } else if (limited) {
    ticks = start + asked;
  }
  waits.push_back(Wait{asked, ticks - start});
}

FileStatus SimulatedMachine::BeginOutputFile(const std::string& path,
                                             OutputFileId* id) {
  if (open_error != 0) {
    FileStatus status;
    status.error = open_error;
    return status;
  }
  return files_.Begin(path, id);
}

FileStatus SimulatedMachine::WriteOutputFile(OutputFileId id,
                                             std::string_view bytes) {
  FileStatus status;
  status.step = FileStep::kWrite;
  if (write_error != 0) {
    status.error = write_error;
    return status;
  }
  if (short_write) {
    status.short_write = true;
    return status;
  }
  return files_.Write(id, bytes);
}

FileStatus SimulatedMachine::CommitOutputFile(OutputFileId id) {
  return files_.Commit(id);
}

void SimulatedMachine::EndProcess(int status) {
  files_.AbandonAll();
  exit_status = status;
  throw ProgramExit{status};
}

}  // namespace zambrik
