// The keyboard interrupt and the console output it must deliver.
//
// A SIGINT ends the run with status 255 and no message, after handing the
// console output held in StandardOutput's buffer to the system. While that
// buffer is being changed the handler only notes the interrupt; the
// ConsoleGuard around every change acts on it as soon as the change is
// complete, so the bytes delivered are always whole.
//
// Errors end the run: this is the run's side of the system.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>

#include "textio/textio.h"

namespace mirovant {

extern volatile std::sig_atomic_t ConsoleBusy;
extern volatile std::sig_atomic_t InterruptPending;

// Delivers StandardOutput's buffer and exits with status 255.
[[noreturn]] void Interrupt();

// Hands StandardOutput's buffer to the system, ignoring failures: used only
// on the way out.
void DeliverConsole();
// Marks the console's last delivery as begun: an interrupt from then on
// ends the run at once, without delivering the buffer a second time.
void BeginLastDelivery();
// Hands the bytes to the process's standard output, ignoring failures.
void DeliverRaw(const unsigned char* bytes, std::size_t count);

// Hands what the stream's buffer holds to the system, checked.
void Deliver(TextStream& stream, Where where = Where::current());

class ConsoleGuard {
 public:
  ConsoleGuard() {
    ConsoleBusy = ConsoleBusy + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~ConsoleGuard() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ConsoleBusy = ConsoleBusy - 1;
    if (ConsoleBusy == 0 && InterruptPending) Interrupt();
  }
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;
};

}  // namespace mirovant
