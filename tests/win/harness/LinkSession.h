// The test program's remote control of the box's line: a text protocol over
// one TCP connection on the loopback address, one command per line, one
// answer per command. Every answer starts with "OK" or "ERR <reason>". The
// harness greets each new connection with "OK ready" once it has forgotten
// what earlier tests left on the line.
//
//   SEND <hex>               the box sends these bytes       -> OK 0
//   TAKE <count> <ms>        bytes the program sent, waiting -> OK <n>, then n lines
//   QUIET <ms>               all bytes until <ms> of silence -> OK <n>, then n lines
//   CLEAR                    forget what was recorded        -> OK 0
//   HOLD <ms>                stop reading the line for <ms>  -> OK 0
//   LINE                     the slave's line settings       -> OK <ospeed> <ispeed> <cflag>
//   <iflag> <oflag> <lflag>
//
// A byte line is "<hex byte> <arrival in microseconds> <line rate then>".
#pragma once

#include <string>

#include "BoxLine.h"

namespace vorlix::winharness {

// Answers one command line (without its line break); the answer ends with
// a line break.
std::string AnswerCommand(TBoxLine& line, const std::string& command);

}  // namespace vorlix::winharness
