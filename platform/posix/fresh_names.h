#pragma once

// The names of the fresh files that take a log's new content, and the
// clean-up of those that killed runs left behind.
//
// A fresh file is made under a name that no clean-up ever takes, then locked
// (flock), and only then given the name of a fresh file at work: a file
// under that name is open and locked for as long as its run lives. The name
// is one no person types ('.zambrik~' and 16 random letters and digits, then
// '.new'), and a run's fresh file holds at most one line of a log: a file
// that differs in either is left alone. A stray is one that nobody holds
// open, locked in no way, of the run's own user, with one name, on a file
// system whose locks and open files every view of it shares; anywhere else
// nothing is taken.

#include <cstddef>
#include <string_view>

namespace zambrik {

/// Room for a fresh file's name, its end included.
constexpr std::size_t kFreshNameCapacity = 32;

/// Puts into `name` a new fresh file's name: the name it is made under
/// (`made`: one no clean-up takes) or, with the same letters, the name it
/// has while at work. The letters differ from call to call.
void FillFreshName(char (&name)[kFreshNameCapacity], bool made);

/// Gives the name `made` (from FillFreshName) its name at work in `at_work`.
void FreshNameAtWork(const char (&made)[kFreshNameCapacity],
                     char (&at_work)[kFreshNameCapacity]);

/// Whether `name` is a fresh file's name at work.
bool IsFreshNameAtWork(std::string_view name);

/// Whether `content` is what a fresh file at work holds at some moment: at
/// most one line of a log, so no NUL, no CR or LF but for a CR LF at its end.
bool IsFreshContent(std::string_view content);

/// Removes from the directory `directory` the fresh files at work that
/// killed runs left there: only strays, as above.
void RemoveStrays(int directory);

}  // namespace zambrik
