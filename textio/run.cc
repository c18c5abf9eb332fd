// The two ends of a run.
#include <cstdlib>
#include <cstring>

#include "textio/console.h"
#include "textio/textio.h"

namespace mirovant {

void EndRun(int status, Where where) {
  Deliver(StandardOutput, where);
  RemoveUnfinishedFiles();
  std::_Exit(status);
}

void RunError(int code, Where where) {
  // The temporary files go before the last delivery begins: an interrupt
  // from then on ends the run at once, and one before it removes them too.
  RemoveUnfinishedFiles();
  BeginLastDelivery();
  DeliverConsole();
  char message[40] = "Runtime error ";
  int n = static_cast<int>(std::strlen(message));
  message[n++] = static_cast<char>('0' + code / 100 % 10);
  message[n++] = static_cast<char>('0' + code / 10 % 10);
  message[n++] = static_cast<char>('0' + code % 10);
  std::memcpy(message + n, " at ", 4);
  n += 4;
  FormatLocation(where, message + n);
  n += 9;
  message[n++] = '.';
  message[n++] = '\r';
  message[n++] = '\n';
  DeliverRaw(reinterpret_cast<const unsigned char*>(message), static_cast<std::size_t>(n));
  std::_Exit(code);
}

}  // namespace mirovant
