#pragma once

// The page's answers to a file it was asked to store (PageStore) turned into
// the program's file error numbers (FileError): the counterpart of the errno
// table of the POSIX host and the Windows host's table of its error codes.
// Stored -> none, full -> 61 "Diskette/Festplatte voll", no storage, or an
// answer the page does not give -> 75.

#include "platform/browser/page_codes.h"
#include "platform/file_error.h"

namespace zambrik {

/// The program's error number for the page's answer `stored`, which holds
/// the number the page gave back, a PageStore's or not.
FileError FileErrorOf(PageStore stored);

}  // namespace zambrik
