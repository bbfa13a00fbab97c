#pragma once

// The system's answers to the questions about the program's caller that
// CommandLineAsTyped asks (CallerQuestions): which program started this
// one, and where a PATH search finds a name.

#include <string>
#include <string_view>

namespace zambrik {

/// The file name of the program that started this one, empty when it
/// cannot be told: it is not among the processes, or it has ended and its
/// number names a later one.
std::u16string ParentProgram();

/// The full path of the first file that a PATH search for `name` finds,
/// on the PATH this process got, which is the one its parent searched;
/// empty when it finds none.
std::u16string FindOnPath(std::u16string_view name);

}  // namespace zambrik
