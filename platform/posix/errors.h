#pragma once

// The errno values of a failed file call turned into the program's file
// error numbers (FileError): the counterpart of the Windows host's table
// (platform/windows/errors.h). ENOENT -> 76, EACCES -> 75, ENOSPC -> 61
// while writing out but 67 while creating or opening, an errno the table
// does not name -> 67 while creating or opening, 75 while writing out. The
// table is kErrnoErrors in errors.cpp.

#include "platform/file_error.h"

namespace zambrik {

/// The program's error number for the errno value `error` (not 0) in
/// `step`: 76 "Pfad nicht gefunden" for ENOENT, 61
/// "Diskette/Festplatte voll" for ENOSPC while writing out.
FileError FileErrorOf(int error, FileStep step);

}  // namespace zambrik
