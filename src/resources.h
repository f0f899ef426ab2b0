// The catalogue of messages and the embedded payloads.
#ifndef ZQ_RESOURCES_H
#define ZQ_RESOURCES_H

namespace zq {

/// The one message buffer: every lookup overwrites it.
extern char buffer[2048];

/// Looks message `number` up into `buffer` and returns `buffer`.
char* ReadString(int number);

/// The read-only bytes of payload `number`, or null; `size` is set only on
/// success.
const unsigned char* OpenResource(int number, int& size);

/// Prints `format` with the placeholders "%s" (next text), "%i" and "%1"
/// (next number, signed decimal) filled from left to right. A placeholder with
/// no value left prints as it stands, so a catalogue text can never make the
/// program read a value that was not given.
void PrintFormat(const char* format, const char* text, const int* numbers,
                 int number_count);

/// Looks message `number` up and prints it with no values.
void Say(int number);
/// Looks message `number` up and prints it with one text value.
void SayText(int number, const char* text);
/// Looks message `number` up and prints it with `count` (1 or 2) numbers.
void SayNumbers(int number, int first, int second, int count);

}  // namespace zq

#endif
