// The monitor's reader of standard input: the "%c %i" command line read
// straight from file descriptor 0, so that a wait for input can be ended
// from another thread.
//
// Characters read but not consumed stay in the reader's buffer from one
// monitor call to the next (the line end typed after a command is the next
// call's first character). End of input and read errors are remembered for
// good: once met, every read reports the end. cancelInput(true) makes every
// read report cancellation until cancelInput(false); a read that is waiting
// returns at once. The reader is used by the emulation thread alone;
// cancelInput may be called from any thread.
#pragma once

enum class InputStatus {
    ok,         // a command character was read (the number may be unchanged)
    ended,      // end of standard input or a read error; no command was read
    cancelled,  // cancelInput(true) is in force
};

// Reads one character, whatever it is, as the command; skips white space;
// then reads an integer as scanf's %i does, into number. When no integer
// can be read the number keeps its value and the character that stopped
// the conversion stays unread. Cancellation during the number abandons the
// whole line (cancelled); the end of input after the command still yields
// ok, the next read then reports the end.
InputStatus readCommandLine(char& command, int& number);

// True once the end of standard input has been met.
bool inputEnded();

bool inputCancelled();
void cancelInput(bool cancel);
