#pragma once

#include <string>

namespace velto::rehearsal {

struct RehearsalOptions {
  std::string self;    // this program, run again as each device
  std::string server;  // the velto-devserver executable
  std::string seed;    // the demo competition
  std::string work;    // stores and server data; a temporary directory when empty
  unsigned seedValue = 1;
  int rounds = 1;         // how often the competition is played, each time by a fresh hall
  int days = 2;           // 1: Saturday alone
  int faultsPerKind = 3;  // of each kind, in each round
  bool powerCut = false;  // device kills are power cuts: unsynced writes are lost
  bool weakSync = false;  // the devices' stores commit with synchronous=NORMAL
};

// Plays the rounds and prints the table; 0 when the verdict holds.
int runRehearsal(const RehearsalOptions& options);

}  // namespace velto::rehearsal
