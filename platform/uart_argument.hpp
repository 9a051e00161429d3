// The door's "&base,IRQ" command-line argument, which names a serial port's
// UART when it is not at a standard address: "&2E8,5", "&$2F8 3".
//
// The argument is split into words at blanks, "&" and ","; the first word is
// the base address in hexadecimal (a leading "$" allowed), the second the
// IRQ in decimal. IRQ 2..7 use interrupt vectors 0x0A..0x0F and IRQ 8..15
// vectors 0x70..0x77; any other IRQ is kept but has no vector.
//
// On Linux the kernel's serial driver owns the UART, so the setting changes
// nothing on the line; the door still reads it and shows it on the console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

struct UartSetting {
  std::uint16_t base = 0;
  int irq = 0;
  std::optional<std::uint8_t> vector;  // none for an IRQ outside 2..15
};

// The setting an argument names; nothing when it does not begin with "&",
// or when its base address or IRQ is missing or not a number (the port's
// defaults then apply).
[[nodiscard]] std::optional<UartSetting> ParseUartArgument(std::string_view argument);

// The interrupt vector of an IRQ, or nothing outside 2..15.
[[nodiscard]] std::optional<std::uint8_t> IrqVector(int irq);

// The console line that shows a setting: "Address = 02E8   IRQ = 5".
[[nodiscard]] std::string UartAddressLine(const UartSetting& setting);

}  // namespace ostrel
