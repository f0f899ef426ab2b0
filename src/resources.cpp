/*
 * Looks numbered messages up in the catalogue and prints them with their values filled in, and
 * finds payloads by number. The Say functions share one path: ReadString loads the text into
 * `buffer`, then PrintFormat writes it out piece by piece. Since every lookup overwrites `buffer`,
 * a message must be printed before the next is loaded.
 */
#include "resources.h"

#include <string.h>

#include "catalogue.h"
#include "platform/platform.h"

namespace zq {

char buffer[2048];

namespace {

// Writes `value` in decimal, as printf's %d would; returns the digits' count.
int FormatNumber(int value, char* out) {
  // Digits come out lowest first: -120 is stored as "021", then turned round after the sign. No
  // terminating zero is written, so callers need the returned length, 4 here.
  char reversed[16];
  int n = 0;
  // Its magnitude as unsigned, so the most negative number has one too.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (n > 0) out[length++] = reversed[--n];
  return length;
}

}  // namespace

char* ReadString(int number) {
  LoadText(number, buffer, sizeof buffer);
  return buffer;
}

const unsigned char* OpenResource(int number, int& size) {
  int found_size = 0;
  // Payloads are numbered with 16 bits, as resource identifiers are.
  const unsigned char* bytes = host::FindPayload(number & 0xFFFF, &found_size);
  if (bytes == nullptr) return nullptr;
  size = found_size;
  return bytes;
}

void PrintFormat(const char* format, const char* text, const int* numbers,
                 int number_count) {
  int next_number = 0;
  bool text_used = false;
  const char* run = format;  // start of the literal run not yet printed
  const char* p = format;
  while (*p != '\0') {
    if (p[0] != '%' || (p[1] != 's' && p[1] != 'i' && p[1] != '1')) {
      ++p;
      continue;
    }
    bool wants_text = p[1] == 's';
    bool have = wants_text ? (!text_used && text != nullptr)
                           : next_number < number_count;
    // `run` stays put, so the unfilled placeholder goes out with the next literal run: "%1 of %1"
    // given only 5 prints "5 of %1".
    if (!have) {
      p += 2;
      continue;
    }
    host::WriteText(run, static_cast<int>(p - run));
    if (wants_text) {
      host::WriteText(text, static_cast<int>(strlen(text)));
      text_used = true;
    } else {
      char digits[16];
      int n = FormatNumber(numbers[next_number++], digits);
      host::WriteText(digits, n);
    }
    p += 2;
    run = p;
  }
  host::WriteText(run, static_cast<int>(p - run));
}

void Say(int number) { PrintFormat(ReadString(number), nullptr, nullptr, 0); }

void SayOr(int number, int fallback) {
  if (ReadString(number)[0] == '\0') {
    if (fallback == 0) return;
    ReadString(fallback);
  }
  PrintFormat(buffer, nullptr, nullptr, 0);
}

void SayText(int number, const char* text) {
  // `text` must not point into `buffer`, which this lookup overwrites before `text` is printed.
  PrintFormat(ReadString(number), text, nullptr, 0);
}

void SayTextOr(int number, int fallback, const char* text) {
  if (ReadString(number)[0] == '\0') ReadString(fallback);
  PrintFormat(buffer, text, nullptr, 0);
}

void SayNumbers(int number, int first, int second, int count) {
  // `count` must not exceed 2, the size of this array; with 1, `second` is never read.
  int numbers[2] = {first, second};
  PrintFormat(ReadString(number), nullptr, numbers, count);
}

}  // namespace zq
