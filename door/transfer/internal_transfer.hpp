// The built-in transfer: one run of a protocol engine (Xmodem, Xmodem-1K,
// Xmodem-1K-G, Ymodem, Ymodem-G, Zmodem) on the caller's line, with the
// sysop's status window on the local screen.
//
// The caller has been told to start the transfer before this runs. The
// engine gets the line as it is: the door's output has been drained to the
// caller first. Files received land in the work directory; an Xmodem
// upload (no name on the wire) is stored as QwkBbsId + ".REP".
//
// A caller who hangs up while the window is up ends the whole program:
// the window is closed, the call ends as a lost carrier (the work
// directory is removed with its message) and the exit code is 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/session.hpp"
#include "door/transfer/transfer_front.hpp"
#include "platform/protocol/protocol_engine.hpp"

namespace ostrel {

// What the transfer front hands to a built-in transfer.
struct InternalTransferRequest {
  int port = 1;                  // COM port, 1..8
  int protocol_number = 6;       // 1 Xmodem .. 6 Zmodem
  TransferDirection direction = TransferDirection::kDownload;
  std::string first_name;        // the caller's names from the drop file
  std::string last_name;
  std::string line_speed;        // the kit's line-speed text, "2400 BAUD,N,8,1"
};

// The engine for protocol numbers 1..6; nothing for any other number.
[[nodiscard]] std::optional<ProtocolKind> ProtocolKindFor(int protocol_number);

// The files a download sends, as DOS names in sending order: the packet,
// then each line of DL_LIST. Like the 250-byte list buffer of the DOS
// door, the names with their ";" separators take at most 249 characters
// and one name at most 79; a name that does not fit is not cut (a cut name
// would be another file) but left out, and listed in `left_out` so that
// the sysop is told.
struct TransferFileList {
  std::vector<std::string> names;
  std::vector<std::string> left_out;
};
inline constexpr std::size_t kFileListBytes = 250;
inline constexpr std::size_t kFileNameLimit = 79;

[[nodiscard]] TransferFileList BuildTransferFileList(std::string_view packet,
                                                     std::string_view dl_list_text);

// The text of DL_LIST, the list of flagged files the download wrote in
// the board's system directory; empty when there is none.
[[nodiscard]] std::string ReadDownloadListText(const Session& session);

// True for the sysop's abort keys: Esc, Ctrl-C and Ctrl-X.
[[nodiscard]] bool IsAbortKey(const Key& key);

// Runs the transfer. Gives the `TransferResult`: 0 when the engine
// finished successfully, 1 otherwise (no line, no carrier, a failed
// transfer).
[[nodiscard]] std::int32_t InternalTransfer(Session& session,
                                            const InternalTransferRequest& request);

}  // namespace ostrel
