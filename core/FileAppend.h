#pragma once
// Appending to a file all at once. Kept apart: it is the one place that
// talks to the operating system's file calls directly.
#include <string_view>

enum class AppendResult {
    Written,      // every byte is in the file
    CannotOpen,   // the file could not be opened (or created) for appending
    NotWritten,   // opened, but the data could not be written whole; the file
                  // was put back to its size before the call
};

AppendResult AppendWhole(const char* path, std::string_view data);
