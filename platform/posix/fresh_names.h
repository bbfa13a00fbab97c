#pragma once

// The names of the fresh files that take a log's new content, and the
// clean-up of those that killed runs left behind.
//
// A fresh file is made under one name ('.zambrik~', 16 random letters and
// digits, '.mak'), locked (flock), and renamed at once to its name at work
// (the same with '.new'), under which its run writes it: open and locked for
// as long as its run lives. Both are names no person types, and a run's
// fresh file holds at most one line of a log, nothing at all under its
// first name: a file that differs in any of these is left alone. A stray is
// one that nobody holds open, locked in no way, of the run's own user, with
// one name, on a file system whose locks and open files every view of it
// shares; anywhere else nothing is taken. A run whose file was taken
// between its making and its locking (it was not open yet) makes another.

#include <cstddef>
#include <string_view>

namespace zambrik {

/// Room for a fresh file's name, its end included.
constexpr std::size_t kFreshNameCapacity = 32;

/// Puts into `name` a new fresh file's name: the name it is made under
/// (`made`) or the name it has while at work. The letters differ from call
/// to call.
void FillFreshName(char (&name)[kFreshNameCapacity], bool made);

/// Gives the name `made` (from FillFreshName) its name at work in `at_work`.
void FreshNameAtWork(const char (&made)[kFreshNameCapacity],
                     char (&at_work)[kFreshNameCapacity]);

/// Which of a fresh file's names `name` is.
enum class FreshName { kNone, kMade, kAtWork };
FreshName KindOfFreshName(std::string_view name);

/// Whether `content` is what a fresh file at work holds at some moment: at
/// most one line of a log, so no NUL, no CR or LF but for a CR LF at its end.
bool IsFreshContent(std::string_view content);

/// Whether RemoveStrays looks for strays in the directory `directory` at
/// all: only on a file system whose locks and open files every view of it
/// shares, one of those this kernel keeps alone that it knows.
bool LooksForStraysIn(int directory);

/// Removes from the directory `directory` the fresh files at work that
/// killed runs left there: only strays, as above.
void RemoveStrays(int directory);

}  // namespace zambrik
