// Reading a single key without echo, the way USRCONV asks its one question.
//
// From a terminal the key is read in raw mode (no line buffering, no echo,
// Ctrl-C arrives as a key rather than a signal) and the terminal's previous
// settings are restored before the function returns, whatever happens. From
// a pipe or a file one byte is read. End of input or a read failure gives
// no key.
#pragma once

#include <optional>

namespace ostrel {

[[nodiscard]] std::optional<char> ReadKeyNoEcho(int fd);

}  // namespace ostrel
